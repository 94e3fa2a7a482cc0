// Logical, conversion and check-code function routines.
#include <cmath>

#include "core/cell_code.h"
#include "core/number_text.h"
#include "formula/date_texts.h"
#include "formula/function_routines.h"
#include "formula/numeric_helpers.h"
#include "formula/routine_args.h"
#include "platform/text/gbk.h"

namespace tw::engine {
namespace {

// Looks at the kind alone: a dkText value that holds an empty text is not blank.
void Blank(TCalcExp&, TDataRec* r, const TExpParams& args) {
  SetDataRecBool(r, CallArg(args, 0)->Kind == dkEmpty);
}

// Arguments are stored last first, so counting down visits them in call order and the first
// deciding one wins: (FALSE, "x") gives false, ("x", FALSE) an error. An empty argument counts as
// false, and no arguments at all give true.
void And(TCalcExp&, TDataRec* r, const TExpParams& args) {
  for (size_t i = args.size(); i-- > 0;) {
    const TDataRec* v = args[i];
    if (v->Kind != dkLogical && v->Kind != dkEmpty) return SetDataRecError(r), void();
    if (v->Kind == dkEmpty || !v->BoolValue) return SetDataRecBool(r, false), void();
  }
  SetDataRecBool(r, true);
}

// Unlike And, this never yields an error: empty and error arguments are passed over, and the
// result is false when no argument is true.
void Or(TCalcExp&, TDataRec* r, const TExpParams& args) {
  for (size_t i = args.size(); i-- > 0;) {
    const TDataRec* v = args[i];
    if (v->Kind != dkEmpty && v->Kind != dkError && v->BoolValue) {
      return SetDataRecBool(r, true), void();
    }
  }
  SetDataRecBool(r, false);
}

// A text read as a float; "0" stands for the empty text.
bool ReadFloatText(const std::string& s, long double* x) {
  return core::TryParseFloat(s.empty() ? std::string("0") : s, x);
}

// An empty value stays null, while an empty text becomes 0 through ReadFloatText. Integers and
// numbers are copied, so they keep their kind.
void AsNum(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  long double x;
  switch (v->Kind) {
    case dkEmpty: SetDataRecNull(r); return;
    case dkInteger:
    case dkNumber: CopyDataRec(v, r); return;
    case dkLogical: SetDataRecInt(r, v->BoolValue ? 1 : 0); return;
    case dkText:
    case dkDate:
      if (!ReadFloatText(v->TextValue, &x)) return SetDataRecError(r), void();
      SetDataRecFloat(r, x);
      return;
    default: SetDataRecError(r);
  }
}

void AsInt(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  long double x;
  switch (v->Kind) {
    case dkEmpty: SetDataRecNull(r); return;
    case dkInteger: CopyDataRec(v, r); return;
    case dkLogical: SetDataRecInt(r, v->BoolValue ? 1 : 0); return;
    case dkNumber: SetDataRecInt(r, RoundToInt(v->FloatValue)); return;
    case dkText:
    case dkDate: {
      std::string s = v->TextValue;
      // Without its dashes a date such as 2024-01-05 reads as the number 20240105. Only dates are
      // stripped, because in a plain text such as "-5" the dash is the sign.
      if (v->Kind == dkDate) std::erase(s, '-');
      if (!ReadFloatText(s, &x)) return SetDataRecError(r), void();
      SetDataRecInt(r, RoundToInt(x));
      return;
    }
    default: SetDataRecError(r);
  }
}

void AsDate(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  std::string date;
  if (v->Kind == dkEmpty) return SetDataRecNull(r), void();
  if (v->Kind == dkDate) return CopyDataRec(v, r), void();
  std::string s;
  if (v->Kind == dkText) {
    s = v->TextValue;
  } else {
    // A number is taken for the digits of a date, so it must become whole before it is turned into
    // text: 20240104.5 gives "20240104".
    long double x = std::nearbyint(FloatOf(v));  // ties to even
    // The bound keeps the cast below within the range of int64_t, which ends near 9.22e18;
    // converting a larger value would be undefined.
    if (std::fabs(x) > 1e18L) return SetDataRecError(r), void();
    s = std::to_string(static_cast<int64_t>(x));
  }
  if (!ParseDateText(s, &date)) return SetDataRecError(r), void();
  SetDataRecDate(r, date);
}

// Texts "FALSE", "F", "0" and the empty text (any case) are false; other texts are true.
bool TextTruth(const std::string& s) {
  std::string upper = text::AnsiUpperCase(s);
  // The whole text must match, so "0.0" and "00" count as true.
  return !(upper.empty() || upper == "FALSE" || upper == "F" || upper == "0");
}

void AsBool(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  switch (v->Kind) {
    case dkEmpty: SetDataRecNull(r); return;
    // The value is rounded first, with halves going away from zero: 0.4 is false, while 0.5 and
    // -0.5 are true.
    case dkNumber: SetDataRecBool(r, RoundHalfAway(v->FloatValue) != 0); return;
    case dkLogical: CopyDataRec(v, r); return;
    case dkText:
    case dkDate: SetDataRecBool(r, TextTruth(v->TextValue)); return;
    default: SetDataRecError(r);
  }
}

void AsStr(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) return SetDataRecNull(r), void();
  if (v->Kind == dkLogical) return SetDataRecString(r, v->BoolValue ? "TRUE" : "FALSE"), void();
  SetDataRecString(r, DataRecToDisplayText(v));
}

std::string CodeText(const TDataRec* v) {
  std::string s;
  // A value that cannot be read as text becomes an empty code, whatever TextOf left in s. Idc then
  // answers false and GenIdc null, without a separate error path.
  if (!TextOf(v, &s)) s.clear();
  return s;
}

// Check character of an 8-character organisation code that may also hold a-z and "#".
char IdcCheckChar(std::string_view code) { return core::OrgCodeCheckCharEx(code); }

void Idc(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string code = CodeText(CallArg(args, 0));
  // Accepts eight characters plus the check character, or the same with one separator between
  // them: in "12345678-9" position 8 holds the "-" and the last character is the one compared. The
  // test on size comes first, so code[8] exists whenever it is read.
  bool shaped = code.size() == 9 ||
                (code.size() == 10 && std::string_view(" -./").find(code[8]) != std::string_view::npos);
  char check = shaped ? IdcCheckChar(code.substr(0, 8)) : ' ';
  // A blank means the code holds a character that has no value: never a match.
  SetDataRecBool(r, shaped && check != ' ' && check == code.back());
}

void GenIdc(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string code = CodeText(CallArg(args, 0));
  // Exactly eight characters are required; a code that already carries its check character gives
  // null, not a second one.
  if (code.size() != 8) return SetDataRecNull(r), void();
  const TDataRec* sv = CallArg(args, 1);
  int32_t style = 0;
  // An empty or unreadable style falls back to 0. Only style 1 puts a "-" before the check
  // character; other numbers behave like 0.
  if (sv->Kind != dkEmpty && !GetDataRecInt(sv, &style)) style = 0;
  char check = IdcCheckChar(code);
  SetDataRecString(r, style == 1 ? code + "-" + check : code + check);
}

// Returns the check character alone, not the completed code. It uses OrgCodeCheckChar, not the Ex
// variant behind Idc and GenIdc, so keep the two apart.
void Pdy(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string code = CodeText(CallArg(args, 0));
  SetDataRecString(r, std::string(1, core::OrgCodeCheckChar(code.substr(0, 8))));
}

void IdCard(TCalcExp&, TDataRec* r, const TExpParams& args) {
  SetDataRecString(r, core::IdNumberWithCheck(CodeText(CallArg(args, 0))));
}

// The kind is matched without regard to case, and an unknown kind gives a single blank. The code
// is cut to the 8 or 17 characters the check is computed from, so one that already ends in its
// check character can be passed whole.
void IdCheck(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string kind = text::AnsiUpperCase(CodeText(CallArg(args, 0)));
  std::string code = CodeText(CallArg(args, 1));
  char check = ' ';
  if (kind == "IDC") check = IdcCheckChar(code.substr(0, 8));
  else if (kind == "PDY") check = core::OrgCodeCheckChar(code.substr(0, 8));
  else if (kind == "PID") check = core::IdCheckChar(code.substr(0, 17));
  SetDataRecString(r, std::string(1, check));
}

}  // namespace

// The slots are function table indexes, which compiled formulas store. Moving a routine to another
// slot would change what existing formulas compute.
void BindLogicalFunctions(RoutineTable& table) {
  table[14] = Blank;
  table[77] = And;
  table[78] = Or;
  table[88] = Idc;
  table[94] = AsNum;
  table[95] = AsDate;
  table[96] = AsBool;
  table[97] = AsInt;
  table[105] = GenIdc;
  table[127] = AsStr;
  table[146] = Pdy;
  table[147] = IdCard;
  table[151] = IdCheck;
}

}  // namespace tw::engine
