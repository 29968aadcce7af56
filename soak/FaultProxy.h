#pragma once
// A loopback forwarder between the terminal and one of zord's services, on a thread of its own,
// that plays the service's faults: it holds every byte back (stalled), drops every connection
// (cut) or takes no connection at all (refusing). A connection it takes opens one to the service;
// when either end closes, so does the other.

#include <QThread>

#include <functional>

class ProxyForwarder;

class FaultProxy {
public:
    // Listens on `port` (0: a free one) of the loopback address; false from Listening() when the
    // port is taken.
    FaultProxy(quint16 port, quint16 servicePort);
    ~FaultProxy();
    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;

    bool Listening() const;
    quint16 Port() const;
    // Stalled: bytes wait in both directions; when the stall ends they go on.
    void SetStalled(bool stalled);
    void Cut();
    // Refusing: the port is closed and so is every connection; afterwards it listens again.
    void SetRefusing(bool refusing);

private:
    void onForwarderThread(const std::function<void(ProxyForwarder &)> &work) const;

    QThread m_thread;
    ProxyForwarder *m_forwarder = nullptr;
    quint16 m_port = 0;
};
