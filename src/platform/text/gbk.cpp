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

size_t FindChars(std::string_view s, std::string_view part, size_t from) {
  for (size_t at = s.find(part, from); at != std::string_view::npos; at = s.find(part, at + 1))
    if (!IsTrailByteAt(s, at)) return at;
  return std::string_view::npos;
}

std::string AnsiUpperCase(std::string_view s) { return MapSingleBytes(s, Upper); }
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
