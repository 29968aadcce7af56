#pragma once
// The outputs a formula run leaves ("syline=ma1::colorwhite,", "stickline=close,open,colorred,
// colorgreen") read into what the pane painter draws: the kind, the series or numbers named, the
// attribute words, and which of them span the pane's scale.

#include <QString>
#include <QStringList>

#include <vector>

enum class OutputKind { Line, PartLine, PolyLine, DrawIcon, DrawText, StickLine, DrawKLine, ColorStick, VolStick, Twr, Btx, Unknown };

struct PaneOutput {
    OutputKind Kind = OutputKind::Unknown;
    QStringList Arguments;  // a line: its name; a drawing function: its argument texts
    QString Attributes;     // a line's attribute words

    static PaneOutput Parse(const QString &descriptor);
    // A line drawn as sticks from zero ("colorstick"), and every kind whose scale reaches 0.
    bool IsStick() const;
    // The argument positions whose values span the pane's scale.
    std::vector<int> ScaleArguments() const;
};

inline const QString kKLineOutput = QStringLiteral("drawkline=high,low,open,close");
