#include "platform/text/gbk.h"

namespace text {
namespace {

template <typename F>
std::string MapSingleBytes(std::string_view s, F f) {
  std::string out(s);
  for (size_t i = 0; i < out.size();) {
    size_t n = CharLengthAt(out, i);
    if (n == 1) out[i] = f(out[i]);
    i += n;
  }
  return out;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

bool IsTrailByteAt(std::string_view s, size_t pos) {
  size_t i = 0;
  while (i < pos) i += CharLengthAt(s, i);
  return i > pos;
}

std::string AnsiUpperCase(std::string_view s) { return MapSingleBytes(s, Upper); }
std::string AnsiLowerCase(std::string_view s) { return MapSingleBytes(s, Lower); }

int AnsiCompareText(std::string_view a, std::string_view b) {
  std::string ua = AnsiUpperCase(a), ub = AnsiUpperCase(b);
  int c = ua.compare(ub);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += CharLengthAt(s, i)) ++n;
  return n;
}

}  // namespace text
