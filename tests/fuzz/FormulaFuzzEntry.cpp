#include "tests/fuzz/FormulaFuzzEntry.h"

#include "formula/FormulaMessages.h"
#include "formula/TGS.h"
#include "tests/support/GeneratedBars.h"

namespace {

// Few bars and short texts keep every input quick.
constexpr int kBars = 60;
constexpr std::size_t kMaxTextBytes = 4096;

class DiscardedMessages : public FormulaMessages {
public:
    void ShowMessage(const QString &) override {}
};

// The bars are loaded once, into an engine whose inputs every input's engine shares, as a chart's
// pane engines share the chart's: every series holds room for a full chart, so loading the six
// inputs afresh took most of an input's time under the sanitizers.
class SharedBars {
public:
    SharedBars()
        : m_bars(GeneratedBars::Make(kBars))
    {
        m_bars.LoadInto(m_owner);
    }

    TGS &Owner() { return m_owner; }

    // A program that assigns to an input's name writes into that input: the next input must
    // find the bars as they were.
    void Restore()
    {
        const SeriesList &inputs = m_owner.Inputs();
        for (int i = 0; i < inputs.Size(); ++i)
            inputs.At(i).Count = 0;
        m_bars.LoadInto(m_owner);
    }

private:
    GeneratedBars m_bars;
    TGS m_owner;
};

bool resultsWithinCapacity(const TGS &engine)
{
    const SeriesList &results = engine.Results();
    for (int i = 0; i < results.Size(); ++i) {
        const int count = results.At(i).Count;
        if (count < 0 || count > Tbian::kMaxBars)
            return false;
    }
    return true;
}

bool compileAndRun(TGS &bars, const QString &text)
{
    DiscardedMessages messages;
    TGS engine(&bars);
    engine.SetMessages(&messages);
    if (!engine.CompileText(text))
        return true;  // refused text is an expected outcome
    const int ranLines = engine.Execute();
    return ranLines <= int(engine.CompiledLines().size()) && resultsWithinCapacity(engine);
}

}  // namespace

bool FuzzFormula(const std::uint8_t *data, std::size_t size)
{
    if (size > kMaxTextBytes)
        return true;
    static SharedBars bars;
    const bool ok = compileAndRun(bars.Owner(), QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    bars.Restore();
    return ok;
}
