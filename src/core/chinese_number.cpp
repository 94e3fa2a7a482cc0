/*
 * Converts numbers to Chinese numerals and back, reads and writes the words for money units, and
 * takes the pinyin initials of a text. The texts are handled as GBK, where a Chinese character has
 * two bytes; cutting two bytes off a string thus removes one character. NumberToChineseText writes
 * place units such as 十 and 万, while IntToChineseDigits and DigitsToChinese replace digit by
 * digit. ChineseUnitValue and ScaleToUnitText share one table of units, whose order both depend
 * on.
 */
#include "core/chinese_number.h"

#include <cmath>

#include "core/exception.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "platform/text/gbk.h"

namespace tw::core {

namespace {

const char* const kDigitWords[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

// Place unit of a digit with p places after it. The last four places extend the usual
// sequence by one (千万亿) so that every value below 1e16 has its text.
const char* const kPlaceUnits[] = {"",  "十", "百", "千", "万", "十", "百", "千",
                                   "亿", "十", "百", "千", "万", "十", "百", "千"};
constexpr size_t kMaxIntegerDigits = sizeof kPlaceUnits / sizeof kPlaceUnits[0];

std::string RemoveBlanks(std::string_view s) { return ReplaceAllStr(s, " ", ""); }

struct Scale {
  const char* word;
  long double value;
};

// Ordered from large to small, and a longer word stands before the shorter one it contains: 百亿 has
// to be tried before 亿, and 十万 before 万.
const Scale kUnitScales[] = {{"百亿", 1e10L}, {"十亿", 1e9L}, {"亿", 1e8L},  {"千万", 1e7L},
                             {"百万", 1e6L},  {"十万", 1e5L}, {"万", 1e4L},  {"千", 1e3L},
                             {"百", 100},     {"十", 10},     {"元", 1},     {"角", 0.1L},
                             {"分", 0.01L}};

// First code of each initial's range (first byte * 256 + second byte); a range ends where the
// next one starts. The "X" range runs to 53688: the codes 53641-53688 hold common X syllables.
struct InitialRange {
  int first;
  int last;
  char letter;
};
const InitialRange kInitials[] = {
    {45217, 45252, 'A'}, {45253, 45760, 'B'}, {45761, 46317, 'C'}, {46318, 46825, 'D'},
    {46826, 47009, 'E'}, {47010, 47296, 'F'}, {47297, 47613, 'G'}, {47614, 48118, 'H'},
    {48119, 49061, 'J'}, {49062, 49323, 'K'}, {49324, 49895, 'L'}, {49896, 50370, 'M'},
    {50371, 50613, 'N'}, {50614, 50621, 'O'}, {50622, 50905, 'P'}, {50906, 51386, 'Q'},
    {51387, 51445, 'R'}, {51446, 52217, 'S'}, {52218, 52697, 'T'}, {52698, 52979, 'W'},
    {52980, 53688, 'X'}, {53689, 54480, 'Y'}, {54481, 55289, 'Z'},
};

// Answers 0 for a code outside the table. No range yields I, U or V.
char InitialOf(int code) {
  for (const InitialRange& r : kInitials)
    if (code >= r.first && code <= r.last) return r.letter;
  return 0;
}

}  // namespace

std::string NumberToChineseText(long double value) {
  if (!std::isfinite(value)) throw Exception("不能把非数值转换为中文数字");
  bool negative = value < 0;
  std::string plain = FloatToPlainText(18, std::fabs(value));
  size_t point = plain.find('.');
  std::string intDigits = plain.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : plain.substr(point + 1);
  // More than 16 integer digits would index past the end of kPlaceUnits.
  if (intDigits.size() > kMaxIntegerDigits)
    throw Exception("数值太大，不能转换为中文数字:" + FloatToPlainText(18, value));
  // The fixed form of tiny values pads the fraction with zeros; they say nothing.
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();

  std::string out;
  for (size_t i = 0; i < intDigits.size(); ++i) {
    size_t places = intDigits.size() - 1 - i;
    int d = intDigits[i] - '0';
    std::string_view unit = kPlaceUnits[places];
    if (d != 0) {
      out += kDigitWords[d];
      out += unit;
    } else {
      out += "零";
      // 万 and 亿 are kept even after a zero digit, since they scale the whole group before them:
      // 100000 needs its 万 although that digit is 0.
      if (unit == "万" || unit == "亿") out += unit;
    }
    if (endWith(out, "零零")) out.resize(out.size() - 2);
  }
  // The order of the replacements matters. 100000000 arrives as 一亿零零万零 and becomes 一亿零万零, then
  // 一亿万零, then 一亿零; the step below drops the last 零 and leaves 一亿.
  out = ReplaceAllStr(out, "零零", "零");
  out = ReplaceAllStr(out, "零万", "万");
  out = ReplaceAllStr(out, "零亿", "亿");
  out = ReplaceAllStr(out, "亿万", "亿");
  // A lone 零 is the text of 0 and has to stay. Otherwise a final 零 is dropped, and a leading 一十 is
  // shortened, so 10 goes from 一十零 to 十.
  if (text::CharCount(out) > 1) {
    if (endWith(out, "零")) out.resize(out.size() - 2);
    if (startWith(out, "一十")) out.erase(0, 2);
  }
  if (!fraction.empty()) {
    out += "点";
    for (char c : fraction) out += kDigitWords[c - '0'];
  }
  return negative ? "负" + out : out;
}

std::string IntToChineseDigits(int64_t value) {
  // Negating after the cast to unsigned also works for the lowest int64_t, whose magnitude does
  // not fit the signed type.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  return (value < 0 ? "负" : "") + DigitsToChinese(digits);
}

// Characters other than ASCII digits are copied whole: "2024年" becomes 二零二四年.
std::string DigitsToChinese(std::string_view digits) {
  std::string out;
  for (size_t i = 0; i < digits.size();) {
    size_t n = text::CharLengthAt(digits, i);
    char c = digits[i];
    if (n == 1 && c >= '0' && c <= '9')
      out += kDigitWords[c - '0'];
    else
      out.append(digits.substr(i, n));
    i += n;
  }
  return out;
}

// Takes plain digit sequences and at most one 十: 二〇二四 gives 2024, 二十三 gives 23. Other characters,
// 百 among them, give -1, as does a result too large for an int.
int ChineseDigitsToInt(std::string_view text) {
  if (text.empty()) return -1;
  int64_t acc = 0, tens = -1;
  bool anyDigit = false;
  for (size_t i = 0; i < text.size();) {
    size_t n = text::CharLengthAt(text, i);
    std::string_view ch = text.substr(i, n);
    i += n;
    int d = -1;
    if (ch == "○" || ch == "〇" || ch == "零") {
      d = 0;
    } else if (ch == "十") {
      if (tens >= 0) return -1;
      // What stands before 十 is the number of tens; with nothing before it, 十 alone means one ten,
      // so 十五 gives 15.
      tens = anyDigit ? acc : 1;
      acc = 0;
      anyDigit = false;
      continue;
    } else {
      for (int k = 1; k <= 9; ++k)
        if (ch == kDigitWords[k]) d = k;
    }
    if (d < 0) return -1;
    acc = acc * 10 + d;
    anyDigit = true;
    // Checked after each digit, which keeps both acc and the later tens * 10 well within 64 bits.
    if (acc > INT32_MAX) return -1;
  }
  int64_t result = tens >= 0 ? tens * 10 + acc : acc;
  return result > INT32_MAX ? -1 : static_cast<int>(result);
}

long double ChineseUnitValue(std::string_view text) {
  std::string s = RemoveBlanks(text);
  // The first word found in table order wins: 万元 contains both 万 and 元 and gives 10000. A text
  // with no unit word gives 1.
  for (const Scale& scale : kUnitScales)
    if (HasSubStr(s, scale.word)) return scale.value;
  return 1;
}

std::string ScaleToUnitText(long double value, std::string_view suffix) {
  std::string out;
  bool found = false;
  for (const Scale& scale : kUnitScales) {
    // Only the units from 十 upwards are matched exactly. The table is descending, so the first
    // smaller value ends the search.
    if (scale.value < 10) break;
    if (value == scale.value) {
      out = scale.word;
      found = true;
      break;
    }
  }
  // The value 1 leaves only the suffix, whereas 10000 with the suffix 元 gives 万元.
  if (!found && value != 1) {
    // Compared with a tolerance, because 0.1 passed on from a double does not equal 0.1L.
    if (std::fabs(value - 0.1L) < 0.01L)
      out = "角";
    else if (std::fabs(value - 0.01L) < 0.001L)
      out = "分";
    else if (std::fabs(value - 0.001L) < 0.0001L)
      out = "哩";
    else if (std::fabs(value - 0.0001L) < 0.00001L)
      out = "毫";
    else
      out = FloatToPlainText(18, value);
  }
  out += suffix;
  return out;
}

bool IsMoneyUnitText(std::string_view text, std::string_view unitWord) {
  std::string s = RemoveBlanks(text);
  return HasSubStr(s, "单位") &&
         (HasSubStr(s, unitWord) || HasSubStr(s, "角") || HasSubStr(s, "分"));
}

std::string PinyinInitials(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Text in ASCII parentheses is skipped up to the first closing one. Without a closing one,
    // only the parenthesis itself is dropped.
    if (c == '(') {
      size_t close = FindCharFrom(text, ')', i + 1);
      i = close == std::string_view::npos ? i + 1 : close + 1;
      continue;
    }
    size_t n = text::CharLengthAt(text, i);
    if (n == 2) {
      // The two bytes form the code looked up: 中 is 214 * 256 + 208 = 54992 and gives Z, 国 is
      // 47610 and gives G.
      char letter = InitialOf(c * 256 + static_cast<unsigned char>(text[i + 1]));
      if (letter) out += letter;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    }
    i += n;
  }
  return out;
}

}  // namespace tw::core
