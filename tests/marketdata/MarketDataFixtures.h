#pragma once
// Fixtures of the market-data tests: product tables, a dispatcher that records, the run log in a
// folder of its own, and a data module logged in to a sandbox server.

#include "marketdata/TickDispatcher.h"
#include "marketdata/UAcceptTick.h"
#include "serverlink/UDM.h"
#include "tests/sandbox/RunningSandbox.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct ProductRow {
    int symbol;
    QString sname;
    QString dsymbol;
    QString digit;  // text, so that a row can hold one that is no number
    QString tick;
};

// A product dataset with the fields the tick store reads.
ClientDataSet ProductTable(const QList<ProductRow> &rows);

// "SYMBOL time price second" of a record, for comparing records at a glance.
QString Describe(const TickRecord &tick);
QStringList Describe(const QList<TickRecord> &ticks);

class RecordingDispatcher : public TickDispatcher {
public:
    void DispatchTick(const TickRecord &tick) override;
    QList<TickRecord> ticks() const;
    int count() const;

private:
    mutable QMutex m_lock;
    QList<TickRecord> m_ticks;
};

// The run log goes to a temporary folder while the object lives.
class RunLogCapture {
public:
    RunLogCapture();
    ~RunLogCapture();
    // Every run-log line so far.
    QString text() const;
    // How many lines hold `part`.
    int count(const QString &part) const;

private:
    QTemporaryDir m_folder;
};

// The sandbox market's price of a product at a second, and its text as the feed sends it.
double SandboxPrice(RunningSandbox &sandbox, const QString &feedSymbol, qint64 second);
QString SandboxPriceText(RunningSandbox &sandbox, const QString &feedSymbol, qint64 second);

// A sandbox server with the real account logged in over HTTP.
class LoggedInSandbox {
public:
    explicit LoggedInSandbox(const QDateTime &clock = RunningSandbox::wednesdayMorning());

    // What a feed asks of this session's data module: the clock, the tick history, the broadcasts.
    FeedServices feedServices() const;
    TgetHisdata::HistoryFetch historyFetch() const;

    RunningSandbox sandbox;
    std::unique_ptr<TDM> dataModule = std::make_unique<TDM>();
    bool loggedIn = false;
    QString loginMessage;
};
