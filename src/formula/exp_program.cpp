/*
 * Turns the text of a compiled formula's body into classified tokens, so that a later run only
 * switches on kinds and uses numbers already read. ReadExpTokens cuts the body into pieces and
 * hands each to ReadExpToken, which picks aggregate, bracket, operand or operator by the first
 * characters. An aggregate without its end mark raises at once; other unreadable tokens are marked
 * Raise, Unknown or Bad and left to whoever runs them. LiteralToken starts from a value instead
 * and must agree with ReadExpToken in every field but Text.
 */
#include "formula/exp_program.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/exception.h"
#include "core/number_text.h"
#include "formula/data_rec.h"
#include "formula/zz2hz.h"

namespace tw::engine {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsOperandStart(char c) {
  return c == '"' || c == '#' || c == '@' || IsDigit(c) || IsLetter(c);
}

bool IsSplitChar(char c) {
  switch (c) {
    case '!': case '&': case '*': case '+': case '-': case '/': case '<': case '=': case '>':
    case '^': case '|': case '~':
      return true;
    default:
      return false;
  }
}

// Operand starts and operator starts share no character, and "(" is in neither, so the order of
// those two tests in ReadExpToken does not matter. ")" is an operator but not a splitting one.
bool IsOperatorStart(char c) { return c == ')' || IsSplitChar(c); }

// A keyword (upper case) in any case of the ASCII letters: the case-blind comparison of
// texts gives the same, since only letters can match letters.
bool IsWord(std::string_view token, std::string_view word) {
  if (token.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if ((token[i] & ~0x20) != word[i]) return false;
  return true;
}

// Digits with at most one "."; one "e" (any case) neither first nor last is allowed.
bool IsNumberLiteral(std::string_view token) {
  if (token.empty()) return false;
  size_t e = std::string_view::npos;  // the first "e" in any case
  int dots = 0;
  for (size_t i = 0; i < token.size(); ++i) {
    const char c = token[i];
    if (IsDigit(c)) continue;
    // An "e" in a wrong place falls through to the test below, which refuses everything but ".":
    // "1e5" passes, while "e5", "5e" and "1e5e2" do not.
    if ((c == 'e' || c == 'E') && e == std::string_view::npos) {
      e = i;
      if (e != 0 && e != token.size() - 1) continue;
    }
    if (c != '.' || ++dots > 1) return false;
  }
  // This tests the shape only: a lone "." gets here too, so callers still need the result of
  // TryParseFloat.
  return true;
}

// One of "!", "&", "*", "+", "-", "/", "<", "=", ">", "^", "|", "~", "<>", ">=", "<=".
bool IsSplitOperator(std::string_view t) {
  if (t.size() == 1) return IsSplitChar(t[0]);
  return t.size() == 2 && (t == "<>" || t == ">=" || t == "<=");
}

// The payload as the part of the token's text from at on, less cut characters at its end.
void SetPayload(TExpToken& t, size_t at, size_t cut) {
  // The payload is kept as offsets, not as a view, so a token moved by a growing vector still
  // finds it. A quoted abc has five characters: at 1 and cut 1 give size 3. Where at + cut passes
  // the end, the size is 0.
  const size_t size = t.Text.size();
  t.PayloadAt = static_cast<uint32_t>(std::min(at, size));
  t.PayloadSize = static_cast<uint32_t>(size >= at + cut ? size - at - cut : 0);
}

// Between the first and the last character.
void SetInner(TExpToken& t) {
  if (t.Text.size() >= 2) SetPayload(t, 1, 1);
}

// The operand starts as Raise and changes only when a form is recognised, so an early return
// leaves a token that fails when pushed. Dates and texts are tested first because a ":" inside
// them would otherwise make them areas.
void ReadOperand(std::string_view token, TExpToken& t) {
  t.Kind = TTokenKind::Operand;
  t.Operand = TOperandKind::Raise;
  const char c = token[0];
  if (c == '#') {
    t.Operand = TOperandKind::Date;
    SetInner(t);
  } else if (c == '"') {
    t.Operand = TOperandKind::Text;
    SetInner(t);
  } else if (std::find(token.begin() + 1, token.end(), ':') != token.end()) {
    t.Operand = TOperandKind::Area;
  } else if (c == '@') {
    size_t end = 2;
    while (end < token.size() && (IsDigit(token[end]) || token[end] == '.')) ++end;
    // The size test is needed because substr(2) throws on a lone "@". The scan takes points along
    // with digits so that an offset like "1.5" is refused whole, instead of giving 1 and a
    // reference starting with ".5".
    const std::string_view offset = token.size() > 2 ? token.substr(2, end - 2) : std::string_view();
    if (offset.empty() || offset.find('.') != std::string_view::npos) return;
    if (!core::TryParseInt(offset, &t.Offset)) return;
    t.Operand = TOperandKind::Period;
    SetPayload(t, end, 0);
  } else if (IsLetter(c)) {
    if (IsWord(token, "NULL")) {
      t.Operand = TOperandKind::Null;
    } else if (IsWord(token, "TRUE") || IsWord(token, "T") || IsWord(token, "FALSE") ||
               IsWord(token, "F")) {
      t.Operand = TOperandKind::Logical;
      // Only the four logical words get here, so the first letter decides.
      t.Flag = c == 'T' || c == 't';
    } else {
      t.Operand = TOperandKind::Cell;
    }
  } else {
    if (IsNumberLiteral(token) && core::TryParseFloat(token, &t.Number)) {
      t.Operand = TOperandKind::Number;
    }
  }
}

void ReadOperator(std::string_view token, TExpToken& t) {
  t.Kind = TTokenKind::Operator;
  // This comes before the size tests, since "-5" also has two characters and would end as Unknown
  // there. Number takes the sign with it (-5); a lone "-" is too short for this branch and becomes
  // Sub.
  if (token.size() > 1 && token[0] == '-' && IsNumberLiteral(token.substr(1))) {
    long double x = 0;
    const bool read = core::TryParseFloat(token.substr(1), &x);
    t.Operator = read ? TOperatorKind::NegativeNumber : TOperatorKind::Raise;
    t.Number = -x;
    return;
  }
  t.Operator = TOperatorKind::Unknown;
  if (token.size() == 2) {
    if (token == "<>") t.Operator = TOperatorKind::NotEqual;
    else if (token == "<=") t.Operator = TOperatorKind::LessEqual;
    else if (token == ">=") t.Operator = TOperatorKind::GreaterEqual;
    return;
  }
  if (token.size() != 1) return;  // no operator is longer
  switch (token[0]) {
    case ')': t.Operator = TOperatorKind::Call; break;
    case '!': t.Operator = TOperatorKind::Not; break;
    case '~': t.Operator = TOperatorKind::Negate; break;
    case '&': t.Operator = TOperatorKind::And; break;
    case '|': t.Operator = TOperatorKind::Or; break;
    case '+': t.Operator = TOperatorKind::Add; break;
    case '-': t.Operator = TOperatorKind::Sub; break;
    case '*': t.Operator = TOperatorKind::Mul; break;
    case '/': t.Operator = TOperatorKind::Div; break;
    case '^': t.Operator = TOperatorKind::Concat; break;
    case '=': t.Operator = TOperatorKind::Equal; break;
    case '<': t.Operator = TOperatorKind::Less; break;
    case '>': t.Operator = TOperatorKind::Greater; break;
    default: break;
  }
}

}  // namespace

TExpToken ReadExpToken(std::string_view text) {
  TExpToken t;
  ReadExpToken(text, t);
  return t;
}

void ReadExpToken(std::string_view text, TExpToken& t) {
  // One assignment resets the whole base part. Read and Bound lie outside it and are cleared by
  // hand, or a reused token would keep the cell reads of its former text.
  static_cast<TExpTokenClass&>(t) = TExpTokenClass();
  t.Text.assign(text);  // in the storage t had
  t.Read = nullptr;
  t.Bound.reset();
  if (text.empty()) {
    t.Kind = TTokenKind::Stop;
    return;
  }
  const char c = text[0];
  if (text.size() == 1) {
    t.IsClose = c == ')';
    t.IsOpen = c == '(';
    t.IsSplit = IsSplitChar(c);
  } else if (text.size() == 2) {
    // 15 is the place of IF in the function table. A plain number 15 has the same text and sets
    // the flag too, so the flag alone does not prove a call of IF.
    t.IsIfIndex = c == '1' && text[1] == '5';
    t.IsSplit = IsSplitOperator(text);
  }
  // IsOpen holds only for a single "(", so without these two tests an aggregate would end as Bad.
  // The payload runs to the end of the token and still includes the closing "%)%".
  if (c == '(' && text.starts_with(kSumIfToken)) {
    t.Kind = TTokenKind::SumIf;
    SetPayload(t, kSumIfToken.size(), 0);
  } else if (c == '(' && text.starts_with(kCountIfToken)) {
    t.Kind = TTokenKind::CountIf;
    SetPayload(t, kCountIfToken.size(), 0);
  } else if (t.IsOpen) {
    t.Kind = TTokenKind::Open;
  } else if (IsOperandStart(text[0])) {
    ReadOperand(text, t);
  } else if (IsOperatorStart(text[0])) {
    ReadOperator(text, t);
  } else {
    t.Kind = TTokenKind::Bad;
  }
}

// The literal token that stands for an IF result when the call is replaced by it.
std::string LiteralText(const TDataRec& w) {
  switch (w.Kind) {
    case dkEmpty: return "NULL";
    case dkInteger: return std::to_string(w.IntValue);
    case dkNumber: return core::FloatToPlainText(18, w.FloatValue);
    case dkLogical: return w.BoolValue ? "T" : "F";
    // Quotes inside the text are not escaped. The reader strips just the first and the last
    // character, so a"b comes back unchanged.
    case dkText: return "\"" + w.TextValue + "\"";
    case dkDate: return "#" + w.TextValue + "#";
    default: return std::string();
  }
}

// The literal token ReadExpToken(LiteralText(w)) gives, made without the text where the
// value's kind allows (numbers between 1e-4 and 1e18, integers, logicals, empty); its Text is
// then left empty (only operators and cells are told by their text).
bool LiteralNumber(const TDataRec& w, long double* number) {
  switch (w.Kind) {
    case dkInteger:
      *number = static_cast<long double>(w.IntValue);
      return true;
    case dkNumber: {
      // Holds 10^0 to 10^21, one power for each 18 - intDigits that the range test below lets
      // through.
      static const std::array<long double, 22> kPowers = [] {
        std::array<long double, 22> powers{};
        powers[0] = 1;
        for (size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 10;
        return powers;
      }();
      const long double x = w.FloatValue;
      // Negative zero ends here too and loses its sign, so LiteralToken makes it an operand and
      // not a negative number.
      if (x == 0) {  // "0"
        *number = 0;
        return true;
      }
      if (!std::isfinite(x)) return false;
      // Without an exponent the plain text is the 18 digits with the point placed, which reads
      // back as their whole number over a power of ten (both exact: one rounding, as strtold).
      uint64_t whole = 0;
      int intDigits = 0;
      if (!core::EighteenDigitsWhole(std::fabs(x), &whole, &intDigits)) {
        std::string digits;
        core::EighteenDigits(x, &digits, &intDigits);
        if (digits.size() != 18) return false;
        // Eighteen decimal digits stay below 10^18, so whole cannot overflow.
        for (char c : digits) whole = whole * 10 + static_cast<uint64_t>(c - '0');
      }
      // 1.5 has whole 150000000000000000 and intDigits 1, and is divided by 10^17; 0.0001 has
      // intDigits -3 and is divided by 10^21. Outside the range the power table has no entry, and
      // LiteralToken goes through the text instead.
      if (intDigits < -3 || intDigits > 18) return false;
      const long double magnitude =
          static_cast<long double>(whole) / kPowers[static_cast<size_t>(18 - intDigits)];
      *number = x < 0 ? -magnitude : magnitude;
      return true;
    }
    default:
      return false;
  }
}

TExpToken LiteralToken(const TDataRec& w) {
  if (long double number = 0; LiteralNumber(w, &number)) {
    // A negative value takes the form ReadOperator gives "-5": an operator whose Number already
    // has its sign.
    const bool negative = number < 0;
    TExpToken t;
    t.Kind = negative ? TTokenKind::Operator : TTokenKind::Operand;
    t.Operator = negative ? TOperatorKind::NegativeNumber : TOperatorKind::Unknown;
    t.Operand = negative ? TOperandKind::Raise : TOperandKind::Number;
    t.Number = number;
    t.IsIfIndex = number == 15;  // the text "15"
    return t;
  }
  switch (w.Kind) {
    case dkLogical: {
      TExpToken t;
      t.Kind = TTokenKind::Operand;
      t.Operand = TOperandKind::Logical;
      t.Flag = w.BoolValue != 0;
      return t;
    }
    case dkEmpty: {
      TExpToken t;
      t.Kind = TTokenKind::Operand;
      t.Operand = TOperandKind::Null;
      return t;
    }
    default:
      break;
  }
  // Texts, dates and the numbers LiteralNumber declines are read from their text. A kind without a
  // literal gives an empty text and so a Stop token.
  return ReadExpToken(LiteralText(w));
}

std::vector<TExpToken> ReadExpTokens(std::string_view body) {
  std::vector<TExpToken> tokens;
  // An estimate that spares moves while the vector grows; separators inside aggregates make it too
  // high.
  tokens.reserve(static_cast<size_t>(std::count(body.begin(), body.end(), kSep)) + 1);
  tokens.resize(ReadExpTokens(body, tokens));
  return tokens;
}

size_t ReadExpTokens(std::string_view body, std::vector<TExpToken>& room) {
  size_t count = 0;
  size_t pos = 0;
  // After a token pos rests on the separator, and the skip of characters up to 32 passes it. kSep
  // must therefore lie in that range, or the loop would stop advancing. Runs of separators give no
  // empty tokens.
  for (;;) {
    while (pos < body.size() && static_cast<unsigned char>(body[pos]) <= 32) ++pos;
    if (pos >= body.size()) break;
    std::string_view rest = body.substr(pos);
    size_t end;
    if (rest[0] == '(' && (rest.starts_with(kSumIfToken) || rest.starts_with(kCountIfToken))) {
      // An aggregate may hold separators, so it is cut at its first end mark and not at the next
      // separator. When this throws, the elements of room read before it are already overwritten.
      end = rest.find(kAggregateEnd);
      if (end == std::string_view::npos) throw core::Exception("Unterminated aggregate");
      end += kAggregateEnd.size();
    } else {
      end = rest.find(kSep);
      if (end == std::string_view::npos) end = rest.size();
    }
    if (count == room.size()) room.emplace_back();
    ReadExpToken(rest.substr(0, end), room[count++]);
    pos += end;
  }
  return count;
}

CompareOp CompareOpOf(TOperatorKind kind) {
  switch (kind) {
    case TOperatorKind::NotEqual: return CompareOp::NotEqual;
    case TOperatorKind::Less: return CompareOp::Less;
    case TOperatorKind::Greater: return CompareOp::Greater;
    case TOperatorKind::LessEqual: return CompareOp::LessEqual;
    case TOperatorKind::GreaterEqual: return CompareOp::GreaterEqual;
    // Equal itself also comes through here, so a caller must know that the kind is a comparison
    // before using the answer.
    default: return CompareOp::Equal;
  }
}

}  // namespace tw::engine
