#pragma once
// Measurement units named in report head texts ("单位:万元"). Blanks inside the text are
// ignored; matches fall only where a character starts.
#include <string_view>

namespace tw::core {

// True when the text, without its blanks, contains "单位" and the unit or "角" or "分".
bool IsUnitHeadText(std::string_view text, std::string_view unit);
// The factor of the first unit word the text (without blanks) contains, tested from "百亿"
// (1e10) down through "亿", "万", "千", "百", "十", "元" (1) to "角" (0.1) and "分" (0.01);
// 1 when it names none.
long double UnitScaleOfText(std::string_view text);

}  // namespace tw::core
