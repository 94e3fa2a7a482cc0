/*
 * Moves or resets parts of a date or a period text. Calc tells the two apart by the "#" marks,
 * drops the hyphens, and has the offset text parsed into a list with the signs already worked into
 * the amounts. The list is then applied left to right, each item to the result of the one before:
 * dates as day serials, periods as digit text cut at fixed positions. A period step that cannot
 * read its text hands it back unchanged, so later offsets still run.
 */
#include "formula/od_calculator.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/datetime.h"
#include "core/exception.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "model/defs/report_period.h"
#include "platform/text/gbk.h"

namespace tw::engine {
namespace {

struct Offset {
  std::string unit;
  char sign;           // '+', '-' or '='
  bool last_day;       // amount "lastday"
  int64_t amount = 0;  // signed by the sign for '+' and '-'
};

bool ReadInt(std::string_view s, int* out) { return core::TryParseInt(s, out); }

std::string Pad(int64_t value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return s;
}

// Parses one offset; false when it is to be ignored.
bool ParseOffset(std::string item, bool is_date, Offset* out) {
  item = text::AnsiLowerCase(item);
  size_t at = item.find_first_of("+-=");
  if (at == std::string::npos || at == 0 || at == item.size() - 1) return false;
  // Units are told apart by their first letter, so "month+1" acts as "m+1"; ApplyToPeriod compares
  // the whole unit for "hy" alone.
  out->unit = item.substr(0, at);
  out->sign = item[at];
  std::string amount = item.substr(at + 1);
  char first = out->unit[0];
  std::string_view units = is_date ? "dmy" : "dhmqty";
  if (units.find(first) == std::string_view::npos) return false;
  out->last_day = amount == "lastday";
  if (out->last_day) return first == 'd' && out->sign == '=';
  int n;
  if (!ReadInt(amount, &n)) return false;
  // Widened before the sign is turned, since negating the lowest int would overflow.
  out->amount = out->sign == '-' ? -static_cast<int64_t>(n) : n;
  return true;
}

std::vector<Offset> ParseOffsets(std::string_view offsets, bool is_date) {
  std::string s(offsets);
  s = core::ReplaceAllStr(s, "，", ";");
  s = core::ReplaceAllStr(s, "；", ";");
  std::replace(s.begin(), s.end(), ',', ';');
  std::vector<Offset> list;
  size_t start = 0;
  // An empty piece, as in "m+1;;d=1", is passed over; after the last piece start becomes size + 1,
  // which ends the loop.
  while (start <= s.size()) {
    size_t end = s.find(';', start);
    if (end == std::string::npos) end = s.size();
    Offset o;
    if (end > start && ParseOffset(s.substr(start, end - start), is_date, &o)) list.push_back(o);
    start = end + 1;
  }
  return list;
}

// --- dates ---

core::TDateTime AddMonths(core::TDateTime date, int64_t months) {
  int y, m, d;
  core::DecodeDate(date, &y, &m, &d);
  // Months are counted from year 0 with January as 0, so carries across years come out of one
  // division: 2024-01-31 plus 1 gives 24289, that is year 2024 and month 2, and the day is cut
  // from 31 to 29.
  int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
  // Rounds down for negative totals too, which keeps nm within 1 to 12: -1 gives year -1, month
  // 12.
  int64_t ny = total >= 0 ? total / 12 : (total - 11) / 12;
  int nm = static_cast<int>(total - ny * 12) + 1;
  if (ny < 1 || ny > 9999) throw core::Exception("Invalid date");
  int nd = std::min(d, core::DaysInMonth(static_cast<int>(ny), nm));
  return core::EncodeDate(static_cast<int>(ny), nm, nd);
}

void ApplyToDate(const Offset& o, core::TDateTime* date) {
  int y, m, d;
  core::DecodeDate(*date, &y, &m, &d);
  // For "=", days and months become a shift from the current part, so values past the end carry
  // over: d=31 on 10 April adds 21 days and lands on 1 May.
  switch (o.unit[0]) {
    case 'd':
      if (o.last_day) *date = core::EncodeDate(y, m, core::DaysInMonth(y, m));
      else if (o.sign == '=') *date += static_cast<double>(o.amount - d);
      else *date += static_cast<double>(o.amount);
      break;
    case 'm':
      *date = AddMonths(*date, o.sign == '=' ? o.amount - m : o.amount);
      break;
    default: {  // 'y'
      int64_t year = o.sign == '=' ? o.amount : y + o.amount;
      year = std::clamp<int64_t>(year, 1, 9999);
      *date = core::EncodeDate(static_cast<int>(year), m, d);  // 29 February may not exist
      break;
    }
  }
}

// --- periods ---

bool ReadPart(const std::string& p, size_t from, size_t count, int* out) {
  if (from + count > p.size()) return false;
  std::string part = p.substr(from, count);
  // Digits are checked here so that a sign or a blank inside a part is refused, whatever ReadInt
  // accepts.
  for (char c : part) {
    if (c < '0' || c > '9') return false;
  }
  return ReadInt(part, out);
}

std::string DayPeriod(const Offset& o, const std::string& p) {
  int y, m, d = 1;
  if (!ReadPart(p, 0, 4, &y) || !ReadPart(p, 4, 2, &m)) return p;
  if (o.last_day) return Pad(y, 4) + Pad(m, 2) + Pad(core::DaysInMonth(y, m), 2);
  // A period without a full day part counts from day 1, so "202403" with d-1 moves to 29 February
  // 2024.
  if (p.size() >= 8 && !ReadPart(p, 6, 2, &d)) return p;
  core::TDateTime date;
  if (y == 0 || m == 0 || d == 0 || !core::TryEncodeDate(y, m, 1, &date)) return p;
  // The shift starts at the first of the month, so a day the month lacks rolls on: "20230231" with
  // d+1 is 1 February plus 31 days, 4 March.
  date += o.sign == '=' ? static_cast<double>(o.amount - 1) : static_cast<double>(d - 1 + o.amount);
  return core::DateToYmd(date);
}

std::string TenDayPeriod(const Offset& o, const std::string& p) {
  int y, m, n;
  if (!ReadPart(p, 0, 4, &y) || !ReadPart(p, 4, 2, &m) || !ReadPart(p, 6, 1, &n)) return p;
  if (o.sign == '=') return Pad(y, 4) + Pad(m, 2) + std::to_string(o.amount);
  // Shifts from the month's first ten-day period, so the part's own number joins the amount: part
  // 2 with t+1 shifts by 2.
  std::string shifted = model::OffsetBBQ(Pad(y, 4) + Pad(m, 2) + "01", model::kBbqTenDays,
                                         static_cast<int>(o.amount + n - 1));
  int ny, nm, nn;
  if (!ReadPart(shifted, 0, 4, &ny) || !ReadPart(shifted, 4, 2, &nm) ||
      !ReadPart(shifted, 6, 2, &nn)) {
    return p;
  }
  return Pad(ny, 4) + Pad(nm, 2) + std::to_string(nn);
}

std::string MonthPeriod(const Offset& o, const std::string& p) {
  int y, m = 1, d = 0;
  if (!ReadPart(p, 0, 4, &y)) return p;
  if (p.size() >= 6 && !ReadPart(p, 4, 2, &m)) return p;
  std::string day_part = p.size() > 6 ? p.substr(6, 2) : std::string();
  if (!day_part.empty() && !ReadPart(day_part, 0, day_part.size(), &d)) return p;
  if (y == 0 || m == 0) return p;
  int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + (o.sign == '=' ? o.amount - m : o.amount);
  int64_t ny = total >= 0 ? total / 12 : (total - 11) / 12;
  int nm = static_cast<int>(total - ny * 12) + 1;
  std::string out = Pad(ny, 4) + Pad(nm, 2);
  // The day keeps its width and is cut to the new month's length: "20240331" with m-1 gives
  // "20240229". Years outside 1 to 9999 take 31, without asking DaysInMonth.
  if (!day_part.empty()) {
    int days = ny >= 1 && ny <= 9999 ? core::DaysInMonth(static_cast<int>(ny), nm) : 31;
    out += Pad(std::min(d, days), static_cast<int>(day_part.size()));
  }
  return out;
}

std::string PartOfYearPeriod(const Offset& o, const std::string& p, int kind) {
  if (p.size() < 5) return p;
  // The part may be written with one digit or with a leading zero ("20243" or "202403"); the
  // answer is written without the zero, and the text after the part is kept.
  size_t width = p[4] == '0' && p.size() > 5 ? 2 : 1;
  int y, n;
  if (!ReadPart(p, 0, 4, &y) || !ReadPart(p, 4, width, &n)) return p;
  std::string rest = p.substr(4 + width);
  if (o.sign == '=') return Pad(y, 4) + std::to_string(o.amount) + rest;
  std::string shifted = model::OffsetBBQ(Pad(y, 4) + "01--", kind, static_cast<int>(o.amount + n - 1));
  int ny, nn;
  if (!ReadPart(shifted, 0, 4, &ny) || !ReadPart(shifted, 4, 2, &nn)) return p;
  return Pad(ny, 4) + std::to_string(nn) + rest;
}

std::string YearPeriod(const Offset& o, const std::string& p) {
  int y;
  if (!ReadPart(p, 0, 4, &y)) return p;
  int64_t year = y + o.amount;
  if (o.sign == '=') {
    year = o.amount;
    // A set year below 100 is a short one: 75 gives 1975 and 24 gives 2024. ApplyToDate has no
    // such rule, so there y=24 means the year 24.
    if (year >= 50 && year <= 99) year += 1900;
    else if (year >= 0 && year <= 49) year += 2000;
  }
  year = std::min<int64_t>(year, 9999);
  if (year < 0) year = 1000;
  return Pad(year, 4) + p.substr(4);
}

std::string ApplyToPeriod(const Offset& o, const std::string& p) {
  switch (o.unit[0]) {
    case 'd': return DayPeriod(o, p);
    case 't': return p.size() >= 7 ? TenDayPeriod(o, p) : p;
    case 'm': return p.size() >= 4 ? MonthPeriod(o, p) : p;
    case 'q': return PartOfYearPeriod(o, p, model::kBbqQuarter);
    case 'h': return o.unit == "hy" ? PartOfYearPeriod(o, p, model::kBbqHalfYear) : p;
    default: return p.size() >= 4 ? YearPeriod(o, p) : p;
  }
}

}  // namespace

std::string TOdCalculator::Calc(std::string_view value, std::string_view offsets) {
  if (value.empty()) return std::string();
  std::string v(value);
  bool is_date = v.size() >= 2 && v.front() == '#' && v.back() == '#';
  if (is_date) v = v.substr(1, v.size() - 2);
  std::erase(v, '-');
  std::vector<Offset> list = ParseOffsets(offsets, is_date);
  if (!is_date) {
    if (v.empty()) return std::string();
    for (const Offset& o : list) v = ApplyToPeriod(o, v);
    return v;
  }
  if (v.size() != 8) return std::string();
  int part[3];
  for (int i = 0; i < 3; ++i) {
    std::string s = v.substr(i == 0 ? 0 : 2 + i * 2, i == 0 ? 4 : 2);
    // Blank-padded parts are accepted: "2024 3 5" reads as 2024, 3 and 5. The min calls turn npos
    // into the size when a part is all blanks.
    s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
    s.erase(std::min(s.size(), s.find_last_not_of(' ') + 1));
    if (!ReadPart(s, 0, s.size(), &part[i]) || part[i] < 0) return std::string();
  }
  core::TDateTime date;
  if (!core::TryEncodeDate(part[0], 1, 1, &date)) return std::string();
  // Built from 1 January by shifts, so a month or day out of range carries over: "20240431"
  // becomes 1 May 2024. AddMonths raises when the year leaves 1 to 9999, and nothing here catches
  // it.
  date = AddMonths(date, part[1] - 1) + (part[2] - 1);
  if (date == 0) return std::string();
  // Order matters: from 2024-02-29, "m+1;d=lastday" gives 31 March, while "d=lastday;m+1" gives 29
  // March.
  for (const Offset& o : list) ApplyToDate(o, &date);
  int y, m, d;
  core::DecodeDate(date, &y, &m, &d);
  return Pad(y, 4) + "-" + Pad(m, 2) + "-" + Pad(d, 2);
}

TOdCalculator& GetOdCalculator() {
  // The class has no fields, so callers sharing this object leave no state behind for each other.
  static TOdCalculator calculator;
  return calculator;
}

}  // namespace tw::engine
