// The formula engine: the window kernels over 100,000 bars of plain arrays, the shipped
// catalogue compiled, then run with its default parameters over a chart's worth of bars, and
// each indicator from its formula text to its series on a full chart, as the editor's preview.

#include "formula/FormulaMessages.h"
#include "formula/SeriesKernels.h"
#include "formula/TGS.h"
#include "formula/TIndicators.h"
#include "tests/support/GeneratedBars.h"
#include "tests/support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kKernelBars = 100000;
constexpr int kPeriod = 20;

class DiscardedMessages : public FormulaMessages {
public:
    void ShowMessage(const QString &) override {}
};

using Kernel = void (*)(const double *x, int n, int period, double *y);

void BM_Kernel(benchmark::State &state, Kernel kernel)
{
    const std::vector<double> close = GeneratedBars::Make(kKernelBars).close;
    std::vector<double> result(close.size());
    for (auto _ : state) {
        kernel(close.data(), kKernelBars, kPeriod, result.data());
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kKernelBars);
}
BENCHMARK_CAPTURE(BM_Kernel, MA, kernels::MovingAverage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Kernel, EMA, kernels::ExponentialAverage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Kernel, SMA, [](const double *x, int n, int period, double *y) {
    kernels::SmoothedAverage(x, n, period, 1, y);
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Kernel, STD, [](const double *x, int n, int period, double *y) {
    kernels::WindowStatistic(x, n, period, Statistic::Std, y);
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Kernel, HHV, kernels::Highest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Kernel, LLV, kernels::Lowest)->Unit(benchmark::kMicrosecond);

// One engine per shipped indicator, as each chart pane holds its own.
class Catalogue {
public:
    explicit Catalogue(int bars)
    {
        TIndicators indicators;
        indicators.LoadFromFile(BuiltFile(QStringLiteral("Chart.ind")));
        const GeneratedBars history = GeneratedBars::Make(bars);
        for (int i = 0; i < indicators.Count(); ++i) {
            m_texts << indicators.ItemAt(i).FormulaText();
            auto engine = std::make_unique<TGS>();
            engine->SetMessages(&m_messages);
            if (bars > 0)
                history.LoadInto(*engine);
            m_engines.push_back(std::move(engine));
        }
    }

    // Without bars this is the compiler alone: the run that follows a compile finds nothing to do.
    void Compile()
    {
        for (std::size_t i = 0; i < m_engines.size(); ++i)
            benchmark::DoNotOptimize(m_engines[i]->CompileText(m_texts[qsizetype(i)]));
    }
    void Run()
    {
        for (const auto &engine : m_engines)
            benchmark::DoNotOptimize(engine->Execute());
    }
    int Size() const { return int(m_engines.size()); }

private:
    DiscardedMessages m_messages;
    QStringList m_texts;
    std::vector<std::unique_ptr<TGS>> m_engines;
};

void BM_CompileCatalogue(benchmark::State &state)
{
    Catalogue catalogue(0);
    for (auto _ : state)
        catalogue.Compile();
    state.SetItemsProcessed(state.iterations() * catalogue.Size());
}
BENCHMARK(BM_CompileCatalogue)->Unit(benchmark::kMicrosecond);

// Items are bars: every indicator recomputed once per bar of the history.
void BM_RunCatalogue(benchmark::State &state)
{
    const int bars = int(state.range(0));
    Catalogue catalogue(bars);
    catalogue.Compile();
    for (auto _ : state)
        catalogue.Run();
    state.SetItemsProcessed(state.iterations() * bars);
}
BENCHMARK(BM_RunCatalogue)->Arg(1500)->Arg(Tbian::kMaxBars)->Unit(benchmark::kMicrosecond);

// A compile never reuses the program before it, so compiling the same text again costs what an
// edited text costs: its compile and the run that follows on every bar.
void BM_CompileAndRun(benchmark::State &state, const QString &text)
{
    DiscardedMessages messages;
    TGS engine;
    engine.SetMessages(&messages);
    GeneratedBars::Make(Tbian::kMaxBars).LoadInto(engine);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.CompileText(text));
}

// One benchmark per shipped indicator, named after it.
const bool kCompileAndRunRegistered = [] {
    TIndicators indicators;
    indicators.LoadFromFile(BuiltFile(QStringLiteral("Chart.ind")));
    for (int i = 0; i < indicators.Count(); ++i) {
        const TIndicator &indicator = indicators.ItemAt(i);
        benchmark::RegisterBenchmark(("BM_CompileAndRun/" + indicator.SName.toStdString()).c_str(), BM_CompileAndRun,
                                     indicator.FormulaText())
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
