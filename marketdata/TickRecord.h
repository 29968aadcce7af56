#pragma once
// The record the feed hands to the chart tabs for every tick: 45 packed bytes in the
// little-endian layout the bar containers read, zero wherever nothing is filled in.

#include <bit>
#include <cstddef>
#include <cstdint>

struct FeedTick;

#pragma pack(push, 1)

struct TickRecord {
    char symbol[8];  // NUL-terminated: the feed symbol's first 7 bytes
    double price;
    double secondValue;
    std::uint8_t reserved[16];
    std::uint32_t time;  // the low 32 bits of the tick's server-clock seconds
    std::uint8_t reserved2;
};

#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "the record is read as little-endian bytes");
static_assert(sizeof(TickRecord) == 45);
static_assert(offsetof(TickRecord, symbol) == 0);
static_assert(offsetof(TickRecord, price) == 8);
static_assert(offsetof(TickRecord, secondValue) == 16);
static_assert(offsetof(TickRecord, reserved) == 24);
static_assert(offsetof(TickRecord, time) == 40);
static_assert(offsetof(TickRecord, reserved2) == 44);

inline constexpr std::size_t kTickRecordSymbolLength = sizeof(TickRecord::symbol) - 1;

TickRecord MakeTickRecord(const FeedTick &tick);
