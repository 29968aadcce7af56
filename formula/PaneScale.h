#pragma once
// The vertical scale of an indicator pane: the highest and lowest value of the drawn series over
// the visible bars, with the pane's adjustments, where a value lands in the pane, and the value
// axis's parts and number format. Pure arithmetic, testable without a picture; the pane painter
// asks it for every point and label it draws.

#include <QString>

#include <span>

inline constexpr double kNoValue = -1e7;  // a bar without a value, left out of the scale

class PaneScale {
public:
    struct Adjustments {
        bool hasStick = false;          // a stick output: the scale reaches down to 0
        bool intradayMainPane = false;  // the price pane in intraday mode
        double refPrice = kNoValue;     // there, both ends start from it when set
    };

    explicit PaneScale(const Adjustments &adjustments);
    // The visible values of one series (values equal to kNoValue are left out).
    void Include(std::span<const double> visibleValues);
    // Ends the scan: the adjustments applied; Max and Min are final.
    void Finish();

    double Max = -1e10;
    double Min = 1e10;

    // Where values land in a pane `height` high whose plot is `plotHeight` high above a bottom
    // margin. A scale without range (one value only) puts every value on the plot's floor.
    struct Rows {
        double min = 0;
        double pixelsPerUnit = 0;
        int floor = 0;

        int operator()(double value) const
        {
            // A value far outside the scale lands far outside the picture, not beyond what an int
            // holds; so does a value that is not a number.
            constexpr double kFarOutside = 1e6;
            const double offset = (value - min) * pixelsPerUnit;
            return floor - int(offset > kFarOutside ? kFarOutside : offset >= -kFarOutside ? offset : -kFarOutside);
        }
    };
    Rows RowsOf(int height, int bottomMargin, int plotHeight) const;
    int YOf(double value, int height, int bottomMargin, int plotHeight) const
    {
        return RowsOf(height, bottomMargin, plotHeight)(value);
    }

private:
    Adjustments m_adjustments;
};

// How many parts the value axis cuts the plot height into: one per 35 pixels, or for a low pane
// one per text line and a little room, at most eight.
int ValueAxisParts(int plotHeight, int textHeight);

// The value axis's number format, chosen from the scale maximum and the instrument's digits. Its
// labels, the last-close box and the cursor value show value / divisor in it (a
// value below zero keeps its sign: an indicator pane's lower half reads negative).
struct AxisFormat {
    QString format;      // a printf format such as "%4.2f"
    double divisor = 1;  // a power of ten: 1, or 10 and up for maxima of more than seven digits

    static AxisFormat For(double max, int digits);
    QString Label(double value) const;
    // The axis box's text when the divisor is above 1: "×100", or "×10万" above 9999.
    QString DivisorText() const;
};
