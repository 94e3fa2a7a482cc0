#pragma once
// Eight-character date texts (yyyymmdd) and time texts (hh:nn:ss): splitting, joining and
// converting. Nothing here raises on user input: parts that are no numbers keep defaults.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/datetime.h"

namespace tw::core {

// Every "YYYY", "MM" and "DD" of the pattern replaced by the year, month and day of the date
// text's digits (characters 1-4, 5-6, 7-8 after dropping non-digits).
std::string FormatDate8(std::string_view date, std::string_view pattern);
// Year, month and day texts of the digits (shorter when digits are missing).
void SplitDate8(std::string_view text, std::string* year, std::string* month, std::string* day);
// Starts from today; each part of SplitDate8 that reads as a number replaces today's.
void DecodeDate8(std::string_view text, uint16_t* year, uint16_t* month, uint16_t* day);
// "00" each; a text of exactly 8 characters gives characters 1-2, 4-5 and 7-8.
void SplitTime8(std::string_view text, std::string* hour, std::string* minute, std::string* second);
// Each part of SplitTime8 that reads as a number replaces the value passed in.
void DecodeTime8(std::string_view text, uint16_t* hour, uint16_t* minute, uint16_t* second);
// "08:30:00" gives "08时30分00秒"; a text not 8 characters long gives "00时00分00秒".
std::string TimeToChineseText(std::string_view time);
// year + sep + month + sep + day, month and day with a leading "0" below 10.
std::string JoinDateText(uint16_t year, uint16_t month, uint16_t day, std::string_view separator);
// "hh:mm:ss", each with a leading "0" below 10.
std::string JoinTimeText(uint16_t hour, uint16_t minute, uint16_t second);
// Days of the month of a date value.
int DaysInMonthOfDate(TDateTime date);
// The date of exactly 8 digits yyyymmdd; 0 when a part is 0, the date is impossible, or the
// text is anything else.
TDateTime Date8ToDate(std::string_view text);

}  // namespace tw::core
