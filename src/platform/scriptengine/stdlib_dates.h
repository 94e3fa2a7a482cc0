#pragma once
// Date and time routines. A date-time is a float: days since 1899-12-30, the time of day as the
// fraction.
#include <cstdint>
#include <vector>

namespace se {

struct BuiltinFunc;

const std::vector<const BuiltinFunc*>& DateBuiltins();

// Calendar conversions; EncodeDays raises a conversion error for an invalid date.
double EncodeDays(int64_t y, int64_t m, int64_t d);
void DecodeDays(double dt, int64_t& y, int64_t& m, int64_t& d);
void DecodeClock(double dt, int64_t& h, int64_t& n, int64_t& s, int64_t& ms);

}  // namespace se
