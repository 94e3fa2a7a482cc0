#pragma once
// The words of an initial-data plan's option text: the occasions it runs on and the units it
// serves.
#include <cstdint>
#include <string>

namespace tw::server {

// Occasion bits.
inline constexpr int kWhenNewUser = 0;    // a unit is added or opened without data
inline constexpr int kWhenRptChange = 1;  // the user switches to the report
inline constexpr int kWhenManual = 2;     // the plans are run on request

using TPlanWhenSet = uint8_t;
inline constexpr TPlanWhenSet WhenBit(int occasion) {
  return static_cast<TPlanWhenSet>(1u << occasion);
}

// Unit-type values.
inline constexpr int kWhenBbhBasic = 0;
inline constexpr int kWhenBbhHuizong = 1;
inline constexpr int kWhenBbhAll = 2;

// "," + word for each set bit in bit order ("" for the empty set).
std::string WhenSetToText(TPlanWhenSet set);
// The set of the words between ","; words are matched without regard to case, others ignored.
TPlanWhenSet WhenSetFromText(const std::string& text);

std::string WhenBbhToText(int value);
// The value of a unit-type word without regard to case; an empty or unknown word serves every
// unit.
int WhenBbhFromText(const std::string& text);

}  // namespace tw::server
