#pragma once
// The partner list: the customers below the chosen referrer, the referrer included. A click on
// an account id copies it.

#include "trading/ui/UQuery.h"

class TfrmPartner : public TfrmQuery {
    Q_OBJECT

public:
    explicit TfrmPartner(TDM &dm, QWidget *parent = nullptr);

    QLabel *lblPartner = nullptr;

protected:
    void FormShow() override;
    void Query() override;

private:
    void copyAccountId(int row, int column);
};
