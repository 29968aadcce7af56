#pragma once
// "参数…": the INPUT parameters of the indicators a chart shows, one field each within its range.
// Every change applies to the chart at once (compiled and run again) and stays with that chart;
// "默认" puts the catalogue's defaults back. GUI thread only.

#include <QDialog>
#include <QList>

class KLineChart;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class TIndicator;

class IndicatorParametersDialog : public QDialog {
    Q_OBJECT

public:
    // Opens on `first` when the chart shows it, else on the first indicator with parameters.
    IndicatorParametersDialog(KLineChart &chart, const QString &first, QWidget *parent = nullptr);

    QComboBox *Indicators = nullptr;
    QList<QDoubleSpinBox *> Fields;  // the chosen indicator's parameters, in their order
    void RestoreDefaults();

private:
    void showIndicator();
    void apply();
    const TIndicator *chosen() const;

    KLineChart &m_chart;
    QFormLayout *m_fields = nullptr;
    bool m_filling = false;
};

// The decimals a parameter's field shows: as many as its range and default are written with.
int ParameterDecimals(const QString &minimum, const QString &maximum, const QString &defaultValue);
