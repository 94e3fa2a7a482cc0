/*
 * Turns a plan's occasion set and unit-type value into option words and back, using tables whose
 * index is the bit or the value.
 */
#include "server/plans/plan_words.h"

#include "platform/text/gbk.h"

namespace tw::server {

namespace {

// The order must match the kWhen... occasion numbers, as the index is the bit.
constexpr const char* kWhenWords[] = {"wNewUser", "wrptChange", "WManual"};
constexpr const char* kWhenBbhWords[] = {"whenBasic", "whenHuizong", "whenAll"};

}  // namespace

std::string WhenSetToText(TPlanWhenSet set) {
  std::string text;
  // Bits 0 and 2 give ",wNewUser,WManual"; the empty piece before the first comma matches no word
  // when read back.
  for (int bit = 0; bit < 3; ++bit)
    if (set & WhenBit(bit)) text.append(",").append(kWhenWords[bit]);
  return text;
}

TPlanWhenSet WhenSetFromText(const std::string& text) {
  TPlanWhenSet set = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string word = text.substr(start, comma - start);
    for (int bit = 0; bit < 3; ++bit)
      if (text::AnsiSameText(word, kWhenWords[bit])) set |= WhenBit(bit);
    start = comma + 1;
  }
  return set;
}

std::string WhenBbhToText(int value) {
  // A value outside 0 to 2 is written as "whenAll".
  return value >= 0 && value <= 2 ? kWhenBbhWords[value] : kWhenBbhWords[kWhenBbhAll];
}

int WhenBbhFromText(const std::string& text) {
  for (int value = 0; value < 3; ++value)
    if (text::AnsiSameText(text, kWhenBbhWords[value])) return value;
  return kWhenBbhAll;
}

}  // namespace tw::server
