#pragma once
// `TFixAdv`: once a second it takes the latest prices for the main window's grids and watches
// the open orders' close times; when one is due, or the user asks, it reloads the open orders and
// the account. It never touches a window: what it finds goes to the hooks, which the trading desk
// queues to the GUI thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class ClientDataSet;
class TDM;
class TickStore;

class TFixAdv {
public:
    struct Hooks {
        // Every pass: the latest price text of each product, by its display name.
        std::function<void(const QHash<QString, QString> &pricesByName)> refresh;
        // After a reload: the open orders ("888801"), read into their table on this thread, and
        // the account record ("100215") as a packet.
        std::function<void(ClientDataSet openOrders, const QByteArray &account)> reloaded;
    };

    // Starts at once. `clock` gives server-clock seconds.
    TFixAdv(TDM &dm, const TickStore &store, Hooks hooks, std::function<qint64()> clock);
    ~TFixAdv();
    TFixAdv(const TFixAdv &) = delete;
    TFixAdv &operator=(const TFixAdv &) = delete;

    // The next pass reloads.
    void RequestReload() { reloadRequest = true; }
    // The close times (server-clock seconds) of the orders now shown as open.
    void SetCloseTimes(const QList<qint64> &closeSeconds);

private:
    void run(std::stop_token stop);
    void setDogetData();
    void getBillData();
    QHash<QString, QString> pricesByName() const;

    TDM &dataModule;
    const TickStore &store;
    const Hooks hooks;
    const std::function<qint64()> serverSeconds;
    const QHash<QString, QString> symbolByName;
    QMutex closeTimesLock;
    QList<qint64> closeTimes;  // guarded by closeTimesLock
    std::atomic_bool reloadRequest = false;
    std::jthread thread;
};
