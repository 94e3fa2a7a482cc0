/*
 * Compares, trims and fills code texts byte by byte while respecting double-byte characters.
 * Comparison and placeholder search share one ASCII case folding, and both avoid treating the
 * second byte of a character as a letter or the start of a name.
 */
#include "model/defs/codes/code_text.h"

#include "platform/text/gbk.h"

namespace tw::model {
namespace {

inline unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

bool MatchesAt(std::string_view text, size_t pos, std::string_view name, bool ignoreCase) {
  // pos must not exceed the text size, or the unsigned subtraction would wrap.
  if (text.size() - pos < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char a = text[pos + i], b = name[i];
    if (ignoreCase ? Fold(a) != Fold(b) : a != b) return false;
  }
  // A name that ends inside a double-byte character of the text does not match.
  return pos + name.size() == text.size() || !text::IsTrailByteAt(text, pos + name.size());
}

}  // namespace

int CompareCodeText(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  bool trail = false;  // the byte at i is the second byte of a double-byte character
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = a[i], y = b[i];
    if (!trail) {
      // A second byte can have the value of an ASCII letter; folding it would make different
      // characters equal.
      x = Fold(x);
      y = Fold(y);
    }
    if (x != y) return x < y ? -1 : 1;
    // Both bytes are equal here, so one flag serves both texts.
    trail = !trail && text::IsLeadByte(x);
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string_view TrimCodeText(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) <= 32) ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) <= 32) --b;
  return text.substr(a, b - a);
}

// Works in one pass: inserted values are not searched again, so a value containing "@rpt" stays as
// it is.
std::string FillPlaceholders(std::string_view text,
                             const std::vector<std::pair<std::string_view, std::string_view>>& values,
                             bool ignoreCase) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [name, value] : values) {
      if (!name.empty() && MatchesAt(text, i, name, ignoreCase)) {
        out += value;
        i += name.size();
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    // Copying whole characters matters because "@" can also be a second byte in GBK.
    const size_t n = text::CharLengthAt(text, i);
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace tw::model
