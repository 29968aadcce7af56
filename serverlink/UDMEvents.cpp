// The data module's server events: registration and the handlers of the "NotifyEvent" sink,
// which run on the event receiver's thread.

#include "serverlink/UDM.h"

#include "serverlink/USession.h"
#include "shell/RunLog.h"

#include <QMetaMethod>

namespace {

const QString kAnyClient = QStringLiteral("*");

}  // namespace

void TDM::RegTicker()
{
    link.SupertCPChTick.Disconnect();
    link.SupertCPChTick.setAddress(link.ServerHost(), quint16(link.EventPort()));
    if (!EventRe1) {
        EventRe1 = std::make_unique<EventReceiver>(link.SupertCPChTick, link.clientId(), *this);
        EventRe1->Activate();
    }
}

void TDM::UnRegTicker()
{
    try {
        if (EventRe1) {
            EventRe1->Deactivate();
            EventRe1.reset();
        }
        link.SupertCPChTick.Disconnect();
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TDM.RegTicker ") + ErrorText(error));
    }
}

void TDM::OnSendMessage(const QString &aClientID, const QString &aMessage, const QString &aType, const QVariant &Adata)
{
    try {
        if (aClientID != SessionGuid && aClientID != kAnyClient && aClientID != LoginUserID)
            return;
        if (aType == QLatin1String("WM_BILL_OVER"))
            reloadAccountAfterSettlement();
        else if (aType == QLatin1String("WM_NOTICE") && aMessage == QStringLiteral("系统广播"))
            appendBroadcasts(Adata.toByteArray());
    } catch (const std::exception &) {
        // An event that cannot be handled is dropped.
    }
}

// The account is read here and handed to the GUI thread, which owns the dataset windows show.
void TDM::reloadAccountAfterSettlement()
{
    ClientDataSet account;
    account.SetName(CDSUersInfo.Name());
    getData(account, QStringLiteral("100215"));
    if (!account.Active())
        return;
    const QByteArray packet = account.Data();
    QMetaObject::invokeMethod(this, [this, packet] {
        CDSUersInfo.SetData(packet);
        takeBalances();
        emit ordersSettled();
    });
}

void TDM::appendBroadcasts(const QByteArray &rows)
{
    {
        QMutexLocker locker(&broadcastLock);
        if (!CDSmsg.Active()) {
            CDSmsg.SetData(rows);
        } else {
            ClientDataSet arrived;
            arrived.SetData(rows);
            for (arrived.First(); !arrived.Eof(); arrived.Next()) {
                CDSmsg.Append();
                for (int field = 0; field < arrived.FieldCount(); ++field)
                    if (std::optional<Field> target = CDSmsg.FindField(arrived.Fields(field).FieldName()))
                        target->SetValue(arrived.Fields(field).Value());
                CDSmsg.Post();
            }
        }
        CDSmsg.SetIndexFieldNames(QStringLiteral("dt"));
        CDSmsg.Last();
    }
    emit broadcastsArrived();
}

void TDM::ShowPendingBroadcasts()
{
    QMetaObject::invokeMethod(this, [this] {
        try {
            {
                QMutexLocker locker(&broadcastLock);
                if (CDSmsg.Active()) {
                    CDSmsg.SetIndexFieldNames(QStringLiteral("pid"));
                    CDSmsg.First();
                }
            }
            emit broadcastsArrived();
        } catch (const std::exception &) {
            // The next broadcast event shows them.
        }
    }, Qt::QueuedConnection);
}

void TDM::OnShutDown(const QString &aClientID, const QString &aReason)
{
    try {
        if (aClientID != kAnyClient && aClientID != terminalGuid())
            return;
        logout();
        if (isSignalConnected(QMetaMethod::fromSignal(&TDM::shutDownOrdered)))
            emit shutDownOrdered(aReason);
        else
            endProcess(aReason);
    } catch (const std::exception &) {
        // Nothing more to do for an order that cannot be carried out.
    }
}

void TDM::OnTickerBroad(const QString &, const QString &, const QString &, const QVariant &, const QVariant &)
{
    // Prices come from the ticker feed.
}
