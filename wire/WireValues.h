#pragma once
// Values of remote calls that have no Qt type of their own. Both travel inside QVariant.

#include <QMetaType>
#include <QtGlobal>

// A fixed-point amount with four decimals: 12.34 is 123400.
struct Currency {
    qint64 scaled = 0;

    double toDouble() const { return double(scaled) / 10000.0; }
    friend bool operator==(const Currency &, const Currency &) = default;
};

// A 96-bit magnitude with a sign and a scale of up to 28 decimals.
struct Decimal {
    static constexpr quint8 kMaxScale = 28;

    quint32 low = 0;
    quint32 middle = 0;
    quint32 high = 0;
    quint8 scale = 0;
    bool negative = false;

    friend bool operator==(const Decimal &, const Decimal &) = default;
};

Q_DECLARE_METATYPE(Currency)
Q_DECLARE_METATYPE(Decimal)
