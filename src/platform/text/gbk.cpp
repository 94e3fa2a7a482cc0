#include "platform/text/gbk.h"
#include "platform/text/gbk_case.h"

#include <cstdint>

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

size_t FindChars(std::string_view s, std::string_view part, size_t from) {
  for (size_t at = s.find(part, from); at != std::string_view::npos; at = s.find(part, at + 1))
    if (!IsTrailByteAt(s, at)) return at;
  return std::string_view::npos;
}

std::string AnsiUpperCase(std::string_view s) { return MapSingleBytes(s, Upper); }

namespace {

// The double-byte letters one case of which sits at a fixed distance from the other: the
// first and last code of each run, and the distance to the other case's code.
struct CaseRun {
  uint16_t first, last;
  int16_t delta;
};
constexpr CaseRun kToUpper[] = {{0xA2A1, 0xA2AA, 80},    // small Roman numerals
                                {0xA3E1, 0xA3FA, -32},   // full-width Latin
                                {0xA6C1, 0xA6D8, -32},   // Greek
                                {0xA7D1, 0xA7F1, -48}};  // Cyrillic
constexpr CaseRun kToLower[] = {{0xA2F1, 0xA2FA, -80}, {0xA3C1, 0xA3DA, 32}, {0xA6A1, 0xA6B8, 32}, {0xA7A1, 0xA7C1, 48}};
// Letters whose other case GBK does not hold: the pinyin vowels and their kin (lower case
// only) and the eleventh and twelfth Roman numerals (upper case only).
constexpr CaseRun kUpperOutside = {0xA8A1, 0xA8C0, 0};
constexpr CaseRun kLowerOutside = {0xA2FB, 0xA2FC, 0};

template <size_t N>
std::string FoldGbk(std::string_view s, const CaseRun (&runs)[N], const CaseRun& outside, char (*single)(char),
                    bool* replaced) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = CharLengthAt(s, i);
    if (n == 1) {
      out += single(s[i]);
      ++i;
      continue;
    }
    const uint16_t code = static_cast<uint16_t>(static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1]));
    uint16_t folded = code;
    for (const CaseRun& run : runs)
      if (code >= run.first && code <= run.last) folded = static_cast<uint16_t>(code + run.delta);
    // A8BC and A8BF of the pinyin block hold no letter with a capital.
    if (replaced != nullptr && code >= outside.first && code <= outside.last && code != 0xA8BC && code != 0xA8BF) {
      out += '?';
      *replaced = true;
    } else {
      out += static_cast<char>(folded >> 8);
      out += static_cast<char>(folded & 0xFF);
    }
    i += 2;
  }
  return out;
}

}  // namespace

std::string GbkUpperCase(std::string_view s, bool* replaced) { return FoldGbk(s, kToUpper, kUpperOutside, Upper, replaced); }
std::string GbkLowerCase(std::string_view s, bool* replaced) { return FoldGbk(s, kToLower, kLowerOutside, Lower, replaced); }
std::string AnsiLowerCase(std::string_view s) { return MapSingleBytes(s, Lower); }

namespace {

// Walks one text byte by byte, giving each byte as AnsiUpperCase would have it.
class UpperBytes {
 public:
  explicit UpperBytes(std::string_view s) : s_(s) {}
  unsigned char At(size_t i) {
    bool single = false;
    if (i == next_) {
      size_t n = CharLengthAt(s_, i);
      single = n == 1;
      next_ = i + n;
    }
    return static_cast<unsigned char>(single ? Upper(s_[i]) : s_[i]);
  }

 private:
  std::string_view s_;
  size_t next_ = 0;
};

}  // namespace

// Compares the folded bytes as they come, without building the upper-cased copies.
int AnsiCompareText(std::string_view a, std::string_view b) {
  UpperBytes ua(a), ub(b);
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = ua.At(i), cb = ub.At(i);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += CharLengthAt(s, i)) ++n;
  return n;
}

}  // namespace text
