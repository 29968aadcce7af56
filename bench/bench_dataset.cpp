// Client datasets at the size of a large query answer: reading and writing a 10,000-row packet,
// loading it into a dataset, and Locate over its records.

#include "dataset/ClientDataSet.h"
#include "dataset/DataPacket.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

FieldDef field(const char *name, FieldType type, int size = 0)
{
    return FieldDef{name, type, size, {}, {}};
}

// Order rows as the open-order and history queries answer them: numbers, a product name (one
// in four Chinese), prices, times and a null now and then.
DataPacket orderPacket()
{
    DataPacket packet;
    packet.fields = {field("billid", FieldType::Integer), field("SymbolName", FieldType::String, 20),
                     field("amount", FieldType::Currency), field("openprice", FieldType::Float),
                     field("Dtopen", FieldType::DateTime), field("FrameData", FieldType::Smallint),
                     field("Profitloss", FieldType::Float)};
    const QDateTime start(QDate(2024, 1, 2), QTime(9, 0), Qt::UTC);
    packet.rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const QString symbol = i % 4 == 0 ? QString::fromUtf8("黄金%1").arg(i % 7) : QString("EURUSD%1").arg(i % 7);
        const QVariant profit = i % 10 == 0 ? QVariant() : QVariant(i * 0.5 - 100);
        packet.rows.append(PacketRow{0, {i + 1, symbol, 100.0 + i % 50, 1.08 + i * 1e-5, start.addSecs(i * 7), 5, profit}, {}});
    }
    return packet;
}

void BM_DecodePacket(benchmark::State &state)
{
    const QByteArray bytes = orderPacket().ToBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(DataPacket::FromBytes(bytes));
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodePacket)->Unit(benchmark::kMillisecond);

void BM_EncodePacket(benchmark::State &state)
{
    const DataPacket packet = orderPacket();
    for (auto _ : state)
        benchmark::DoNotOptimize(packet.ToBytes());
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EncodePacket)->Unit(benchmark::kMillisecond);

// Decoding plus building the records and the view, as a query answer is loaded.
void BM_SetData(benchmark::State &state)
{
    const QByteArray bytes = orderPacket().ToBytes();
    for (auto _ : state) {
        ClientDataSet dataSet;
        dataSet.SetData(bytes);
        benchmark::DoNotOptimize(dataSet.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SetData)->Unit(benchmark::kMillisecond);

// The last record, so that every Locate walks all of them.
void BM_LocateInteger(benchmark::State &state)
{
    ClientDataSet dataSet;
    dataSet.SetData(orderPacket().ToBytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(dataSet.Locate("billid", {kRows}));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LocateInteger);

void BM_LocateTwoFieldsCaseInsensitive(benchmark::State &state)
{
    ClientDataSet dataSet;
    dataSet.SetData(orderPacket().ToBytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(dataSet.Locate("symbolname;billid", {"eurusd6", kRows - 1}, LocateOption::CaseInsensitive));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LocateTwoFieldsCaseInsensitive);

void BM_IndexByDateTimeDescending(benchmark::State &state)
{
    ClientDataSet dataSet;
    dataSet.SetData(orderPacket().ToBytes());
    for (auto _ : state) {
        dataSet.SetIndexFieldNames("Dtopen", state.iterations() % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
        benchmark::DoNotOptimize(dataSet.RecNo());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_IndexByDateTimeDescending)->Unit(benchmark::kMillisecond);

}  // namespace
