/*
 * Finds unit words in head texts by substring search, after dropping blanks so that spaced-out
 * words still match.
 */
#include "core/unit_text.h"

#include <string>

#include "core/strfunc.h"

namespace tw::core {
namespace {

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

}  // namespace

bool IsUnitHeadText(std::string_view text, std::string_view unit) {
  const std::string t = WithoutBlanks(text);
  return HasSubStr(t, "单位") && (HasSubStr(t, unit) || HasSubStr(t, "角") || HasSubStr(t, "分"));
}

long double UnitScaleOfText(std::string_view text) {
  struct Unit {
    const char* word;
    long double scale;
  };
  // Order matters, as the first hit wins: "十万" also contains "万" and "十", so "单位:十万元" must meet
  // "十万" first to give 1e5 and not 1e4.
  static const Unit kUnits[] = {{"百亿", 1e10L}, {"十亿", 1e9L}, {"亿", 1e8L},   {"千万", 1e7L}, {"百万", 1e6L},
                                {"十万", 1e5L},  {"万", 1e4L},   {"千", 1000},   {"百", 100},    {"十", 10},
                                {"元", 1},       {"角", 0.1L},   {"分", 0.01L}};
  const std::string t = WithoutBlanks(text);
  for (const Unit& u : kUnits)
    if (HasSubStr(t, u.word)) return u.scale;
  return 1;
}

}  // namespace tw::core
