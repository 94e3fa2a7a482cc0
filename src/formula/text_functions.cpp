// Text function routines: cutting, searching, case, replacing, counting, FORMAT and the two
// number-in-words functions. Positions are 0-based and count bytes (GBK texts).
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/chinese_number.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "formula/format_text.h"
#include "formula/function_routines.h"
#include "formula/money_words.h"
#include "formula/numeric_helpers.h"
#include "formula/routine_args.h"
#include "platform/text/gbk.h"

namespace tw::engine {
namespace {

// Reads a text argument; false (the routine then gives the error value) for a logical or
// the error value.
bool Text(const TExpParams& args, size_t position, std::string* s) {
  // An empty value succeeds here as the empty text, so a routine that wants null or an error for
  // it must test the kind beforehand. A missing argument raises in CallArg instead of returning
  // false.
  return TextOf(CallArg(args, position), s);
}

// A count or position: integers as they are, numbers rounded half away from zero.
bool Count(const TExpParams& args, size_t position, int32_t* n) {
  return GetDataRecInt(CallArg(args, position), n);
}

// A negative start moves to 0 without shortening the count: Slice("abcdef", -2, 3) gives "abc". A
// count past the end is cut by substr, and the start test comes first because substr raises for a
// start beyond the size.
std::string Slice(const std::string& s, int64_t start, int64_t count) {
  if (start < 0) start = 0;
  if (count <= 0 || start >= static_cast<int64_t>(s.size())) return std::string();
  return s.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

void Left(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string s;
  int32_t n;
  // Tested before the count is read, so an empty text gives null even when the count is unusable.
  if (CallArg(args, 0)->Kind == dkEmpty) return SetDataRecNull(r), void();
  if (!Text(args, 0, &s) || !Count(args, 1, &n)) return SetDataRecError(r), void();
  SetDataRecString(r, Slice(s, 0, n));
}

void Right(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string s;
  int32_t n;
  if (CallArg(args, 0)->Kind == dkEmpty) return SetDataRecNull(r), void();
  if (!Text(args, 0, &s) || !Count(args, 1, &n)) return SetDataRecError(r), void();
  SetDataRecString(r, core::TailChars(s, n));
}

void Mid(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string s;
  int32_t start, count;
  // An empty text is not singled out as in Left: it reads as "" and the result is an empty text,
  // not null. With usable arguments, "abcdef", 2, 3 gives "cde".
  if (!Text(args, 0, &s) || !Count(args, 1, &start) || !Count(args, 2, &count)) {
    return SetDataRecError(r), void();
  }
  SetDataRecString(r, Slice(s, start, count));
}

void FindIn(TDataRec* r, const TExpParams& args, bool ignore_case) {
  std::string sub, s;
  if (!Text(args, 0, &sub) || !Text(args, 1, &s)) return SetDataRecError(r), void();
  if (ignore_case) {
    sub = text::AnsiUpperCase(sub);
    s = text::AnsiUpperCase(s);
  }
  // The sought text is the first argument and the searched one the second. The result is a byte
  // offset from 0, so -1 is what tells "not found" from a hit at the very start.
  size_t at = core::FindSubStr(s, sub);
  SetDataRecInt(r, at == std::string::npos ? -1 : static_cast<int32_t>(at));
}

void Find(TCalcExp&, TDataRec* r, const TExpParams& args) { FindIn(r, args, false); }
void Search(TCalcExp&, TDataRec* r, const TExpParams& args) { FindIn(r, args, true); }

void Char(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) return SetDataRecNull(r), void();
  int32_t n;
  if (!IsNumericRec(v) || !GetDataRecInt(v, &n)) return SetDataRecError(r), void();
  // Wraps any integer into 0..255. The second step is needed because % keeps the sign: -1 becomes
  // 255, and 321 becomes 65, the letter A.
  unsigned char c = static_cast<unsigned char>(((n % 256) + 256) % 256);
  if (c < ' ') c = ' ';
  SetDataRecString(r, std::string(1, static_cast<char>(c)));
}

void Code(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) return SetDataRecNull(r), void();
  if (v->Kind != dkText) return SetDataRecError(r), void();
  // There is no first byte to read in an empty text, so it gives null like an empty value.
  // Otherwise only the first byte counts, which for a two-byte GBK character is its lead byte.
  if (v->TextValue.empty()) return SetDataRecNull(r), void();
  SetDataRecInt(r, static_cast<unsigned char>(v->TextValue[0]));
}

void Clean(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) return SetDataRecNull(r), void();
  if (v->Kind != dkText) return SetDataRecError(r), void();
  std::string out;
  for (char c : v->TextValue) {
    // The cast keeps GBK bytes: where char is signed, bytes from 128 up would compare as negative
    // and be dropped along with the control characters.
    if (static_cast<unsigned char>(c) >= 32) out += c;
  }
  SetDataRecString(r, out);
}

void Trim(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string s;
  if (!Text(args, 0, &s)) return SetDataRecError(r), void();
  size_t first = s.find_first_not_of(" \t");
  size_t last = s.find_last_not_of(" \t");
  // A text of blanks alone has no first position and must not reach substr. For "  a b " the ends
  // are 2 and 4, so three bytes, "a b", are kept.
  SetDataRecString(r, first == std::string::npos ? std::string() : s.substr(first, last - first + 1));
}

void StrCat(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string out;
  // Arguments lie last first, so walking down from the end joins them in call order. Empty values
  // add nothing, while one logical or error value makes the whole result an error.
  for (size_t i = args.size(); i-- > 0;) {
    std::string s;
    if (!TextOf(args[i], &s)) return SetDataRecError(r), void();
    out += s;
  }
  SetDataRecString(r, out);
}

void Len(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string s;
  if (!Text(args, 0, &s)) return SetDataRecError(r), void();
  // Counts bytes, so a two-byte GBK character adds 2; an empty value gives 0.
  SetDataRecInt(r, static_cast<int32_t>(s.size()));
}

void Lower(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string s;
  if (!Text(args, 0, &s)) return SetDataRecError(r), void();
  SetDataRecString(r, text::AnsiLowerCase(s));
}

void Upper(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string s;
  if (!Text(args, 0, &s)) return SetDataRecError(r), void();
  SetDataRecString(r, text::AnsiUpperCase(s));
}

void Replace(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string s, inserted;
  int32_t start, count;
  if (!Text(args, 0, &s) || !Text(args, 1, &inserted) || !Count(args, 2, &start) ||
      !Count(args, 3, &count)) {
    return SetDataRecError(r), void();
  }
  // Both clamps keep substr within the text, the second using what is left after the first.
  // "abcdef" with "X", 2, 3 gives "abXf"; a start past the end appends the inserted text.
  size_t at = static_cast<size_t>(std::clamp<int64_t>(start, 0, s.size()));
  size_t removed = static_cast<size_t>(std::clamp<int64_t>(count, 0, s.size() - at));
  SetDataRecString(r, s.substr(0, at) + inserted + s.substr(at + removed));
}

void Substitute(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string s, old_text, new_text;
  if (!Text(args, 0, &s) || !Text(args, 1, &old_text) || !Text(args, 2, &new_text)) {
    return SetDataRecError(r), void();
  }
  if (new_text.size() > old_text.size() && !old_text.empty()) {
    const size_t grows = new_text.size() - old_text.size();
    size_t found = 0;
    for (size_t at = core::FindSubStr(s, old_text); at != std::string::npos;
         at = core::FindSubStr(s, old_text, at + old_text.size()))
      ++found;
    // Dividing the room left avoids a product that could overflow: a text of 1000 bytes growing by
    // 5 per hit allows 1047576 / 5 = 209515 hits. The min keeps the unsigned subtraction from
    // wrapping when the text already exceeds the limit; then a single growing hit is refused.
    if (found > (kMaxBuiltText - std::min(s.size(), kMaxBuiltText)) / grows)
      return SetDataRecError(r), void();
  }
  SetDataRecString(r, core::ReplaceAllStr(s, old_text, new_text));
}

void Rept(TCalcExp&, TDataRec* r, const TExpParams& args) {
  if (CallArg(args, 0)->Kind == dkEmpty) return SetDataRecNull(r), void();
  std::string s;
  int32_t n;
  if (!Text(args, 0, &s) || !Count(args, 1, &n)) return SetDataRecError(r), void();
  // The sign test must come first, since a negative count cast to size_t would look huge. For "ab"
  // the limit is 524288 repeats; one more gives the error value.
  if (n > 0 && !s.empty() && static_cast<size_t>(n) > kMaxBuiltText / s.size())
    return SetDataRecError(r), void();
  SetDataRecString(r, core::RepeatText(s, n));
}

void Format(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* format = CallArg(args, 0);
  const TDataRec* value = CallArg(args, 1);
  // The format is the first argument and must be a text; the value may be numeric or empty, and an
  // empty one is formatted as 0.
  if (format->Kind != dkText || (value->Kind != dkEmpty && !IsNumericRec(value))) {
    return SetDataRecError(r), void();
  }
  long double v = value->Kind == dkEmpty ? 0 : FloatOf(value);
  std::string out;
  if (!FormatNumberText(format->TextValue, v, &out)) return SetDataRecError(r), void();
  SetDataRecString(r, out);
}

void Value(TCalcExp&, TDataRec* r, const TExpParams& args) {
  // An empty value is an error here, though Text would accept it. An empty text still goes on to
  // the parser, which is handed 0 as its default.
  if (CallArg(args, 0)->Kind == dkEmpty) return SetDataRecError(r), void();
  std::string s;
  if (!Text(args, 0, &s)) return SetDataRecError(r), void();
  SetDataRecFloat(r, core::ParseFloatDef(s, 0));
}

void Same(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string a, b;
  // A value that cannot be read as text does not make the result an error; it is compared as the
  // empty text. So a logical or error value counts as the same as an empty value.
  if (!TextOf(CallArg(args, 0), &a)) a.clear();
  if (!TextOf(CallArg(args, 1), &b)) b.clear();
  SetDataRecBool(r, text::AnsiSameText(a, b));
}

void WildMatch(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string s, pattern;
  if (!Text(args, 0, &s) || !Text(args, 1, &pattern)) return SetDataRecError(r), void();
  SetDataRecBool(r, core::strMatch(pattern, s));
}

void StrCount(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string s, sep;
  if (!Text(args, 0, &s) || !Text(args, 1, &sep)) return SetDataRecError(r), void();
  // The result counts pieces, not separators. An empty text has none, and without a separator the
  // whole text is one piece; both are settled before cutting.
  if (s.empty()) return SetDataRecInt(r, 0), void();
  if (sep.empty()) return SetDataRecInt(r, 1), void();
  std::vector<std::string> pieces;
  core::CutStrToList(s, sep, &pieces);
  SetDataRecInt(r, static_cast<int32_t>(pieces.size()));
}

void In(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string item, list;
  if (!Text(args, 0, &item) || !Text(args, 1, &list)) return SetDataRecError(r), void();
  // An empty item would otherwise search for two separators in a row and be found in a list such
  // as "a,,b".
  if (item.empty()) return SetDataRecBool(r, false), void();
  // A single comma anywhere makes the comma the separator, else it is a blank. Wrapping both sides
  // makes only whole entries match: ",1," is not in ",10,11,". Blanks next to commas stay part of
  // the entry, so "b" is not found in "a, b".
  std::string sep = list.find(',') != std::string::npos ? "," : " ";
  SetDataRecBool(r, core::HasSubStr(sep + list + sep, sep + item + sep));
}

void Str(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) return SetDataRecNull(r), void();
  int32_t n;
  if (!IsNumericRec(v) || !GetDataRecInt(v, &n)) return SetDataRecError(r), void();
  SetDataRecString(r, std::to_string(n));
}

void Rmbdx(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) return SetDataRecNull(r), void();
  std::string words;
  if (!AmountInFinancialWords(FloatOf(v), &words)) return SetDataRecError(r), void();
  SetDataRecString(r, words);
}

void NumUpper(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) return SetDataRecNull(r), void();
  std::string words = core::NumberToChineseText(FloatOf(v));
  // Formulas write the leading ten in full (一十五); the shared text drops the one (十五).
  size_t at = words.starts_with("负") ? std::string("负").size() : 0;
  // The test starts after a minus word if there is one, so the inserted one lands between sign and
  // ten: 负十五 becomes 负一十五.
  if (words.compare(at, std::string("十").size(), "十") == 0) words.insert(at, "一");
  SetDataRecString(r, words);
}

}  // namespace

// The index is how a routine is found, so each must stay at its number. Slots not named here keep
// what they held.
void BindTextFunctions(RoutineTable& table) {
  table[8] = Left;
  table[9] = Right;
  table[10] = Mid;
  table[11] = Find;
  table[12] = Search;
  table[62] = Char;
  table[63] = Code;
  table[64] = Clean;
  table[65] = Trim;
  table[66] = StrCat;
  table[67] = Len;
  table[68] = Lower;
  table[69] = Upper;
  table[70] = Replace;
  table[71] = Substitute;
  table[72] = Rept;
  table[73] = Format;
  table[74] = Value;
  table[75] = Same;
  table[76] = Rmbdx;
  table[100] = WildMatch;
  table[112] = Str;
  table[118] = WildMatch;  // MT
  table[119] = NumUpper;
  table[128] = In;
  table[140] = StrCount;
}

}  // namespace tw::engine
