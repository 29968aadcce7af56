// The pane painter on real pictures: the K-lines, the line attributes, the block and stick
// outputs, the scale's reach, the cursor, the time axis and the drawing list. The checks probe
// pixels and regions of known colour, never whole pictures, so they hold with any font.

#include "formula/PaneLayout.h"
#include "formula/PaneOutputs.h"
#include "formula/TGS.h"
#include "formula/ui/PaneColours.h"
#include "formula/ui/PanePainter.h"
#include "formula/ui/TextStamps.h"

#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Paints formula outputs onto a black RGB32 image through PaintPane, then checks single columns,
// rows or rectangles for exact colours. Each fixture test loads bars into its TGS engine with
// Load, compiles a formula with Formula, and calls Paint. Paint also rebuilds a PaneLayout from
// the same size, text height, display settings, bar count, first bar and bar width as the painter,
// so the positions the checks probe are the ones drawn at. The picture and layout are replaced on
// every Paint. The report is written only through PaintPane's pointer, so one test clears it
// between paints. The GradientFill test stands alone, without the fixture.
struct Bar {
    double open, high, low, close;
};

// Pixels are compared as exact QRgb values, so each of these must match the painter's colour bit
// for bit; a blended or shaded pixel never counts.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kCandleGreen = qRgb(0, 0xC9, 0);
const QRgb kBarBlue = qRgb(0, 0, 255);
const QRgb kBarFalling = qRgb(0, 0x40, 0x80);
const QRgb kWhite = qRgb(255, 255, 255);

class PanePainterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // All four frame sides start switched off; the tests of the cursor, time axis, divisor,
        // turning points and title switch some of them on again.
        engine.SetFrameSides(false, false, false, false);
        // MainPane and Blocks3D are defaults that single tests override before they paint, for
        // example to keep the last-close line off the bodies.
        engine.Display.MainPane = true;
        engine.Display.Blocks3D = false;
    }

    void Load(const std::vector<Bar> &bars, bool onlyClose = false)
    {
        std::vector<double> date, time, open, high, low, close;
        // Each bar gets the date 20240301 plus i % 28 and time 0, so dates wrap every 28 bars: bar
        // 28 shares bar 0's date, and every date stays in March 2024.
        for (std::size_t i = 0; i < bars.size(); ++i) {
            date.push_back(20240301 + double(i % 28));
            time.push_back(0);
            open.push_back(bars[i].open);
            high.push_back(bars[i].high);
            low.push_back(bars[i].low);
            close.push_back(bars[i].close);
        }
        const int n = int(bars.size());
        engine.LoadSeries(QStringLiteral("date"), date.data(), n);
        engine.LoadSeries(QStringLiteral("close"), close.data(), n);
        // With onlyClose, only date and close exist, which lets a test paint a pane that has no
        // open, high or low.
        if (onlyClose)
            return;
        engine.LoadSeries(QStringLiteral("time"), time.data(), n);
        engine.LoadSeries(QStringLiteral("open"), open.data(), n);
        engine.LoadSeries(QStringLiteral("high"), high.data(), n);
        engine.LoadSeries(QStringLiteral("low"), low.data(), n);
    }

    // ASSERT_TRUE inside a void helper returns only from the helper, so a failed compile is
    // reported but the calling test carries on.
    void Formula(const QString &text) { ASSERT_TRUE(engine.CompileText(text)) << engine.LastError().toStdString(); }

    // The default request paints from bar 0 with bars 10 pixels wide; the second and third fields
    // keep their -1 defaults.
    bool Paint(QSize size, const PaneRequest &request = {0, -1, -1, 10, {}})
    {
        // A fresh black picture on every call keeps pixels from an earlier paint out of the counts
        // of a later one.
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        const PaneCanvas canvas{picture, painter, QPoint(0, 0), texts};
        layout = PaneLayout::Of(size, texts.TextHeight(), engine.Display, false, engine.BarCount(), request.FirstBar,
                                request.BarWidth);
        // The result is what the tests assert on: false for a pane without bars or one only 12
        // pixels high.
        return PaintPane(engine, canvas, size, request, &report);
    }

    // The rows of column x painted in `colour`.
    std::vector<int> RowsIn(int x, QRgb colour) const
    {
        std::vector<int> rows;
        // Rows come out in ascending order, so front and back give the painted extent and their
        // difference shows whether it is one unbroken block.
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixel(x, y) == colour)
                rows.push_back(y);
        return rows;
    }
    int CountIn(const QRect &area, QRgb colour) const
    {
        int count = 0;
        // The loops include bottom() and right(), which QRect places one short of top plus height,
        // so QRect(0, y, w, 1) counts exactly row y.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += picture.pixel(x, y) == colour;
        return count;
    }
    QRect Column(int bar) const
    {
        // The width is at least 1, so a bar narrower than a pixel still gives one column to probe.
        return QRect(layout.X(bar), 0, std::max(1, layout.BodyWidth()), picture.height());
    }

    TGS engine;
    TextStamps texts;
    QImage picture;
    PaneLayout layout;
    PaneReport report;
};

TEST_F(PanePainterTest, CandlesAreRedRisingGreenFallingAndAtLeastOnePixelHigh)
{
    engine.Display.MainPane = false;  // no last-close line across the bodies
    // Bar 0 rises from 10 to 20 and bar 1 falls from 20 to 10, so both bodies span the same
    // prices; bar 2 opens and closes at 15.
    Load({{10, 25, 5, 20}, {20, 22, 8, 10}, {15, 18, 12, 15}});
    Formula(QStringLiteral("DRAWK:=TRUE;X:=CLOSE;"));
    ASSERT_TRUE(Paint(QSize(200, 200)));
    // The body's left column holds no shadow: only the body's own colour.
    const std::vector<int> rising = RowsIn(layout.X(0), kRed);
    const std::vector<int> falling = RowsIn(layout.X(1), kCandleGreen);
    const std::vector<int> flat = RowsIn(layout.X(2), kCandleGreen);
    ASSERT_FALSE(rising.empty());
    // If the red rows are contiguous, their count equals their span plus one; a gap would make the
    // count smaller.
    EXPECT_EQ(int(rising.size()), rising.back() - rising.front() + 1) << "one filled block";
    // The body covers half of the price range 5 to 25, so in a 200-pixel pane it is far taller
    // than 40 rows.
    EXPECT_GT(rising.size(), 40u);
    EXPECT_EQ(falling.size(), rising.size()) << "the same height from 10 to 20";
    EXPECT_EQ(flat.size(), 1u) << "open = close: one pixel";
    // The centre column also holds the shadow from 5 to 25, so it has more red rows than the
    // body's left column.
    EXPECT_GT(RowsIn(layout.BodyCentre(0), kRed).size(), rising.size()) << "the shadow reaches beyond the body";
}

TEST_F(PanePainterTest, OpenHighLowCloseBarsTickTheCloseLeftAndTheOpenRight)
{
    engine.Display.CandleStyle = TKStyple::ksAmericia;
    engine.Display.MainPane = false;  // no last-close line across the ticks
    Load({{10, 25, 5, 20}, {20, 22, 8, 10}});
    Formula(QStringLiteral("DRAWK:=TRUE;X:CLOSE;"));
    ASSERT_TRUE(Paint(QSize(200, 200)));
    // The left and right end columns of bar 0 hold only the ticks, not the vertical stroke, so
    // each should show a single blue pixel.
    const int left = layout.X(0), right = layout.X(0) + layout.BodyWidth() - 1;
    const std::vector<int> leftTick = RowsIn(left, kBarBlue);
    const std::vector<int> rightTick = RowsIn(right, kBarBlue);
    ASSERT_EQ(leftTick.size(), 1u);
    ASSERT_EQ(rightTick.size(), 1u);
    // Bar 0 closes at 20 above its open of 10, so the left tick, the close, has the smaller row
    // number.
    EXPECT_LT(leftTick[0], rightTick[0]) << "a rising bar closes above its open: the left tick is higher";
    EXPECT_EQ(RowsIn(layout.X(1), kBarFalling).size(), 1u) << "a falling bar in its own colour";
}

TEST_F(PanePainterTest, LineAttributesGiveARedDottedLineThreePixelsWide)
{
    Load({{40, 60, 40, 60}, {60, 60, 40, 40}});
    Formula(QStringLiteral("DRAWK:=FALSE;A:50,COLORRED,LINETHICK3,LINEDOT;B:CLOSE;"));
    ASSERT_TRUE(Paint(QSize(200, 200)));
    // Every row that has any red pixel is collected, whichever way the dots fall along the line.
    std::vector<int> redRows;
    for (int y = 0; y < picture.height(); ++y)
        if (CountIn(QRect(0, y, picture.width(), 1), kRed) > 0)
            redRows.push_back(y);
    // Three red rows spanning exactly two means one unbroken band three pixels wide.
    ASSERT_EQ(redRows.size(), 3u) << "three pixels wide";
    EXPECT_EQ(redRows.back() - redRows.front(), 2);
    const int middle = CountIn(QRect(0, redRows[1], picture.width(), 1), kRed);
    EXPECT_GT(middle, 10);
    // On a 200-wide picture the middle row must hold more than 10 red pixels but fewer than 150,
    // which a solid line would exceed.
    EXPECT_LT(middle, picture.width() * 3 / 4) << "dotted: gaps along the line";
}

TEST_F(PanePainterTest, AConstantOutputIsAHorizontalLineThatWidensTheScale)
{
    Load({{40, 60, 40, 60}, {60, 60, 40, 40}});
    Formula(QStringLiteral("DRAWK:=FALSE;B:CLOSE;80;"));
    ASSERT_TRUE(Paint(QSize(200, 200)));
    // The closes alone reach only 60; including the constant 80 pushes the scale's maximum to at
    // least 80.
    EXPECT_GE(engine.Painted.MaxValue, 80.0f);
    const QRgb yellow = qRgb(255, 255, 0);  // the second line's colour
    const std::vector<int> rows = RowsIn(100, yellow);
    ASSERT_EQ(rows.size(), 1u);
    // With the maximum at 80, the yellow line lies within one pixel of the plot's top row.
    EXPECT_LE(rows[0] - layout.PlotTop(), 1) << "80 is the top of the scale";
    // With the frame sides off, the line covers all 200 columns of the picture.
    EXPECT_EQ(CountIn(QRect(0, rows[0], 200, 1), yellow), 200) << "across the plot";
}

TEST_F(PanePainterTest, OnlyCloseDrawsCirclesAllFourPricesDrawCandlesOnce)
{
    // Only date and close are loaded, so the engine must not insert the K-line output and marks
    // the closes with circles instead.
    Load({{10, 25, 5, 20}, {20, 22, 8, 10}}, true);
    Formula(QStringLiteral("DRAWK:=TRUE;X:CLOSE*0+15;"));
    ASSERT_TRUE(Paint(QSize(200, 200)));
    // value(0) is the first output; it must not be kKLineOutput here.
    EXPECT_NE(engine.Outputs().value(0), kKLineOutput);
    EXPECT_GT(CountIn(picture.rect(), qRgb(0, 255, 255)) + CountIn(picture.rect(), kRed), 0) << "circles at the closes";

    // ClearData followed by a full Load gives the same compiled formula all four prices, and
    // Execute runs it again on them.
    engine.ClearData();
    Load({{10, 25, 5, 20}, {20, 22, 8, 10}});
    engine.Execute();
    ASSERT_TRUE(Paint(QSize(200, 200)));
    // A second paint checks that kKLineOutput is put first once, not once per paint.
    ASSERT_TRUE(Paint(QSize(200, 200)));
    EXPECT_EQ(engine.Outputs().value(0), kKLineOutput);
    EXPECT_EQ(engine.Outputs().count(kKLineOutput), 1) << "put first once, not at every paint";
    EXPECT_FALSE(RowsIn(layout.X(0), kRed).empty());
}

TEST_F(PanePainterTest, BtxOverARisingSeriesFillsFromTheFifthBarOn)
{
    engine.Display.MainPane = false;  // no K-lines, no last-close line
    std::vector<Bar> bars;
    for (int i = 0; i < 10; ++i)
        bars.push_back({10.0 + i, 11.0 + i, 9.0 + i, 10.5 + i});
    Load(bars);
    Formula(QStringLiteral("DRAWK:=FALSE;BTX(CLOSE);"));
    ASSERT_TRUE(Paint(QSize(200, 200)));
    // The expected colour is given as a BGR word and turned into QRgb by RgbOfBgr, the same order
    // the colour words use.
    const QRgb btxRising = RgbOfBgr(0x0221F7);
    for (int bar = 0; bar < 10; ++bar)
        EXPECT_EQ(CountIn(Column(bar), btxRising) > 0, bar >= 4) << bar;
}

TEST_F(PanePainterTest, StickLinesAreRedForRisingBarsGreenForTheOthers)
{
    engine.Display.MainPane = false;  // no K-lines, no last-close line
    Load({{10, 25, 5, 20}, {20, 22, 8, 10}, {15, 18, 12, 15}});
    // STICKLINE runs from the close to the open, with the first colour for rising bars and the
    // second for the rest.
    Formula(QStringLiteral("DRAWK:=FALSE;STICKLINE(CLOSE,OPEN,COLORRED,COLORGREEN);"));
    ASSERT_TRUE(Paint(QSize(200, 200)));
    const QRgb green = qRgb(0, 255, 0);
    // Bar 0 rises from 10 to 20, so its centre column is red and holds no green.
    EXPECT_FALSE(RowsIn(layout.BodyCentre(0), kRed).empty());
    EXPECT_TRUE(RowsIn(layout.BodyCentre(0), green).empty());
    EXPECT_FALSE(RowsIn(layout.BodyCentre(1), green).empty());
    // Bar 2 has open equal to close, is not rising, and so takes green, one pixel high.
    EXPECT_EQ(RowsIn(layout.BodyCentre(2), green).size(), 1u) << "open = close: one pixel";
}

TEST_F(PanePainterTest, APaneTooLowOrWithoutBarsDrawsOnlyItsFrame)
{
    // The formula is compiled before any data exists; after Load, Execute has to be called so the
    // outputs cover the bar.
    Formula(QStringLiteral("X:CLOSE;"));
    EXPECT_FALSE(Paint(QSize(200, 100))) << "no bars";
    Load({{10, 25, 5, 20}});
    engine.Execute();
    // The same single-bar data paints in a 100-pixel pane but not in a 12-pixel one, so the height
    // alone decides here.
    EXPECT_FALSE(Paint(QSize(200, 12))) << "too low";
    EXPECT_TRUE(Paint(QSize(200, 100)));
}

// A drawing placed in bar and price terms: a 5-by-5 magenta square whose top-left corner sits at
// bar 0's left edge and at the row of price 20.
class FilledSquare : public PaneDrawing {
public:
    void Draw(QPainter &painter, const PaneFrame &frame) const override
    {
        painter.fillRect(QRect(frame.Layout.X(0), frame.Y(20), 5, 5), Qt::magenta);
    }
};

TEST_F(PanePainterTest, TheDrawingListIsDrawnLastInBarAndPriceTerms)
{
    Load({{10, 25, 5, 20}, {20, 22, 8, 10}});
    Formula(QStringLiteral("X:CLOSE;"));
    engine.Drawings.push_back(std::make_shared<FilledSquare>());
    ASSERT_TRUE(Paint(QSize(200, 200)));
    // The square is 5 pixels wide, so column X(0) + 6 is left as candle body, and its first red
    // row is the body's top at price 20.
    const std::vector<int> body = RowsIn(layout.X(0) + 6, kRed);  // right of the square
    ASSERT_FALSE(body.empty());
    // The pixel one in and one down from the body's top corner lies inside both the square and the
    // body, so magenta there shows the drawing was painted after the candle.
    EXPECT_EQ(picture.pixel(layout.X(0) + 1, body.front() + 1), QColor(Qt::magenta).rgb()) << "over the candle";
}

TEST_F(PanePainterTest, TheKeyboardCursorSitsOnItsBarWithAValueReadOut)
{
    engine.SetFrameSides(true, true, true, false);
    std::vector<Bar> bars;
    for (int i = 0; i < 300; ++i)
        bars.push_back({100.0 + i % 7, 110.0 + i % 7, 95.0 + i % 7, 104.0 + i % 7});
    Load(bars);
    Formula(QStringLiteral("X:CLOSE;"));
    // The request paints from bar 90 with the cursor on bar 100 and bars 6 pixels wide.
    ASSERT_TRUE(Paint(QSize(800, 300), {90, 100, -2, 6, {}}));
    EXPECT_EQ(engine.Painted.CursorBar, 100);
    EXPECT_EQ(report.CursorBar, 100);
    // Bar 100 is 10 bars past bar 90, at 6 pixels each, which gives 60; the extra 3 is half a bar.
    const int x = 60 + 3;
    EXPECT_EQ(picture.pixel(x, layout.PlotTop() + 1), kWhite) << "the vertical line, inverse of the black ground";
    EXPECT_NE(engine.Painted.CursorValue, kNoCursorValue) << "the price pane reads the close under the cursor";
    EXPECT_FALSE(report.ValueReadout.isEmpty());
    // Bar 100 is dated 20240301 + 100 % 28 = 20240317, so the time read-out begins with 202403.
    EXPECT_TRUE(report.TimeReadout.startsWith(QStringLiteral("202403"))) << report.TimeReadout.toStdString();
}

TEST_F(PanePainterTest, TheTimeAxisLabelsEveryEighthBarWithoutOverlaps)
{
    engine.SetFrameSides(true, true, true, false);
    engine.Display.PeriodKind = TWeekStyle::wsDay;
    // 200 identical bars leave only the time axis to vary between the two paints.
    std::vector<Bar> bars(200, Bar{10, 12, 9, 11});
    Load(bars);
    Formula(QStringLiteral("X:CLOSE;"));
    ASSERT_TRUE(Paint(QSize(800, 300), {0, -1, -1, 12, {}}));
    ASSERT_FALSE(report.TimeLabels.isEmpty());
    // Labels start at bar 0; with 12-pixel bars, every eighth bar is 96 pixels apart, which is
    // room enough for each date label.
    EXPECT_EQ(report.TimeLabels.first().first, 0);
    const QRegularExpression day(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}$"));
    for (const auto &[bar, label] : report.TimeLabels) {
        EXPECT_EQ(bar % 8, 0) << bar;
        EXPECT_TRUE(day.match(label).hasMatch()) << label.toStdString();
    }
    // The report is cleared so the second count holds only the second paint's labels.
    report = {};
    ASSERT_TRUE(Paint(QSize(800, 300), {0, -1, -1, 2, {}}));
    // At 2 pixels a bar, eight bars are only 16 pixels apart, so fewer labels than one per eight
    // bars must survive.
    EXPECT_LT(report.TimeLabels.size(), report.Last / 8 + 1) << "labels 16 pixels apart would overlap: some are left out";
}

TEST_F(PanePainterTest, LongMaximaShowADivisorOnTheAxis)
{
    engine.SetFrameSides(true, false, true, false);
    engine.Display.Digits = 2;
    // The high of 12345678.9 is long enough that the axis uses %7.2f with divisor 10, the case
    // AxisFormatTest checks.
    Load({{12000000, 12345678.9, 11000000, 12300000}, {12300000, 12345000, 12000000, 12100000}});
    Formula(QStringLiteral("X:CLOSE;"));
    ASSERT_TRUE(Paint(QSize(400, 300)));
    EXPECT_EQ(report.Divisor, QStringLiteral("×10"));
    // The top and bottom labels are the scale's ends divided by 10 and formatted with that same
    // pattern.
    EXPECT_EQ(report.AxisLabels.first(), QString::asprintf("%7.2f", report.Max / 10));
    EXPECT_EQ(report.AxisLabels.last(), QString::asprintf("%7.2f", report.Min / 10));
}

TEST_F(PanePainterTest, EveryDrawingOutputDrawsInItsColours)
{
    engine.Display.MainPane = false;
    std::vector<Bar> bars;
    for (int i = 0; i < 16; ++i) {
        // The term i % 4 < 2 switches between +i and -i, so the bases rise and fall in steps; a
        // close below the open every third bar mixes rising and falling bars.
        const double base = 20 + (i % 4 < 2 ? i : -i) * 0.5;
        bars.push_back({base, base + 2, base - 2, base + (i % 3 == 0 ? -1 : 1)});
    }
    Load(bars);
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), cyan = qRgb(0, 255, 255);
    struct Case {
        const char *formula;
        std::vector<QRgb> colours;
    };
    const Case cases[] = {
        {"PARTLINE(CLOSE,COLORRED,COLORGREEN);", {red, green}},
        {"COLORSTICK(CLOSE-20,COLORRED,COLORGREEN);", {red, green, kWhite}},
        {"VOLSTICK(CLOSE,OPEN,CLOSE,COLORRED,COLORCYAN);", {red, cyan}},
        {"TWR(CLOSE);", {red, green}},
        {"PLOYLINE(C>O,CLOSE);", {kWhite}},
        {"DRAWICON(C>O,HIGH,1);", {red}},
        {"X:CLOSE,COLOR00FFFF;", {qRgb(255, 255, 0)}},
    };
    // Each case compiles a new formula into the same engine and repaints, and every listed colour
    // must appear at least once in the plot.
    for (const Case &c : cases) {
        Formula(QString::fromLatin1(c.formula));
        ASSERT_TRUE(Paint(QSize(200, 200), {0, -1, -1, 10, {}})) << c.formula;
        for (const QRgb colour : c.colours)
            EXPECT_GT(CountIn(layout.Plot(), colour), 0) << c.formula << " " << std::hex << colour;
    }
}

TEST_F(PanePainterTest, ThreeDimensionalBodiesDarkenFromTheirLeftEdge)
{
    engine.Display.MainPane = false;
    engine.Display.Blocks3D = true;
    Load({{10, 25, 5, 20}, {20, 22, 8, 10}});
    Formula(QStringLiteral("DRAWK:=TRUE;X:=CLOSE;"));
    ASSERT_TRUE(Paint(QSize(200, 200)));
    // In 3D mode the body's left column is still pure red, and the colour darkens towards the
    // right.
    const std::vector<int> body = RowsIn(layout.X(0), kRed);
    ASSERT_FALSE(body.empty()) << "pure red at the left edge";
    // The right edge is sampled at the middle row of the red rows, so a shadow pixel is never
    // read.
    const QRgb right = picture.pixel(layout.X(0) + layout.BodyWidth() - 1, body[body.size() / 2]);
    EXPECT_LT(qRed(right), 100) << "towards black at the right edge";
    EXPECT_EQ(qGreen(right), 0);
    EXPECT_FALSE(RowsIn(layout.X(1), qRgb(0, 255, 255)).empty()) << "a falling body starts cyan";
}

TEST_F(PanePainterTest, TurningPointsAreLabelledOnAWhiteGround)
{
    engine.SetFrameSides(true, false, true, false);
    std::vector<Bar> bars;
    for (int i = 0; i < 120; ++i) {
        // The wave falls from 10 at bar 0 to 0 at bar 10, peaks at 20 at bar 10, reaches its
        // trough at 0 at bar 30, and repeats every 40 bars, so there are three peaks and three
        // troughs.
        const double wave = std::abs((i + 30) % 40 - 20);
        bars.push_back({100 + wave, 101 + wave, 99 + wave, 100.5 + wave});
    }
    Load(bars);
    Formula(QStringLiteral("X:=CLOSE;"));
    ASSERT_TRUE(Paint(QSize(700, 300), {0, -1, -1, 5, {}}));
    // The white count without labels is the base; turning on TurningPoints has to add more than
    // 100 white pixels of label ground.
    const int withoutLabels = CountIn(layout.Plot(), kWhite);
    engine.Display.TurningPoints = true;
    ASSERT_TRUE(Paint(QSize(700, 300), {0, -1, -1, 5, {}}));
    EXPECT_GT(CountIn(layout.Plot(), kWhite), withoutLabels + 100) << "label grounds";
    EXPECT_GT(CountIn(layout.Plot(), qRgb(255, 0x80, 0)), 0) << "orange peak prices";
}

TEST_F(PanePainterTest, TheFocusedTitleSitsOnPurpleAndTheLegendInTheLinesColours)
{
    engine.SetFrameSides(true, false, true, false);
    engine.StockName = QStringLiteral("AGK");
    Load({{10, 25, 5, 20}, {20, 22, 8, 10}});
    Formula(QStringLiteral("A:CLOSE,COLORWHITE;B:OPEN,COLORYELLOW;"));
    ASSERT_TRUE(Paint(QSize(300, 200)));
    // The title row runs from the picture's top down to the plot's top.
    const QRect titleRow(0, 0, 300, layout.PlotTop());
    const QRgb purple = qRgb(64, 0, 128);
    EXPECT_EQ(CountIn(titleRow, purple), 0);
    EXPECT_GT(CountIn(titleRow, qRgb(255, 255, 0)), 0) << "B's legend in yellow";
    engine.Display.Focused = true;
    ASSERT_TRUE(Paint(QSize(300, 200)));
    // Only the focused pane's title has a purple ground, and it needs more than 20 purple pixels.
    EXPECT_GT(CountIn(titleRow, purple), 20);
}

TEST(GradientFillTest, StylesRunFromTheNamedSideOrCorner)
{
    // The image is never cleared, because every GradientFill call paints each pixel the checks
    // read.
    QImage image(100, 50, QImage::Format_RGB32);
    const auto red = [&](int x, int y) { return qRed(image.pixel(x, y)); };
    // wNone fills with the first colour alone; 0x0000FF comes out as pure red, so the BGR word
    // order shows here.
    GradientFill(image, 0x0000FF, 0, BackStyle::wNone);
    EXPECT_EQ(image.pixel(99, 49), kRed);
    GradientFill(image, 0x0000FF, 0, BackStyle::wLeft);
    EXPECT_EQ(red(0, 10), 255);
    EXPECT_EQ(red(50, 10), 128);  // 255 - 50 × 255 / 100, rounded
    EXPECT_EQ(red(99, 10), 3);
    GradientFill(image, 0x0000FF, 0, BackStyle::wRight);
    EXPECT_LT(red(0, 10), 5);
    EXPECT_GT(red(99, 10), 250);
    GradientFill(image, 0x0000FF, 0, BackStyle::wBottom);
    // wBottom puts the first colour at the bottom, so red grows from row 0 to row 49.
    EXPECT_GT(red(10, 49), red(10, 0));
    GradientFill(image, 0x0000FF, 0, BackStyle::wRightBottom);
    // wRightBottom starts at the bottom-right corner, so the top-left corner is darker than the
    // middle.
    EXPECT_GT(red(99, 49), 250);
    EXPECT_LT(red(0, 0), red(50, 25));
    GradientFill(image, 0x0000FF, 0, BackStyle::wCenter);
    EXPECT_GT(red(50, 25), 240) << "the first colour in the middle";
    EXPECT_LT(red(0, 25), 15) << "the second on the border";
}

}  // namespace
