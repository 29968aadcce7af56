#pragma once
// The funds flow ("资金流水帐查询"): the account entries of the team or of one of its
// customers, by date and entry type.

#include "trading/ui/UQuery.h"

class TfrmAcountList : public TfrmQuery {
    Q_OBJECT

public:
    explicit TfrmAcountList(TDM &dm, QWidget *parent = nullptr);

    QLabel *lblType = nullptr;

protected:
    void Query() override;
};
