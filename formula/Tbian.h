#pragma once
// One named series of the formula engine. The capacity is fixed so that the functions index
// the values directly; the loaders keep Count at or below kMaxBars.

#include <QString>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

// The values of a series, zero until written. They come from calloc, which leaves memory fresh
// from the system as it comes, zeroed already: a new series then touches only the pages its bars
// fill instead of writing all 160 kB of its capacity.
template<int Capacity>
class ZeroedValues {
public:
    ZeroedValues()
        : m_values(static_cast<double *>(std::calloc(Capacity, sizeof(double))))
    {
        if (!m_values)
            throw std::bad_alloc();
    }

    double *data() { return m_values.get(); }
    const double *data() const { return m_values.get(); }
    double *begin() { return data(); }
    const double *begin() const { return data(); }
    double &operator[](std::size_t i) { return m_values.get()[i]; }
    double operator[](std::size_t i) const { return m_values.get()[i]; }

private:
    struct Free {
        void operator()(double *values) const { std::free(values); }
    };
    std::unique_ptr<double[], Free> m_values;
};

struct Tbian {
    static constexpr int kCapacity = 20000;
    static constexpr int kMaxBars = kCapacity - 1;

    explicit Tbian(const QString &name)
        : Name(name)
    {
    }

    QString Name;
    ZeroedValues<kCapacity> Values;
    int Count = 0;
};
