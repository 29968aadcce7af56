#pragma once
// One ex-rights record of an instrument, 21 bytes packed, little-endian, as the chart stores it.

#include <cstdint>

#pragma pack(push, 1)
struct TRightsRecord {
    std::uint8_t Valid = 0;   // 1 = in use; 0 ends the table for the back adjustment
    std::int32_t ExDate = 0;  // YYYYMMDD on which the record takes effect
    float Dividend = 0;       // cash dividend per 10 shares
    float RightsPrice = 0;    // price of the rights issue
    float Bonus = 0;          // bonus shares per 10 shares
    float Rights = 0;         // rights-issue shares per 10 shares
};
#pragma pack(pop)
static_assert(sizeof(TRightsRecord) == 21);
