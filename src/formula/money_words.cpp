/*
 * Turns an amount into words by rounding it to whole fen and splitting off yuan, jiao and fen. The
 * yuan are cut into four groups of four digits, each worded on its own and joined with its unit.
 * The groups may leave doubled or misplaced "零", which the replacements at the end of
 * AmountInFinancialWords tidy up.
 */
#include "formula/money_words.h"

#include <cmath>
#include <cstdint>

#include "core/strfunc.h"
#include "formula/numeric_helpers.h"

namespace tw::engine {
namespace {

const char* const kDigits[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};

// Four digits in words; a group starting with 0 starts with "零", which the caller merges.
std::string GroupWords(const std::string& group) {
  int d[4];
  for (int i = 0; i < 4; ++i) d[i] = group[i] - '0';
  std::string out = kDigits[d[0]];
  if (d[0] != 0) out += "仟";
  if (d[1] != 0) out += std::string(kDigits[d[1]]) + "佰";
  else if (d[0] != 0) out += "零";
  // A zero after a nonzero digit is marked even when nothing follows, so "0500" gives "零伍佰零".
  if (d[2] != 0) out += std::string(kDigits[d[2]]) + "拾";
  else if (d[1] != 0) out += "零";
  if (d[3] != 0) out += kDigits[d[3]];
  return out;
}

std::string FractionWords(int jiao, int fen) {
  if (jiao == 0 && fen == 0) return std::string();
  if (jiao == 0) return std::string("零") + kDigits[fen] + "分";
  std::string out = std::string(kDigits[jiao]) + "角";
  if (fen != 0) out += std::string(kDigits[fen]) + "分";
  return out;
}

// Needs yuan from 1 to 10^16 - 1: with more than 16 digits the padding length below would wrap
// around.
std::string YuanWords(int64_t yuan) {
  std::string digits = std::to_string(yuan);
  digits.insert(0, 16 - digits.size(), '0');
  std::string g[4];
  for (int i = 0; i < 4; ++i) g[i] = digits.substr(i * 4, 4);
  const std::string zero = "0000";
  std::string out;
  if (g[0] != zero) out += GroupWords(g[0]) + "万";
  if (g[1] != zero) out += GroupWords(g[1]) + "亿";
  else if (g[0] != zero) out += "亿零";  // 万亿 keeps its 亿 when the 亿 group is all zero
  if (g[2] != zero) out += GroupWords(g[2]) + "万";
  else if (g[1] != zero) out += "零";
  if (g[3] != zero) out += GroupWords(g[3]);
  else if (g[2] != zero) out += "零";
  if (out.starts_with("零")) out.erase(0, std::string("零").size());
  return out;
}

}  // namespace

bool AmountInFinancialWords(long double amount, std::string* words) {
  if (!std::isfinite(amount)) return false;
  bool negative = amount < 0;
  // Rounding comes before the split so that carries work out: 1.999 becomes 200 fen, hence 2 yuan.
  long double cents = RoundHalfAway(std::fabs(amount) * 100);
  if (cents >= 1e18L) return false;
  int64_t all = static_cast<int64_t>(cents);
  int64_t yuan = all / 100;
  if (yuan >= 10000000000000000LL) return false;
  int jiao = static_cast<int>(all / 10 % 10);
  int fen = static_cast<int>(all % 10);
  // Tested after rounding, so -0.001 gives "零元整" without "负".
  if (all == 0) {
    *words = "零元整";
    return true;
  }
  std::string out;
  if (yuan == 0) {
    out = FractionWords(jiao, fen);
  } else {
    out = YuanWords(yuan);
    out += jiao == 0 && fen == 0 ? "元整" : "元" + FractionWords(jiao, fen);
    while (core::HasSubStr(out, "零零")) out = core::ReplaceAllStr(out, "零零", "零");
    // Removes the "零" a group leaves before its unit: 10500 arrives as "壹万零伍佰零元整" and becomes
    // "壹万零伍佰元整".
    out = core::ReplaceAllStr(out, "零元", "元");
    out = core::ReplaceAllStr(out, "零万", "万");
    out = core::ReplaceAllStr(out, "零亿", "亿");
  }
  *words = negative ? "负" + out : out;
  return true;
}

}  // namespace tw::engine
