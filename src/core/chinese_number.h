#pragma once
// Chinese numerals and scale words: numbers in digit words and place units, digit texts,
// scale words such as 万 or 角, money-unit captions, and the pinyin initials of Chinese text.
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::core {

// 10 gives "十", 105 "一百零五", 100000 "十万", 0 "零", -2.5 "负二点五". Raises Exception for
// a value of 1e16 or more (beyond 千万亿) and for a value that is not a number.
std::string NumberToChineseText(long double value);
// Each decimal digit as its word; "负" in front of a negative number.
std::string IntToChineseDigits(int64_t value);
// Each digit of a text as its word; other characters are kept.
std::string DigitsToChinese(std::string_view digits);
// Value of a text of digit words ("二〇〇八" 2008, "○" and "〇" both zero) or of tens and units
// with "十" ("十二" 12, "二十" 20). -1 for '', another character, a second "十" or a value
// beyond 32 bits.
int ChineseDigitsToInt(std::string_view text);
// Scale of the first scale word in the text (blanks removed), tested from 百亿 (1e10) down to
// 分 (0.01); 1 when there is none.
long double ChineseUnitValue(std::string_view text);
// The scale word of a value (1e10 "百亿" ... 10 "十"; 1 gives '', about 0.1 "角", 0.01 "分",
// 0.001 "哩", 0.0001 "毫"; any other value as a plain number), then the suffix.
std::string ScaleToUnitText(long double value, std::string_view suffix);
// True when the text without blanks holds "单位" and the unit word, "角" or "分".
bool IsMoneyUnitText(std::string_view text, std::string_view unitWord);
// Upper-case pinyin initials of the Chinese characters, ASCII letters and digits kept,
// everything else dropped, and parts in "(...)" skipped.
std::string PinyinInitials(std::string_view text);

}  // namespace tw::core
