#pragma once
// Short property texts (CR LF separated name=value items, see key_value.h) in normal form, read
// item by item: for readers that hand each item to the name they know as it is met.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tw::core {

// The longest text read item by item here; longer ones are left to the index (key_value.h).
inline constexpr size_t kShortPlainTextBytes = 128;

// A short text's bytes as WalkShortPlainItems copies them (when asked), with at least 16 zero
// bytes behind: from any place of the text, 16 bytes may be read at once there.
struct TShortTextCopy {
  alignas(16) char bytes[kShortPlainTextBytes + 32];
};

#if defined(__SSE2__)
namespace plain_items_detail {

inline size_t LowestBit(uint64_t bits) { return static_cast<size_t>(__builtin_ctzll(bits)); }
#if defined(__SIZEOF_INT128__)
inline size_t LowestBit(unsigned __int128 bits) {
  const auto low = static_cast<uint64_t>(bits);
  return low ? LowestBit(low) : 64 + LowestBit(static_cast<uint64_t>(bits >> 64));
}
#endif

// WalkShortPlainItems over a text that fits Mask: one bit per byte for CR, LF, Equal and quote,
// 16 bytes at a time; the last piece is read as the text's last 16 bytes (again in part), or
// from a copy when the text is shorter. The pieces go to *copy when asked.
template <typename Mask, typename Add>
inline bool WalkMasked(const char* p, size_t size, Add& add, bool* dense, TShortTextCopy* copy) {
  Mask cr = 0, lf = 0, equal = 0, quote = 0;
  const auto note = [&](__m128i bytes, size_t at) {
    const auto bits = [&](char c) {
      return static_cast<Mask>(static_cast<uint32_t>(
                 _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)))))
             << at;
    };
    cr |= bits('\r');
    lf |= bits('\n');
    equal |= bits('=');
    quote |= bits('"');
  };
  const auto keep = [copy](__m128i bytes, size_t at) {
    if (copy) _mm_storeu_si128(reinterpret_cast<__m128i*>(copy->bytes + at), bytes);
  };
  if (size < 16) {
    alignas(16) char small[16] = {};  // NUL is none of the bytes looked for
    std::memcpy(small, p, size);
    const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(small));
    note(bytes, 0);
    keep(bytes, 0);
    keep(_mm_setzero_si128(), 16);
  } else {
    size_t at = 0;
    for (; at + 16 <= size; at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      note(bytes, at);
      keep(bytes, at);
    }
    // Zeros behind the text first, then its last piece over their head.
    keep(_mm_setzero_si128(), at);
    keep(_mm_setzero_si128(), at + 16);
    if (at < size) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size - 16));
      note(bytes, size - 16);
      keep(bytes, size - 16);
    }
  }
  if (quote) return false;
  const Mask lineEnds = cr & (lf >> 1);  // the CR of each CR LF
  const Mask stops = equal | lineEnds;
  bool backToBack = true;
  size_t cur = 0, itemEnd = ~size_t{0};
  while (cur < size) {  // (every place is below the mask's width)
    if ((lineEnds >> cur) & 1) {
      backToBack = backToBack && cur == itemEnd;
      cur += 2;
      continue;
    }
    // The name ends at its Equal; a line end first makes a bare line.
    const Mask ahead = stops >> cur;
    if (!ahead) return false;
    const size_t eq = cur + LowestBit(ahead);
    if (!((equal >> eq) & 1)) return false;
    const Mask next = lineEnds >> eq >> 1;
    const size_t end = next ? eq + 1 + LowestBit(next) : size;
    if (!add(cur, eq, end)) return false;
    cur = itemEnd = end;
  }
  if (dense) *dense = backToBack;
  return true;
}

}  // namespace plain_items_detail
#endif

// The items of a text of at most kShortPlainTextBytes bytes without quotes whose every line
// holds an Equal, as the plain index finds them: add(name start, Equal, value end) for each, in
// order, until it answers false. False for any other text, when add refused, and where the
// bytes cannot be read as masks. Names given twice are the caller's to find. *dense (when asked)
// tells that the items stand back to back, one line end between them and at most one behind.
// *copy (when asked) holds the text's bytes before the first add.
template <typename Add>
inline bool WalkShortPlainItems(std::string_view s, Add add, bool* dense = nullptr,
                                TShortTextCopy* copy = nullptr) {
#if defined(__SSE2__)
  if (s.size() <= 64)
    return plain_items_detail::WalkMasked<uint64_t>(s.data(), s.size(), add, dense, copy);
#if defined(__SIZEOF_INT128__)
  if (s.size() <= kShortPlainTextBytes)
    return plain_items_detail::WalkMasked<unsigned __int128>(s.data(), s.size(), add, dense, copy);
#endif
#endif
  (void)s, (void)add, (void)dense, (void)copy;
  return false;
}

}  // namespace tw::core
