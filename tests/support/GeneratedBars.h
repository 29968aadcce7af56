#pragma once
// A reproducible bar history: a random walk of one-minute bars over trading days.

#include <QString>

#include <vector>

class TGS;

struct GeneratedBars {
    std::vector<double> date;  // YYYYMMDD
    std::vector<double> time;  // HHMM
    std::vector<double> open;
    std::vector<double> high;
    std::vector<double> low;
    std::vector<double> close;

    static GeneratedBars Make(int count, unsigned seed = 1);
    // date, time, open, high, low and close, in this order, into the engine's inputs.
    void LoadInto(TGS &engine) const;
    // A CSV file of the same columns with a header line.
    void WriteCsv(const QString &path) const;
};
