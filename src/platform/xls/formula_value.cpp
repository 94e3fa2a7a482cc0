#include "platform/xls/formula_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/text/gbk.h"
#include "platform/text/gbk_case.h"
#include "platform/xls/biff_records.h"
#include "platform/xls/gbk_cell_text.h"

namespace xls {
namespace {

using Kind = FormulaValue::Kind;
using Args = std::span<const FormulaValue>;

// The functions whose kind of result this reader knows, by their number in the tokens: how many
// arguments the fixed ones take (-1 for those that take a varying count) and what they give.
enum class Fn {
  kNumber, kBool, kText, kIf, kUpper, kLower, kConcatenate, kChoose, kIndex, kVLookup, kHLookup, kMatch, kFound, kLater,
  kSum
};
struct Function {
  int number;
  int args;
  Fn result;
};
constexpr Function kFunctions[] = {
    {0, -1, Fn::kNumber},  {1, -1, Fn::kIf},      {4, -1, Fn::kSum},      {5, -1, Fn::kNumber},
    {6, -1, Fn::kNumber},  {7, -1, Fn::kNumber},  {13, -1, Fn::kText},    {14, -1, Fn::kText},
    {19, 0, Fn::kNumber},  {20, 1, Fn::kNumber},  {24, 1, Fn::kNumber},   {25, 1, Fn::kNumber},
    {26, 1, Fn::kNumber},  {27, 2, Fn::kNumber},  {30, 2, Fn::kText},     {31, 3, Fn::kText},
    {32, 1, Fn::kNumber},  {33, 1, Fn::kNumber},  {39, 2, Fn::kNumber},   {48, 2, Fn::kText},
    {63, 0, Fn::kNumber},  {65, 3, Fn::kNumber},  {74, 0, Fn::kNumber},   {111, 1, Fn::kText},
    {112, 1, Fn::kLower},  {113, 1, Fn::kUpper},  {114, 1, Fn::kText},    {115, -1, Fn::kText},
    {116, -1, Fn::kText},  {118, 1, Fn::kText},   {119, 4, Fn::kText},    {120, -1, Fn::kText},
    {130, 1, Fn::kText},   {162, 1, Fn::kText},   {221, 0, Fn::kNumber},  {336, -1, Fn::kConcatenate},
    {34, 0, Fn::kBool},    {35, 0, Fn::kBool},    {36, -1, Fn::kBool},    {37, -1, Fn::kBool},
    {38, 1, Fn::kBool},    {127, 1, Fn::kBool},   {128, 1, Fn::kBool},    {129, 1, Fn::kBool},
    {29, -1, Fn::kIndex},  {100, -1, Fn::kChoose}, {101, -1, Fn::kHLookup}, {102, -1, Fn::kVLookup},
    {64, -1, Fn::kMatch},  {28, -1, Fn::kFound},  {219, -1, Fn::kText},   {169, -1, Fn::kNumber},
    {212, 2, Fn::kNumber}, {213, 2, Fn::kNumber}, {228, -1, Fn::kNumber}, {345, -1, Fn::kNumber},
    {346, 2, Fn::kNumber}, {2, 1, Fn::kBool},     {3, 1, Fn::kBool},
    {255, -1, Fn::kLater},  // a function later Excels added, named by its first argument
};

const Function* FindFunction(int number) {
  for (const Function& f : kFunctions)
    if (f.number == number) return &f;
  return nullptr;
}

FormulaValue Known(Kind kind) {
  FormulaValue v;
  v.kind = kind;
  v.known = true;
  return v;
}

FormulaValue Unknown(Kind kind) {
  FormulaValue v;
  v.kind = kind;
  return v;
}

FormulaValue KnownText(std::string text, bool replaced) {
  FormulaValue v = Known(Kind::kText);
  v.text = std::move(text);
  v.replaced = replaced;
  return v;
}

FormulaValue KnownNumber(Kind kind, double number) {
  FormulaValue v = Known(kind);
  v.number = number;
  return v;
}

// An error value as the producers show it; "" where they show it differently.
FormulaValue Error(const char* shown) {
  FormulaValue v = Known(Kind::kError);
  v.text = shown;
  return v;
}

bool IsError(const FormulaValue& v) { return v.known && v.kind == Kind::kError; }

// The first of the values that is an error, if any: a function reading an error gives it. None
// where a value before it is not known (it may be another error, which would come first).
const FormulaValue* FirstError(Args args) {
  for (const FormulaValue& v : args) {
    if (IsError(v)) return &v;
    if (!v.known) return nullptr;
  }
  return nullptr;
}

// A number as the producers compare numbers: to 15 significant digits.
double Significant(double x) {
  if (x == 0 || !std::isfinite(x)) return x == 0 ? 0 : x;  // -0 is 0
  if (std::fabs(x) < 1e15 && x == std::trunc(x)) return x;  // a whole number of at most 15 digits
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.14e", x);
  return std::strtod(digits, nullptr);
}

// Whether two numbers are equal as the producers compare them: Excel takes numbers equal to 15
// significant digits for equal, LibreOffice those within 2^-48 of each other. Where the two
// differ, or where a number built from results a writer rounded to 15 digits is as near another
// as that rounding, it cannot be told.
// kNearlyEqual: equal to both, though not the same number (which Gnumeric alone takes for equal).
enum class Equality { kEqual, kNearlyEqual, kUnequal, kNotSure };
Equality NumbersEqual(double x, double y, bool rounded) {
  if (x == y) return Equality::kEqual;
  const double gap = std::fabs(x - y), least = std::min(std::fabs(x), std::fabs(y));
  const double most = std::max(std::fabs(x), std::fabs(y));
  if (rounded && gap <= most * kRoundedGap) return Equality::kNotSure;
  if (gap > most * 1e-13) return Equality::kUnequal;  // apart in the first 15 digits, and far past 2^-48
  const bool fifteen = Significant(x) == Significant(y), near = gap < least * 0x1p-48;
  if (fifteen != near) return Equality::kNotSure;
  return fifteen ? Equality::kNearlyEqual : Equality::kUnequal;
}

// The value with what made it disputed besides it (a condition, a position, an operand).
FormulaValue Disputed(FormulaValue v, bool disputed) {
  v.disputed = v.disputed || disputed;
  return v;
}

// A known value as a text join shows it; nothing where this reader cannot tell it exactly (a
// fraction, whose digits depend on the producer's rounding).
std::optional<std::string> JoinedText(const FormulaValue& v) {
  if (!v.known) return std::nullopt;
  switch (v.kind) {
    case Kind::kEmpty: return std::string();
    case Kind::kText: return v.text;
    // LibreOffice joins a truth value as 1 or 0, Excel as TRUE or FALSE.
    case Kind::kBool: return std::nullopt;
    case Kind::kNumber:
      // A number rounded by its writer may join otherwise than the producer's own.
      if (!v.rounded && v.number == std::floor(v.number) && std::fabs(v.number) < 1e15) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.0f", v.number + 0.0);  // -0 joins as 0
        return std::string(digits);
      }
      return std::nullopt;
    case Kind::kUnknown: case Kind::kArea: case Kind::kError: case Kind::kFunction: break;
  }
  return std::nullopt;
}

// Takes the bytes of a text about to be made from what the book's formulas may still build.
bool TakeText(size_t* budget, size_t bytes) {
  if (bytes > kMaxFormulaText || bytes > *budget) return false;
  *budget -= bytes;
  return true;
}

// The join of the arguments: a text, known when every part is; an error where a part is one.
// Its length is counted before it is made.
FormulaValue Join(Args parts, size_t* budget) {
  if (const FormulaValue* error = FirstError(parts)) return *error;
  size_t size = 0;
  for (const FormulaValue& part : parts) {
    if (!part.known) return Unknown(Kind::kText);
    size += part.kind == Kind::kText ? part.text.size() : 24;
  }
  if (!TakeText(budget, size)) return Unknown(Kind::kText);
  std::string text;
  text.reserve(size);
  bool replaced = false, disputed = false;
  for (const FormulaValue& part : parts) {
    if (part.kind == Kind::kText) {
      text += part.text;
    } else {
      const std::optional<std::string> piece = JoinedText(part);
      if (!piece) return Unknown(Kind::kText);
      text += *piece;
    }
    replaced |= part.replaced;
    disputed |= part.disputed;
  }
  return Disputed(KnownText(std::move(text), replaced), disputed);
}

// IF(condition, then[, else]): the branch the condition picks where it is known, else a kind
// both branches share.
FormulaValue If(Args args) {
  if (args.size() < 2) return Unknown(Kind::kUnknown);
  const FormulaValue otherwise = args.size() > 2 ? args[2] : KnownNumber(Kind::kBool, 0);
  const FormulaValue& condition = args[0];
  if (IsError(condition)) return condition;
  if (condition.known && (condition.kind == Kind::kNumber || condition.kind == Kind::kBool || condition.kind == Kind::kEmpty))
    return Disputed(condition.number != 0 ? args[1] : otherwise, condition.disputed);
  return args[1].kind == otherwise.kind ? Unknown(otherwise.kind) : Unknown(Kind::kUnknown);
}

// A value as arithmetic takes it: a number, a truth value's 1 or 0, an empty cell's 0; nothing
// for a text (the producers differ on which texts they read as numbers) or a value not known.
std::optional<double> Operand(const FormulaValue& v) {
  if (!v.known) return std::nullopt;
  if (v.kind == Kind::kNumber || v.kind == Kind::kBool) return v.number;
  if (v.kind == Kind::kEmpty) return 0.0;
  return std::nullopt;
}

// a + b as the producers add: a sum that cancels its parts to within their last bits is 0 (so
// that 0.3-0.2-0.1 is 0, not 2.8E-17).
double Added(double a, double b) {
  const double sum = a + b;
  constexpr double kLastBits = 0x1p-48;
  if (((a < 0 && b > 0) || (a > 0 && b < 0)) && std::fabs(sum) < std::fabs(a) * kLastBits &&
      std::fabs(sum) < std::fabs(b) * kLastBits)
    return 0;
  return sum;
}

// A result that is a number: known where it is finite, else the error a producer shows for it.
FormulaValue NumberResult(double x, bool rounded = false) {
  if (!std::isfinite(x)) return Error("#NUM!");
  FormulaValue v = KnownNumber(Kind::kNumber, x + 0.0);
  v.rounded = rounded;
  return v;
}

// The operators +, -, *, /, ^ (in the tokens' order) of two values: an error operand gives its
// error; a text or a value not known gives a number not known.
FormulaValue Arithmetic(int op, const FormulaValue& a, const FormulaValue& b) {
  if (IsError(a)) return a;
  if (IsError(b)) return b;
  const std::optional<double> x = Operand(a), y = Operand(b);
  if (!x || !y) return Unknown(Kind::kNumber);
  const bool rounded = a.rounded || b.rounded, disputed = a.disputed || b.disputed;
  switch (op) {
    case 0: return Disputed(NumberResult(Added(*x, *y), rounded), disputed);
    case 1: return Disputed(NumberResult(Added(*x, -*y), rounded), disputed);
    case 2: return Disputed(NumberResult(*x * *y, rounded), disputed);
    case 3: return Disputed(*y == 0 ? Error("#DIV/0!") : NumberResult(*x / *y, rounded), disputed);
    default: break;
  }
  // A power's corner cases (0^0, 0 to a negative power, a root of a negative) differ between
  // producers.
  if ((*x == 0 && *y <= 0) || (*x < 0 && *y != std::trunc(*y))) return Unknown(Kind::kNumber);
  return Disputed(NumberResult(std::pow(*x, *y), rounded), disputed);
}

// A unary operator (+, -, %) of a value.
FormulaValue Unary(uint8_t op, const FormulaValue& v, uint8_t plus, uint8_t percent) {
  if (IsError(v)) return v;
  const std::optional<double> x = Operand(v);
  if (!x) return Unknown(Kind::kNumber);
  if (op == plus) return v.kind == Kind::kEmpty ? KnownNumber(Kind::kNumber, 0) : v;
  return Disputed(NumberResult(op == percent ? *x / 100 : -*x, v.rounded), v.disputed);
}

// SUM(…): the numbers of its areas and references (their texts, empty cells and truth values
// left out, though LibreOffice counts a truth value there: not worked out) and its other
// arguments; compensated, as LibreOffice sums. Each cell read is taken from the reads left to the book's formulas.
FormulaValue Sum(Args operands, FormulaSources& sources) {
  // The operands' storage may move while the cells are read (a formula among them worked out).
  const std::vector<FormulaValue> args(operands.begin(), operands.end());
  double sum = 0, carry = 0;
  bool rounded = false, disputed = false;
  auto add = [&](double x) {
    const double t = sum + x;
    carry += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
  };
  for (const FormulaValue& arg : args) {
    if (IsError(arg)) return arg;
    if (arg.kind != Kind::kArea) {
      if (arg.known && arg.kind == Kind::kEmpty) continue;
      const std::optional<double> x = Operand(arg);
      if (!x || (arg.referenced && arg.kind == Kind::kBool)) return Unknown(Kind::kNumber);
      add(*x);
      rounded |= arg.rounded;
      disputed |= arg.disputed;
      continue;
    }
    int lastRow = arg.lastRow, lastCol = arg.lastCol;
    if (sources.extent)
      if (const std::optional<std::pair<int, int>> extent = sources.extent(arg.sheetRef)) {
        lastRow = std::min(lastRow, extent->first - 1);
        lastCol = std::min(lastCol, extent->second - 1);
      }
    if (lastRow < arg.firstRow || lastCol < arg.firstCol) continue;
    const size_t cells = static_cast<size_t>(lastRow - arg.firstRow + 1) * static_cast<size_t>(lastCol - arg.firstCol + 1);
    if (cells > sources.cellReads) return Unknown(Kind::kNumber);
    sources.cellReads -= cells;
    for (int row = arg.firstRow; row <= lastRow; ++row)
      for (int col = arg.firstCol; col <= lastCol; ++col) {
        const FormulaValue v = sources.cell(arg.sheetRef, row, col);
        if (IsError(v)) return v;
        if (!v.known || v.kind == Kind::kBool) return Unknown(Kind::kNumber);
        if (v.kind == Kind::kNumber) add(v.number);
        rounded |= v.rounded;
        disputed |= v.disputed;
      }
  }
  return Disputed(NumberResult(sum + carry, rounded), disputed);
}

// A position in a list or an area as the producers all take it: a number, its fraction dropped
// (an empty cell or a missing argument is 0, below 1 is 0 too). Nothing for any other value: a
// text, a truth value or a negative number the producers read each their own way, or give
// errors each of their own for.
std::optional<int> Position(const FormulaValue& v) {
  if (!v.known) return std::nullopt;
  if (v.kind == Kind::kEmpty) return 0;
  if (v.kind != Kind::kNumber || v.number < 0 || v.number >= 1e9) return std::nullopt;
  return static_cast<int>(v.number);
}

// What a lookup gives of the cell it found: an empty cell stays empty (0 as the cell's value,
// nothing joined to a text).
FormulaValue Found(const CellValueLookup& cell, int sheetRef, int row, int col) { return cell(sheetRef, row, col); }

// CHOOSE(n, value1, value2, …): the value at n; past the list an error (Excel's #VALUE!,
// LibreOffice's Err:502).
FormulaValue Choose(Args args) {
  if (args.empty()) return Unknown(Kind::kUnknown);
  if (IsError(args[0])) return args[0];
  const std::optional<int> n = Position(args[0]);
  if (!n || *n < 1) return Unknown(Kind::kUnknown);
  if (static_cast<size_t>(*n) >= args.size()) return Error("");
  const FormulaValue& v = args[static_cast<size_t>(*n)];
  return v.kind == Kind::kArea ? Unknown(Kind::kUnknown) : Disputed(v, args[0].disputed);
}

// INDEX(area, row[, column]): the cell at that place of the area (a one-row area counts its
// columns by the one number given; a row or column 0 of an area one cell across is its one);
// #REF! past the area.
FormulaValue Index(Args args, const CellValueLookup& cell) {
  if (args.size() < 2 || args.size() > 3) return Unknown(Kind::kUnknown);
  if (const FormulaValue* error = FirstError(args)) return *error;
  if (args[0].kind != Kind::kArea) return Unknown(Kind::kUnknown);
  const FormulaValue area = args[0];
  std::optional<int> row = Position(args[1]), col = args.size() > 2 ? Position(args[2]) : std::optional<int>(0);
  if (!row || !col) return Unknown(Kind::kUnknown);
  const int rows = area.lastRow - area.firstRow + 1, cols = area.lastCol - area.firstCol + 1;
  if (args.size() == 2 && rows == 1 && cols > 1) std::swap(row, col);
  if (*row == 0 && rows == 1) row = 1;
  if (*col == 0 && cols == 1) col = 1;
  if (*row == 0 || *col == 0) return Unknown(Kind::kUnknown);  // a whole row or column
  if (*row > rows || *col > cols) return Error("#REF!");
  return Disputed(Found(cell, area.sheetRef, area.firstRow + *row - 1, area.firstCol + *col - 1),
                  args[1].disputed || (args.size() > 2 && args[2].disputed));
}

// What an exact lookup finds a value by: the same number (to 15 significant digits: one near it
// is looked at again), or the same text but for case; nothing for other values, or a text whose
// characters GBK could not all hold.
std::optional<std::string> MatchKey(const FormulaValue& v) {
  if (!v.known || v.replaced) return std::nullopt;
  if (v.kind == Kind::kText) return "t" + text::GbkUpperCase(v.text);
  if (v.kind != Kind::kNumber) return std::nullopt;
  const double number = Significant(v.number);
  std::string key(1 + sizeof number, 'n');
  std::memcpy(key.data() + 1, &number, sizeof number);
  return key;
}

// What a formula's functions read besides their arguments.
struct Context {
  FormulaSources& sources;
  int sheet;
};

// VLOOKUP (HLOOKUP) of a key in the first column (row) of an area, giving the cell of the
// found row (column) at the place asked; only an exact lookup is worked out, of a number or a
// text without wildcards.
FormulaValue Lookup(Args args, bool vertical, const Context& context) {
  if (const FormulaValue* error = FirstError(args)) return *error;
  if (args.size() != 4 || args[1].kind != Kind::kArea) return Unknown(Kind::kUnknown);
  const FormulaValue key = args[0], area = args[1];
  const int place = Position(args[2]).value_or(0);  // 0: none the producers agree on
  const FormulaValue& exact = args[3];
  if (!exact.known || (exact.kind != Kind::kNumber && exact.kind != Kind::kBool) || exact.number != 0)
    return Unknown(Kind::kUnknown);
  if (!key.known || (key.kind != Kind::kNumber && key.kind != Kind::kText) ||
      (key.kind == Kind::kText && key.text.find_first_of("*?~") != std::string::npos))
    return Unknown(Kind::kUnknown);
  const int width = vertical ? area.lastCol - area.firstCol + 1 : area.lastRow - area.firstRow + 1;
  if (place == 0 || place > width) return Unknown(Kind::kUnknown);
  const CellValueLookup& cell = context.sources.cell;
  bool disputed = key.disputed || args[2].disputed;
  const std::optional<int> at = context.sources.indexes.Find(context.sheet, area, vertical, key, cell, &disputed);
  if (!at) return Unknown(Kind::kUnknown);
  if (*at < 0) return Disputed(Error("#N/A"), disputed);
  return Disputed(vertical ? Found(cell, area.sheetRef, *at, area.firstCol + place - 1)
                           : Found(cell, area.sheetRef, area.firstRow + place - 1, *at),
                  disputed);
}

// MATCH(key, area, 0): the place of the key in an area one row or one column across, #N/A
// where it is not there; an approximate match is not worked out.
FormulaValue Match(Args args, const Context& context) {
  if (args.size() != 3) return Unknown(Kind::kUnknown);
  if (const FormulaValue* error = FirstError(args)) return *error;
  const FormulaValue key = args[0], area = args[1], exact = args[2];
  if (area.kind != Kind::kArea || !exact.known || (exact.kind != Kind::kNumber && exact.kind != Kind::kBool) ||
      exact.number != 0)
    return Unknown(Kind::kUnknown);
  if (!key.known || (key.kind != Kind::kNumber && key.kind != Kind::kText) ||
      (key.kind == Kind::kText && key.text.find_first_of("*?~") != std::string::npos))
    return Unknown(Kind::kUnknown);
  const bool vertical = area.firstCol == area.lastCol;
  if (!vertical && area.firstRow != area.lastRow) return Unknown(Kind::kUnknown);
  bool disputed = key.disputed;
  const std::optional<int> at =
      context.sources.indexes.Find(context.sheet, area, vertical, key, context.sources.cell, &disputed);
  if (!at) return Unknown(Kind::kUnknown);
  if (*at < 0) return Disputed(Error("#N/A"), disputed);
  return Disputed(KnownNumber(Kind::kNumber, *at - (vertical ? area.firstRow : area.firstCol) + 1), disputed);
}

// IFERROR(value, otherwise): the value, or where it is an error the other.
FormulaValue IfError(const FormulaValue& value, const FormulaValue& otherwise) {
  if (value.known && value.kind == Kind::kError) return otherwise;
  if (value.known && value.kind != Kind::kArea) return value.kind == Kind::kEmpty ? KnownNumber(Kind::kNumber, 0) : value;
  return value.kind == otherwise.kind ? Unknown(otherwise.kind) : Unknown(Kind::kUnknown);
}

// A function later Excels added: its name first among the arguments.
FormulaValue Later(Args args) {
  if (args.size() == 3 && args[0].kind == Kind::kFunction && text::AnsiSameText(args[0].text, "_xlfn.IFERROR"))
    return IfError(args[1], args[2]);
  return Unknown(Kind::kUnknown);
}

// A function's value; the lookups read the cells they find through cell (the arguments' storage
// may move then: they are copied before).
FormulaValue Call(const Function& f, Args args, const Context& context) {
  switch (f.result) {
    case Fn::kChoose: return Choose(args);
    case Fn::kIndex: return Index(args, context.sources.cell);
    case Fn::kLater: return Later(args);
    case Fn::kVLookup: case Fn::kHLookup: return Lookup(args, f.result == Fn::kVLookup, context);
    case Fn::kMatch: return Match(args, context);
    case Fn::kFound: return Unknown(Kind::kUnknown);
    case Fn::kNumber: return Unknown(Kind::kNumber);
    case Fn::kSum: return Sum(args, context.sources);
    case Fn::kBool: return Unknown(Kind::kBool);
    case Fn::kText: return Unknown(Kind::kText);
    case Fn::kIf: return If(args);
    case Fn::kConcatenate: return Join(args, &context.sources.textBudget);
    case Fn::kUpper:
    case Fn::kLower: {
      FormulaValue joined = Join(args, &context.sources.textBudget);
      if (joined.known && joined.kind == Kind::kText)
        joined.text = f.result == Fn::kUpper ? text::GbkUpperCase(joined.text, &joined.replaced)
                                             : text::GbkLowerCase(joined.text, &joined.replaced);
      return joined;
    }
  }
  return Unknown(Kind::kUnknown);
}

enum Token : uint8_t {
  kAdd = 0x03, kPower = 0x07, kConcat = 0x08, kLess = 0x09, kNotEqual = 0x0E, kUnaryPlus = 0x12,
  kPercent = 0x14, kParen = 0x15, kMissing = 0x16, kStr = 0x17, kAttr = 0x19, kBoolean = 0x1D, kInt = 0x1E,
  kNum = 0x1F, kArray = 0x20, kFunc = 0x21, kFuncVar = 0x22, kName = 0x23, kRef = 0x24, kArea = 0x25,
  kRefErr = 0x2A, kAreaErr = 0x2B, kRefN = 0x2C, kAreaN = 0x2D, kNameX = 0x39, kRef3d = 0x3A, kArea3d = 0x3B,
  kRefErr3d = 0x3C, kAreaErr3d = 0x3D, kErr = 0x1C,
};
constexpr uint8_t kAttrChoose = 0x04, kAttrSum = 0x10;

// An error constant of the tokens as the producers show it.
const char* ErrorShown(uint8_t code) {
  const char* text = ErrorCodeText(code);
  return text ? text : "";
}

// A comparison (<, <=, =, >=, >, <> in the tokens' order), as a condition of IF(A1>0, …) picks
// its branch: of numbers as every producer compares them (not told where they differ); of
// texts, equal or not case aside (their order depends on the producer's collation; a text whose
// characters GBK could not all hold is not told); a number is less than any text. An empty cell
// is 0 to a number and "" to a text. A truth value against another kind is not told
// (LibreOffice takes it for a number, Excel for more than any text).
FormulaValue Compare(int op, FormulaValue a, FormulaValue b) {
  if (IsError(a)) return a;
  if (IsError(b)) return b;
  if (!a.known || !b.known || a.replaced || b.replaced) return Unknown(Kind::kBool);
  for (auto [x, y] : {std::pair{&a, &b}, std::pair{&b, &a}})
    if (x->kind == Kind::kEmpty) {
      if (y->kind == Kind::kText) *x = KnownText("", false);
      else *x = KnownNumber(y->kind == Kind::kBool ? Kind::kBool : Kind::kNumber, 0);
    }
  int order = 0;
  const bool numeric = (a.kind == Kind::kNumber || a.kind == Kind::kBool) && a.kind == b.kind;
  bool disputed = a.disputed || b.disputed;
  if (numeric) {
    const Equality equal = NumbersEqual(a.number, b.number, a.rounded || b.rounded);
    if (equal == Equality::kNotSure) return Unknown(Kind::kBool);
    disputed |= equal == Equality::kNearlyEqual;
    order = equal == Equality::kEqual || equal == Equality::kNearlyEqual ? 0 : a.number < b.number ? -1 : 1;
  } else if (a.kind == Kind::kText && b.kind == Kind::kText) {
    if (text::GbkUpperCase(a.text) != text::GbkUpperCase(b.text)) {
      if (op == 2 || op == 5) return KnownNumber(Kind::kBool, op == 5 ? 1 : 0);
      return Unknown(Kind::kBool);
    }
  } else if ((a.kind == Kind::kNumber || a.kind == Kind::kText) && (b.kind == Kind::kNumber || b.kind == Kind::kText)) {
    order = a.kind == Kind::kNumber ? -1 : 1;
  } else {
    return Unknown(Kind::kBool);
  }
  const bool results[] = {order < 0, order <= 0, order == 0, order >= 0, order > 0, order != 0};
  return Disputed(KnownNumber(Kind::kBool, results[op] ? 1 : 0), disputed);
}

constexpr size_t kNotRead = SIZE_MAX;

// How many bytes follow a token of a fixed size as its operands.
constexpr size_t OperandBytes(uint8_t base) {
  if ((base >= kAdd && base <= kNotEqual) || (base >= kUnaryPlus && base <= kMissing)) return 0;
  switch (base) {
    case kBoolean: case kErr: return 1;
    case kInt: case kFunc: return 2;
    case kFuncVar: return 3;
    case kRef: case kRefN: case kName: case kRefErr: return 4;
    case kRef3d: case kNameX: case kRefErr3d: return 6;
    case kNum: case kArea: case kAreaN: case kAreaErr: return 8;
    case kArray: return 7;  // the constant's values follow the tokens
    case kArea3d: case kAreaErr3d: return 10;
  }
  return kNotRead;
}

bool HasRelativeReference(std::string_view tokens, const std::function<bool(uint16_t)>& relativeName);

// Evaluations of formulas that refer to formulas run inside one another: each keeps its operands
// on one stack per thread, above those of the evaluation it serves, so no evaluation allocates.
class Evaluator {
 public:
  Evaluator(std::string_view tokens, const FormulaCell& at, FormulaSources& sources, int nameDepth = 0)
      : tokens_(tokens), at_(at), cell_(sources.cell), context_{sources, at.sheet}, nameDepth_(nameDepth),
        stack_(SharedStack()), base_(stack_.size()) {}
  ~Evaluator() { stack_.resize(base_); }

  FormulaValue Run() {
    try {
      BiffFields f(tokens_);
      size_t& steps = context_.sources.steps;
      while (f.Left() > 0) {
        if (steps == 0) return Unknown(Kind::kUnknown);
        --steps;
        if (!Step(f)) return Unknown(Kind::kUnknown);
      }
    } catch (const BiffError&) {
      return Unknown(Kind::kUnknown);
    }
    return stack_.size() == base_ + 1 ? std::move(stack_.back()) : Unknown(Kind::kUnknown);
  }

 private:
  static std::vector<FormulaValue>& SharedStack() {
    thread_local std::vector<FormulaValue> stack;
    return stack;
  }

  // Replaces the top count operands by what op makes of them.
  template <class Op>
  bool Apply(size_t count, const Op& op) {
    if (stack_.size() - base_ < count) return false;
    FormulaValue result = op(Args(stack_.data() + stack_.size() - count, count));
    stack_.resize(stack_.size() - count);
    stack_.push_back(std::move(result));
    return true;
  }

  bool Step(BiffFields& f) {
    const uint8_t token = f.U8();
    // Tokens from 0x20 on come in three classes (reference, value, array) of the same meaning.
    const uint8_t base = token >= 0x20 ? static_cast<uint8_t>((token & 0x1F) | 0x20) : token;
    if (base >= kAdd && base <= kPower)
      return Apply(2, [base](const auto& args) { return Arithmetic(base - kAdd, args[0], args[1]); });
    if (base >= kLess && base <= kNotEqual)
      return Apply(2, [base](const auto& args) { return Compare(base - kLess, args[0], args[1]); });
    switch (base) {
      case kConcat: return Apply(2, [this](const auto& args) { return Join(args, &context_.sources.textBudget); });
      case kArray:
        f.Skip(7);
        stack_.push_back(Unknown(Kind::kUnknown));
        return true;
      case kUnaryPlus: case kUnaryPlus + 1: case kPercent:
        return Apply(1, [base](const auto& args) { return Unary(base, args[0], kUnaryPlus, kPercent); });
      case kParen: return true;
      case kMissing: stack_.push_back(Known(Kind::kEmpty)); return true;
      case kStr: {
        GbkCellText text = GbkOfWide(f.String(true));
        stack_.push_back(KnownText(std::move(text.text), text.replaced));
        return true;
      }
      case kAttr: {
        const uint8_t options = f.U8();
        const uint16_t count = f.U16();
        if ((options & kAttrChoose) != 0) f.Skip((count + 1u) * 2u);
        if ((options & kAttrSum) != 0)
          return Apply(1, [this](const auto& args) { return Sum(args, context_.sources); });
        return true;
      }
      case kBoolean: stack_.push_back(KnownNumber(Kind::kBool, f.U8() != 0 ? 1 : 0)); return true;
      case kInt: stack_.push_back(KnownNumber(Kind::kNumber, f.U16())); return true;
      case kNum: stack_.push_back(KnownNumber(Kind::kNumber, f.F64())); return true;
      case kFunc: {
        const Function* fn = FindFunction(f.U16());
        if (fn == nullptr || fn->args < 0) return false;
        return Apply(static_cast<size_t>(fn->args), [&](const auto& args) { return Call(*fn, args, context_); });
      }
      case kFuncVar: {
        const uint8_t count = f.U8() & 0x7F;
        const Function* fn = FindFunction(f.U16() & 0x7FFF);
        // Another function's value is not known, nor its kind.
        if (fn == nullptr) return Apply(count, [](const auto&) { return Unknown(Kind::kUnknown); });
        return Apply(count, [&](const auto& args) { return Call(*fn, args, context_); });
      }
      case kRef: case kRefN: {
        const auto [row, col] = Place(f, base == kRefN);
        stack_.push_back(cell_(-1, row, col));
        stack_.back().referenced = true;
        return true;
      }
      case kRef3d: {
        const int sheetRef = f.U16();
        const auto [row, col] = Place(f, at_.shared);
        stack_.push_back(cell_(sheetRef, row, col));
        stack_.back().referenced = true;
        return true;
      }
      case kArea: case kAreaN: return PushArea(f, -1, base == kAreaN);
      case kArea3d: {
        const int sheetRef = f.U16();
        return PushArea(f, sheetRef, at_.shared);
      }
      case kName: {
        const uint16_t number = f.U16();
        f.U16();
        stack_.push_back(ValueOfName(number));
        return true;
      }
      // Other books' names give values not known here.
      case kNameX:
        f.Skip(OperandBytes(base));
        stack_.push_back(Unknown(Kind::kUnknown));
        return true;
      case kErr: stack_.push_back(Error(ErrorShown(f.U8()))); return true;
      case kRefErr: case kAreaErr: case kRefErr3d: case kAreaErr3d:
        f.Skip(OperandBytes(base));
        stack_.push_back(Error("#REF!"));
        return true;
    }
    return false;
  }

  // What a name the book defines stands for: the value of its tokens (a cell, an area), or the
  // function of a later Excel it names.
  FormulaValue ValueOfName(uint16_t number) {
    const std::vector<DefinedName>& names = context_.sources.names;
    if (number == 0 || number > names.size()) return Unknown(Kind::kUnknown);
    const DefinedName& name = names[number - 1u];
    if (name.name.rfind("_xlfn.", 0) == 0) {
      FormulaValue function = Known(Kind::kFunction);
      function.text = name.name;
      return function;
    }
    // A name is worked out once for each sheet that uses it, one with a relative reference
    // (数据!$D1) or built on a name that has one once for each cell, whose row and column it
    // moves with. One that comes back to itself has no value the producers agree on (Excel
    // leaves 0 and warns, LibreOffice shows an error), nor has one nested too deep to work out
    // here.
    constexpr int kMaxNameDepth = 64;
    const bool relative = IsRelativeName(number, 0);
    const FormulaSources::NameKey key{number, at_.sheet, relative ? at_.row : -1, relative ? at_.col : -1};
    auto [value, first] = context_.sources.nameValues.try_emplace(key);
    if (!first) return value->second ? *value->second : Unknown(Kind::kUnknown);
    if (nameDepth_ >= kMaxNameDepth) {
      context_.sources.nameValues.erase(value);
      return Unknown(Kind::kUnknown);
    }
    // A name's relative references are offsets from the cell that uses it.
    FormulaValue result =
        Evaluator(name.tokens, FormulaCell{at_.sheet, at_.row, at_.col, true}, context_.sources, nameDepth_ + 1).Run();
    context_.sources.nameValues[key] = result;
    return result;
  }

  // Whether the name of that number moves with the cell that uses it: its tokens hold a relative
  // reference or a name that does (one met again on its own way, or nested too deep, counts as
  // relative: it is worked out for each cell, which is never wrong).
  bool IsRelativeName(uint16_t number, int depth) {
    std::vector<int8_t>& relative = context_.sources.relativeNames;
    const std::vector<DefinedName>& names = context_.sources.names;
    if (number == 0 || number > names.size()) return false;
    relative.resize(names.size(), -1);
    int8_t& known = relative[number - 1u];
    if (known == 2 || depth >= kMaxFormulaDepth) return true;  // under way
    if (known >= 0) return known == 1;
    known = 2;
    const bool moves = HasRelativeReference(names[number - 1u].tokens,
                                            [&](uint16_t other) { return IsRelativeName(other, depth + 1); });
    relative[number - 1u] = moves ? 1 : 0;
    return moves;
  }

  // The place a reference names from its row field and its column field (which marks whether
  // each is relative): as written, or where relative in tokens shared by cells, offsets from the
  // cell worked out.
  std::pair<int, int> Place(uint16_t rowField, uint16_t colField, bool offsets) const {
    int row = rowField, col = colField & 0x00FF;
    if (offsets && (colField & 0x8000) != 0) row = (at_.row + static_cast<int16_t>(rowField)) & 0xFFFF;
    if (offsets && (colField & 0x4000) != 0) col = (at_.col + static_cast<int8_t>(colField & 0x00FF)) & 0x00FF;
    return {row, col};
  }
  std::pair<int, int> Place(BiffFields& f, bool offsets) const {
    const uint16_t rowField = f.U16();
    return Place(rowField, f.U16(), offsets);
  }

  bool PushArea(BiffFields& f, int sheetRef, bool offsets) {
    const uint16_t firstRow = f.U16(), lastRow = f.U16(), firstCol = f.U16(), lastCol = f.U16();
    FormulaValue area = Known(Kind::kArea);
    area.sheetRef = sheetRef;
    std::tie(area.firstRow, area.firstCol) = Place(firstRow, firstCol, offsets);
    std::tie(area.lastRow, area.lastCol) = Place(lastRow, lastCol, offsets);
    if (area.lastRow < area.firstRow || area.lastCol < area.firstCol) return false;
    stack_.push_back(std::move(area));
    return true;
  }

  std::string_view tokens_;
  FormulaCell at_;
  const CellValueLookup& cell_;
  Context context_;
  int nameDepth_;
  std::vector<FormulaValue>& stack_;
  size_t base_;
};

// How many bytes follow the token at that place as its operands; nothing for a token not read
// here or cut short.
std::optional<size_t> OperandBytes(std::string_view tokens, size_t at, uint8_t base) {
  const size_t left = tokens.size() - at - 1;
  size_t size = 0;
  if (base == kStr && left >= 2) size = 2 + static_cast<size_t>(static_cast<uint8_t>(tokens[at + 1])) * ((tokens[at + 2] & 1) != 0 ? 2 : 1);
  else if (base == kAttr && left >= 3) size = 3 + ((tokens[at + 1] & kAttrChoose) != 0 ? (LittleU16(tokens, at + 2) + 1u) * 2u : 0);
  else if (base != kStr && base != kAttr && OperandBytes(base) != kNotRead) size = OperandBytes(base);
  else return std::nullopt;
  if (size > left) return std::nullopt;
  return size;
}

// Whether the tokens hold a reference whose row or column is relative (to the cell they are
// worked out for), or a name relativeName says is relative; tokens not read here count as
// holding one.
bool HasRelativeReference(std::string_view tokens, const std::function<bool(uint16_t)>& relativeName) {
  for (size_t at = 0; at < tokens.size();) {
    const uint8_t token = static_cast<uint8_t>(tokens[at]);
    const uint8_t base = token >= 0x20 ? static_cast<uint8_t>((token & 0x1F) | 0x20) : token;
    const std::optional<size_t> size = OperandBytes(tokens, at, base);
    if (!size) return true;
    if (base == kName && relativeName(LittleU16(tokens, at + 1))) return true;
    // The column fields, which carry the relative marks, after the sheet and the row fields.
    std::vector<size_t> columns;
    if (base == kRef || base == kRefN) columns = {at + 3};
    if (base == kRef3d) columns = {at + 5};
    if (base == kArea || base == kAreaN) columns = {at + 5, at + 7};
    if (base == kArea3d) columns = {at + 7, at + 9};
    for (size_t col : columns)
      if ((LittleU16(tokens, col) & 0xC000) != 0) return true;
    at += 1 + *size;
  }
  return false;
}

// The names of the functions a formula's text shows, by their number in the tokens.
constexpr std::pair<int, const char*> kFunctionNames[] = {
      {0, "COUNT"},      {1, "IF"},          {2, "ISNA"},       {3, "ISERROR"},     {4, "SUM"},        {5, "AVERAGE"},
      {6, "MIN"},        {7, "MAX"},         {8, "ROW"},        {9, "COLUMN"},      {10, "NA"},        {13, "DOLLAR"},
      {14, "FIXED"},     {19, "PI"},         {20, "SQRT"},      {24, "ABS"},        {25, "INT"},       {26, "SIGN"},
      {27, "ROUND"},     {28, "LOOKUP"},     {29, "INDEX"},     {30, "REPT"},       {31, "MID"},       {32, "LEN"},
      {33, "VALUE"},     {34, "TRUE"},       {35, "FALSE"},     {36, "AND"},        {37, "OR"},        {38, "NOT"},
      {39, "MOD"},       {48, "TEXT"},       {63, "RAND"},      {64, "MATCH"},      {65, "DATE"},      {74, "NOW"},
      {100, "CHOOSE"},   {101, "HLOOKUP"},   {102, "VLOOKUP"},  {111, "CHAR"},      {112, "LOWER"},    {113, "UPPER"},
      {114, "PROPER"},   {115, "LEFT"},      {116, "RIGHT"},    {117, "EXACT"},     {118, "TRIM"},     {119, "REPLACE"},
      {120, "SUBSTITUTE"}, {124, "FIND"},    {127, "ISTEXT"},   {128, "ISNUMBER"},  {129, "ISBLANK"},  {130, "T"},
      {162, "CLEAN"},    {169, "COUNTA"},    {212, "ROUNDUP"},  {213, "ROUNDDOWN"}, {219, "ADDRESS"},  {221, "TODAY"},
      {228, "SUMPRODUCT"}, {336, "CONCATENATE"}, {345, "SUMIF"}, {346, "COUNTIF"},
};

const char* FunctionName(int number) {
  for (const auto& [n, name] : kFunctionNames)
    if (n == number) return name;
  return nullptr;
}

// A reference's column and row as A1 shows them, "$" before what is not relative.
std::string ReferenceText(uint16_t rowField, uint16_t colField, const FormulaCell& at, bool offsets) {
  const bool rowRelative = (colField & 0x8000) != 0, colRelative = (colField & 0x4000) != 0;
  int row = rowField, col = colField & 0x00FF;
  if (offsets && rowRelative) row = (at.row + static_cast<int16_t>(rowField)) & 0xFFFF;
  if (offsets && colRelative) col = (at.col + static_cast<int8_t>(colField & 0x00FF)) & 0x00FF;
  const std::string name = CellName(row, col);
  const size_t digits = name.find_first_of("0123456789");
  return (colRelative ? "" : "$") + name.substr(0, digits) + (rowRelative ? "" : "$") + name.substr(digits);
}

// A sheet's name as a reference shows it: in quotes, a quote in it doubled.
std::string SheetPrefix(const std::string& name) {
  std::string quoted = "'";
  for (char ch : name) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  return quoted + "'!";
}

}  // namespace

std::string FormulaText(std::string_view tokens, const FormulaCell& at, const std::vector<DefinedName>& names,
                        const std::function<std::string(int sheetRef)>& sheetName) {
  static const char* const kOperators[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>"};
  std::vector<std::string> stack;
  auto pop = [&stack]() {
    if (stack.empty()) throw BiffError("");
    std::string top = std::move(stack.back());
    stack.pop_back();
    return top;
  };
  try {
    BiffFields f(tokens);
    while (f.Left() > 0) {
      const uint8_t token = f.U8();
      const uint8_t base = token >= 0x20 ? static_cast<uint8_t>((token & 0x1F) | 0x20) : token;
      if (base >= kAdd && base <= kNotEqual) {
        // The left operand grows in place: a long chain of operators costs its length once.
        const std::string right = pop();
        std::string left = pop();
        left += kOperators[base - kAdd];
        left += right;
        stack.push_back(std::move(left));
        continue;
      }
      switch (base) {
        case kUnaryPlus: stack.push_back("+" + pop()); break;
        case kUnaryPlus + 1: stack.push_back("-" + pop()); break;
        case kPercent: stack.push_back(pop() + "%"); break;
        case kParen: stack.push_back("(" + pop() + ")"); break;
        case kMissing: stack.emplace_back(); break;
        case kStr: {
          std::string quoted = "\"";
          for (char ch : GbkOfWide(f.String(true)).text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
          stack.push_back(quoted + "\"");
          break;
        }
        case kAttr: {
          const uint8_t options = f.U8();
          const uint16_t count = f.U16();
          if ((options & kAttrChoose) != 0) f.Skip((count + 1u) * 2u);
          if ((options & kAttrSum) != 0) stack.push_back("SUM(" + pop() + ")");
          break;
        }
        case kErr: stack.emplace_back(ErrorShown(f.U8())); break;
        case kBoolean: stack.emplace_back(f.U8() != 0 ? "TRUE" : "FALSE"); break;
        case kInt: stack.push_back(std::to_string(f.U16())); break;
        case kNum: {
          char digits[32];
          std::snprintf(digits, sizeof digits, "%.15g", f.F64());
          stack.emplace_back(digits);
          break;
        }
        case kArray: f.Skip(7); stack.emplace_back("{...}"); break;
        case kFunc: case kFuncVar: {
          size_t count = 0;
          if (base == kFuncVar) count = f.U8() & 0x7F;
          const int number = f.U16() & 0x7FFF;
          if (base == kFunc) {
            const Function* fn = FindFunction(number);
            if (fn == nullptr || fn->args < 0) return "";
            count = static_cast<size_t>(fn->args);
          }
          if (stack.size() < count) return "";
          std::vector<std::string> args(stack.end() - static_cast<std::ptrdiff_t>(count), stack.end());
          stack.resize(stack.size() - count);
          std::string name;
          size_t first = 0;
          if (number == 255 && !args.empty()) {  // a later function, named by its first argument
            name = args[0].rfind("_xlfn.", 0) == 0 ? args[0].substr(6) : args[0];
            first = 1;
          } else {
            const char* known = FunctionName(number);
            name = known != nullptr ? known : "FUNCTION" + std::to_string(number);
          }
          std::string call = name + "(";
          for (size_t i = first; i < args.size(); ++i) call += (i > first ? "," : "") + args[i];
          stack.push_back(call + ")");
          break;
        }
        case kName: {
          const uint16_t number = f.U16();
          f.U16();
          // A name the book defines is shown as it is written; one of the file's own (a
          // control character) is not.
          const bool readable = number >= 1 && number <= names.size() && !names[number - 1u].name.empty() &&
                                std::all_of(names[number - 1u].name.begin(), names[number - 1u].name.end(),
                                            [](char ch) { return static_cast<unsigned char>(ch) > ' ' && ch != 0x7F; });
          stack.push_back(readable ? names[number - 1u].name : "#NAME?");
          break;
        }
        case kNameX: f.Skip(OperandBytes(base)); stack.emplace_back("#NAME?"); break;
        case kRef: case kRefN: {
          const uint16_t row = f.U16();
          stack.push_back(ReferenceText(row, f.U16(), at, base == kRefN));
          break;
        }
        case kRef3d: {
          const int sheetRef = f.U16();
          const uint16_t row = f.U16();
          stack.push_back(SheetPrefix(sheetName(sheetRef)) + ReferenceText(row, f.U16(), at, at.shared));
          break;
        }
        case kArea: case kAreaN: case kArea3d: {
          const int sheetRef = base == kArea3d ? f.U16() : -1;
          const bool offsets = base == kAreaN || (base == kArea3d && at.shared);
          const uint16_t firstRow = f.U16(), lastRow = f.U16(), firstCol = f.U16(), lastCol = f.U16();
          stack.push_back((sheetRef >= 0 ? SheetPrefix(sheetName(sheetRef)) : "") +
                          ReferenceText(firstRow, firstCol, at, offsets) + ":" + ReferenceText(lastRow, lastCol, at, offsets));
          break;
        }
        case kRefErr: case kAreaErr: case kRefErr3d: case kAreaErr3d:
          f.Skip(OperandBytes(base));
          stack.emplace_back("#REF!");
          break;
        default: return "";
      }
    }
  } catch (const BiffError&) {
    return "";
  }
  return stack.size() == 1 ? "=" + stack.back() : "";
}

FormulaValue ValueOfCell(const Workbook& book, const Sheet& sheet, int row, int col, CellMark mark) {
  const Cell* cell = sheet.At(row, col);
  if (cell == nullptr) return Known(Kind::kEmpty);
  switch (cell->kind) {
    case Cell::Kind::kText:
      if (mark == CellMark::kError) {
        FormulaValue error = Known(Kind::kError);
        error.text = cell->text;
        return error;
      }
      return KnownText(cell->text, cell->note == CellNote::kReplacedChars);
    case Cell::Kind::kNumber: {
      static constexpr std::string_view kBoolean = kBooleanNumberFormat;  // compared by its size first
      const bool boolean = book.GetFormat(cell->format).numberFormat == kBoolean;
      return KnownNumber(boolean ? Kind::kBool : Kind::kNumber, cell->number);
    }
    case Cell::Kind::kEmpty: break;
  }
  // A formula without a result, a formula's empty text, or a cell never filled (left of one that is).
  if (cell->note == CellNote::kNoResult) return Unknown(Kind::kUnknown);
  return mark == CellMark::kEmptyText ? KnownText("", false) : Known(Kind::kEmpty);
}

std::optional<int> LookupIndexes::Find(int sheet, const FormulaValue& area, bool vertical, const FormulaValue& key,
                                       const CellValueLookup& cell, bool* disputed) {
  const std::optional<std::string> wanted = MatchKey(key);
  if (!wanted) return std::nullopt;
  // A line of the formula's own sheet is told apart by that sheet.
  const int across = vertical ? area.firstCol : area.firstRow;
  Line& line = lines_[std::make_tuple(area.sheetRef, area.sheetRef < 0 ? sheet : 0, across, vertical)];
  const int from = vertical ? area.firstRow : area.firstCol, to = vertical ? area.lastRow : area.lastCol;
  auto read = [&](int from, int to) {
    auto put = [](std::vector<int>& places, int place) {
      places.insert(std::upper_bound(places.begin(), places.end(), place), place);
    };
    for (int place = from; place <= to; ++place) {
      const FormulaValue v = vertical ? cell(area.sheetRef, place, across) : cell(area.sheetRef, across, place);
      if (!v.known || v.replaced) put(line.unknown, place);
      else if (v.kind == Kind::kBool) put(line.truths, place);
      else if (const std::optional<std::string> value = MatchKey(v)) put(line.places[*value], place);
      if (v.known && v.kind == Kind::kNumber) line.numbers.emplace(v.number, std::make_pair(place, v.rounded));
    }
  };
  // A line met again while its cells are read (a formula among them looking a key up in it)
  // gives nothing known.
  if (line.reading) return std::nullopt;
  // The places of the area not read yet, between the runs read before, which the area's run
  // then joins.
  std::vector<std::pair<int, int>> gaps;
  int next = from, joinedFrom = from, joinedTo = to;
  auto run = line.read.upper_bound(from);
  if (run != line.read.begin() && std::prev(run)->second >= from - 1) --run;
  while (run != line.read.end() && run->first <= to + 1) {
    if (run->first > next) gaps.emplace_back(next, run->first - 1);
    next = std::max(next, run->second + 1);
    joinedFrom = std::min(joinedFrom, run->first);
    joinedTo = std::max(joinedTo, run->second);
    run = line.read.erase(run);
  }
  if (next <= to) gaps.emplace_back(next, to);
  line.read.emplace(joinedFrom, joinedTo);
  line.reading = true;
  for (const auto& [first, last] : gaps) read(first, last);
  line.reading = false;
  // The first place of the key in the area, unless a value not known comes before it.
  std::optional<int> found;
  if (const auto places = line.places.find(*wanted); places != line.places.end()) {
    const auto first = std::lower_bound(places->second.begin(), places->second.end(), from);
    if (first != places->second.end() && *first <= to) found = *first;
  }
  const int last = found.value_or(to);
  auto before = [&](const std::vector<int>& places) {
    const auto first = std::lower_bound(places.begin(), places.end(), from);
    return first != places.end() && *first <= last;
  };
  if (before(line.unknown)) return std::nullopt;
  if (key.kind == Kind::kNumber) {
    // LibreOffice finds a number in a truth value, Excel does not; a number near the key may be
    // it to one producer and not to another.
    if (before(line.truths)) return std::nullopt;
    const double reach = std::fabs(key.number) * kRoundedGap;
    for (auto near = line.numbers.lower_bound(key.number - reach);
         near != line.numbers.end() && near->first <= key.number + reach; ++near) {
      const auto [place, rounded] = near->second;
      if (place < from || place > last) continue;
      const Equality equal = NumbersEqual(key.number, near->first, key.rounded || rounded);
      if (equal == Equality::kNotSure) return std::nullopt;
      *disputed = *disputed || (equal == Equality::kNearlyEqual && place == last);
    }
  }
  return found.value_or(-1);
}

int FunctionNumber(std::string_view name) {
  for (const auto& [number, known] : kFunctionNames)
    if (name == known) return number;
  return -1;
}

bool SameNumber(double a, double b, bool rounded) {
  // What is left of a sum that cancels (0.3-0.2-0.1) is 0 to one producer and 2.8E-17 to another:
  // either is the other's result.
  constexpr double kCancelled = 1e-12;
  if (std::fabs(a) < kCancelled && std::fabs(b) < kCancelled) return true;
  return NumbersEqual(a, b, rounded) != Equality::kUnequal;
}

FormulaValue EvaluateFormula(std::string_view tokens, const FormulaCell& at, FormulaSources& sources) {
  return Evaluator(tokens, at, sources).Run();
}

const char* ErrorCodeText(uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
  }
  return nullptr;
}

}  // namespace xls
