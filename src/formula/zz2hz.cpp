/*
 * Turns an infix formula into the compiled text: a type letter, then the items in postfix order,
 * separated by kSep. ConvertPlain runs the tokenizer over two stacks, one of operands that already
 * hold compiled text and a type, one of pending operators and calls; Emit takes an operator off
 * and folds its operands into one. Conditional aggregates with a quoted first argument take
 * another way: they are cut out, replaced by placeholder numbers, converted apart and put back.
 * The stacks and the comma count belong to the object and are cleared by each ConvertPlain, so one
 * object runs one conversion at a time.
 */
#include "formula/zz2hz.h"

#include "core/exception.h"
#include "formula/function_table.h"
#include "formula/rp_parser.h"
#include "platform/text/gbk.h"

namespace tw::engine {
namespace {

using core::Exception;

// Stands for a taken-out conditional aggregate while the rest of the formula converts; a
// running number makes every placeholder distinct, so each call finds its own place again.
constexpr const char* kAggregatePlaceholder = "4294967041.00001";

std::string TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return std::string(s);
}

bool IsTypeLetter(char c) {
  return c == 'C' || c == 'D' || c == 'I' || c == 'L' || c == 'N' || c == '*';
}

// A * as the actual type stands for an undetermined one and fits everything but Z and M. A * as
// the expected type takes the five value types but not null. An integer fits where a number is
// expected, not the other way round.
bool ArgumentFits(char expected, char actual) {
  if (actual == expected) return true;
  if (actual == '*') return expected != 'Z' && expected != 'M';
  if (expected == '*') return actual == 'C' || actual == 'D' || actual == 'I' || actual == 'L' ||
                              actual == 'N';
  return expected == 'N' && actual == 'I';
}

bool IsNumeric(char t) { return t == 'I' || t == 'N'; }

// Position of the ")" that closes the "(" at open, skipping double-quoted parts; npos if none.
size_t MatchingClose(std::string_view s, size_t open) {
  // The scan begins on the opening bracket itself, which lifts the level to 1, so the level
  // returns to 0 exactly at its partner.
  int level = 0;
  bool quoted = false;
  for (size_t i = open; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '(') {
        ++level;
      } else if (c == ')' && --level == 0) {
        return i;
      }
    }
  }
  return std::string_view::npos;
}

// First "," outside parentheses and quotes; npos if none.
size_t TopLevelComma(std::string_view s) {
  // For IF(A1,1,2),B1>0 the commas at 5 and 7 lie at level 1 and are passed over; the result is
  // 10.
  int level = 0;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++level;
    else if (c == ')') --level;
    else if (c == ',' && level <= 0) return i;
  }
  return std::string_view::npos;
}

}  // namespace

char FirstChar(std::string_view compiled) { return compiled.empty() ? ' ' : compiled[0]; }

bool CompiledCallsFunction(std::string_view compiled, int index) {
  const std::string wanted = std::to_string(index);
  std::string_view previous;
  size_t pos = 0;
  while (pos <= compiled.size()) {
    size_t end = compiled.find(kSep, pos);
    if (end == std::string_view::npos) end = compiled.size();
    const std::string_view item = compiled.substr(pos, end - pos);
    // A compiled call ends with its function number and then ")", so a number directly before ")"
    // is a function and not a constant argument.
    if (item == ")" && previous == wanted) return true;
    previous = item;
    pos = end + 1;
  }
  return false;
}

bool CompiledEndsWithCall(std::string_view compiled, int index) {
  // Skipping empty items lets a text with trailing separators still count as ending with the call.
  std::string_view last[2];  // the last two items that are not empty, the latest first
  size_t pos = 0;
  while (pos <= compiled.size()) {
    size_t end = compiled.find(kSep, pos);
    if (end == std::string_view::npos) end = compiled.size();
    const std::string_view item = compiled.substr(pos, end - pos);
    if (!item.empty()) {
      last[1] = last[0];
      last[0] = item;
    }
    pos = end + 1;
  }
  return last[0] == ")" && last[1] == std::to_string(index);
}

TZz2Hz::TZz2Hz() : parser_(std::make_unique<TRpParser>()) {}
TZz2Hz::~TZz2Hz() = default;

std::string TZz2Hz::Convert(std::string_view formula) {
  std::string upper = text::AnsiUpperCase(formula);
  // Only a quote directly after the bracket chooses the aggregate way; other spellings are
  // converted as ordinary function calls.
  if (upper.find("SUMIF(\"") != std::string::npos ||
      upper.find("COUNTIF(\"") != std::string::npos) {
    return ConvertConditionalAggregates(formula);
  }
  return ConvertPlain(formula);
}

std::string TZz2Hz::ConvertPlain(std::string_view formula) {
  operands_.clear();
  operators_.clear();
  commas_ = 0;
  depth_ = 0;
  parser_->SetText(formula);
  char prev_kind = kTokEnd;
  std::string prev_text;
  for (;;) {
    char kind = parser_->NextToken();
    if (kind == kTokEnd) break;
    std::string token = parser_->TokenString();
    switch (kind) {
      case kTokString:
      case kTokDate:
      case kTokInteger:
      case kTokNumber:
      case kTokLogical:
      case kTokNull:
        // The kinds of literal tokens are their type letters, so the kind serves as the operand's
        // type unchanged.
        operands_.push_back({token, kind});
        break;
      case kTokName: {
        std::string name = text::AnsiUpperCase(token);
        // Without a Checker each name gets the undetermined type *; with one, the answer ~ means
        // that the name is unknown.
        char type = Checker ? Checker->CheckCellRef(name, std::string()) : '*';
        if (type == '~') throw Exception("未知的标识符：" + name);
        operands_.push_back({name, type});
        break;
      }
      case kTokFunction: {
        std::string name = text::AnsiUpperCase(token);
        int index = FindFunction(name);
        if (index < 0) throw Exception("未定义的函数:" + name);
        // The call waits beneath its own "(", which is pushed next, and comes to the top again
        // once the closing bracket has emitted everything above it.
        operators_.push_back({true, name, index, FunctionResultLetter(index),
                              std::string(FunctionArgLetters(index)), 1});
        break;
      }
      case kTokOperator: {
        int index = parser_->OperatorIndex();
        if (index == kOpOpen) {
          operators_.push_back({false, "(", index, '~', std::string(), 1});
          ++depth_;
        } else if (index == kOpClose) {
          if (depth_ <= 0) throw Exception("括号不匹配!");
          for (;;) {
            // Has to be read before Emit, which takes the entry off the stack. The loop emits the
            // "(" too and then stops; commas met on the way are counted for the call beneath.
            bool open = !operators_.empty() && operators_.back().text == "(";
            Emit();
            if (open) break;
          }
          --depth_;
          if (!operators_.empty() && operators_.back().is_function) Emit();
        } else {
          bool after_value = prev_kind == kTokName || prev_kind == kTokInteger ||
                             prev_kind == kTokNumber ||
                             (prev_kind == kTokOperator && prev_text == ")");
          // A minus that does not follow a name, a number or ")" is a negation. A1*-2 compiles to
          // the items A1, 2, ~, *.
          if (index == kOpMinus && !after_value) index = kOpNegate;
          const FormulaOperator& op = kFormulaOperators[index];
          // Equal priority is emitted at once, which groups from the left: 8-3-2 becomes 8 3 - 2
          // -. A pending comma stops the loop as "(" does, so the commas of an outer call stay
          // uncounted until that call closes.
          while (!operators_.empty() && operators_.back().priority >= op.priority &&
                 operators_.back().text[0] != '(' && operators_.back().text[0] != ',') {
            Emit();
          }
          operators_.push_back({false, op.text, index, op.result, std::string(), op.priority});
        }
        break;
      }
      default:
        throw Exception("不知道的类型!：" + token);
    }
    prev_kind = kind;
    prev_text = token;
  }
  while (!operators_.empty()) Emit();
  if (depth_ != 0) throw Exception("括号不匹配!");
  if (operands_.empty()) throw Exception("缺少操作数!");
  const Operand& top = operands_.back();
  if (std::string_view("*CDILNZ").find(top.type) == std::string_view::npos) {
    throw Exception("未知的返回类型!");
  }
  // The type letter leads, so FirstChar can read the result type. 1+2*3 gives the items I, 1, 2,
  // 3, *, +.
  std::string compiled(1, top.type);
  compiled += kSep;
  compiled += top.text;
  return compiled;
}

TZz2Hz::Operand TZz2Hz::PopOperand() {
  if (operands_.empty()) throw Exception("缺少操作数!");
  Operand top = std::move(operands_.back());
  operands_.pop_back();
  return top;
}

void TZz2Hz::Emit() {
  if (operators_.empty()) throw Exception("空栈!");
  Pending top = std::move(operators_.back());
  operators_.pop_back();
  if (top.is_function) {
    EmitFunction(top);
  } else {
    EmitOperator(top);
  }
}

void TZz2Hz::EmitOperator(const Pending& op) {
  switch (op.index) {
    case 17:  // ","
      // A comma leaves no item in the compiled text; it is only counted, for EmitFunction to tell
      // how many arguments the call has.
      ++commas_;
      return;
    case kOpOpen:
    case kOpClose:
    case 18:  // ":"
      return;
    case 15: {  // "!"
      Operand a = PopOperand();
      if (a.type != 'L') throw Exception("!号后面应该是逻辑型");
      operands_.push_back({a.text + kSep + "!", 'L'});
      return;
    }
    case kOpNegate: {
      Operand a = PopOperand();
      if (!IsNumeric(a.type)) throw Exception("-号后面应该是数字");
      // Written as ~ because a postfix "-" would take two operands.
      operands_.push_back({a.text + kSep + "~", a.type == 'I' ? 'I' : 'N'});
      return;
    }
    default:
      break;
  }
  // The right operand was pushed last, so it comes off first.
  Operand b = PopOperand();
  Operand a = PopOperand();
  char type;
  if (op.index <= 3) {
    auto fits = [](char t) { return IsNumeric(t) || t == 'Z'; };
    if (!fits(a.type) || !fits(b.type)) throw Exception("加减乘除符号的左右必须为数字");
    // Two integers stay an integer except under division, since 7/2 is no whole number. A null
    // operand makes the result N.
    type = a.type == 'I' && b.type == 'I' && op.index != 3 ? 'I' : 'N';
  } else if (op.index == 14) {
    auto fits = [](char t) { return t == 'C' || t == 'Z'; };
    if (!fits(a.type) || !fits(b.type)) throw Exception("^号的左右必须为字符");
    type = 'C';
  } else {
    // Covers comparisons and the logical & and |. Integer and number mix freely, and null goes
    // with every type.
    bool same = a.type == b.type || (IsNumeric(a.type) && IsNumeric(b.type)) || a.type == 'Z' ||
                b.type == 'Z';
    if (!same) throw Exception("逻辑型操作符的左右类型必须相同");
    type = 'L';
  }
  operands_.push_back({a.text + kSep + b.text + kSep + op.text, type});
}

void TZz2Hz::EmitFunction(const Pending& fn) {
  const std::string& letters = fn.args;
  // Holds because inner calls close first and reset the count. In F(1,G(2,3,4)), G sees two commas
  // and takes three arguments; then the outer comma is emitted and F takes two.
  int argc = commas_ + 1;
  int fixed_letters = 0;
  for (size_t i = 0; i < letters.size(); ++i) {
    // A letter followed by "." repeats, so it is left out here; the repeated part gets the
    // arguments that remain. With one fixed letter and four arguments it takes three.
    if (IsTypeLetter(letters[i]) && !(i + 1 < letters.size() && letters[i + 1] == '.')) {
      ++fixed_letters;
    }
  }
  std::vector<Operand> args;  // call order
  auto take = [&](char expected) {
    // Operands come off last first while the letters are read from the left, so the first letter
    // is checked against the last argument. Inserting at the front restores call order.
    Operand arg = PopOperand();
    if (!ArgumentFits(expected, arg.type)) throw Exception("参数类型不匹配!函数：" + fn.text);
    args.insert(args.begin(), std::move(arg));
  };
  for (size_t i = 0; i < letters.size(); ++i) {
    char c = letters[i];
    bool repeated = i + 1 < letters.size() && letters[i + 1] == '.';
    if (IsTypeLetter(c) && repeated) {
      for (int n = argc - fixed_letters; n > 0; --n) take(c);
      ++i;
    } else if (IsTypeLetter(c)) {
      take(c);
    } else if (c == '.') {
      // A dot that follows no type letter takes the remaining arguments with any value type.
      for (int n = argc - fixed_letters; n > 0; --n) take('*');
    }
  }
  // The items are "(", the arguments in call order, the function's number and ")". Arguments 1 and
  // 2 of function 66 give (, 1, 2, 66, ).
  std::string text = "(";
  for (const Operand& arg : args) text += kSep + arg.text;
  text += kSep + std::to_string(fn.index) + kSep + ")";
  char result = fn.result;
  if (fn.index == kFnIf) {
    // The types must be equal letters: an integer branch beside a number branch raises, unlike in
    // comparisons. The shared type becomes the call's result instead of the one in the function
    // table.
    if (args.size() < 3 || args[1].type != args[2].type) {
      throw Exception("if函数的后两个参数的类型必须一致");
    }
    result = args[1].type;
  }
  // Must happen before an enclosing call closes, or its argument count would include the commas of
  // this one.
  commas_ = 0;
  operands_.push_back({std::move(text), result});
}

std::string TZz2Hz::ConvertConditionalAggregates(std::string_view formula) {
  TZz2Hz inner;
  inner.Checker = Checker;
  std::string rest(formula);
  std::vector<std::string> calls;
  std::vector<std::string> placeholders;
  for (;;) {
    // Done anew on each pass, because the replacement below shifts the positions behind it.
    std::string upper = text::AnsiUpperCase(rest);
    size_t at = upper.find("SUMIF");
    if (at == std::string::npos) at = upper.find("COUNTIF");
    if (at == std::string::npos) break;
    size_t open = rest.find('(', at);
    if (open == std::string::npos) break;
    size_t close = MatchingClose(rest, open);
    if (close == std::string::npos) break;
    // The tokenizer reads the placeholder as one number, so the surrounding formula treats the
    // aggregate as numeric. Starting at 1000 keeps the endings at four digits for the first 9000
    // calls, so none is the beginning of another.
    std::string placeholder = kAggregatePlaceholder + std::to_string(1000 + calls.size());
    calls.push_back(rest.substr(at, close - at + 1));
    placeholders.push_back(placeholder);
    rest.replace(at, close - at + 1, placeholder);
  }
  std::string compiled = inner.ConvertPlain(rest);
  for (size_t i = 0; i < calls.size(); ++i) {
    std::string item = inner.RewriteConditionalAggregate(calls[i]);
    // The leading separator and the test behind the match make sure that a whole item is replaced.
    // Replacing from at + 1 leaves that separator in place.
    std::string key = kSep + placeholders[i];
    for (size_t at = compiled.find(key); at != std::string::npos; at = compiled.find(key, at + 1)) {
      size_t end = at + key.size();
      if (end == compiled.size() || compiled[end] == kSep) {
        compiled.replace(at + 1, placeholders[i].size(), item);
        break;
      }
    }
  }
  return compiled;
}

std::string TZz2Hz::RewriteConditionalAggregate(const std::string& call) {
  // A call that cannot be rewritten must not stay behind as its placeholder number.
  auto refuse = [&call]() -> Exception {
    return Exception("条件汇总函数的参数不正确：" + call);
  };
  bool is_sum = text::AnsiUpperCase(call).starts_with("SUMIF");
  size_t open = call.find('(');
  if (open == std::string::npos) throw refuse();
  size_t comma = call.find(',', open + 1);
  if (comma == std::string::npos) throw refuse();
  std::string report = TrimBlanks(std::string_view(call).substr(open + 1, comma - open - 1));
  if (!report.empty() && report[0] == '"') {
    // A lone quote has no inside to cut out; it gives the empty name, which is refused below.
    report = report.size() >= 2 ? report.substr(1, report.size() - 2) : std::string();
  }
  report = text::AnsiUpperCase(report);
  if (report.empty()) throw refuse();
  std::string rest = call.substr(comma + 1);
  // The text after the first comma still ends with the call's own ")", so the last character is
  // dropped: "A1>0)" becomes "A1>0".
  auto without_close = [](std::string s) {
    s = TrimBlanks(s);
    if (!s.empty()) s.pop_back();
    return s;
  };
  std::string item;
  if (is_sum) {
    size_t split = TopLevelComma(rest);
    if (split == std::string::npos) throw refuse();
    std::string value = TrimBlanks(std::string_view(rest).substr(0, split));
    std::string condition = without_close(rest.substr(split + 1));
    if (value.empty() || TrimBlanks(condition).empty()) throw refuse();
    // Goes through Convert and not ConvertPlain, so a conditional aggregate inside the value or
    // the condition is rewritten as well.
    std::string compiled_value = Convert(value);
    std::string compiled_condition = Convert(condition);
    if (FirstChar(compiled_condition) != 'L') throw refuse();
    // Both compiled parts keep their leading type letter inside the item, and ";" items divide the
    // name, the value and the condition. COUNTIF below has the same layout without the value.
    item = std::string("(SUMIF;") + kSep + report + kSep + ";" + kSep + compiled_value + kSep +
           ";" + kSep + compiled_condition + "%)%";
  } else {
    std::string condition = without_close(rest);
    if (TrimBlanks(condition).empty()) throw refuse();
    std::string compiled_condition = Convert(condition);
    if (FirstChar(compiled_condition) != 'L') throw refuse();
    item = std::string("(COUNTIF;") + kSep + report + kSep + ";" + kSep + compiled_condition +
           "%)%";
  }
  return item;
}

}  // namespace tw::engine
