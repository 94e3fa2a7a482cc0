#pragma once
// Date texts in the form yyyymmdd, date-and-time texts and durations. Everything that depends
// on today reads the clock of core/datetime.h.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/datetime.h"

namespace tw::core {

// Loosely written date to 8 characters yyyymmdd: "2008年1月2日", "8/1/2", "99-12-31",
// "20080102". The parts are only fitted, not checked ("20081302" stays). '' for a blank text.
std::string DateTextToYmd(std::string_view text);
// The date of DateTextToYmd; raises Exception for a text that gives no possible date.
TDateTime DateTextToDate(std::string_view text);
// Today as yyyymmdd.
std::string TodayAsYmd();
// Now as "yyyy-mm-dd hh:mm:ss".
std::string NowText();
// '' gives now; otherwise "yyyy-MM-dd" with an optional " hh:mm[:ss[.zzz]]" (or a time
// alone). Raises Exception for a text that is not such a date and time.
TDateTime ParseDateTimeText(std::string_view text);

// Hours "小时", minutes "分" and seconds "秒" of a duration in milliseconds, zero parts left out;
// '' for less than a second.
std::string DurationToText(uint32_t milliseconds);
// The same, with the milliseconds and "毫秒" at the end when withMilliseconds (also 0毫秒).
std::string DurationToTextMs(uint32_t milliseconds, bool withMilliseconds);

}  // namespace tw::core
