/*
 * Gives a catalogue indicator its text properties, with MainWin handled as a True/False property,
 * and its nested Parameters and Serieses collections for loading and copying. FormulaText joins
 * the header directives, one INPUT line per parameter and the program into the source the engine
 * compiles.
 */
#include "formula/TIndicator.h"

namespace {

const QString kMainWin = QStringLiteral("MainWin");

}  // namespace

TQVCollectionItem::TextFields TIndicator::textFields()
{
    return {{"CHECKSUM", &CHECKSUM}, {"GroupName", &GroupName}, {"SName", &SName},
            {"STitle", &STitle},     {"SProgram", &SProgram},   {"Remark", &Remark}};
}

QStringList TIndicator::PropertyNames() const
{
    QStringList names = TQVCollectionItem::PropertyNames();
    // MainWin is placed just before SProgram in the property order.
    names.insert(names.indexOf(QStringLiteral("SProgram")), kMainWin);
    return names;
}

QString TIndicator::Property(const QString &name) const
{
    if (name == kMainWin)
        return MainWin ? QStringLiteral("True") : QStringLiteral("False");
    return TQVCollectionItem::Property(name);
}

bool TIndicator::SetProperty(const QString &name, const QString &value)
{
    if (name != kMainWin)
        return TQVCollectionItem::SetProperty(name, value);
    // "True" in any letter case sets it; any other text clears it. The call reports success either
    // way.
    MainWin = value.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
    return true;
}

TQVCollection *TIndicator::CollectionProperty(const QString &name)
{
    if (name == u"Parameters")
        return &Parameters;
    if (name == u"Serieses")
        return &Serieses;
    return nullptr;
}

void TIndicator::Assign(const TQVCollectionItem &source)
{
    TQVCollectionItem::Assign(source);
    // The nested collections are copied only when the source is itself an indicator.
    if (const auto *indicator = dynamic_cast<const TIndicator *>(&source)) {
        Parameters.Assign(indicator->Parameters);
        Serieses.Assign(indicator->Serieses);
    }
}

QString TIndicator::FormulaText() const
{
    return FormulaText({});
}

QString TIndicator::FormulaText(const QHash<QString, double> &values) const
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text = QStringLiteral("TECHNAME:=") + SName + u';' + lineEnd;
    text += QStringLiteral("TECHTITLE:=") + STitle + u';' + lineEnd;
    for (int i = 0; i < Parameters.Count(); ++i) {
        const TIndPara &parameter = Parameters.ItemAt(i);
        const auto value = values.constFind(parameter.SName);
        // Values are matched by exact parameter name. A parameter missing from values keeps its
        // catalogue value.
        text += (value == values.cend() ? parameter.InputLine() : parameter.InputLine(*value)) + lineEnd;
    }
    return text + SProgram + lineEnd;
}
