/*
 * Builds the chart's two small dialogs and the shared OK/Cancel row. The object list shows one
 * checked row per indicator name; when accepted it returns the names still checked, and when
 * cancelled it returns the input unchanged. The text dialog collects multi-line text, a font size
 * and a colour picked through a swatch button.
 */
#include "charts/ui/ChartDialogs.h"

#include "charts/ui/ChartTexts.h"
#include "formula/TIndicators.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

QDialogButtonBox *OkCancelButtons(QDialog &dialog)
{
    auto *buttons = new QDialogButtonBox(&dialog);
    // OK is the default button, so Enter accepts; both buttons are wired to the dialog's accept
    // and reject.
    buttons->addButton(ChartText(kTextOk), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(ChartText(kTextCancel), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

TfrmChartObjs::TfrmChartObjs(QWidget *parent, const QStringList &names, const TIndicators *catalogue)
    : QDialog(parent)
    , m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("frmChartObjs"));
    setWindowTitle(ChartText(kTextObjectList));
    m_list->setHeaderLabels({ChartText(kTextName), ChartText(kTextTitle), ChartText(kTextKind)});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells cannot be edited in place; only the check state of a row changes.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column widths in pixels for the name, title and kind columns.
    m_list->header()->resizeSection(0, 80);
    m_list->header()->resizeSection(1, 160);
    m_list->header()->resizeSection(2, 80);
    for (const QString &name : names) {
        const TIndicator *indicator = catalogue ? catalogue->FindByName(name) : nullptr;
        // A name the catalogue lacks shows as such, so the user can still remove it.
        const QString title = indicator ? indicator->STitle : ChartText(kTextNotInCatalogue);
        auto *row = new QTreeWidgetItem(m_list, {name, title, ChartText(kTextIndicator)});
        // Every row starts checked, so accepting without changes keeps all the names.
        row->setCheckState(0, Qt::Checked);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(new QLabel(ChartText(kTextObjectListNote), this));
    layout->addWidget(OkCancelButtons(*this));
    resize(360, 280);
}

QStringList TfrmChartObjs::Kept() const
{
    QStringList kept;
    // Rows are walked in list order and the name column is read, so the kept names stay in the
    // input's order.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            kept << m_list->topLevelItem(i)->text(0);
    return kept;
}

QStringList TfrmChartObjs::Choose(QWidget *parent, const QStringList &names, const TIndicators *catalogue)
{
    TfrmChartObjs dialog(parent, names, catalogue);
    // A cancelled dialog returns the input unchanged, so nothing is removed.
    return dialog.exec() == QDialog::Accepted ? dialog.Kept() : names;
}

TAddStr::TAddStr(QWidget *parent)
    : QDialog(parent)
    , Memo1(new QPlainTextEdit(this))
    , Edit1(new QSpinBox(this))
    , m_swatch(new QPushButton(this))
{
    setObjectName(QStringLiteral("AddStr"));
    setWindowTitle(ChartText(kTextAddText));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Font size ranges from 4 to 72 and starts at 8.
    Edit1->setRange(4, 72);
    Edit1->setValue(8);
    m_swatch->setObjectName(QStringLiteral("FColor"));
    m_swatch->setFixedSize(40, 20);
    // The swatch shows the current colour as its background, starting from the default light grey.
    m_swatch->setStyleSheet(QStringLiteral("background: %1").arg(m_colour.name()));
    connect(m_swatch, &QPushButton::clicked, this, &TAddStr::chooseColour);
    auto *ok = new QPushButton(ChartText(kTextOk), this);
    ok->setDefault(false);  // Enter is a new line of the text
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *form = new QFormLayout;
    form->addRow(ChartText(kTextColour), m_swatch);
    form->addRow(ChartText(kTextSize), Edit1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addLayout(form);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

QString TAddStr::Text() const
{
    return Memo1->toPlainText();
}

int TAddStr::FontSize() const
{
    return Edit1->value();
}

void TAddStr::chooseColour()
{
    // getColor returns an invalid colour when the user cancels; the colour and the swatch then
    // stay as they were.
    const QColor chosen = QColorDialog::getColor(m_colour, this);
    if (!chosen.isValid())
        return;
    m_colour = chosen;
    m_swatch->setStyleSheet(QStringLiteral("background: %1").arg(m_colour.name()));
}
