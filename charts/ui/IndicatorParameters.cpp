/*
 * Builds a dialog that edits the numeric parameters of the indicators a chart shows. The
 * constructor lists each shown indicator that has parameters in a combo box. Choosing one runs
 * showIndicator, which rebuilds one spin box per parameter, seeded from the chart's stored values
 * or else the catalogue's. Every box change runs apply, which hands the chart only the values that
 * differ from the catalogue. RestoreDefaults refills the boxes and applies once; m_filling keeps
 * apply quiet while boxes are set from code.
 */
#include "charts/ui/IndicatorParameters.h"

#include "charts/ui/ChartDialogs.h"
#include "charts/ui/ChartTexts.h"
#include "charts/ui/KLineChart.h"
#include "formula/TIndicators.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Takes the largest count of digits after a decimal point among the three strings, capped at 6.
// For example "0.5", "10.25" and "2" give 1, 2 and 0, so 2. A string with no point adds nothing.
int ParameterDecimals(const QString &minimum, const QString &maximum, const QString &defaultValue)
{
    int decimals = 0;
    for (const QString &text : {minimum, maximum, defaultValue}) {
        const qsizetype point = text.indexOf(u'.');
        if (point >= 0)
            decimals = std::max(decimals, int(text.trimmed().size() - point - 1));
    }
    return std::min(decimals, 6);
}

IndicatorParametersDialog::IndicatorParametersDialog(KLineChart &chart, const QString &first, QWidget *parent)
    : QDialog(parent)
    , m_chart(chart)
{
    setObjectName(QStringLiteral("frmIndicatorParameters"));
    setWindowTitle(ChartText(kTextParametersTitle));
    Indicators = new QComboBox(this);
    // With no catalogue the combo stays empty, and the dialog shows no fields.
    const TIndicators *catalogue = chart.Catalogue();
    for (const QString &name : chart.ShownIndicators) {
        const TIndicator *indicator = catalogue ? catalogue->FindByName(name) : nullptr;
        if (indicator && indicator->Parameters.Count() > 0)
            Indicators->addItem(indicator->SName + QStringLiteral("  ") + indicator->STitle, indicator->SName);
    }
    // The combo's item data is each indicator's SName. When `first` is not found, findData gives
    // -1 and the first entry is used.
    const int start = Indicators->findData(first.toUpper());
    Indicators->setCurrentIndex(std::max(start, 0));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Indicators);
    m_fields = new QFormLayout;
    layout->addLayout(m_fields);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *defaults = buttons->addButton(ChartText(kTextParametersDefault), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("btnDefaults"));
    buttons->addButton(ChartText(kTextOk), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(defaults, &QPushButton::clicked, this, &IndicatorParametersDialog::RestoreDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // This is connected only after the start index is set, so that setting does not trigger
    // showIndicator; the explicit call below builds the first set of fields.
    connect(Indicators, &QComboBox::currentIndexChanged, this, &IndicatorParametersDialog::showIndicator);
    showIndicator();
}

const TIndicator *IndicatorParametersDialog::chosen() const
{
    const TIndicators *catalogue = m_chart.Catalogue();
    // Null when there is no catalogue or the combo is empty.
    return catalogue ? catalogue->FindByName(Indicators->currentData().toString()) : nullptr;
}

void IndicatorParametersDialog::showIndicator()
{
    // QFormLayout::removeRow deletes the row's widgets, so the old pointers in Fields are dangling
    // until cleared.
    while (m_fields->rowCount() > 0)
        m_fields->removeRow(0);
    Fields.clear();
    const TIndicator *indicator = chosen();
    if (!indicator)
        return;
    // Empty when the chart holds no values of its own for this indicator; each field then falls
    // back to the catalogue's Value.
    const QHash<QString, double> own = m_chart.IndicatorParameters().value(indicator->SName);
    m_filling = true;
    for (int i = 0; i < indicator->Parameters.Count(); ++i) {
        const TIndPara &parameter = indicator->Parameters.ItemAt(i);
        auto *field = new QDoubleSpinBox(this);
        field->setObjectName(parameter.SName);
        // Decimals are set before the range and value, because QDoubleSpinBox rounds both to its
        // decimals. A reversed range is put in order before use, and setValue clamps to the range.
        field->setDecimals(ParameterDecimals(parameter.VRangeS, parameter.VRangeE, parameter.VDefault));
        field->setRange(std::min(parameter.Minimum(), parameter.Maximum()), std::max(parameter.Minimum(), parameter.Maximum()));
        field->setValue(own.value(parameter.SName, parameter.Value.toDouble()));
        connect(field, &QDoubleSpinBox::valueChanged, this, &IndicatorParametersDialog::apply);
        const QString caption = parameter.STitle.isEmpty() ? parameter.SName : parameter.SName + u' ' + parameter.STitle;
        m_fields->addRow(caption, field);
        Fields << field;
    }
    m_filling = false;
}

// The chart keeps only the values that differ from the catalogue's.
void IndicatorParametersDialog::apply()
{
    // The map is rebuilt from every field, so a value set back to the catalogue's drops out. An
    // empty map makes the chart forget this indicator's values. Each call recompiles the chart's
    // panes.
    const TIndicator *indicator = chosen();
    if (m_filling || !indicator)
        return;
    QHash<QString, double> own;
    // Bounded by both counts, in case the fields and the indicator's parameters differ in number.
    for (int i = 0; i < indicator->Parameters.Count() && i < Fields.size(); ++i) {
        const TIndPara &parameter = indicator->Parameters.ItemAt(i);
        // This is an exact double comparison with the catalogue's Value.
        if (Fields[i]->value() != parameter.Value.toDouble())
            own.insert(parameter.SName, Fields[i]->value());
    }
    m_chart.SetIndicatorParameters(indicator->SName, own);
}

void IndicatorParametersDialog::RestoreDefaults()
{
    const TIndicator *indicator = chosen();
    if (!indicator)
        return;
    // apply is held off while each box is set, so the chart is rebuilt once, at the end, rather
    // than once per field.
    m_filling = true;
    for (int i = 0; i < indicator->Parameters.Count() && i < Fields.size(); ++i)
        Fields[i]->setValue(indicator->Parameters.ItemAt(i).Default());
    m_filling = false;
    apply();
}
