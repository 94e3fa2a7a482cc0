/*
 * The header is split at commas, each element is parsed without regard to the file, and the ranges
 * are then judged against its size. One malformed element makes the whole header ignored, while a
 * well-formed range that cannot be met matters only when no other can be.
 */
#include "byte_ranges.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace report_server {

namespace {

// A range as asked: from..to (to open for "a-"), or the last suffix bytes ("-n").
struct Asked {
  // Either suffix alone is set, or from is, with to optional; Satisfiable reads from unchecked on
  // the strength of this.
  std::optional<uint64_t> from, to, suffix;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Digits only; a number past what any file holds stays the largest.
std::optional<uint64_t> Number(std::string_view s) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  uint64_t n = 0;
  for (const char digit : s) {
    // Tested before multiplying, so that n * 10 + 9 cannot wrap round to a small number.
    if (n > (UINT64_MAX - 9) / 10) return UINT64_MAX;
    n = n * 10 + static_cast<uint64_t>(digit - '0');
  }
  return n;
}

std::optional<Asked> Parse(std::string_view spec) {
  spec = Trim(spec);
  const size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  // Split at the first dash only: "1-2-3" leaves "2-3" on the right, which Number refuses.
  const std::string_view left = spec.substr(0, dash), right = spec.substr(dash + 1);
  Asked asked;
  if (left.empty()) {
    // "-500" gives a suffix of 500; a lone "-" fails, since Number refuses empty text.
    asked.suffix = Number(right);
    return asked.suffix ? std::optional<Asked>(asked) : std::nullopt;
  }
  asked.from = Number(left);
  if (!asked.from) return std::nullopt;
  if (!right.empty()) {
    asked.to = Number(right);
    if (!asked.to || *asked.to < *asked.from) return std::nullopt;
  }
  return asked;
}

bool Satisfiable(const Asked& asked, uint64_t size) {
  // "-0" is well formed but asks for no bytes, so it cannot be met.
  return asked.suffix ? *asked.suffix > 0 && size > 0 : *asked.from < size;
}

}  // namespace

RangeAnswer AnswerRange(std::string_view header, uint64_t size) {
  header = Trim(header);
  constexpr std::string_view kUnit = "bytes=";
  if (header.size() < kUnit.size() ||
      !std::equal(kUnit.begin(), kUnit.end(), header.begin(),
                  [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); }))
    return {};
  std::vector<Asked> ranges;
  std::string_view rest = header.substr(kUnit.size());
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string_view spec = Trim(rest.substr(0, comma));
    // Empty elements of a list are allowed and mean nothing.
    if (!spec.empty()) {
      const std::optional<Asked> asked = Parse(spec);
      if (!asked) return {};
      ranges.push_back(*asked);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (ranges.empty()) return {};
  const bool any = std::any_of(ranges.begin(), ranges.end(), [&](const Asked& a) { return Satisfiable(a, size); });
  // Decided before the rule for several ranges: "bytes=900-,950-" of a 100-byte file is
  // unsatisfiable, not the whole file.
  if (!any) return {RangeAnswer::kUnsatisfiable};
  if (ranges.size() > 1) return {};
  const Asked& asked = ranges.front();
  if (asked.suffix) {
    // "-500" of a 200-byte file gives all 200 bytes from 0; without the bound the start would wrap
    // below zero.
    const uint64_t length = std::min(*asked.suffix, size);
    return {RangeAnswer::kPart, size - length, length};
  }
  // A satisfiable from is below size, so size - 1 cannot wrap. "bytes=100-999" of 500 bytes ends
  // at 499, a length of 400.
  const uint64_t last = asked.to ? std::min(*asked.to, size - 1) : size - 1;
  return {RangeAnswer::kPart, *asked.from, last - *asked.from + 1};
}

}  // namespace report_server
