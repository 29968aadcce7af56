// The ticker feed's data-in handler in lines per second: a second of the stream per chunk for
// eight products, through the line reader and the parser into the tick store and a chart sink;
// and the reader and the parser alone. Compare runs pinned to one core (taskset -c 1).

#include "dataset/ClientDataSet.h"
#include "marketdata/FeedLine.h"
#include "marketdata/TickDataIn.h"
#include "marketdata/TickDispatcher.h"
#include "marketdata/TickStore.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <iterator>

namespace {

constexpr qint64 kFirstSecond = 1797415200;  // 2026-12-16 10:00:00
constexpr int kSecondsPerHour = 3600;
constexpr int kTicksPerSecond = 2;  // of every product

struct Product {
    const char *symbol;
    double price;
    int digits;
};

const Product kProducts[] = {
    {"XAUUSD", 1850.00, 2}, {"XAGUSD", 23.500, 3}, {"EURUSD", 1.08500, 5}, {"GBPUSD", 1.27000, 5},
    {"USOIL", 78.00, 2},    {"USDJPY", 151.250, 3}, {"AUDUSD", 0.65500, 5}, {"HK50", 17250.0, 1},
};
constexpr int kLinesPerChunk = int(std::size(kProducts)) * kTicksPerSecond;

ClientDataSet productTable()
{
    ClientDataSet products;
    products.CreateDataSet({{"symbol", FieldType::Integer, 0, {}, {}}, {"sname", FieldType::String, 30, {}, {}},
                            {"dsymbol", FieldType::String, 10, {}, {}}, {"digit", FieldType::Integer, 0, {}, {}},
                            {"tick", FieldType::String, 20, {}, {}}});
    int symbol = 0;
    for (const Product &product : kProducts) {
        ++symbol;
        products.AppendRecord({symbol, QString::fromLatin1(product.symbol).toLower(), QString::fromLatin1(product.symbol),
                               product.digits, QString::number(product.price, 'f', product.digits)});
    }
    return products;
}

// An hour of the stream, a chunk a second, each line as the server writes it.
QList<QByteArray> hourOfChunks(qint64 firstSecond)
{
    QList<QByteArray> chunks;
    for (qint64 second = firstSecond; second < firstSecond + kSecondsPerHour; ++second) {
        QByteArray chunk;
        const QByteArray time = QByteArray::number(second);
        for (int tick = 0; tick < kTicksPerSecond; ++tick) {
            for (const Product &product : kProducts) {
                const double move = double((second * 7 + tick * 13) % 41 - 20) / 10000;
                const double price = product.price * (1 + move);
                chunk += QByteArray(product.symbol) + ' ' + time + ' ' + QByteArray::number(price, 'f', product.digits) + ' '
                         + QByteArray::number(price * 1.0002, 'f', product.digits) + "\r\n";
            }
        }
        chunks.append(chunk);
    }
    return chunks;
}

class CountingCharts : public TickDispatcher {
public:
    void DispatchTick(const TickRecord &tick) override
    {
        ++ticks;
        priceSum += tick.price;
    }

    qint64 ticks = 0;
    double priceSum = 0;
};

// Hands out the chunks of hour after hour; `nextHour` runs when an hour is used up.
class Stream {
public:
    const QByteArray &next(benchmark::State &state, const std::function<void()> &nextHour)
    {
        if (m_next == m_chunks.size()) {
            state.PauseTiming();
            nextHour();
            m_hourStart += kSecondsPerHour;
            m_chunks = hourOfChunks(m_hourStart);
            m_next = 0;
            state.ResumeTiming();
        }
        return m_chunks[m_next++];
    }

private:
    qint64 m_hourStart = kFirstSecond;
    QList<QByteArray> m_chunks = hourOfChunks(kFirstSecond);
    qsizetype m_next = 0;
};

void BM_DataInToStoreAndCharts(benchmark::State &state)
{
    TickStore store;
    store.CreateTempTickTSL(productTable());
    CountingCharts charts;
    TickDataIn dataIn(store, &charts);
    Stream stream;
    for (auto _ : state)
        dataIn.Handle(stream.next(state, [&] { store.PruneToNewest(); }));
    benchmark::DoNotOptimize(charts.priceSum);
    if (charts.ticks != state.iterations() * kLinesPerChunk)
        state.SkipWithError("ticks were lost");
    state.SetItemsProcessed(state.iterations() * kLinesPerChunk);
}
BENCHMARK(BM_DataInToStoreAndCharts);

void BM_ReadAndParseLines(benchmark::State &state)
{
    FeedLineReader reader;
    Stream stream;
    qint64 ticks = 0;
    for (auto _ : state) {
        reader.Append(stream.next(state, [] {}));
        while (const std::optional<QByteArrayView> line = reader.NextLine()) {
            FeedTick tick;
            ticks += ParseFeedLine(*line, tick) == FeedLineKind::Tick;
        }
    }
    if (ticks != state.iterations() * kLinesPerChunk)
        state.SkipWithError("lines were not read as ticks");
    state.SetItemsProcessed(state.iterations() * kLinesPerChunk);
}
BENCHMARK(BM_ReadAndParseLines);

}  // namespace
