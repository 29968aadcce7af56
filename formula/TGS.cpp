/*
 * Runs formulas over named series. Inputs may be shared with an owner engine, while results and
 * the function table belong to this engine. CompileText decodes lines, binds their handlers and
 * executes them. Names resolve in a fixed order: results that take over an input's name, inputs,
 * date and time series derived from a source, results, then aliases. ResolvedName caches a lookup
 * and stays valid while the Version of both lists is unchanged, so any step that changes what a
 * name finds must raise one of them.
 */
#include "formula/TGS.h"

#include "formula/BuiltinFunctions.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaMessages.h"
#include "formula/SafeNumbers.h"
#include "formula/VectorUnit.h"

#include <QDate>

#include <algorithm>

namespace {

// The message stored in m_lastError when a series would pass Tbian::kMaxBars bars.
const QString kOverflow = QStringLiteral("数据长度大于 15000 溢出!");

// The prefix keeps a result that takes over an input's name apart, in m_results, from a result
// stored under the plain name.
QString ownKey(const QString &lowerName)
{
    return QStringLiteral("@own:") + lowerName;
}

// Single-letter quote names map to their full names; every other name comes back unchanged.
QString aliasOf(const QString &name)
{
    if (name == u"h")
        return QStringLiteral("high");
    if (name == u"l")
        return QStringLiteral("low");
    if (name == u"o")
        return QStringLiteral("open");
    if (name == u"c")
        return QStringLiteral("close");
    if (name == u"v")
        return QStringLiteral("vol");
    return name;
}

// Splits the digits as year, month and day: 123456 gives 12, 34 and 56, which QDate rejects as
// invalid.
QDate dateOf(double value)
{
    const qint64 v = safe::truncated(value);
    return QDate(int(v / 10000), int(v % 10000 / 100), int(v % 100));
}

// The value of a derived series at one bar of its source; invalid dates give 0.
double derivedValue(const QString &name, double source)
{
    // Year, month and day read the value as year-month-day digits; hour and minute read it as
    // hour-minute digits.
    const qint64 v = safe::truncated(source);
    if (name == u"year")
        return double(v / 10000);
    if (name == u"month")
        return double(v % 10000 / 100);
    if (name == u"day")
        return double(v % 100);
    if (name == u"hour")
        return double(v / 100);
    if (name == u"minute")
        return double(v % 100);
    // For example, 1000 gives 10 * 60 + 0 - 570 = 30.
    if (name == u"fromopen")
        return double(v / 100 * 60 + v % 100 - 570);
    // Only week and datetoday need a whole valid date; the names above give a number for any
    // value.
    const QDate date = dateOf(source);
    if (!date.isValid())
        return 0;
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so Sunday becomes 1, Monday 2 and Saturday
    // 7.
    if (name == u"week")
        return double(date.dayOfWeek() % 7 + 1);
    // Any name not matched above gets the days from the fixed reference date, negative before it.
    return double(QDate(1990, 12, 19).daysTo(date));  // datetoday
}

// The lines of a text broken at CR LF or LF; a regular expression would be built at every compile.
QStringList sourceLines(const QString &text)
{
    // A CR is dropped only from lines that were followed by a LF.
    QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].endsWith(u'\r'))
            lines[i].chop(1);
    }
    return lines;
}

}  // namespace

// A child engine shares its owner's inputs and rights table and copies its quote pointers; every
// engine starts with the built-in function table.
TGS::TGS(TGS *owner)
    : m_inputs(owner ? owner->m_inputs : std::make_shared<SeriesList>())
    , m_sharesInputs(owner != nullptr)
    , m_funclist(BuiltinFunclist())
    , m_rightsTable(owner ? owner->m_rightsTable : std::make_shared<std::vector<TRightsRecord>>())
{
    if (owner) {
        QuoteValues = owner->QuoteValues;
        FinanceValues = owner->FinanceValues;
        IndexQuote = owner->IndexQuote;
    }
}

// The shared table stays as it is: this engine's functions go into a copy of its own.
bool TGS::RegisterFunction(const QString &name, FunctionHandler handler)
{
    // Each registration copies the table, and the copy replaces m_funclist only when the name was
    // added, so a failure leaves the table unchanged.
    auto own = std::make_shared<TFunclist>(*m_funclist);
    const TFunclist::Registration registration = own->Register(name, handler);
    if (registration == TFunclist::Registration::AlreadyPresent)
        showMessage(QStringLiteral("函数表已存在:") + name);
    if (registration != TFunclist::Registration::Added)
        return false;
    m_funclist = std::move(own);
    // Decoded lines hold handler pointers taken from the old table, so they are bound again.
    resolveHandlers();
    return true;
}

void TGS::resolveHandlers()
{
    for (CompiledLine &line : m_decoded) {
        // Lines that are not calls, and calls to unknown names, get no handler.
        const TFunclist::Entry *entry = line.kind == CompiledLine::Kind::Call ? m_funclist->Lookup(line.function) : nullptr;
        line.handler = entry ? entry->handler : nullptr;
    }
}

void TGS::SetLastError(const QString &text)
{
    m_lastError = text;
    // The count rises even when the text repeats.
    ++m_errorsSet;
}

void TGS::showMessage(const QString &text)
{
    // Without a message sink the text is dropped.
    if (m_messages)
        m_messages->ShowMessage(text);
}

bool TGS::CompileText(const QString &text)
{
    m_compileErrors.clear();
    // Empty text fails before compiling, with its error recorded at place (1, 1).
    if (text.isEmpty()) {
        m_lastError = QStringLiteral("程序长度不能为空!");
        m_compileErrors.push_back({1, 1, m_lastError});
        showMessage(m_lastError);
        return false;
    }
    // The compiler learns function names from this engine's current table, so the functions
    // registered here compile too.
    FormulaCompiler compiler([this](const QString &name) { return m_funclist->Lookup(name) != nullptr; },
                             m_messages);
    QStringList compiled;
    const QStringList source = sourceLines(text);
    const bool compiledOk = compiler.CompileLines(source, compiled);
    m_lastError = compiler.LastError();
    if (compiler.Error())
        m_compileErrors.push_back(*compiler.Error());
    // A failed or empty compile leaves the previous program and results untouched; an empty one
    // still returns true and runs nothing.
    if (!compiledOk || compiled.isEmpty())
        return compiledOk;
    // Clearing comes before the new program is stored, since ClearResults also empties the source,
    // compiled and decoded lines.
    ClearResults();
    m_sourceLines = source;
    m_compiledLines = compiled;
    m_places = compiler.Places();
    m_decoded.clear();
    for (const QString &line : m_compiledLines)
        m_decoded.push_back(CompiledLine::Decode(line));
    // Handlers are bound before Execute, which needs them on the call lines.
    resolveHandlers();
    Execute();
    return true;
}

bool TGS::LoadSeries(const QString &name, const double *values, int count)
{
    const QString lower = name.toLower();
    // FindStored searches the results as well, so a name a result holds receives the values there.
    Tbian *series = FindStored(lower);
    const int existing = series ? series->Count : 0;
    // The check runs before any series is added, so a refused load adds none; a negative count is
    // refused too.
    if (count < 0 || existing + count > Tbian::kMaxBars) {
        m_lastError = kOverflow;
        return false;
    }
    if (!series)
        series = &m_inputs->Add(name);
    // The values are appended after the existing bars.
    std::copy(values, values + count, series->Values.begin() + existing);
    series->Count = existing + count;
    return true;
}

bool TGS::PushValue(const QString &name, bool append, double value)
{
    Tbian *series = FindStored(name);
    if (!series)
        series = &m_inputs->Add(name);
    // The check comes before the write, so a series at kMaxBars bars refuses even a replacement of
    // its last value.
    if (series->Count >= Tbian::kMaxBars) {
        m_lastError = kOverflow;
        return false;
    }
    // An empty series always appends, since there is no last value to replace.
    if (append || series->Count == 0)
        series->Values[std::size_t(series->Count++)] = value;
    else
        series->Values[std::size_t(series->Count - 1)] = value;
    return true;
}

int TGS::BarCount() const
{
    // The first input series sets the bar count.
    return m_inputs->Size() == 0 ? 0 : m_inputs->At(0).Count;
}

Tbian *TGS::FindStored(const QString &name) const
{
    // Inputs come before results; aliases and derived names are not searched.
    if (Tbian *input = m_inputs->Find(name))
        return input;
    return m_results.Find(name);
}

Tbian *TGS::FindSeries(const QString &name)
{
    const QString lower = name.toLower();
    // The isEmpty test skips hashing the name while no result has taken over an input.
    if (!m_ownOverInputs.isEmpty() && m_ownOverInputs.contains(lower))
        return m_results.Find(ownKey(lower));
    if (Tbian *input = m_inputs->Find(lower))
        return input;
    if (Tbian *derived = derivedSeries(lower))
        return derived;
    if (Tbian *stored = m_results.Find(lower))
        return stored;
    const QString alias = aliasOf(lower);
    if (Tbian *aliased = FindStored(alias))
        return aliased;
    // With no high, low or open series, close stands in: "h" becomes "high", finds nothing, and
    // returns close.
    if (alias == u"high" || alias == u"low" || alias == u"open")
        return FindStored(QStringLiteral("close"));
    return nullptr;
}

// Recomputed at every lookup, so that it follows the bars of its source.
Tbian *TGS::derivedSeries(const QString &name)
{
    // An empty source name means the name is not derived; an input of the same name was already
    // found first in FindSeries.
    const QString sourceName = DerivedSource(name);
    if (sourceName.isEmpty())
        return nullptr;
    const Tbian *source = FindStored(sourceName);
    if (!source)
        return nullptr;
    // The derived series is kept among the results, so ClearResults and ClearData drop it too.
    Tbian *derived = m_results.Find(name);
    if (!derived)
        derived = &m_results.Add(name);
    derived->Count = source->Count;
    for (int i = 0; i < source->Count; ++i)
        derived->Values[std::size_t(i)] = derivedValue(name, source->Values[std::size_t(i)]);
    return derived;
}

std::optional<double> TGS::ScalarValue(const QString &text)
{
    const QString name = text.toLower();
    if (FinanceValues && name == u"capital")
        return double((*FinanceValues)[7]) / 100;
    if (FinanceValues && name == u"totalcapital")
        return double((*FinanceValues)[1]) / 100;
    // An advance or decline held by a stored series returns no value at all and does not fall
    // through to the series lookup.
    if (IndexQuote) {
        bool refused = false;
        const std::optional<double> value = indexQuoteValue(name, refused);
        if (refused)
            return std::nullopt;
        if (value)
            return value;
    }
    // A series used as a single value gives its first bar.
    if (const Tbian *series = FindSeries(name))
        return series->Values[0];
    return constantOrNumber(name);
}

std::optional<double> TGS::indexQuoteValue(const QString &name, bool &refused) const
{
    static const QStringList kIndexNames = {
        QStringLiteral("indexa"), QStringLiteral("indexadv"), QStringLiteral("indexdec"), QStringLiteral("indexc"),
        QStringLiteral("indexh"), QStringLiteral("indexl"),   QStringLiteral("indexo"),   QStringLiteral("indexv"),
    };
    // Advance and decline always give a quote value, and refused is set when a stored series has
    // the name.
    if (name == u"advance" || name == u"decline") {
        refused = FindStored(name) != nullptr;
        return double((*IndexQuote)[name == u"advance" ? 1 : 2]);
    }
    const qsizetype index = kIndexNames.indexOf(name);
    // A name missing from the list, or a zero field, counts as absent, so the lookup continues
    // with series.
    if (index < 0 || (*IndexQuote)[std::size_t(index)] == 0)
        return std::nullopt;
    return double((*IndexQuote)[std::size_t(index)]);
}

std::optional<QString> TGS::constantText(const QString &prefix) const
{
    // Constants are held as "name=value" text, and the first whose text starts with the prefix
    // wins: "n=" on "n=5" gives "5".
    for (const QString &constant : m_constants) {
        if (constant.startsWith(prefix))
            return constant.mid(prefix.size());
    }
    return std::nullopt;
}

std::optional<double> TGS::constantOrNumber(const QString &name) const
{
    // With no constant, the name itself is read as a number.
    return PlainNumber(constantText(name + u'=').value_or(name));
}

std::optional<double> TGS::constantOrNumber(const ResolvedName &name) const
{
    // A ResolvedName carries its prefix and parsed number, so nothing is rebuilt here.
    if (const std::optional<QString> text = constantText(name.constantPrefix))
        return PlainNumber(*text);
    return name.number;
}

Tbian &TGS::ResultSeries(const QString &name, int count)
{
    const QString lower = name.toLower();
    // A name that finds an input gets an own series instead, so a formula never writes into the
    // bars' data.
    Tbian *series = FindSeries(lower);
    if (!series)
        series = &m_results.Add(lower);
    else if (isInput(*series))
        series = &ownSeries(lower);
    series->Count = count;
    vectorunit::ClearUpperHalves();
    return *series;
}

bool TGS::isInput(const Tbian &series) const
{
    // Compares addresses, one input at a time.
    for (int i = 0; i < m_inputs->Size(); ++i)
        if (&m_inputs->At(i) == &series)
            return true;
    return false;
}

// Kept between runs like any result, under a key no formula can spell ("@own:l"), and found by
// its name only once a run has assigned it.
Tbian &TGS::ownSeries(const QString &lowerName)
{
    // Inserted before the lookup, so that FindSeries sends the name to the own key from now on.
    m_ownOverInputs.insert(lowerName);
    // When a kept own series is reused, no Add raises the version, so Touch makes cached lookups
    // look again.
    m_results.Touch();
    const QString key = ownKey(lowerName);
    if (Tbian *kept = m_results.Find(key))
        return *kept;
    Tbian &added = m_results.Add(key);
    // The key differs from the name, so Name is set to what the formula calls it.
    added.Name = lowerName;  // what the formula calls it
    return added;
}

// Before a run and with the results: the names find the bars' data again.
void TGS::forgetOwnSeries()
{
    // Touch only when an own series was forgotten, to keep cached lookups valid otherwise.
    if (m_ownOverInputs.isEmpty())
        return;
    m_ownOverInputs.clear();
    m_results.Touch();
}

void TGS::remember(ResolvedName &name, Tbian *series) const
{
    name.series = series;
    name.inputsVersion = m_inputs->Version();
    name.resultsVersion = m_results.Version();
}

Tbian *TGS::FindSeries(ResolvedName &name)
{
    // Names resolved afresh bypass the cache.
    if (name.resolvedAfresh)
        return FindSeries(name.text);
    // A change in either list invalidates the cached series.
    if (name.inputsVersion != m_inputs->Version() || name.resultsVersion != m_results.Version())
        remember(name, FindSeries(name.text));
    return name.series;
}

// Only the quote names, which are resolved afresh, read the chart's quote records.
std::optional<double> TGS::ScalarValue(ResolvedName &name)
{
    if (name.resolvedAfresh)
        return ScalarValue(name.text);
    if (const Tbian *series = FindSeries(name))
        return series->Values[0];
    return constantOrNumber(name);
}

Tbian &TGS::ResultSeries(ResolvedName &name, int count)
{
    Tbian *series = FindSeries(name);
    if (!series) {
        // Add raises the results version, so remembering afterwards stamps the new version and
        // spares the next lookup.
        series = &m_results.Add(name.text);
        if (!name.resolvedAfresh)
            remember(name, series);
    } else if (isInput(*series)) {
        // ownSeries calls Touch, so the name is stamped after it for the same reason.
        series = &ownSeries(name.text);
        if (!name.resolvedAfresh)
            remember(name, series);
    }
    series->Count = count;
    vectorunit::ClearUpperHalves();
    return *series;
}

void TGS::clearProgramState()
{
    m_outputs.clear();
    m_techName.clear();
    m_techTitle.clear();
    StockName.clear();
    StockLabel.clear();
    PeriodCaption.clear();
    m_drawK = -1;
}

void TGS::SetFrameSides(bool title, bool bottom, bool right, bool left)
{
    Display.TitleShown = title;
    Display.BottomAxis = bottom;
    Display.RightAxis = right;
    Display.LeftAxis = left;
}

void TGS::ClearResults()
{
    // Drops the program and the results but keeps the inputs.
    clearProgramState();
    m_results.Clear();
    m_ownOverInputs.clear();
    m_constants.clear();
    m_sourceLines.clear();
    m_compiledLines.clear();
    m_places.clear();
    m_decoded.clear();
}

void TGS::ClearData()
{
    clearProgramState();
    // A child shares its owner's inputs, so it leaves them for the owner to clear; ClearData keeps
    // the compiled program.
    if (!m_sharesInputs)
        m_inputs->Clear();
    m_results.Clear();
    m_ownOverInputs.clear();
}
