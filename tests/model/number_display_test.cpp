#include "model/number_display.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/number_text.h"

namespace tw::model {
namespace {

// A number text of the kinds a number cell meets: stored fixed texts of any length, and texts
// that only read as numbers (signs, blanks, leading zeros, exponents) or not at all.
std::string RandomValueText(std::mt19937& random) {
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + pick(10));
    return s;
  };
  std::string text;
  if (pick(4) == 0) text += pick(3) == 0 ? "+" : "-";
  const int whole = pick(8) == 0 ? 0 : 1 + pick(pick(3) == 0 ? 20 : 7);
  text += pick(6) == 0 ? digits(whole) : (whole > 0 ? std::string(1, static_cast<char>('1' + pick(9))) + digits(whole - 1) : "");
  if (pick(3) != 0) text += "." + digits(pick(pick(4) == 0 ? 12 : 5));
  switch (pick(12)) {
    case 0: text += "e" + std::to_string(pick(40) - 20); break;
    case 1: text = " " + text; break;
    case 2: text += " "; break;
    case 3: text += "x"; break;
    case 4: text = std::string(pick(3) + 1, '0'); break;
    case 5: text = "-" + std::string(pick(2) + 1, '0') + "." + std::string(pick(4), '0'); break;
    default: break;
  }
  return text;
}

// The shown text of a value text, as it was worked out before plain decimal texts were
// padded and rounded straight: the text read as a number and fixed.
std::string ThroughTheNumber(const std::string& value, int decimals, int dataLen, bool grouped) {
  long double number = 0;
  if (!core::TryParseFloat(value, &number)) return value;
  return NumberDisplayText(number, decimals, dataLen, grouped);
}

TEST(NumberDisplay, ValueTextsShowAsTheirNumbersShow) {
  std::mt19937 random(20261214);
  const int dataLens[] = {0, 1, 2, 3, 5, 8, 12, 16, 17, 18, 19, 24, 30};
  int changed = 0;
  for (int n = 0; n < 4000; ++n) {
    const std::string value = RandomValueText(random);
    for (int decimals = -1; decimals <= 8; ++decimals)
      for (int dataLen : dataLens)
        for (bool grouped : {false, true}) {
          const std::string shown = NumberDisplayText(value, decimals, dataLen, grouped);
          ASSERT_EQ(shown, ThroughTheNumber(value, decimals, dataLen, grouped))
              << "'" << value << "' decimals " << decimals << " length " << dataLen << " grouped " << grouped;
          changed += shown != value;
        }
  }
  EXPECT_GT(changed, 20000);  // most pairs pad, round or group the text
}

struct ShownCase {
  std::string value;
  int decimals, dataLen;
  bool grouped;
  std::string shown;
};

TEST(NumberDisplay, PadsGroupsAndRounds) {
  const std::vector<ShownCase> cases = {
      {"1234.5", 2, 10, true, "1,234.50"},     {"1234", 2, 10, false, "1234.00"},
      {"-1234567", 0, 10, true, "-1,234,567"}, {"0", 3, 10, true, "0.000"},
      {"1.005", 2, 10, false, "1.01"},         {"-0.004", 2, 10, false, "0.00"},
      {"123", 2, 3, false, ""},                {"12345678901234567", 2, 24, false, "1.234567890123457E16"},
      {"5.", 1, 10, false, "5.0"},             {"abc", 2, 10, true, "abc"},
      {"0.5", 0, 12, true, "1"},               {"-0.5", 0, 12, true, "-1"},
      {"-0.04", 1, 12, false, "0.0"},          {"999999.96", 1, 12, true, "1,000,000.0"},
      {"0.96", 1, 12, false, "1.0"},           {"1.25", -1, 12, false, "1"},
  };
  for (const ShownCase& c : cases)
    EXPECT_EQ(NumberDisplayText(c.value, c.decimals, c.dataLen, c.grouped), c.shown) << c.value;
}

}  // namespace
}  // namespace tw::model
