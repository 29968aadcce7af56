#pragma once
// One named series of the formula engine. The capacity is fixed so that the functions index
// the values directly; the loaders keep Count at or below kMaxBars.

#include <QString>

#include <array>

struct Tbian {
    static constexpr int kCapacity = 20000;
    static constexpr int kMaxBars = kCapacity - 1;

    explicit Tbian(const QString &name)
        : Name(name)
    {
    }

    QString Name;
    std::array<double, kCapacity> Values{};
    int Count = 0;
};
