// chart-render: draws a K-line chart of bars read from CSV, or fetched from a chart-history
// service, with indicators of the catalogue into a PNG, as the terminal draws it, and on request
// prints what it drew as JSON: per pane its rectangles, visible bars, scale, axis labels and the
// cursor's read-outs.

#include "charts/KLineBars.h"
#include "charts/UChartData.h"
#include "charts/ui/KLineChart.h"
#include "formula/TIndicators.h"
#include "tools/AlertsCsv.h"
#include "tools/BarsCsv.h"
#include "tools/OrdersCsv.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

#include <optional>

namespace {

// The position of a name here is cast straight to TWeekStyle, so the order must match that enum's
// values.
const QStringList kPeriodNames = {"min1", "min5", "min10", "min15", "min30", "h1", "h4", "day", "week", "month"};
// Fifteen seconds; after that, the history wait gives up with loaded still false.
constexpr int kHistoryWaitMs = 15000;
constexpr quint32 kFrameLineColour = 0xB4B4B4;  // the window border grey

using Columns = std::array<std::vector<double>, 6>;  // date, time, open, high, low, close

// The bars of one symbol and period from the chart-history service at "host:port".
std::optional<Columns> fetchHistory(const QString &address, const QString &symbol, TWeekStyle period, int digits,
                                    QString &error)
{
    // The last colon splits host from port; colon <= 0 rejects both a missing colon (-1) and an
    // empty host, as in ":9000" where the colon sits at 0.
    const qsizetype colon = address.lastIndexOf(u':');
    bool portRead = false;
    const int port = address.mid(colon + 1).toInt(&portRead);
    if (colon <= 0 || !portRead || port <= 0 || port > 65535) {
        error = QStringLiteral("--history wants host:port, not ") + address;
        return std::nullopt;
    }
    TChartDataContainer history;
    history.HistoryHost = address.left(colon);
    history.HistoryPort = quint16(port);
    TChartRequest request;
    request.setSymbol(symbol);
    // The service takes the period in minutes, looked up in kPeriodKinds by the period's index.
    request.setPeriod(quint32(kPeriodKinds[std::size_t(period)].minutes));
    request.setDigits(quint32(digits));
    request.setRequestValue(8);
    history.SetRequest(request);
    // The local event loop blocks here until the load or failure callback, or the timer, quits it;
    // this keeps the by-reference captures of wait and loaded alive while the callbacks can run.
    QEventLoop wait;
    bool loaded = false;
    history.OnHistoryLoaded = [&](TChartDataContainer *) {
        loaded = true;
        wait.quit();
    };
    history.OnHistoryFailed = [&](TChartDataContainer *) { wait.quit(); };
    QTimer::singleShot(kHistoryWaitMs, &wait, &QEventLoop::quit);
    history.RequestHistory();
    wait.exec();
    // A timeout, a failure and a history with no bars all give the same error.
    if (!loaded || history.Count() == 0) {
        error = QStringLiteral("no history of %1 from %2").arg(symbol, address);
        return std::nullopt;
    }
    return KLineColumns::Of(history.Bars()).Values;
}

// BarsCsv fills error itself when it cannot read the file.
std::optional<Columns> readCsv(const QString &path, QString &error)
{
    BarsCsv bars;
    if (!bars.Read(path, error))
        return std::nullopt;
    return bars.Columns;
}

QJsonObject rectObject(const QRect &rect)
{
    return {{"x", rect.x()}, {"y", rect.y()}, {"width", rect.width()}, {"height", rect.height()}};
}

// The plot rectangle in a report is relative to its pane, so it is shifted by the pane's top-left
// into picture coordinates; the cursor block appears only when the report has a cursor.
QJsonObject paneObject(const PaneReport &report, const QRect &paneRect)
{
    QJsonObject pane{{"rect", rectObject(paneRect)},
                     {"plot", rectObject(report.Plot.translated(paneRect.topLeft()))},
                     {"first_bar", report.First},
                     {"last_bar", report.Last},
                     {"bar_width", report.BarWidth},
                     {"max", report.Max},
                     {"min", report.Min},
                     {"axis_labels", QJsonArray::fromStringList(report.AxisLabels)},
                     {"divisor", report.Divisor}};
    QJsonArray timeLabels;
    for (const auto &[bar, label] : report.TimeLabels)
        timeLabels.append(QJsonObject{{"bar", bar}, {"label", label}});
    pane["time_labels"] = timeLabels;
    if (report.Cursor)
        pane["cursor"] = QJsonObject{{"bar", report.CursorBar},
                                     {"value", report.ValueReadout},
                                     {"time", report.TimeReadout}};
    return pane;
}

// Flattens the readout into JSON: the bar's time and prices, the change, then each pane's title
// with its named values as text.
QJsonObject dataWindowObject(const BarReadout &readout, const QRect &rect)
{
    QJsonArray panes;
    for (const PaneReadout &pane : readout.Panes) {
        QJsonArray values;
        for (const ReadoutValue &value : pane.Values)
            values.append(QJsonObject{{"name", value.Name}, {"value", value.Text}});
        panes.append(QJsonObject{{"title", pane.Title}, {"values", values}});
    }
    return {{"rect", rectObject(rect)}, {"bar", readout.Bar},       {"time", readout.Time},
            {"open", readout.Open},     {"high", readout.High},     {"low", readout.Low},
            {"close", readout.Close},   {"change", readout.Change}, {"change_percent", readout.ChangePercent},
            {"panes", panes}};
}

// Parses "WxH" with a lowercase x, e.g. "1280x800" gives 1280 by 800; "1280X800", a third part or
// a side under 10 pixels gives nullopt.
std::optional<QSize> sizeOf(const QString &text)
{
    const QStringList parts = text.split(u'x');
    bool wide = false, high = false;
    const QSize size(parts.value(0).toInt(&wide), parts.value(1).toInt(&high));
    if (parts.size() != 2 || !wide || !high || size.width() < 10 || size.height() < 10)
        return std::nullopt;
    return size;
}

// A whole number of pixels from 1 up to a sixth of the picture's width (the widest bars the
// chart's zoom allows).
std::optional<int> barWidthOf(const QString &text, QSize size)
{
    bool whole = false;
    const int width = text.toInt(&whole);
    // For a picture 1280 wide, 213 passes (1278 < 1280) and 214 fails (1284), matching the (width
    // - 1) / 6 limit that the error message prints.
    if (!whole || width < 1 || width * 6 >= size.width())
        return std::nullopt;
    return width;
}

// The chart takes bar widths of 2 and more; one pixel a bar is the zoom step below 2.
void setBarWidth(KLineChart &chart, int width)
{
    // A width of 1 sets scale 2 and then takes one ZoomOut step.
    chart.SetScale(std::max(width, 2));
    if (width == 1)
        chart.ZoomOut();
}

}  // namespace

namespace {

// The orders of the file on the chart, counting down from `now` (the newest bar's start without
// one).
bool showOrders(KLineChart &chart, const QString &path, const QString &now, double ratePercent, QString &error)
{
    const std::optional<ProductOrders> orders = ReadOrdersCsv(path, ratePercent, error);
    if (!orders)
        return false;
    // An empty --now means the clock comes from the bars; non-empty text that WallTimeOf cannot
    // parse is an error, not a fallback.
    std::optional<qint64> clock = now.isEmpty() ? std::nullopt : WallTimeOf(now);
    if (!now.isEmpty() && !clock) {
        error = QStringLiteral("--now wants YYYYMMDD HHMMSS, not ") + now;
        return false;
    }
    // Falls back to the start of the newest stored date and time; if either series is missing or
    // has no time values, the clock is 0.
    if (!clock) {
        const Tbian *dates = chart.DataEngine().FindStored(QStringLiteral("date"));
        const Tbian *times = chart.DataEngine().FindStored(QStringLiteral("time"));
        clock = dates && times && times->Count > 0
                  ? BarStartSeconds(dates->Values[std::size_t(dates->Count - 1)], times->Values[std::size_t(times->Count - 1)])
                  : 0;
    }
    // The lambda captures a fixed value in milliseconds, so every countdown is measured against
    // the same moment instead of the running clock.
    chart.OrderClock = [milliseconds = *clock * 1000] { return milliseconds; };
    chart.SetOrders(orders->Open, orders->Settled);
    return true;
}

// One entry per drawn order, with its row, the columns it spans and its label rectangle.
QJsonArray ordersArray(const std::vector<DrawnOrder> &drawn)
{
    QJsonArray orders;
    for (const DrawnOrder &order : drawn)
        orders.append(QJsonObject{{"id", order.Id},
                                  {"settled", order.Settled},
                                  {"row", order.Row},
                                  {"first_x", order.FirstColumn},
                                  {"last_x", order.LastColumn},
                                  {"label", order.Text},
                                  {"label_rect", rectObject(order.Label)}});
    return orders;
}

}  // namespace

int main(int argc, char *argv[])
{
    // Uses the offscreen platform unless one is already chosen, so the tool runs without a
    // display; this has to happen before QGuiApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Draws a K-line chart of bars (CSV: date,time,open,high,low,close) with indicators into a PNG."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("bars"), QStringLiteral("the bars as CSV (not with --history)"));
    parser.addPositionalArgument(QStringLiteral("png"), QStringLiteral("the picture to write"));
    parser.addOption({"history", QStringLiteral("fetch the bars from the chart-history service at host:port"),
                      QStringLiteral("address")});
    parser.addOption({"symbol", QStringLiteral("the feed symbol whose history is fetched"), QStringLiteral("symbol"),
                      QStringLiteral("XAUUSD")});
    parser.addOption({{"i", "indicators"}, QStringLiteral("indicators of the catalogue, comma-separated (MA,MACD,KDJ)"),
                      QStringLiteral("names"), QStringLiteral("MA")});
    parser.addOption({"catalogue", QStringLiteral("the catalogue file (default: Chart.ind beside the program)"),
                      QStringLiteral("file")});
    parser.addOption({"size", QStringLiteral("picture size"), QStringLiteral("WxH"), QStringLiteral("1280x800")});
    parser.addOption({"bar-width", QStringLiteral("pixels per bar"), QStringLiteral("n"), QStringLiteral("6")});
    parser.addOption({"first-bar", QStringLiteral("the leftmost bar (default: the newest bars show)"),
                      QStringLiteral("n")});
    parser.addOption({"cursor", QStringLiteral("a mouse cursor at x,y of the picture"), QStringLiteral("x,y")});
    parser.addOption({"cursor-bar", QStringLiteral("the keyboard cursor on a bar"), QStringLiteral("n")});
    parser.addOption({"period", QStringLiteral("period kind: ") + kPeriodNames.join(u", "), QStringLiteral("kind"),
                      QStringLiteral("day")});
    parser.addOption({"bars-style", QStringLiteral("open-high-low-close bars instead of candles")});
    parser.addOption({"name", QStringLiteral("the product's name in the title"), QStringLiteral("text"),
                      QStringLiteral("AGK")});
    parser.addOption({"digits", QStringLiteral("decimals of the prices"), QStringLiteral("n"), QStringLiteral("2")});
    parser.addOption({"data-window", QStringLiteral("the data window over the price pane")});
    parser.addOption({"orders", QStringLiteral("the trader's orders as CSV: id,up|down,amount,YYYYMMDD HHMMSS,price,"
                                               "YYYYMMDD HHMMSS[,settle price,result]"),
                      QStringLiteral("file")});
    parser.addOption({"now", QStringLiteral("the clock of the orders' countdowns (default: the newest bar's start)"),
                      QStringLiteral("YYYYMMDD HHMMSS")});
    parser.addOption({"rate", QStringLiteral("the payout rate of open orders in percent"), QStringLiteral("percent"),
                      QStringLiteral("80")});
    parser.addOption({"alerts", QStringLiteral("price alerts to draw (CSV: price, direction up, down or either)"),
                      QStringLiteral("file")});
    parser.addOption({"json", QStringLiteral("print what was drawn as JSON")});
    // process handles --help itself and ends the program there, as it also does on an unknown
    // option.
    parser.process(app);

    QTextStream err(stderr);
    const QStringList positional = parser.positionalArguments();
    const bool fetched = parser.isSet("history");
    const std::optional<QSize> size = sizeOf(parser.value("size"));
    // An unknown period name gives -1 from indexOf, which the next check turns into the help text.
    const int period = int(kPeriodNames.indexOf(parser.value("period")));
    // With --history, only the picture is positional; otherwise the bars come first and then the
    // picture; a wrong count, a bad size or an unknown period prints help and returns 2.
    if (positional.size() != (fetched ? 1 : 2) || !size || period < 0) {
        err << parser.helpText();
        return 2;
    }
    const std::optional<int> barWidth = barWidthOf(parser.value("bar-width"), *size);
    if (!barWidth) {
        err << "--bar-width must be a whole number of pixels from 1 to " << (size->width() - 1) / 6 << " for a picture "
            << size->width() << " pixels wide, not " << parser.value("bar-width") << '\n';
        return 2;
    }
    // The picture is the last positional argument in both forms.
    const QString picturePath = positional.last();
    QString error;
    // An unparsable --digits becomes 0 through toInt, both for the request and for the chart.
    const std::optional<Columns> bars =
        fetched ? fetchHistory(parser.value("history"), parser.value("symbol"), TWeekStyle(period),
                               parser.value("digits").toInt(), error)
                : readCsv(positional.first(), error);
    if (!bars) {
        err << error << '\n';
        return 1;
    }
    TIndicators catalogue;
    catalogue.LoadFromFile(parser.isSet("catalogue") ? parser.value("catalogue")
                                                     : QDir(app.applicationDirPath()).filePath("Chart.ind"));

    KLineChart chart;
    // All chart settings, series, orders and cursor are applied between BeginUpdate and EndUpdate,
    // before the one Render.
    chart.BeginUpdate();
    chart.Resize(*size);
    // With --history and no explicit --name, the fetched symbol becomes the title; otherwise
    // --name is used, with its default AGK.
    chart.StkName = chart.StkLabel = fetched && !parser.isSet("name") ? parser.value("symbol") : parser.value("name");
    chart.Digits = parser.value("digits").toInt();
    // As the terminal's stock chart frame shows it.
    chart.ShowBar3d = false;
    chart.ShowHighLow = false;
    chart.LineColor = kFrameLineColour;
    chart.SetZhouQi(TWeekStyle(period));
    chart.SetKStyle(parser.isSet("bars-style") ? TKStyple::ksAmericia : TKStyple::ksBar);
    setBarWidth(chart, *barWidth);
    chart.SetDataWindowShown(parser.isSet("data-window"));
    chart.SetIndicators(&catalogue);
    // Empty pieces are skipped, so "MA,,KDJ" names two indicators; any name missing from the
    // catalogue stops the run with status 1, and names are stored in upper case.
    for (const QString &name : parser.value("indicators").split(u',', Qt::SkipEmptyParts)) {
        if (!catalogue.FindByName(name)) {
            err << "no indicator " << name << " in the catalogue\n";
            return 1;
        }
        chart.ShownIndicators << name.toUpper();
    }
    // Panes are rebuilt only after ShownIndicators holds every requested name.
    chart.RebuildPanes();
    std::vector<PriceAlert> alerts;
    if (parser.isSet("alerts") && !ReadAlertsCsv(parser.value("alerts"), chart.Digits, alerts, error)) {
        err << error << '\n';
        return 1;
    }
    // SetAlerts is called even without --alerts, with an empty list.
    chart.SetAlerts(std::move(alerts), 0);
    // The count comes from the first (date) column, and all six columns are handed over with that
    // count.
    const int count = int(bars->front().size());
    for (std::size_t c = 0; c < bars->size(); ++c) {
        // Columns are named from KLineColumns::kNames, and the last flag is set only for index 5,
        // the close column; any refusal stops the run with the data engine's message.
        if (!chart.SetSeries(QString::fromLatin1(KLineColumns::kNames[c]), (*bars)[c].data(), count, c == 5)) {
            err << "the chart refused the bars: " << chart.DataEngine().LastError() << '\n';
            return 1;
        }
    }
    // Orders come after the series because the fallback clock reads the stored date and time
    // series.
    if (parser.isSet("orders") && !showOrders(chart, parser.value("orders"), parser.value("now"),
                                              parser.value("rate").toDouble(), error)) {
        err << error << '\n';
        return 1;
    }
    if (parser.isSet("first-bar"))
        chart.SetLeftBar(parser.value("first-bar").toInt());
    // --cursor takes precedence over --cursor-bar; a missing or unparsable y after the comma
    // becomes 0.
    if (parser.isSet("cursor")) {
        const QStringList xy = parser.value("cursor").split(u',');
        chart.SetShowCursor(true);
        chart.CursorX = xy.value(0).toInt();
        chart.CursorY = xy.value(1).toInt();
    } else if (parser.isSet("cursor-bar")) {
        chart.CursorX = parser.value("cursor-bar").toInt();
        chart.CursorY = -2;
    }
    chart.EndUpdate();
    std::vector<PaneReport> reports;
    // Render fills one PaneReport per pane, in the same order as PaneHeights.
    chart.Render(false, &reports);
    // The PNG is written before any JSON, so a failed write exits with 1 and prints no JSON.
    if (!chart.Picture().save(picturePath, "PNG")) {
        err << "cannot write " << picturePath << '\n';
        return 1;
    }
    if (parser.isSet("json")) {
        QJsonArray panes;
        // Panes stack from the top across the full width; heights 500 and 300 give panes at y 0
        // and y 500.
        int top = 0;
        for (std::size_t pane = 0; pane < reports.size(); ++pane) {
            const int height = chart.PaneHeights()[pane];
            QJsonObject shown = paneObject(reports[pane], QRect(0, top, size->width(), height));
            // Drawn orders are reported only under the first pane.
            if (pane == 0 && parser.isSet("orders"))
                shown["orders"] = ordersArray(chart.DrawnOrders());
            panes.append(shown);
            top += height;
        }
        if (parser.isSet("alerts"))
            AddDrawnAlerts(panes, chart);
        QJsonObject drawn{{"panes", panes}};
        // The data window appears in the JSON only when it was drawn with a non-empty rectangle.
        if (!chart.DataWindowRect().isEmpty())
            drawn["data_window"] = dataWindowObject(chart.Readout(), chart.DataWindowRect());
        QTextStream(stdout) << QJsonDocument(drawn).toJson();
    }
    return 0;
}
