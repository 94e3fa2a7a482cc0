#include "platform/xls/number_formats.h"

#include <cstring>

#include "platform/xls/workbook.h"

namespace xls {

const std::map<int, std::string>& BuiltinNumberFormats() {
  static const std::map<int, std::string> formats = {
      {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"},
      {11, "0.00E+00"}, {12, "# ?/?"}, {13, "# ?\?/??"}, {14, "mm-dd-yy"}, {15, "d-mmm-yy"},
      {16, "d-mmm"}, {17, "mmm-yy"}, {18, "h:mm AM/PM"}, {19, "h:mm:ss AM/PM"}, {20, "h:mm"},
      {21, "h:mm:ss"}, {22, "m/d/yy h:mm"}, {37, "#,##0 ;(#,##0)"},
      {38, "#,##0 ;[Red](#,##0)"}, {39, "#,##0.00;(#,##0.00)"},
      {40, "#,##0.00;[Red](#,##0.00)"}, {45, "mm:ss"}, {46, "[h]:mm:ss"}, {47, "mmss.0"},
      {48, "##0.0E+0"}, {49, "@"}};
  return formats;
}

DateKind DateKindOf(std::string_view f) {
  bool date = false, time = false, month = false;
  bool inQuote = false;
  for (size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (inQuote) {
      inQuote = c != '"';
      continue;
    }
    switch (c) {
      case '"': inQuote = true; break;
      case '\\': case '_': case '*': ++i; break;  // the next character is literal or padding
      case '[': {
        const size_t end = f.find(']', i);
        if (end == std::string_view::npos) {
          i = f.size();
          break;
        }
        const std::string_view inner = f.substr(i + 1, end - i - 1);
        if (!inner.empty() && std::strchr("hHmMsS", inner[0]) != nullptr) time = true;
        i = end;
        break;
      }
      default:
        if (std::strchr("dDyY", c) != nullptr) date = true;
        if (std::strchr("hHsS", c) != nullptr) time = true;
        if (c == 'm' || c == 'M') month = true;
        if ((c == 'G' || c == 'g') && (f.substr(i, 7) == "General" || f.substr(i, 7) == "general")) i += 6;
    }
  }
  if (month && !time) date = true;  // beside an hour or a second an "m" is a minute
  if (date && time) return DateKind::kDateTime;
  return date ? DateKind::kDate : time ? DateKind::kTime : DateKind::kNone;
}

bool IsDateFormat(std::string_view numberFormat) { return DateKindOf(numberFormat) != DateKind::kNone; }

}  // namespace xls
