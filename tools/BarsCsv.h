#pragma once
// Bars as the tools read them: CSV with the columns date, time, open, high, low, close (a first
// line that is not numeric is a header).

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// Calls `line` with each line of the file that is not blank and its number, until it returns
// false; false when the file cannot be read (`error` says so) or a line was refused (`line` sets
// `error`).
bool ReadCsvLines(const QString &path, QString &error,
                  const std::function<bool(int number, const QStringList &fields, QString &error)> &line);

struct BarsCsv {
    static inline const QStringList kColumns = {"date", "time", "open", "high", "low", "close"};
    std::array<std::vector<double>, 6> Columns;  // in the order of kColumns

    // Reads the file; on failure `error` names the file and line.
    bool Read(const QString &path, QString &error);
    int Count() const { return int(Columns[0].size()); }
};
