#pragma once
// The order history ("交易记录查询"): the orders of the team or of one of its customers, by
// order time and direction.

#include "trading/ui/UQuery.h"

class TfrmQueryTrans : public TfrmQuery {
    Q_OBJECT

public:
    explicit TfrmQueryTrans(TDM &dm, QWidget *parent = nullptr);

    QLabel *lblDirection = nullptr;

protected:
    void Query() override;
};
