/*
 * Passes each chunk to the line reader, and each tick line to the dispatcher, when there is one,
 * and then to the store.
 */
#include "marketdata/TickDataIn.h"

#include "marketdata/TickDispatcher.h"
#include "marketdata/TickStore.h"

TickDataIn::TickDataIn(TickStore &store, TickDispatcher *dispatcher)
    : m_store(store)
    , m_dispatcher(dispatcher)
{
}

void TickDataIn::Handle(QByteArrayView chunk)
{
    m_reader.Append(chunk);
    try {
        handleLines();
    } catch (...) {
        // The reader is left mid-chunk after a throw; skipping keeps only the unfinished tail, so
        // the chunk need not outlive this call.
        m_reader.SkipCompleteLines();
        throw;
    }
}

void TickDataIn::handleLines()
{
    while (const std::optional<QByteArrayView> line = m_reader.NextLine()) {
        FeedTick tick;
        if (ParseFeedLine(*line, tick) == FeedLineKind::Tick)
            deliver(tick);
    }
}

void TickDataIn::deliver(const FeedTick &tick)
{
    if (m_dispatcher)
        m_dispatcher->DispatchTick(MakeTickRecord(tick));
    m_store.AddLiveTick(tick.symbol, tick.time, tick.price);
}
