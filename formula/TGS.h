#pragma once
// The formula engine: a store of named series (the inputs the chart feeds and the results a
// program computes), a compiled program, and its whole-series execution. A pane engine created
// with an owner shares the owner's inputs. One thread at a time uses an engine.

#include "formula/CompiledLine.h"
#include "formula/FormulaError.h"
#include "formula/PaneDisplay.h"
#include "formula/PaneStyle.h"
#include "formula/SeriesList.h"
#include "formula/TFunclist.h"
#include "formula/TRightsRecord.h"
#include "formula/Tbian.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class FormulaMessages;

struct TInputParam {
    QString Name;
    int Minimum = 0;
    int Maximum = 0;
    int Default = 0;
    int Current = 0;
};

class TGS {
public:
    static constexpr int kInputParamSlots = 51;
    static constexpr int kMaxArguments = 20;
    static constexpr double kNoRefPrice = -1e7;
    using ValueArray = std::array<float, 101>;  // index 0 unused
    using IndexQuoteRecord = std::array<float, 8>;  // IndexA, ADV, DEC, C, H, L, O, V

    explicit TGS(TGS *owner = nullptr);
    TGS(const TGS &) = delete;
    TGS &operator=(const TGS &) = delete;

    void SetMessages(FormulaMessages *messages) { m_messages = messages; }
    // Adds a function; a name already present is refused with a message.
    bool RegisterFunction(const QString &name, FunctionHandler handler);
    const TFunclist &Funclist() const { return *m_funclist; }

    // ---- program ----
    // Compiles and runs the program.
    bool CompileText(const QString &text);
    // Runs the program over the bars: the number of lines run, the index of the line that
    // stopped the run, or -1 without a program or bars.
    int Execute();
    // The line that stopped the last run, or -1 when it ran to the end (or did not run).
    int LastRunStop() const { return m_lastRunStop; }
    const QStringList &SourceLines() const { return m_sourceLines; }
    const QStringList &CompiledLines() const { return m_compiledLines; }
    const QString &LastError() const { return m_lastError; }
    void SetLastError(const QString &text);
    // The error that refused the last CompileText with its place in the source text; empty after
    // a compile that succeeded.
    const std::vector<FormulaError> &CompileErrors() const { return m_compileErrors; }
    // Why the last run stopped, at the statement in the source text whose line stopped it; none
    // when it ran to the end. The message is the engine's own, empty when the function that
    // failed gave none.
    const std::optional<FormulaError> &RunError() const { return m_runError; }
    // The first line of the program that calls a name the function table cannot run (a misspelt
    // function, or a data name called), at its statement, with the message its run would stop
    // with. The compiler looks up only the names of calls nested in an expression.
    std::optional<FormulaError> FirstUnrunnableCall() const;

    // ---- series store ----
    bool LoadSeries(const QString &name, const double *values, int count);
    bool PushValue(const QString &name, bool append, double value);
    int BarCount() const;
    Tbian *FindStored(const QString &name) const;
    Tbian *FindSeries(const QString &name);
    std::optional<double> ScalarValue(const QString &text);
    // The series a line assigns to. A name that finds the bars' own data (C, CLOSE, L, ...) gets a
    // series of this engine's own instead, which that name finds from then on in this run: the
    // bars, shared with the chart's other panes, are never written by a formula.
    Tbian &ResultSeries(const QString &name, int count);
    bool BinaryOp(const QString &name, const QString &left, const QString &right, const QString &op);
    // The same lookups for a name of a compiled line: looked up again only when it may have changed.
    Tbian *FindSeries(ResolvedName &name);
    std::optional<double> ScalarValue(ResolvedName &name);
    Tbian &ResultSeries(ResolvedName &name, int count);
    // The compiled line whose function runs now, or none.
    CompiledLine *RunningLine() { return m_runningLine; }
    void ClearResults();
    void ClearData();
    const SeriesList &Inputs() const { return *m_inputs; }
    const SeriesList &Results() const { return m_results; }
    bool SharesInputs() const { return m_sharesInputs; }

    // ---- what a run leaves ----
    QStringList &Outputs() { return m_outputs; }
    QStringList &Constants() { return m_constants; }
    // The colour a colour word names (0x00BBGGRR), with this engine's constants for RGB names.
    quint32 ColourOf(const QString &text) const { return ColourOfWord(text, m_constants); }
    std::array<TInputParam, kInputParamSlots> &InputParams() { return m_inputParams; }
    const QString &TechName() const { return m_techName; }
    const QString &TechTitle() const { return m_techTitle; }
    int DrawK() const { return m_drawK; }

    // ---- set by the chart ----
    QString StockName;
    QString StockLabel;
    QString PeriodCaption;
    double RefPrice = kNoRefPrice;
    bool IntradayMode = false;
    PaneDisplay Display;
    DrawingList Drawings;  // the chart appends and empties; drawn last
    PaneResults Painted;   // left by the last paint
    ValueArray *QuoteValues = nullptr;
    ValueArray *FinanceValues = nullptr;
    IndexQuoteRecord *IndexQuote = nullptr;

    void SetFrameSides(bool title, bool bottom, bool right, bool left);

    // ---- rights adjustment of the input prices ----
    int RightsKind() const { return m_rightsKind; }
    std::vector<TRightsRecord> &RightsTable() { return *m_rightsTable; }
    bool ApplyRightsAdjustment(int kind);

private:
    void showMessage(const QString &text);
    std::optional<double> indexQuoteValue(const QString &name, bool &refused) const;
    std::optional<double> constantOrNumber(const QString &name) const;
    std::optional<double> constantOrNumber(const ResolvedName &name) const;
    std::optional<QString> constantText(const QString &prefix) const;
    void remember(ResolvedName &name, Tbian *series) const;
    bool binaryOp(ResolvedName &name, ResolvedName &left, ResolvedName &right, std::optional<BinaryOperator> op);
    void resolveHandlers();
    Tbian *derivedSeries(const QString &name);
    void runLine(int index, bool &stopped);
    void stopRun(int index, const QString &message);
    bool isInput(const Tbian &series) const;
    Tbian &ownSeries(const QString &lowerName);
    void forgetOwnSeries();
    FormulaError placeOfLine(int index, const QString &message) const;
    QString nextColour();
    void appendOutput(const QString &name, const QString &attributes);
    void nameAnonymousLine(int index);
    void clearProgramState();
    bool adjustBefore();
    bool adjustBack();

    std::shared_ptr<SeriesList> m_inputs;
    SeriesList m_results;
    QSet<QString> m_ownOverInputs;  // names this run assigned that otherwise find the bars' data
    bool m_sharesInputs = false;
    FormulaMessages *m_messages = nullptr;
    std::shared_ptr<const TFunclist> m_funclist;

    QStringList m_sourceLines;
    QStringList m_compiledLines;
    std::vector<CompiledLine> m_decoded;
    CompiledLine *m_runningLine = nullptr;
    QString m_lastError;
    int m_errorsSet = 0;  // counts SetLastError, to tell whether a failing function gave a message
    std::vector<FormulaError> m_compileErrors;
    std::vector<FormulaError> m_places;  // per compiled line, its statement in the source
    std::optional<FormulaError> m_runError;
    int m_lastRunStop = -1;
    QStringList m_outputs;
    QStringList m_constants;
    std::array<TInputParam, kInputParamSlots> m_inputParams;
    QString m_techName;
    QString m_techTitle;
    int m_drawK = -1;
    int m_colourIndex = 0;

    int m_rightsKind = 0;
    std::shared_ptr<std::vector<TRightsRecord>> m_rightsTable;
};
