/*
 * Starts a sandbox server on a thread this object owns, creating and deleting the server on that
 * thread and reaching it in between only through run. The constructor hands start or
 * startBesideTicker to the thread with a blocking queued call, carries any exception back as an
 * exception_ptr, stops the thread and rethrows it. On success the bound ports are copied into
 * m_ports, so the getters read them without crossing threads. The destructor uses run to delete
 * the server before it ends the thread.
 */
#include "tests/sandbox/RunningSandbox.h"

#include <QMetaObject>
#include <QTcpServer>

#include <exception>
#include <memory>
#include <stdexcept>

RunningSandbox::RunningSandbox(const QString &databasePath, const QDateTime &clock, const SandboxPorts &ports)
    : m_databasePath(databasePath.isEmpty() ? m_folder.filePath(QStringLiteral("zord.db")) : databasePath)
{
    m_thread.start();
    // A throwaway QObject moved to the worker thread gives invokeMethod a context that lives
    // there, so the lambda runs on m_thread.
    QObject context;
    context.moveToThread(&m_thread);
    std::exception_ptr failure;
    QMetaObject::invokeMethod(&context, [&] {
        // moveToThread may only be called from the object's own thread, so the context is detached
        // here, on m_thread, before it is destroyed at the end of the constructor on the calling
        // thread.
        context.moveToThread(nullptr);
        try {
            if (ports.historyBesideTicker)
                startBesideTicker(clock, ports);
            else
                start(clock, ports);
        } catch (...) {
            // An exception cannot travel back through the queued call, so it is stored and
            // rethrown on the constructing thread.
            failure = std::current_exception();
        }
    }, Qt::BlockingQueuedConnection);
    // A throwing constructor runs no destructor, so the thread must be stopped and joined here; a
    // QThread must not be destroyed while it is still running.
    if (failure) {
        m_thread.quit();
        m_thread.wait();
        std::rethrow_exception(failure);
    }
}

void RunningSandbox::start(const QDateTime &clock, const SandboxPorts &ports)
{
    SandboxSettings settings;
    settings.databasePath = m_databasePath;
    settings.superTcpPort = ports.superTcp;
    settings.tcpPort = ports.tcp;
    settings.httpPort = ports.http;
    settings.eventPort = ports.events;
    settings.tickerPort = ports.ticker;
    settings.chartHistoryPort = ports.history;
    auto server = std::make_unique<SandboxServer>(settings);
    // A restart passes an invalid clock and skips startClockAt; if a database that has already run
    // refuses a clock, the throw deletes the server through the unique_ptr, still on m_thread.
    if (clock.isValid() && !server->startClockAt(clock))
        throw std::logic_error("a database that has run keeps its clock; restart it with no clock");
    // Ownership leaves the unique_ptr only after the clock check; the destructor deletes the
    // server from then on.
    m_server = server.release();
    // The index order here must match the getters and ports() in the header.
    m_ports[0] = m_server->superTcpPort();
    m_ports[1] = m_server->tcpPort();
    m_ports[2] = m_server->httpPort();
    m_ports[3] = m_server->eventPort();
    m_ports[4] = m_server->tickerPort();
    m_ports[5] = m_server->chartHistoryPort();
}

// A free port for the ticker whose next port is free too; another program may take either
// meanwhile, so a few pairs are tried.
void RunningSandbox::startBesideTicker(const QDateTime &clock, SandboxPorts ports)
{
    constexpr int kAttempts = 8;
    for (int attempt = 1;; ++attempt) {
        QTcpServer probe;
        // Port 0 lets the system pick a free port, e.g. 40000, which makes 40001 the history port;
        // the probe is closed before start binds them, so either one can be taken in between.
        probe.listen(QHostAddress::LocalHost, 0);
        ports.ticker = probe.serverPort();
        ports.history = quint16(ports.ticker + 1);
        probe.close();
        try {
            return start(clock, ports);
        } catch (...) {
            // After the eighth failed start, the last exception reaches the constructor.
            if (attempt == kAttempts)
                throw;
        }
    }
}

RunningSandbox::~RunningSandbox()
{
    // The server is deleted on its own thread, and m_server is cleared there before the thread is
    // told to quit.
    run([this](SandboxServer &server) {
        delete &server;
        m_server = nullptr;
    });
    m_thread.quit();
    m_thread.wait();
}

void RunningSandbox::run(const std::function<void(SandboxServer &)> &work)
{
    // Capturing work by reference is enough because a blocking queued call returns only after the
    // lambda has run; for the same reason, calling run from the server's own thread would
    // deadlock.
    QMetaObject::invokeMethod(m_server, [&] { work(*m_server); }, Qt::BlockingQueuedConnection);
}
