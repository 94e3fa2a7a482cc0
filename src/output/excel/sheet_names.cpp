/*
 * Turns report titles into sheet names that differ from each other: forbidden characters are
 * replaced, the result is cut to a character count, and a number is added while the name matches
 * one already handed out. Names given out stay in the object, so one object has to serve a whole
 * workbook.
 */
#include "output/excel/sheet_names.h"

#include "platform/text/gbk.h"
#include "platform/xls/workbook.h"

namespace tw::output {
namespace {

constexpr size_t kTitleChars = 28;

// The first chars characters of s, never half a double-byte character.
std::string CutChars(std::string_view s, size_t chars) {
  size_t pos = 0;
  for (size_t n = 0; n < chars && pos < s.size(); ++n) pos += text::CharLengthAt(s, pos);
  return std::string(s.substr(0, std::min(pos, s.size())));
}

std::string Sanitized(std::string_view title) {
  std::string name;
  for (size_t pos = 0; pos < title.size();) {
    const size_t len = text::CharLengthAt(title, pos);
    const char c = title[pos];
    // Only single-byte characters are tested, because the trail byte of a double-byte character
    // can equal a forbidden one such as the backslash.
    if (len == 1 && (std::string_view("\\/?*[]:").find(c) != std::string_view::npos ||
                     static_cast<unsigned char>(c) < 0x20))
      name += '_';
    else
      name.append(title.substr(pos, len));
    pos += len;
  }
  return name.empty() ? "Sheet" : name;
}

}  // namespace

bool TSheetNames::IsTaken(std::string_view name) const {
  for (const std::string& taken : names_)
    if (text::AnsiSameText(taken, name)) return true;
  return false;
}

std::string TSheetNames::Take(std::string_view title) {
  const std::string base = CutChars(Sanitized(title), kTitleChars);
  std::string name = base;
  for (int number = 1; IsTaken(name); ++number) {
    const std::string suffix = "_" + std::to_string(number);
    // Each try starts from the base again, so a repeated "Sales" gives "Sales_1" and then
    // "Sales_2", not "Sales_1_2".
    name = CutChars(base, xls::kMaxSheetNameChars - suffix.size()) + suffix;
  }
  names_.push_back(name);
  return name;
}

}  // namespace tw::output
