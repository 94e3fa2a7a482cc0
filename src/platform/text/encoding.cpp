#include "platform/text/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace text {
namespace {

// Bytes of the UTF-8 character that starts with this byte (1 for a stray byte).
size_t Utf8Length(unsigned char c) {
  return c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

// One conversion with a replacement for every input unit iconv cannot take (unit 0: one UTF-8
// character).
std::string Convert(const char* to, const char* from, const char* in, size_t len,
                    std::string_view replacement, size_t unit) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  std::string out;
  out.reserve(len * 2 + 8);
  char buf[4096];
  char* src = const_cast<char*>(in);
  size_t left = len;
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one input unit and put the replacement in its place.
      out.append(replacement);
      size_t skip = unit ? unit : Utf8Length(static_cast<unsigned char>(*src));
      if (skip > left) skip = left;
      src += skip;
      left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  bool ascii = true;
  for (unsigned char c : gbk) if (c >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(gbk);
  return Convert("UTF-8", "GBK", gbk.data(), gbk.size(), "\xEF\xBF\xBD", 1);
}

std::string Utf8ToGbk(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) if (c >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(utf8);
  // An unconvertible UTF-8 character is skipped byte by byte: emit one '?' for its lead byte
  // and drop its continuation bytes.
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t j = i;
    while (j < utf8.size()) {
      unsigned char c = utf8[j];
      size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
      if (n == 0 || j + n > utf8.size()) break;
      bool ok = true;
      for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(utf8[j + k]) & 0xC0) != 0x80) ok = false;
      if (!ok) break;
      j += n;
    }
    if (j > i) {
      out += Convert("GBK", "UTF-8", utf8.data() + i, j - i, "?", 0);
      i = j;
    }
    if (i < utf8.size()) {
      out += '?';
      ++i;
      while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

std::string WideToGbk(std::u16string_view wide) {
  return Convert("GBK", "UTF-16LE", reinterpret_cast<const char*>(wide.data()),
                 wide.size() * 2, "?", 2);
}

std::u16string GbkToWide(std::string_view gbk) {
  std::string bytes = Convert("UTF-16LE", "GBK", gbk.data(), gbk.size(), "\xFD\xFF", 1);
  std::u16string out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return out;
}

}  // namespace text
