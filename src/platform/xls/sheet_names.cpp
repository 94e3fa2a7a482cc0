/*
 * Makes titles fit a workbook file and keeps them apart. Take replaces bad characters, cuts to
 * length, then numbers the name until it differs from those in names_. Names to Keep should go in
 * first, since one already handed out is not changed later.
 */
#include "platform/xls/sheet_names.h"

#include "platform/text/gbk.h"
#include "platform/xls/workbook.h"

namespace xls {
namespace {

constexpr std::string_view kBadChars = "\\/?*[]:";

// The first chars characters of s, never half a double-byte character.
std::string CutChars(std::string_view s, size_t chars) {
  size_t pos = 0;
  for (size_t n = 0; n < chars && pos < s.size(); ++n) pos += text::CharLengthAt(s, pos);
  return std::string(s.substr(0, std::min(pos, s.size())));
}

bool IsBadChar(std::string_view s, size_t pos, size_t len) {
  const char c = s[pos];
  // Without the cast a lone byte from 0x80 up would be negative where char is signed, and pass for
  // a control character.
  return len == 1 && (kBadChars.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20);
}

std::string Sanitized(std::string_view title) {
  std::string name;
  for (size_t pos = 0; pos < title.size();) {
    // Steps by whole characters: the second byte of a GBK pair can be 0x5C, the code of a
    // backslash, and must not be judged alone.
    const size_t len = text::CharLengthAt(title, pos);
    if (IsBadChar(title, pos, len))
      name += '_';
    else
      name.append(title.substr(pos, len));
    pos += len;
  }
  return name.empty() ? "Sheet" : name;
}

}  // namespace

bool IsWritableSheetName(std::string_view name) {
  const size_t chars = text::CharCount(name);
  if (chars == 0 || chars > static_cast<size_t>(kMaxSheetNameChars)) return false;
  for (size_t pos = 0; pos < name.size();) {
    const size_t len = text::CharLengthAt(name, pos);
    if (IsBadChar(name, pos, len)) return false;
    pos += len;
  }
  return true;
}

bool SheetNames::IsTaken(std::string_view name) const {
  for (const std::string& taken : names_)
    if (text::AnsiSameText(taken, name)) return true;
  return false;
}

std::string SheetNames::Take(std::string_view title, size_t maxChars) {
  const std::string base = CutChars(Sanitized(title), maxChars);
  std::string name = base;
  for (int number = 1; IsTaken(name); ++number) {
    const std::string suffix = "_" + std::to_string(number);
    // Cut from base each time, so numbers do not pile up: Data, Data_1, Data_2. The suffix is
    // ASCII, one byte a character: "_1" leaves 29 characters for the base, "_10" leaves 28.
    name = CutChars(base, kMaxSheetNameChars - suffix.size()) + suffix;
  }
  names_.push_back(name);
  return name;
}

}  // namespace xls
