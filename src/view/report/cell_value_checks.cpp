// Type checks of typed texts. Numbers are judged by their digits as the cell will store them:
// commas dropped, no exponent, padded to the cell's decimal places.
#include "view/report/cell_value_checks.h"

#include "core/date_text.h"
#include "core/number_text.h"
#include "model/cell.h"
#include "platform/text/gbk.h"

namespace tw::view {
namespace {

std::string WithoutCommas(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ',') out += c;
  return out;
}

bool CheckInteger(const model::TDataCell& cell, const std::string& typed) {
  const std::string text = WithoutCommas(typed);
  if (text.empty() || text == "-") return true;
  if (!core::isIntStr(text)) return false;
  const size_t digits = text[0] == '-' ? text.size() - 1 : text.size();
  return static_cast<int>(digits) <= cell.GetDataLen();
}

bool CheckNumber(const model::TDataCell& cell, const std::string& typed,
                 const TNumberLimits& limits) {
  std::string text = WithoutCommas(typed);
  if (text.empty() || text == "-") return true;
  if (!core::isFltStr(text)) return false;
  text = core::ExpToPlainNumber(text);
  const int k = cell.GetDecLen();
  const size_t point = text.find('.');
  if (point != std::string::npos || k <= 0) {
    const int after = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    for (int i = after; i < k; ++i) text += '0';
  }
  if (!text.empty() && text[0] == '-') text.erase(0, 1);
  int len = cell.GetDataLen();
  if (static_cast<int>(text.size()) > len) return false;
  if (limits.DropDecLen) len -= k;
  const int d = limits.Decimals;
  const size_t dot = text.find('.');
  if (d > 0) {
    const std::string before = dot == std::string::npos ? text : text.substr(0, dot);
    const std::string after = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    return static_cast<int>(after.size()) <= d && static_cast<int>(before.size()) <= len - d - 1;
  }
  return dot == std::string::npos && static_cast<int>(text.size()) <= len;
}

}  // namespace

bool CheckCellText(const model::TDataCell& cell, const std::string& text,
                   const TNumberLimits& limits) {
  switch (cell.GetDataType()) {
    case 'C':
      return static_cast<int>(text::CharCount(text)) <= cell.GetDataLen();
    case 'D':
      return text.empty() || core::DateTextToYmd(text).size() == 8;
    case 'I':
      return CheckInteger(cell, text);
    case 'N':
      return CheckNumber(cell, text, limits);
    default:
      return true;
  }
}

std::string CellTextMessage(const model::TDataCell& cell, const std::string& name,
                            const std::string& text, const TNumberLimits& limits) {
  const char type = cell.GetDataType();
  const char* tail = type == 'C'   ? "不合法,超过表元定义的长度!"
                     : type == 'I' ? "不是合法的整型数!"
                     : type == 'N' ? "不是合法的浮点数!"
                                   : nullptr;
  if (!tail || CheckCellText(cell, text, limits)) return {};
  return "表元:" + name + "的值:" + text + tail;
}

}  // namespace tw::view
