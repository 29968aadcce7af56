#pragma once
// The indicator editor: name, title, group, price pane or own pane, a table of parameters from
// which the INPUT lines are made, a remark and the formula text, coloured as the language reads
// it, with completion of function and data names. A short pause after typing, the text is
// compiled and its first error shown with its line and position. "应用" shows the edited
// indicator on the chart at once without saving; closing without saving puts the chart back as
// it was. "保存" keeps it in the user's catalogue; "恢复" removes the user's version of a shipped
// indicator. GUI thread only.

#include "formula/FormulaError.h"
#include "formula/TIndicators.h"

#include <QDialog>

class FormulaEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class TGP;
class TQVChartXMng;

class IndicatorEditor : public QDialog {
    Q_OBJECT

public:
    // Edits `name` of the catalogue in use, or a new indicator when it names none.
    IndicatorEditor(TQVChartXMng &tabs, TGP &chart, const QString &name, QWidget *parent = nullptr);
    ~IndicatorEditor() override;

    // The indicator as the fields describe it.
    const TIndicator &Edited();
    // Compiles the text now; the message shown (empty when it compiles).
    QString CheckNow();
    // The edited indicator on the chart, not saved; a run that stops there is told.
    void Apply();
    // Into the user's catalogue; false, told in the window, when it cannot be saved.
    bool Save();
    // The user's version removed.
    void Restore();

    QLineEdit *Name = nullptr;
    QLineEdit *Title = nullptr;
    QComboBox *Group = nullptr;
    QCheckBox *PricePane = nullptr;
    QTableWidget *Parameters = nullptr;
    QLineEdit *Remark = nullptr;
    FormulaEdit *Formula = nullptr;
    QLabel *Error = nullptr;
    QPushButton *RestoreButton = nullptr;
    QPoint FaultPlace;  // (line, column) of the fault the text marks; (0, 0) after none

protected:
    void done(int result) override;
    // Escape dismisses the completion, never the window with what was typed in it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void fill(const TIndicator &indicator);
    void revertPreview();
    void showRestore();
    void markFault(int line, int column);
    void showFault(const FormulaError &fault, const TIndicator &edited);

    TQVChartXMng &m_tabs;
    TGP &m_chart;
    TIndicators m_edited;  // one indicator: what the fields make
    QStringList m_shownBefore;
    bool m_previewing = false;
    QTimer *m_check = nullptr;
};
