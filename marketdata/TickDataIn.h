#pragma once
// The feed's data-in handler, apart from the socket: the chunks of the stream become lines, and
// every tick line goes to the dispatcher (as a TickRecord) and into the tick store. A line whose
// numbers do not convert is dropped silently like any other line that is no tick; the lines
// after it still count.

#include "marketdata/FeedLine.h"

#include <QByteArrayView>

class TickDispatcher;
class TickStore;

class TickDataIn {
public:
    // `dispatcher` may be null: the ticks then reach only the store.
    TickDataIn(TickStore &store, TickDispatcher *dispatcher);

    // Throws what the dispatcher throws; the rest of the chunk is dropped then.
    void Handle(QByteArrayView chunk);
    // A new connection: the unfinished line of the old one is forgotten.
    void Reset() { m_reader.Reset(); }

private:
    void handleLines();
    void deliver(const FeedTick &tick);

    FeedLineReader m_reader;
    TickStore &m_store;
    TickDispatcher *m_dispatcher;
};
