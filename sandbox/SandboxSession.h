#pragma once
// Who a request acts for: the customer of the session its client identifier opened.

#include <QSet>
#include <QString>

struct SandboxSession {
    int custid = 0;
    QString userid;
    bool service = false;          // the registration service account
    QSet<qint64> drawnNumbers;     // customer numbers this session drew for new accounts
};
