// formula-run: runs a formula, or an indicator of the catalogue, over bars read from CSV and
// prints the outputs and every named series, so that operators can check their formulas.

#include "formula/FormulaMessages.h"
#include "formula/TGS.h"
#include "formula/TIndicators.h"
#include "tools/BarsCsv.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <optional>
#include <vector>

namespace {

class PrintedMessages : public FormulaMessages {
public:
    void ShowMessage(const QString &text) override { QTextStream(stderr) << text << '\n'; }
};

// Reads the CSV and hands each column to the engine under the name at the same position in
// BarsCsv::kColumns, so the reader's Columns and kColumns must stay in the same order. It stops at
// the first column the engine refuses, with the engine's LastError as the error.
bool loadBars(const QString &path, TGS &engine, QString &error)
{
    BarsCsv bars;
    if (!bars.Read(path, error))
        return false;
    for (std::size_t c = 0; c < bars.Columns.size(); ++c) {
        if (!engine.LoadSeries(BarsCsv::kColumns.at(qsizetype(c)), bars.Columns[c].data(), bars.Count())) {
            error = engine.LastError();
            return false;
        }
    }
    return true;
}

// " at line 2, column 5" in the formula's text, or nothing when the engine knows no place.
QString placeOf(const std::optional<FormulaError> &fault)
{
    if (!fault || fault->line < 1)
        return {};
    return QStringLiteral(" at line %1, column %2").arg(fault->line).arg(fault->column);
}

// Series whose names start with "@_", "l_" or "@tt_" are left out of the printed table; for
// example "l_ma" is skipped while "ma" is printed.
bool isTemporary(const QString &name)
{
    return name.startsWith(QStringLiteral("@_")) || name.startsWith(QStringLiteral("l_"))
        || name.startsWith(QStringLiteral("@tt_"));
}

void printResults(TGS &engine, QTextStream &out)
{
    for (const QString &output : engine.Outputs())
        out << "# output " << output << '\n';
    for (const QString &constant : engine.Constants())
        out << "# constant " << constant << '\n';
    // Pointers into engine.Results() are kept rather than copies, so the results must not change
    // while the table is printed.
    std::vector<const Tbian *> series;
    for (int i = 0; i < engine.Results().Size(); ++i) {
        if (!isTemporary(engine.Results().At(i).Name))
            series.push_back(&engine.Results().At(i));
    }
    out << "bar";
    for (const Tbian *s : series)
        out << ',' << s->Name;
    out << '\n';
    // One row per bar: the bar's index, then each kept series' value at that bar with up to 12
    // significant digits. Each series' Values is indexed by bar, so it must hold at least
    // BarCount() entries.
    for (int bar = 0; bar < engine.BarCount(); ++bar) {
        out << bar;
        for (const Tbian *s : series)
            out << ',' << QString::number(s->Values[std::size_t(bar)], 'g', 12);
        out << '\n';
    }
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs a formula over bars (CSV: date,time,open,high,low,close)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("bars"), QStringLiteral("the bars as CSV"));
    parser.addOption({{"f", "formula"}, QStringLiteral("the formula text"), QStringLiteral("text")});
    parser.addOption({{"i", "indicator"}, QStringLiteral("an indicator of the catalogue"), QStringLiteral("name")});
    parser.addOption({"catalogue", QStringLiteral("the catalogue file (default: Chart.ind beside the program)"),
                      QStringLiteral("file")});
    parser.addOption({"compiled", QStringLiteral("print the compiled lines first")});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Needs exactly one positional argument and exactly one of --formula and --indicator. Equal
    // isSet results mean both or neither was given, and then the help goes to standard error with
    // status 2.
    if (parser.positionalArguments().size() != 1 || parser.isSet("formula") == parser.isSet("indicator")) {
        err << parser.helpText();
        return 2;
    }
    QString text = parser.value("formula");
    if (parser.isSet("indicator")) {
        TIndicators catalogue;
        // Without --catalogue, the catalogue is read from Chart.ind in the program's own folder.
        // Only the name lookup below decides whether the run goes on.
        catalogue.LoadFromFile(parser.isSet("catalogue") ? parser.value("catalogue")
                                                         : QDir(app.applicationDirPath()).filePath("Chart.ind"));
        const TIndicator *indicator = catalogue.FindByName(parser.value("indicator"));
        if (!indicator) {
            err << "no indicator " << parser.value("indicator") << " in the catalogue\n";
            return 1;
        }
        text = indicator->FormulaText();
    }
    PrintedMessages messages;
    TGS engine;
    engine.SetMessages(&messages);
    QString error;
    // Bars are loaded before the formula is compiled. A failure prints the reader's or the
    // engine's message and exits with 1.
    if (!loadBars(parser.positionalArguments().first(), engine, error)) {
        err << error << '\n';
        return 1;
    }
    if (!engine.CompileText(text)) {
        const std::vector<FormulaError> &faults = engine.CompileErrors();
        // Only the first recorded compile fault supplies the place. With no faults recorded, the
        // message carries no place.
        err << "compile error" << placeOf(faults.empty() ? std::nullopt : std::optional(faults.front())) << ": "
            << engine.LastError() << '\n';
        return 1;
    }
    if (parser.isSet("compiled")) {
        for (const QString &line : engine.CompiledLines())
            out << "# compiled " << line << '\n';
    }
    const int ran = engine.Execute();
    if (ran != engine.CompiledLines().size()) {
        // The run fault's own message is preferred; when there is no fault or its message is
        // empty, the engine's LastError is shown.
        err << "run error" << placeOf(engine.RunError()) << " (compiled line " << ran + 1 << ", "
            << engine.CompiledLines().value(ran) << "): "
            << (engine.RunError() && !engine.RunError()->message.isEmpty() ? engine.RunError()->message : engine.LastError())
            << '\n';
        return 1;
    }
    printResults(engine, out);
    return 0;
}
