/*
 * Holds each chart's saved view under a key made of the upper-cased symbol and the period:
 * indicators, candle style, bar width, two switches, indicator parameters and drawings. Load
 * replaces the in-memory views with the file's entries, limiting or defaulting every field it
 * reads. Save writes all of them as one JSON object through QSaveFile, and Find returns a copy of
 * one view. Drawings keep three times and three prices. Their bar fields are neither written nor
 * compared, so a reloaded drawing equals the one that was saved.
 */
#include "charts/ChartViews.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace {

// Applied in Load: drawings past the thousandth are dropped without notice.
constexpr int kMostDrawings = 1000;  // a damaged or foreign file cannot flood a chart

QJsonObject drawingObject(const SavedDrawing &drawing)
{
    const XXLine &line = drawing.Line;
    // The Bar1 to Bar3 fields are not written. The colour is stored as an integer.
    return {{"kind", line.Kind},
            {"colour", qint64(line.Colour)},
            {"pen_width", line.PenWidth},
            {"font_size", line.FontSize},
            {"text", line.Text},
            {"times", QJsonArray{drawing.Times[0], drawing.Times[1], drawing.Times[2]}},
            {"prices", QJsonArray{line.Price1, line.Price2, line.Price3}}};
}

std::optional<SavedDrawing> drawingOf(const QJsonObject &object)
{
    const QJsonArray times = object.value("times").toArray();
    const QJsonArray prices = object.value("prices").toArray();
    // Without a numeric kind and exactly three times and three prices, the drawing is dropped.
    if (!object.value("kind").isDouble() || times.size() != 3 || prices.size() != 3)
        return std::nullopt;
    SavedDrawing drawing;
    XXLine &line = drawing.Line;
    line.Kind = object.value("kind").toInt();
    // Only the low 24 bits are kept, so 0x12345678 loads as 0x345678. The pen width defaults to 1
    // and is clamped to 1–10.
    line.Colour = quint32(object.value("colour").toInteger()) & 0xFFFFFF;
    line.PenWidth = std::clamp(object.value("pen_width").toInt(1), 1, 10);
    line.FontSize = object.value("font_size").toInt();
    line.Text = object.value("text").toString();
    for (int i = 0; i < 3; ++i)
        drawing.Times[std::size_t(i)] = times[i].toInteger();
    // The prices are narrowed to float, so a value written with more precision comes back rounded.
    line.Price1 = float(prices[0].toDouble()), line.Price2 = float(prices[1].toDouble());
    line.Price3 = float(prices[2].toDouble());
    return drawing;
}

// {"MACD": {"SHORT": 10, "LONG": 30}}: numbers only; anything else is left out.
QHash<QString, QHash<QString, double>> parametersOf(const QJsonObject &object)
{
    QHash<QString, QHash<QString, double>> parameters;
    // A value that is not an object reads as empty and adds nothing. An indicator enters the hash
    // only once one of its values is a number.
    for (auto indicator = object.begin(); indicator != object.end(); ++indicator) {
        const QJsonObject values = indicator.value().toObject();
        for (auto value = values.begin(); value != values.end(); ++value)
            if (value.value().isDouble())
                parameters[indicator.key()].insert(value.key(), value.value().toDouble());
    }
    return parameters;
}

QJsonObject parametersObject(const QHash<QString, QHash<QString, double>> &parameters)
{
    QJsonObject object;
    for (auto indicator = parameters.cbegin(); indicator != parameters.cend(); ++indicator) {
        QJsonObject values;
        for (auto value = indicator.value().cbegin(); value != indicator.value().cend(); ++value)
            values.insert(value.key(), value.value());
        object.insert(indicator.key(), values);
    }
    return object;
}

}  // namespace

bool SavedDrawing::operator==(const SavedDrawing &other) const
{
    // The bar fields are cleared on copies before comparing, matching drawingObject, which does
    // not save them.
    const auto withoutBars = [](XXLine line) {
        line.Bar1 = line.Bar2 = line.Bar3 = 0;
        return line;
    };
    return Times == other.Times && withoutBars(Line) == withoutBars(other.Line);
}

QString ChartViews::KeyOf(const QString &feedSymbol, int period)
{
    // For example, "eurusd" and 5 give "EURUSD,5", so keys match whatever the symbol's case.
    return feedSymbol.toUpper() + u',' + QString::number(period);
}

void ChartViews::Load(const QString &path)
{
    // Cleared first, so a missing file, or one that does not parse as an object, leaves no views.
    m_views.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    for (auto entry = all.begin(); entry != all.end(); ++entry) {
        const QJsonObject object = entry.value().toObject();
        // An entry that is not an object, or is empty, is skipped rather than loaded as defaults.
        if (object.isEmpty())
            continue;
        ChartView view;
        for (const QJsonValue &name : object.value("indicators").toArray())
            view.Indicators << name.toString().toUpper();
        // Any style but 1 becomes 0. Bar width defaults to 6 and is clamped to 1–512, and both
        // switches default to on when absent.
        view.CandleStyle = object.value("candle_style").toInt() == 1 ? 1 : 0;
        view.BarWidth = std::clamp(object.value("bar_width").toInt(6), 1, 512);
        view.DataWindow = object.value("data_window").toBool(true);
        view.SettledOrders = object.value("settled_orders").toBool(true);
        view.Parameters = parametersOf(object.value("parameters").toObject());
        for (const QJsonValue &drawing : object.value("drawings").toArray())
            if (const std::optional<SavedDrawing> saved = drawingOf(drawing.toObject());
                saved && view.Drawings.size() < kMostDrawings)
                view.Drawings.push_back(*saved);
        m_views.insert(entry.key(), view);
    }
}

bool ChartViews::Save(const QString &path) const
{
    QJsonObject all;
    for (auto view = m_views.cbegin(); view != m_views.cend(); ++view) {
        QJsonArray drawings;
        for (const SavedDrawing &drawing : view->Drawings)
            drawings.append(drawingObject(drawing));
        QJsonObject object{{"indicators", QJsonArray::fromStringList(view->Indicators)},
                           {"candle_style", view->CandleStyle},
                           {"bar_width", view->BarWidth},
                           {"drawings", drawings}};
        // Because absence reads as true, writing only false keeps the file's meaning unchanged.
        if (!view->DataWindow)  // only a switched-off data window is written: a view as it was stays as it was
            object.insert("data_window", false);
        if (!view->SettledOrders)
            object.insert("settled_orders", false);
        // Parameters are written only when there are some. An empty set and a missing key both
        // load as empty.
        if (!view->Parameters.isEmpty())
            object.insert("parameters", parametersObject(view->Parameters));
        all.insert(view.key(), object);
    }
    QSaveFile file(path);
    // Returns false without replacing the old file if open, write or commit fails. Unlike the
    // alerts file, nothing is logged.
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(all).toJson()) >= 0 && file.commit();
}

std::optional<ChartView> ChartViews::Find(const QString &key) const
{
    const auto found = m_views.constFind(key);
    if (found == m_views.cend())
        return std::nullopt;
    // Returns a copy: changes to it do not reach the stored views.
    return *found;
}
