// The value check shared by every road into a data cell (see value_check.h).
#include "model/value_check.h"

#include <algorithm>

#include "core/date_guess.h"
#include "core/date_text.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "model/api/cell_interfaces.h"
#include "model/cell.h"
#include "model/cell_report.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"

namespace tw::model {
namespace {

// The text without group commas: "," and, stepping over whole characters, "，".
std::string WithoutGroupCommas(const std::string& text) {
  static const std::string kFullComma = "，";
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = text::CharLengthAt(text, i);
    // Compared only at the start of a character, so two bytes that belong to neighbouring
    // characters are not taken for the full-width comma.
    if (!(n == 1 && text[i] == ',') && !(n == 2 && text.compare(i, 2, kFullComma) == 0))
      out.append(text, i, n);
    i += n;
  }
  return out;
}

// A plain number text (no exponent, no commas) against the length and decimals: padded to the
// stored decimals it must fit the length, and its parts must fit the decimals shown.
bool NumberFits(std::string text, const TValueShape& shape) {
  // With dataLen 5 and both decimals 2, "12.5" becomes "12.50" and fits; "123.4" becomes "123.40",
  // six characters, and is refused. "123" has no point and is not padded, yet fails below, since
  // its three digits exceed the 5 - 2 - 1 = 2 left beside the point and decimals.
  const int k = shape.decLen;
  const size_t point = text.find('.');
  if (point != std::string::npos || k <= 0) {
    const int after = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    for (int i = after; i < k; ++i) text += '0';
  }
  // A minus sign takes no room from the length.
  if (!text.empty() && text[0] == '-') text.erase(0, 1);
  int len = shape.dataLen;
  if (static_cast<int>(text.size()) > len) return false;
  // Narrows only the test of the parts; the whole text was measured against the full length above.
  if (shape.dropDecLen) len -= k;
  const int d = shape.shownDecimals;
  const size_t dot = text.find('.');
  if (d > 0) {
    const size_t before = dot == std::string::npos ? text.size() : dot;
    const size_t after = dot == std::string::npos ? 0 : text.size() - dot - 1;
    return static_cast<int>(after) <= d && static_cast<int>(before) <= len - d - 1;
  }
  return dot == std::string::npos && static_cast<int>(text.size()) <= len;
}

bool CheckNumber(const TValueShape& shape, TValueEntry entry, std::string& text) {
  std::string plain = TrimText(WithoutGroupCommas(text));
  if (plain.empty()) {
    text.clear();
    return true;
  }
  if (entry == TValueEntry::Typed) {
    // A lone minus passes as the start of a number, and text keeps it.
    if (plain == "-") return true;
    if (!core::isFltStr(plain)) return false;
    // An exponent is stored as typed and written out only to measure the number. Nothing is
    // rounded here, so surplus decimals are left for NumberFits to refuse.
    text = plain;
    return NumberFits(core::ExpToPlainNumber(plain), shape);
  }
  // Given and stored numbers are rounded first and measured after: at no decimals "1,234.5"
  // becomes "1235" and needs a length of 4. Only a given value takes the rounded text over.
  const int decimals = shape.type == 'I' ? 0 : std::max(shape.shownDecimals, 0);
  std::string rounded = RoundedNumberText(plain, decimals);
  if (rounded.empty() || !NumberFits(rounded, shape)) return false;
  if (entry == TValueEntry::Given) text = std::move(rounded);
  return true;
}

bool CheckInteger(const TValueShape& shape, std::string& text) {
  const std::string plain = WithoutGroupCommas(text);
  if (plain.empty() || plain == "-") return true;
  if (!core::isIntStr(plain)) return false;
  // The sign is not counted: "-1234" fits a length of 4.
  const size_t digits = plain[0] == '-' ? plain.size() - 1 : plain.size();
  text = plain;
  return static_cast<int>(digits) <= shape.dataLen;
}

}  // namespace

TValueShape ValueShapeOf(const TDataCell& cell) {
  TValueShape shape;
  shape.type = cell.GetDataType();
  shape.dataLen = cell.GetDataLen();
  shape.decLen = cell.GetDecLen();
  ICellReport* report = cell.Report();
  // Without a report the stored decimals serve as the shown ones.
  shape.shownDecimals = report ? report->GetCellDecimals(cell) : shape.decLen;
  return shape;
}

TValueShape ValueShapeOf(ICell& cell) {
  TValueShape shape;
  shape.type = cell.getDataType();
  shape.dataLen = cell.getDataLen();
  shape.decLen = shape.shownDecimals = cell.getDecLen();
  return shape;
}

std::string RoundedNumberText(const std::string& text, int decimals) {
  long double number = 0;
  if (!core::TryParseFloat(text, &number)) return {};
  // At two decimals "-0.004" first becomes "-0.00" and leaves as "0.00".
  std::string rounded = core::FloatToFixedText(number, decimals);
  // No "-0.00": a negative number that rounds to zero is zero.
  if (!rounded.empty() && rounded[0] == '-' && rounded.find_first_not_of("-0.") == std::string::npos)
    rounded.erase(0, 1);
  return rounded;
}

bool TextFits(int dataLen, const std::string& text) {
  // A cell keeps its length in GBK bytes (a Chinese character takes two); no length, no limit.
  return dataLen <= 0 || static_cast<int>(text.size()) <= dataLen;
}

std::string CutToDataLen(int dataLen, const std::string& text) {
  // With two-byte characters and a length of 5, two characters are kept, 4 bytes.
  return TextFits(dataLen, text) ? text : core::CopyWholeChars(text, 0, dataLen);
}

std::string CutTextMessage(const std::string& name, const std::string& text, const std::string& kept) {
  return CellValueMessage('C', name, text) + "只保存了:" + kept;
}

std::optional<std::string> GivenCellValue(const TValueShape& shape, std::string text) {
  if (!CheckCellValue(shape, TValueEntry::Given, text)) return std::nullopt;
  return text;
}

std::optional<std::string> KeptStoredValue(const TValueShape& shape, std::string text) {
  // Cut first, so a text is never refused; the other types may give none.
  if (shape.type == 'C') return CutToDataLen(shape.dataLen, text);
  if (!CheckCellValue(shape, TValueEntry::Stored, text)) return std::nullopt;
  return text;
}

std::string CellValueMessage(char type, const std::string& name, const std::string& text) {
  const char* tail = type == 'C'   ? "不合法,超过表元定义的长度!"
                     : type == 'I' ? "不是合法的整型数!"
                     : type == 'N' ? "不是合法的浮点数!"
                     : type == 'D' ? "不是合法的日期!"
                                   : "不合法!";
  return "表元:" + name + "的值:" + text + tail;
}

bool CheckCellValue(const TValueShape& shape, TValueEntry entry, std::string& text) {
  if (text.empty()) return true;
  switch (shape.type) {
    case 'N': return CheckNumber(shape, entry, text);
    // A typed integer must be whole, while one that comes another way is rounded to no decimals.
    case 'I': return entry == TValueEntry::Typed ? CheckInteger(shape, text) : CheckNumber(shape, entry, text);
    case 'C': return TextFits(shape.dataLen, text);
    case 'D': {
      // Typing is only tested and text stays as typed; a given date is replaced by what GuessDate
      // read, and a stored one must be readable the same way but is not replaced.
      if (entry == TValueEntry::Typed) return core::DateTextToYmd(text).size() == 8;
      std::string date = core::GuessDate(text);
      if (date.empty()) return false;
      if (entry == TValueEntry::Given) text = std::move(date);
      return true;
    }
    // Other types have no check here.
    default: return true;
  }
}

}  // namespace tw::model
