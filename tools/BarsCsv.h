#pragma once
// Bars as the tools read them: CSV with the columns date, time, open, high, low, close (a first
// line that is not numeric is a header).

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

struct BarsCsv {
    static inline const QStringList kColumns = {"date", "time", "open", "high", "low", "close"};
    std::array<std::vector<double>, 6> Columns;  // in the order of kColumns

    // Reads the file; on failure `error` names the file and line.
    bool Read(const QString &path, QString &error);
    int Count() const { return int(Columns[0].size()); }
};
