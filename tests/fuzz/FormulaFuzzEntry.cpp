#include "tests/fuzz/FormulaFuzzEntry.h"

#include "formula/FormulaMessages.h"
#include "formula/TGS.h"
#include "tests/support/GeneratedBars.h"

namespace {

// Few bars and short texts keep every input quick; each result series holds the bars anyway.
constexpr int kBars = 60;
constexpr std::size_t kMaxTextBytes = 4096;

class DiscardedMessages : public FormulaMessages {
public:
    void ShowMessage(const QString &) override {}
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

}  // namespace

bool FuzzFormula(const std::uint8_t *data, std::size_t size)
{
    if (size > kMaxTextBytes)
        return true;
    static const GeneratedBars bars = GeneratedBars::Make(kBars);
    DiscardedMessages messages;
    TGS engine;
    engine.SetMessages(&messages);
    bars.LoadInto(engine);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!engine.CompileText(text))
        return true;  // refused text is an expected outcome
    const int ranLines = engine.Execute();
    return ranLines <= int(engine.CompiledLines().size()) && resultsWithinCapacity(engine);
}
