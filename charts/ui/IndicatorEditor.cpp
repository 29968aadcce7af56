/*
 * Edits one indicator in a dialog and previews, saves or restores it on request. The constructor
 * remembers the chart's shown indicators, creates the single entry of m_edited, builds the
 * widgets, fills them when the catalogue knows the name, and runs a first check. Edited rebuilds
 * that entry from the fields on every call, and CheckNow, Apply and Save all work from it. Apply
 * turns on the chart's preview and sets m_previewing. Save clears both; otherwise revertPreview,
 * called from done or the destructor, puts the earlier list back.
 */
#include "charts/ui/IndicatorEditor.h"

#include "charts/UserCatalogue.h"
#include "charts/ui/ChartTexts.h"
#include "charts/ui/FormulaEdit.h"
#include "charts/ui/TGP.h"
#include "charts/ui/UChartTabs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Milliseconds after the last edit before the formula is compiled again.
constexpr int kCheckPauseMs = 400;

QString cell(const QTableWidget &table, int row, int column)
{
    // A cell that was never set has no item and reads as empty; the text is trimmed either way.
    const QTableWidgetItem *item = table.item(row, column);
    return item ? item->text().trimmed() : QString();
}

}  // namespace

IndicatorEditor::IndicatorEditor(TQVChartXMng &tabs, TGP &chart, const QString &name, QWidget *parent)
    : QDialog(parent)
    , m_tabs(tabs)
    , m_chart(chart)
    , m_shownBefore(chart.ShownIndicators)
{
    setObjectName(QStringLiteral("frmIndicatorEditor"));
    setWindowTitle(ChartText(kTextEditorTitle));
    // Edited writes into ItemAt(0), so this entry must exist before build's connections or
    // CheckNow can call it.
    m_edited.Add();
    build();
    // A name the catalogue lacks leaves the fields empty, ready for a new indicator.
    if (const TIndicator *existing = tabs.Indicators.FindByName(name))
        fill(*existing);
    showRestore();
    // This comes last so the message reflects the filled-in text; an empty formula shows nothing.
    CheckNow();
}

IndicatorEditor::~IndicatorEditor()
{
    // Reverted here too, because a dialog destroyed without done would otherwise leave the preview
    // on the chart.
    revertPreview();
}

void IndicatorEditor::build()
{
    Name = new QLineEdit(this);
    Title = new QLineEdit(this);
    // The menu's groups in the language shown; the catalogue keeps its own names.
    Group = new QComboBox(this);
    for (const CatalogueGroup &group : CatalogueGroups())
        Group->addItem(ChartText(group.caption), QString::fromUtf16(group.name));
    PricePane = new QCheckBox(ChartText(kTextEditorPricePane), this);
    Parameters = new QTableWidget(0, 4, this);
    Parameters->setHorizontalHeaderLabels({ChartText(kTextEditorParameter), ChartText(kTextEditorMinimum), ChartText(kTextEditorMaximum),
                                           ChartText(kTextEditorDefault)});
    Parameters->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Parameters->setMaximumHeight(140);
    auto *addParameter = new QPushButton(ChartText(kTextEditorAddParameter), this);
    auto *removeParameter = new QPushButton(ChartText(kTextEditorRemoveParameter), this);
    // New rows start blank, and Edited skips any row whose name cell is empty.
    connect(addParameter, &QPushButton::clicked, this, [this] { Parameters->insertRow(Parameters->rowCount()); });
    connect(removeParameter, &QPushButton::clicked, this, [this] { Parameters->removeRow(Parameters->currentRow()); });
    Remark = new QLineEdit(this);
    Formula = new FormulaEdit(this);
    Formula->setObjectName(QStringLiteral("edtFormula"));
    Formula->setMinimumSize(520, 220);
    Error = new QLabel(this);
    Error->setObjectName(QStringLiteral("lblFormulaError"));
    Error->setWordWrap(true);
    m_check = new QTimer(this);
    m_check->setSingleShot(true);
    m_check->setInterval(kCheckPauseMs);
    connect(m_check, &QTimer::timeout, this, &IndicatorEditor::CheckNow);
    // Every change restarts the timer, so steady typing postpones the check until a 400 ms pause.
    connect(Formula, &FormulaEdit::textChanged, m_check, qOverload<>(&QTimer::start));
    connect(Parameters, &QTableWidget::cellChanged, m_check, qOverload<>(&QTimer::start));

    auto *form = new QFormLayout;
    form->addRow(ChartText(kTextEditorName), Name);
    form->addRow(ChartText(kTextEditorIndicatorTitle), Title);
    form->addRow(ChartText(kTextEditorGroup), Group);
    form->addRow(QString(), PricePane);
    auto *parameterButtons = new QHBoxLayout;
    parameterButtons->addWidget(addParameter);
    parameterButtons->addWidget(removeParameter);
    parameterButtons->addStretch();
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *apply = buttons->addButton(ChartText(kTextEditorApply), QDialogButtonBox::ApplyRole);
    QPushButton *save = buttons->addButton(ChartText(kTextEditorSave), QDialogButtonBox::AcceptRole);
    RestoreButton = buttons->addButton(ChartText(kTextEditorRestore), QDialogButtonBox::ResetRole);
    buttons->addButton(ChartText(kTextEditorClose), QDialogButtonBox::RejectRole);
    for (QPushButton *button : buttons->findChildren<QPushButton *>())
        button->setAutoDefault(false);  // Enter in a field is not a save
    connect(apply, &QPushButton::clicked, this, &IndicatorEditor::Apply);
    connect(save, &QPushButton::clicked, this, [this] {
        // accept runs only after a successful Save; a failed one leaves the dialog open with its
        // message.
        if (Save())
            accept();
    });
    connect(RestoreButton, &QPushButton::clicked, this, &IndicatorEditor::Restore);
    // Close goes through reject and so through done, which reverts any preview.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Parameters);
    layout->addLayout(parameterButtons);
    auto *remarkRow = new QFormLayout;
    remarkRow->addRow(ChartText(kTextEditorRemark), Remark);
    layout->addLayout(remarkRow);
    layout->addWidget(new QLabel(ChartText(kTextEditorFormula), this));
    layout->addWidget(Formula, 1);
    layout->addWidget(Error);
    layout->addWidget(buttons);
}

void IndicatorEditor::fill(const TIndicator &indicator)
{
    Name->setText(indicator.SName);
    Title->setText(indicator.STitle);
    int group = Group->findData(indicator.GroupName.trimmed());
    // A group not in the menu is added under its own name so that it survives a save; an empty
    // group falls back to the first entry.
    if (group < 0 && !indicator.GroupName.trimmed().isEmpty()) {
        Group->addItem(indicator.GroupName.trimmed(), indicator.GroupName.trimmed());  // an imported one's own
        group = Group->count() - 1;
    }
    Group->setCurrentIndex(std::max(group, 0));
    PricePane->setChecked(indicator.MainWin);
    Remark->setText(indicator.Remark);
    // Rows follow the parameters one to one, with columns for name, minimum, maximum and default.
    Parameters->setRowCount(indicator.Parameters.Count());
    for (int row = 0; row < indicator.Parameters.Count(); ++row) {
        const TIndPara &parameter = indicator.Parameters.ItemAt(row);
        const QString texts[] = {parameter.SName, parameter.VRangeS, parameter.VRangeE, parameter.VDefault};
        for (int column = 0; column < 4; ++column)
            Parameters->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    Formula->setPlainText(indicator.SProgram);
}

const TIndicator &IndicatorEditor::Edited()
{
    TIndicator &edited = m_edited.ItemAt(0);
    // Names are kept upper-case: a typed "ma" becomes "MA", and parameter names are treated the
    // same way.
    edited.SName = Name->text().trimmed().toUpper();
    edited.STitle = Title->text().trimmed();
    edited.GroupName = Group->currentData().toString();
    edited.MainWin = PricePane->isChecked();
    edited.Remark = Remark->text();
    edited.SProgram = Formula->toPlainText();
    // The list is rebuilt from the table on every call, and each parameter's Value starts as its
    // default.
    edited.Parameters.Clear();
    for (int row = 0; row < Parameters->rowCount(); ++row) {
        if (cell(*Parameters, row, 0).isEmpty())
            continue;
        auto &parameter = static_cast<TIndPara &>(edited.Parameters.Add());
        parameter.SName = cell(*Parameters, row, 0).toUpper();
        parameter.VRangeS = cell(*Parameters, row, 1);
        parameter.VRangeE = cell(*Parameters, row, 2);
        parameter.VDefault = cell(*Parameters, row, 3);
        parameter.Value = parameter.VDefault;
    }
    return edited;
}

QString IndicatorEditor::CheckNow()
{
    const TIndicator &edited = Edited();
    const std::optional<FormulaError> fault = FormulaCompileFault(edited.FormulaText());
    // Old marks are cleared first, so text that now compiles shows no mark and FaultPlace reads
    // (0, 0).
    Formula->setExtraSelections({});
    FaultPlace = {};
    Error->setStyleSheet(fault ? QStringLiteral("color: #c62828;") : QStringLiteral("color: #2e7d32;"));
    if (!fault) {
        // Nothing typed yet is nothing to praise.
        Error->setText(edited.SProgram.trimmed().isEmpty() ? QString() : ChartText(kTextEditorCompiles));
        return {};
    }
    showFault(*fault, edited);
    return fault->message;
}

// The fault at its place in the formula field, when it lies there: the compiled text starts with
// the name, the title and an INPUT line a parameter.
void IndicatorEditor::showFault(const FormulaError &fault, const TIndicator &edited)
{
    const int line = fault.line - 2 - edited.Parameters.Count();
    // A fault in the generated lines before the formula, or one with no column, is shown as the
    // compiler's message without a place.
    if (line < 1 || fault.column < 1) {
        Error->setText(fault.message);
        return;
    }
    // The compiler counts its lines in the whole compiled text: the editor says where instead.
    static const QRegularExpression compilerLine(QStringLiteral("^第\\s*\\d+\\s*行\\s*[:：]?\\s*"));
    // The compiler's own line prefix is stripped, because the placed text below states the
    // editor's line instead.
    const QString message = QString(fault.message).remove(compilerLine);
    Error->setText(ChartText(kTextEditorAtPlace).arg(line).arg(fault.column).arg(message));
    markFault(line, fault.column);
}

// A red wave under the character the compiler stopped at.
void IndicatorEditor::markFault(int line, int column)
{
    // Blocks are numbered from zero, lines from one.
    const QTextBlock block = Formula->document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return;
    QTextEdit::ExtraSelection fault;
    fault.cursor = QTextCursor(block);
    // block.length() counts the block separator, so length − 1 is just past the last character. On
    // "ab" (length 3), column 9 moves 2, to the line's end, rather than into the next line.
    fault.cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::min(column - 1, block.length() - 1));
    // One character is then selected to carry the wave.
    fault.cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
    fault.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    fault.format.setUnderlineColor(Qt::red);
    fault.format.setBackground(QColor(255, 220, 220));
    Formula->setExtraSelections({fault});
    // This is set only once a mark is shown; a line past the end of the text leaves FaultPlace at
    // (0, 0).
    FaultPlace = {line, column};
}

void IndicatorEditor::Apply()
{
    const TIndicator &edited = Edited();
    if (edited.SName.isEmpty()) {
        Error->setText(ChartText(kTextEditorNeedsName));
        return;
    }
    // The name joins the shown list so the preview appears; the list as it was stays in
    // m_shownBefore for revertPreview.
    if (!m_chart.ShownIndicators.contains(edited.SName, Qt::CaseInsensitive))
        m_chart.ShownIndicators << edited.SName;
    // Set before the chart is touched so that revertPreview knows a preview is on the chart.
    m_previewing = true;
    // The chart is given m_edited's address; Save and revertPreview hand it nullptr again.
    m_chart.SetPreviewIndicator(&edited);
    // A run that stopped on the chart is told like a compile error, at its place when known.
    const QString stopped = m_chart.ErrorOfIndicator(edited.SName);
    if (stopped.isEmpty())
        return;
    Error->setStyleSheet(QStringLiteral("color: #c62828;"));
    Error->setText(stopped);
    // When the chart knows the place, showFault replaces the text just set with the placed message
    // and the mark.
    if (const std::optional<FormulaError> place = m_chart.ErrorPlaceOfIndicator(edited.SName))
        showFault(*place, edited);
}

bool IndicatorEditor::Save()
{
    const TIndicator &edited = Edited();
    if (edited.SName.isEmpty()) {
        Error->setText(ChartText(kTextEditorNeedsName));
        return false;
    }
    // These checks come before compiling, so an empty formula gets its own message.
    if (edited.SProgram.trimmed().isEmpty()) {
        Error->setText(ChartText(kTextEditorNeedsFormula));
        return false;
    }
    // As an import, a formula that does not compile stays out of the catalogue; its fault stays
    // marked and the text in the window.
    if (!CheckNow().isEmpty())
        return false;
    QString error;
    // SaveUserIndicator fills error with the reason when it refuses.
    if (!m_tabs.SaveUserIndicator(edited, error)) {
        Error->setText(ChartText(kTextEditorCannotSave).arg(error));
        return false;
    }
    // Cleared before the dialog closes, so done no longer reverts the chart.
    m_previewing = false;
    m_chart.SetPreviewIndicator(nullptr);
    m_shownBefore = m_chart.ShownIndicators;  // saved: what the chart shows now stays
    // A user version now exists, so Restore becomes available.
    showRestore();
    return true;
}

void IndicatorEditor::Restore()
{
    QString error;
    // The name is used as typed and trimmed; Edited's upper-casing is not applied here.
    if (!m_tabs.RestoreShippedIndicator(Name->text().trimmed(), error)) {
        Error->setText(ChartText(kTextEditorCannotSave).arg(error));
        return;
    }
    if (const TIndicator *shipped = m_tabs.Indicators.FindByName(Name->text().trimmed()))
        fill(*shipped);
    showRestore();
}

void IndicatorEditor::showRestore()
{
    // Enabled only while the user's catalogue holds an indicator of that name.
    RestoreButton->setEnabled(m_tabs.UserIndicators().Indicators().FindByName(Name->text().trimmed()) != nullptr);
}

void IndicatorEditor::keyPressEvent(QKeyEvent *event)
{
    // QDialog::keyPressEvent would reject on Escape. Returning first keeps the dialog and its
    // text, and Close remains the way out.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void IndicatorEditor::done(int result)
{
    // Every close, accepted or rejected, passes through here before the base class hides the
    // dialog.
    revertPreview();
    QDialog::done(result);
}

// The chart as it was before the editor showed anything on it.
void IndicatorEditor::revertPreview()
{
    // This runs only after an Apply that no Save has followed, and only once, since the flag is
    // cleared before the chart is touched.
    if (!m_previewing)
        return;
    m_previewing = false;
    m_chart.ShownIndicators = m_shownBefore;
    m_chart.SetPreviewIndicator(nullptr);
}
