#include "formula/calc_exp.h"

#include <cctype>

#include "core/exception.h"
#include "core/number_text.h"
#include "formula/function_routines.h"
#include "formula/function_table.h"
#include "formula/zz2hz.h"
#include "platform/text/gbk.h"

namespace tw::engine {
namespace {

using core::Exception;

constexpr std::string_view kSumIfToken = "(SUMIF;";
constexpr std::string_view kCountIfToken = "(COUNTIF;";
constexpr std::string_view kAggregateEnd = "%)%";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsOperandStart(char c) {
  return c == '"' || c == '#' || c == '@' || IsDigit(c) || IsLetter(c);
}

bool IsOperatorStart(char c) { return std::string_view("!&)*+-/<=>^|~").find(c) != std::string_view::npos; }

// Digits with at most one "."; one "e" neither first nor last is allowed.
bool IsNumberLiteral(std::string_view token) {
  if (token.empty()) return false;
  std::string lower = text::AnsiLowerCase(token);
  size_t e = lower.find('e');
  if (e != std::string::npos && e != 0 && e != lower.size() - 1) lower.erase(e, 1);
  int dots = 0;
  for (char c : lower) {
    if (c == '.') {
      if (++dots > 1) return false;
    } else if (!IsDigit(c)) {
      return false;
    }
  }
  return true;
}

long double ReadNumberLiteral(std::string_view token) {
  long double x = 0;
  if (!core::TryParseFloat(token, &x)) throw Exception("Invalid number: " + std::string(token));
  return x;
}

bool IsSplitOperator(const std::string& t) {
  static const std::set<std::string> ops = {"!", "&", "*", "+", "-", "/",  "<", "=",
                                            ">", "^", "|", "~", "<>", ">=", "<="};
  return ops.count(t) != 0;
}

// The literal token that stands for an IF result when the call is replaced by it.
std::string ValueToLiteral(const TDataRec& w) {
  switch (w.Kind) {
    case dkEmpty: return "NULL";
    case dkInteger: return std::to_string(w.IntValue);
    case dkNumber: return core::FloatToPlainText(18, w.FloatValue);
    case dkLogical: return w.BoolValue ? "T" : "F";
    case dkText: return "\"" + w.TextValue + "\"";
    case dkDate: return "#" + w.TextValue + "#";
    default: return std::string();
  }
}

// The last IF call as token positions of its "(" and ")". Tokens are whole literals, so a
// bracket inside a text literal never counts.
bool FindLastIfCall(const std::vector<std::string>& tokens, size_t* open, size_t* close) {
  for (size_t i = tokens.size(); i-- > 1;) {
    if (tokens[i] != ")" || tokens[i - 1] != "15") continue;
    int closes = 0, opens = 0;
    for (size_t j = i + 1; j-- > 0;) {
      if (tokens[j] == ")") ++closes;
      else if (tokens[j] == "(") ++opens;
      if (opens == closes) {
        *open = j;
        *close = i;
        return true;
      }
    }
    return false;
  }
  return false;
}

// The compiled arguments of a call, from its "(" to its ")", in call order.
std::vector<std::vector<std::string>> SplitCallArguments(const std::vector<std::string>& call) {
  if (call.size() < 3) throw Exception("Malformed call");
  size_t first = 1, last = call.size() - 2;  // without "(", the index and ")"
  std::vector<size_t> ends;
  auto drop = [&ends]() {
    if (ends.empty()) throw Exception("Malformed call");
    size_t back = ends.back();
    ends.pop_back();
    return back;
  };
  for (size_t i = first; i < last; ++i) {
    const std::string& t = call[i];
    if (IsSplitOperator(t)) {
      if (t != "!" && t != "~") drop();
      drop();
    } else if (t == ")") {
      while (call[drop()] != "(") {
      }
    }
    ends.push_back(i);
  }
  std::vector<std::vector<std::string>> args;
  size_t begin = first;
  for (size_t end : ends) {
    args.emplace_back(call.begin() + begin, call.begin() + end + 1);
    begin = end + 1;
  }
  return args;
}

}  // namespace

TCalcExp::TCalcExp() {
  BindBuiltinFunctions(routines_);
  BindNumericFunctions(routines_);
  BindTextFunctions(routines_);
  BindDateFunctions(routines_);
  BindLogicalFunctions(routines_);
  BindContextFunctions(routines_);
}

TCalcExp::~TCalcExp() = default;

TDataRec* TCalcExp::NewValue() {
  values_.emplace_back();
  return &values_.back();
}

std::string TCalcExp::Evaluate(std::string_view compiled) {
  TDataRec result;
  EvaluateValue(compiled, &result);
  return DataRecToDisplayText(&result);
}

void TCalcExp::EvaluateValue(std::string_view compiled, TDataRec* result) {
  if (!result) return;
  *result = TDataRec();
  if (compiled.size() <= 2) {
    SetDataRecError(result);
    return;
  }
  char type = compiled[0];
  std::string_view body = compiled.substr(1);
  if (static_cast<unsigned char>(body[0]) <= 32) body.remove_prefix(1);
  if (depth_ == 0) values_.clear();
  ++depth_;
  try {
    Tokens tokens = Tokenize(body);
    std::string marker_sum = std::string(kSumIfToken) + kSep;
    std::string marker_count = std::string(kCountIfToken) + kSep;
    bool aggregates = body.find(marker_sum) != std::string_view::npos ||
                      body.find(marker_count) != std::string_view::npos;
    size_t open, close;
    Stack stack;
    stack.reserve(100);
    bool ok = true;
    if (!aggregates && FindLastIfCall(tokens, &open, &close)) {
      TDataRec* w = NewValue();
      EvaluateConditional(std::move(tokens), w);
      stack.push_back(w);
    } else {
      ok = RunTokens(tokens, stack, result, true);
    }
    if (ok && result->Kind != dkError) {
      // A bracket marker only lives on the stack; as a result it means a malformed text.
      if (stack.empty() || stack.back()->Kind == dkBracket) {
        SetDataRecError(result);
      } else {
        CopyDataRec(stack.back(), result);
        if (type == 'C' && result->Kind != dkEmpty && result->Kind != dkError) {
          std::string s;
          if (!GetDataRecText(result, &s)) s.clear();
          SetDataRecString(result, s);
        }
      }
    }
  } catch (...) {
    SetDataRecError(result);
  }
  --depth_;
}

TCalcExp::Tokens TCalcExp::Tokenize(std::string_view body) {
  Tokens tokens;
  size_t pos = 0;
  for (;;) {
    while (pos < body.size() && static_cast<unsigned char>(body[pos]) <= 32) ++pos;
    if (pos >= body.size()) break;
    std::string_view rest = body.substr(pos);
    if (rest.starts_with(kSumIfToken) || rest.starts_with(kCountIfToken)) {
      size_t end = rest.find(kAggregateEnd);
      if (end == std::string_view::npos) throw Exception("Unterminated aggregate");
      tokens.emplace_back(rest.substr(0, end + kAggregateEnd.size()));
      pos += end + kAggregateEnd.size();
      continue;
    }
    size_t end = rest.find(kSep);
    if (end == std::string_view::npos) end = rest.size();
    tokens.emplace_back(rest.substr(0, end));
    pos += end;
  }
  return tokens;
}

bool TCalcExp::RunTokens(const Tokens& tokens, Stack& stack, TDataRec* result, bool aggregates) {
  for (const std::string& token : tokens) {
    if (token.empty()) break;
    char c = token[0];
    if (aggregates && token.starts_with(kSumIfToken)) {
      CallAggregate(kFnSumIf, token.substr(kSumIfToken.size()), 3, stack);
    } else if (aggregates && token.starts_with(kCountIfToken)) {
      CallAggregate(kFnCountIf, token.substr(kCountIfToken.size()), 2, stack);
    } else if (token == "(") {
      TDataRec* v = NewValue();
      SetDataRecBracket(v, "(");
      stack.push_back(v);
    } else if (IsOperandStart(c)) {
      PushOperand(token, stack);
    } else if (IsOperatorStart(c)) {
      ApplyOperator(token, stack);
    } else {
      SetDataRecError(result);
      return false;
    }
  }
  return true;
}

TDataRec* TCalcExp::Pop(Stack& stack) {
  if (stack.empty()) throw Exception("Stack empty");
  TDataRec* top = stack.back();
  stack.pop_back();
  return top;
}

std::string TCalcExp::BalanceDecimals() {
  return std::to_string(Provider ? Provider->GetBalanceDecimals() : -1);
}

void TCalcExp::PushOperand(const std::string& token, Stack& stack) {
  TDataRec* v = NewValue();
  char c = token[0];
  auto inner = [&token]() {
    return token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string();
  };
  if (token == kErrorText) throw Exception("Error value");
  if (token == ")" || token == "(") {
    SetDataRecBracket(v, token);
  } else if (c == '#') {
    SetDataRecDate(v, inner());
    v->IsLiteral = true;
  } else if (c == '"') {
    SetDataRecString(v, inner());
    v->IsLiteral = true;
  } else if (token.find(':', 1) != std::string::npos) {
    // An area adds one operand per cell; the area itself is no operand.
    if (!Provider) throw Exception("No provider");
    std::vector<std::string> names;
    Provider->GetCellIterator(token, &names);
    for (const std::string& name : names) {
      TDataRec* cell = NewValue();
      Provider->GetCellValue(name, cell);
      stack.push_back(cell);
    }
    return;
  } else if (c == '@') {
    size_t end = 2;
    while (end < token.size() && (IsDigit(token[end]) || token[end] == '.')) ++end;
    std::string offset = token.size() > 2 ? token.substr(2, end - 2) : std::string();
    if (offset.empty() || offset.find('.') != std::string::npos) {
      throw Exception("Bad period offset");
    }
    std::string ref = token.substr(end);
    if (ref.find("->") == std::string::npos && !DefaultReport.empty()) {
      ref = DefaultReport + "->" + ref;
    }
    if (!Provider) throw Exception("No provider");
    int n = 0;
    if (!core::TryParseInt(offset, &n)) throw Exception("Bad period offset");
    Provider->GetPeriodCellValue(n, ref, v);
  } else {
    std::string upper = text::AnsiUpperCase(token);
    if (upper == "NULL") {
      SetDataRecNull(v);
      v->IsLiteral = true;
    } else if (upper == "TRUE" || upper == "T" || upper == "FALSE" || upper == "F") {
      SetDataRecBool(v, upper[0] == 'T');
      v->IsLiteral = true;
    } else if (IsLetter(c)) {
      if (!Provider) throw Exception("No provider");
      Provider->GetCellValue(token, v);
    } else if (IsNumberLiteral(token)) {
      SetDataRecFloat(v, ReadNumberLiteral(token));
    } else {
      throw Exception("Bad operand: " + token);
    }
  }
  stack.push_back(v);
}

void TCalcExp::ApplyOperator(const std::string& token, Stack& stack) {
  if (token == ")") {
    CallFunction(stack);
    return;
  }
  TDataRec* r = NewValue();
  if (token.size() > 1 && token[0] == '-' && IsNumberLiteral(std::string_view(token).substr(1))) {
    SetDataRecFloat(r, -ReadNumberLiteral(std::string_view(token).substr(1)));
    stack.push_back(r);
    return;
  }
  bool ok;
  if (token == "!" || token == "~") {
    TDataRec* a = Pop(stack);
    ok = token == "!" ? DataRecNot(*a, r) : DataRecNegate(*a, r);
  } else {
    TDataRec* b = Pop(stack);
    TDataRec* a = Pop(stack);
    if (token == "&") ok = DataRecAnd(*a, *b, r);
    else if (token == "|") ok = DataRecOr(*a, *b, r);
    else if (token == "+") ok = DataRecAdd(*a, *b, r);
    else if (token == "-") ok = DataRecSub(*a, *b, r);
    else if (token == "*") ok = DataRecMul(*a, *b, r);
    else if (token == "/") ok = DataRecDiv(*a, *b, r);
    else if (token == "^") ok = DataRecConcat(*a, *b, r);
    else if (token == "=") ok = DataRecCompare(CompareOp::Equal, *a, *b, BalanceDecimals(), r);
    else if (token == "<>") ok = DataRecCompare(CompareOp::NotEqual, *a, *b, BalanceDecimals(), r);
    else if (token == "<") ok = DataRecCompare(CompareOp::Less, *a, *b, BalanceDecimals(), r);
    else if (token == ">") ok = DataRecCompare(CompareOp::Greater, *a, *b, BalanceDecimals(), r);
    else if (token == "<=") ok = DataRecCompare(CompareOp::LessEqual, *a, *b, BalanceDecimals(), r);
    else if (token == ">=") ok = DataRecCompare(CompareOp::GreaterEqual, *a, *b, BalanceDecimals(), r);
    else ok = false;
  }
  if (!ok) SetDataRecError(r);
  stack.push_back(r);
}

void TCalcExp::CallFunction(Stack& stack) {
  TDataRec* top = Pop(stack);
  int index = -1;
  if (top->Kind == dkInteger) index = top->IntValue;
  else if (top->Kind == dkNumber) index = RoundToInt(top->FloatValue);
  TExpParams args;
  args.reserve(10);
  for (;;) {
    TDataRec* v = Pop(stack);
    if (v->Kind == dkBracket && v->TextValue == "(") break;
    args.push_back(v);
  }
  TDataRec* r = NewValue();
  // An entry without a routine fails the whole formula; an error value pushed here could be
  // absorbed by a later "|", which reads it as false.
  if (index >= 0 && index < kFunctionCount && !routines_[index])
    throw Exception("No routine for function " + std::to_string(index));
  if (index < 0 || index >= kFunctionCount) {
    SetDataRecError(r);
  } else {
    FunctionIndex = index;
    routines_[index](*this, r, args);
  }
  stack.push_back(r);
}

void TCalcExp::CallAggregate(int index, const std::string& token, int parts, Stack& stack) {
  // token: separator, then the parts separated by separator ";" separator, then "%)%".
  std::string_view rest(token);
  rest.remove_suffix(kAggregateEnd.size());
  if (!rest.empty()) rest.remove_prefix(1);
  const std::string cut = std::string(1, kSep) + ";" + kSep;
  TExpParams args;
  for (int i = 0; i < parts; ++i) {
    size_t at = i + 1 < parts ? rest.find(cut) : std::string_view::npos;
    if (i + 1 < parts && at == std::string_view::npos) throw Exception("Malformed aggregate");
    TDataRec* v = NewValue();
    SetDataRecString(v, rest.substr(0, at));
    args.push_back(v);
    if (at != std::string_view::npos) rest.remove_prefix(at + cut.size());
  }
  TDataRec* r = NewValue();
  if (!Provider) throw Exception("No provider");
  Provider->CallFunction(index, args, r);
  stack.push_back(r);
}

void TCalcExp::EvaluateConditional(Tokens tokens, TDataRec* r) {
  for (;;) {
    size_t open, close;
    if (!FindLastIfCall(tokens, &open, &close)) {
      EvaluatePlain(tokens, r);
      return;
    }
    Tokens call(tokens.begin() + open, tokens.begin() + close + 1);
    TDataRec* w = NewValue();
    EvaluateIfCall(call, w);
    if (w->Kind == dkError) {
      SetDataRecError(r);
      return;
    }
    tokens.erase(tokens.begin() + open, tokens.begin() + close + 1);
    tokens.insert(tokens.begin() + open, ValueToLiteral(*w));
  }
}

void TCalcExp::EvaluateIfCall(const Tokens& call, TDataRec* r) {
  std::vector<Tokens> args = SplitCallArguments(call);
  if (args.size() != 3) {
    SetDataRecError(r);
    return;
  }
  TDataRec* condition = NewValue();
  EvaluateConditional(args[0], condition);
  if (condition->Kind == dkEmpty) {
    EvaluateConditional(args[2], r);
  } else if (condition->Kind == dkLogical) {
    EvaluateConditional(condition->BoolValue ? args[1] : args[2], r);
  } else {
    SetDataRecError(r);
  }
}

void TCalcExp::EvaluatePlain(const Tokens& tokens, TDataRec* r) {
  SetDataRecNull(r);
  try {
    Stack stack;
    stack.reserve(100);
    if (RunTokens(tokens, stack, r, false) && r->Kind != dkError) {
      CopyDataRec(Pop(stack), r);
      if (r->Kind == dkBracket) SetDataRecError(r);
    }
  } catch (...) {
    SetDataRecError(r);
  }
}

bool TCalcExp::ValueToIntArg(const TDataRec* v, int32_t* i, bool empty_allowed) {
  if (!v) return false;
  if (v->Kind == dkEmpty) {
    if (!empty_allowed) return false;
    *i = 0;
  } else if (v->Kind == dkInteger) {
    *i = v->IntValue;
  } else if (v->Kind == dkNumber) {
    *i = RoundToInt(v->FloatValue);
  } else {
    *i = RoundToInt(v->IntValue);
  }
  return true;
}

bool TCalcExp::ValueToFloatArg(const TDataRec* v, long double* x, bool empty_allowed) {
  if (!v) return false;
  if (v->Kind == dkEmpty) {
    if (!empty_allowed) return false;
    *x = 0;
    return true;
  }
  return GetDataRecFloat(v, x);
}

bool TCalcExp::ValueToTextArg(const TDataRec* v, std::string* s, bool empty_allowed) {
  if (!v) return false;
  if (v->Kind == dkEmpty && empty_allowed) {
    s->clear();
    return true;
  }
  return GetDataRecText(v, s);
}

bool TCalcExp::ValueToBoolArg(const TDataRec* v, bool* b, bool empty_allowed) {
  if (!v) return false;
  if (v->Kind == dkEmpty && empty_allowed) {
    *b = true;
    return true;
  }
  return GetDataRecBool(v, b);
}

}  // namespace tw::engine
