#include "engine/calc/planar_row_programs.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/calc/exp_calc_provider.h"
#include "formula/calc_exp.h"
#include "formula/exp_program.h"
#include "formula/number_compare.h"

namespace tw::engine {

// The bound below which a number compared with 0 counts as 0, and the decimals it was worked
// out for: a walk meets the same decimals on every row.
struct TZeroBound {
  TDecimalsText A, B;
  double Bound = 0;
  bool Known = false;
};

namespace {

constexpr size_t kMaxEntries = 1024;

std::atomic<uint64_t> ProgramsMade{0};

// A value as fresh as one the evaluator hands out (its text keeps its storage).
void MakeFresh(TDataRec& value) {
  value.IntValue = 0;
  value.BoolValue = 0;
  value.TextValue.clear();
  value.FloatValue = 0;
  value.Kind = dkEmpty;
  value.IsLiteral = false;
  value.Decimals.clear();
}

// A literal operand as the evaluator pushes it.
void SetLiteral(const TExpToken& token, TDataRec& value) {
  switch (token.Operand) {
    case TOperandKind::Date: SetDataRecDate(&value, token.Payload()); break;
    case TOperandKind::Text: SetDataRecString(&value, token.Payload()); break;
    case TOperandKind::Null: SetDataRecNull(&value); break;
    case TOperandKind::Logical: SetDataRecBool(&value, token.Flag); break;
    default: SetDataRecFloat(&value, token.Number); return;
  }
  value.IsLiteral = true;
}

// The comparisons stand together in the operators' order, Equal to GreaterEqual.
bool IsComparison(TOperatorKind op) {
  return op >= TOperatorKind::Equal && op <= TOperatorKind::GreaterEqual;
}

// Decimals texts are a digit or two: compared without the library's call.
bool SameText(const TDecimalsText& a, const TDecimalsText& b) {
  // The same bytes hold the same text: the decimals met on the row before, as a rule.
  if (std::memcmp(&a, &b, sizeof a) == 0) return true;
  const std::string_view x = a.View(), y = b.View();
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] != y[i]) return false;
  return true;
}

// The order of two numbers one of which is 0, the other counting as 0 below the bound.
int ZeroOrder(double x, double y, double bound) {
  return x == y || std::fabs(x == 0 ? y : x) < bound ? 0 : (x - y > 0 ? 1 : -1);
}

// As the general comparison of numbers fa and fb (decimals da and db) when one of them is 0 (as
// doubles): true with *result; false for any other pair. balance: the decimals both numbers
// compare by, or none for their own.
inline bool CompareWithZero(TZeroBound& zero, CompareOp op, const TDecimalsText* balance,
                            long double fa, const TDecimalsText& ownA, long double fb,
                            const TDecimalsText& ownB, bool* result) {
  const double x = static_cast<double>(fa), y = static_cast<double>(fb);
  if (x != 0 && y != 0) return false;
  const TDecimalsText& da = balance ? *balance : ownA;
  const TDecimalsText& db = balance ? *balance : ownB;
  if (!zero.Known || !SameText(zero.A, da) || !SameText(zero.B, db)) {
    zero.Bound = ZeroTolerance(da, db);
    zero.A = da;
    zero.B = db;
    zero.Known = true;
  }
  if (zero.Bound < 0) return false;
  *result = NumbersCompare(op, fa, fb, fa == fb ? 0 : ZeroOrder(x, y, zero.Bound));
  return true;
}

// The same of two values into *r (r untouched when false).
bool CompareWithZero(TZeroBound& zero, CompareOp op, const TDecimalsText* balance,
                     const TDataRec& a, const TDataRec& b, TDataRec* r) {
  if (a.Kind != dkNumber || b.Kind != dkNumber) return false;
  bool result = false;
  if (!CompareWithZero(zero, op, balance, a.FloatValue, a.Decimals, b.FloatValue, b.Decimals,
                       &result))
    return false;
  SetDataRecBool(r, result);
  return true;
}

}  // namespace

// Each step writes the value of its place: a cell read, a literal made once, or an operator
// over the values of earlier places.
struct TRowPrograms::TDirect {
  enum class TKind : uint8_t { Read, Literal, Unary, Binary };
  struct TStep {
    TKind Kind = TKind::Read;
    TOperatorKind Operator = TOperatorKind::Unknown;
    uint32_t A = 0, B = 0;
    TCellBinding Read;
    CompareOp Compare = CompareOp::Equal;  // of a comparison
    TZeroBound Zero;
  };
  std::vector<TStep> Steps;
  std::vector<TDataRec> Values;  // one per step
  uint32_t Result = 0;
  // A comparison of a number field of the rows with a number literal (the usual rule): the
  // places of the read and the literal, the comparison last.
  bool FieldWithLiteral = false;
  uint32_t ReadAt = 0, LiteralAt = 0;
  // The literal is 0: the bound the field's decimals set, worked out for FieldPlaces (-1: none).
  bool LiteralZero = false;
  int FieldPlaces = -1;
  double FieldBound = 0;
};

TRowPrograms::TRowPrograms(ICalcExp& provider)
    : Id_(++ProgramsMade), Provider_(provider), Rows_(dynamic_cast<TExpCalcProvider*>(&provider)) {}

TRowPrograms::~TRowPrograms() = default;

std::unique_ptr<TRowPrograms::TDirect> TRowPrograms::ReadDirect(std::string_view compiled) {
  // A text result is made into a text at the end: left to the planner.
  if (compiled.size() <= 2 || compiled[0] == 'C') return nullptr;
  std::string_view body = compiled.substr(1);
  if (static_cast<unsigned char>(body[0]) <= 32) body.remove_prefix(1);
  std::vector<TExpToken> tokens;
  try {
    tokens = ReadExpTokens(body);
  } catch (...) {
    return nullptr;
  }
  auto direct = std::make_unique<TDirect>();
  std::vector<uint32_t> stack;
  const uint64_t generation = CellBindingGeneration();
  for (const TExpToken& token : tokens) {
    if (token.Kind == TTokenKind::Stop) break;
    TDirect::TStep step;
    if (token.Kind == TTokenKind::Operand) {
      if (token.Operand == TOperandKind::Cell) {
        if (!Provider_.BindCellRead(token.Text, &step.Read) || !step.Read.Reader) return nullptr;
      } else if (token.Operand == TOperandKind::Raise || token.Operand == TOperandKind::Area ||
                 token.Operand == TOperandKind::Period) {
        return nullptr;
      } else {
        step.Kind = TDirect::TKind::Literal;
      }
    } else if (token.Kind == TTokenKind::Operator) {
      step.Operator = token.Operator;
      switch (token.Operator) {
        case TOperatorKind::Call:
        case TOperatorKind::Raise:
        case TOperatorKind::Unknown:
          return nullptr;
        case TOperatorKind::NegativeNumber:
          step.Kind = TDirect::TKind::Literal;
          break;
        case TOperatorKind::Not:
        case TOperatorKind::Negate:
          if (stack.empty()) return nullptr;
          step.Kind = TDirect::TKind::Unary;
          step.A = stack.back();
          stack.pop_back();
          break;
        default:
          if (stack.size() < 2) return nullptr;
          step.Kind = TDirect::TKind::Binary;
          step.Compare = CompareOpOf(token.Operator);
          step.B = stack.back();
          stack.pop_back();
          step.A = stack.back();
          stack.pop_back();
      }
    } else {
      return nullptr;  // brackets, aggregates and bad tokens
    }
    stack.push_back(static_cast<uint32_t>(direct->Steps.size()));
    direct->Steps.push_back(step);
    direct->Values.emplace_back();
    if (step.Kind == TDirect::TKind::Literal) {
      if (token.Kind == TTokenKind::Operator) SetDataRecFloat(&direct->Values.back(), token.Number);
      else SetLiteral(token, direct->Values.back());
    }
  }
  // Binding that moved the generation leaves nothing current.
  if (stack.empty() || CellBindingGeneration() != generation) return nullptr;
  direct->Result = stack.back();
  const std::vector<TDirect::TStep>& steps = direct->Steps;
  if (steps.size() == 3 && direct->Result == 2 && steps[2].Kind == TDirect::TKind::Binary &&
      IsComparison(steps[2].Operator)) {
    const uint32_t read = steps[0].Kind == TDirect::TKind::Read ? 0 : 1;
    direct->FieldWithLiteral = steps[read].Kind == TDirect::TKind::Read &&
                               steps[1 - read].Kind == TDirect::TKind::Literal &&
                               direct->Values[1 - read].Kind == dkNumber;
    direct->ReadAt = read;
    direct->LiteralAt = 1 - read;
    direct->LiteralZero = static_cast<double>(direct->Values[1 - read].FloatValue) == 0;
  }
  return direct;
}

const std::string& TRowPrograms::BalanceDecimals() {
  if (!BalanceKnown_) {
    Balance_ = std::to_string(Provider_.GetBalanceDecimals());
    BalanceAsDecimals_ = Balance_;
    OwnDecimals_ = Balance_ == "-1";
    BalanceKnown_ = true;
  }
  return Balance_;
}


const TDataRec* TRowPrograms::RunDirect(TDirect& direct, TDataRec* spare) {
  long double number = 0;
  int places = 0;
  if (direct.FieldWithLiteral && Rows_ &&
      Rows_->ReadBoundWhole(direct.Steps[direct.ReadAt].Read, &number, &places)) {
    // The field's whole number and the literal compared as the steps would compare them.
    const TDirect::TStep& compare = direct.Steps[direct.Result];
    const TDataRec& literal = direct.Values[direct.LiteralAt];
    const bool fieldFirst = direct.ReadAt == 0;
    const long double fa = fieldFirst ? number : literal.FloatValue;
    const long double fb = fieldFirst ? literal.FloatValue : number;
    TDataRec& r = direct.Values[direct.Result];
    if (direct.LiteralZero) {
      // As CompareWithZero with the literal's side 0, the bound worked out once for the
      // field's decimals (the literal's stay).
      if (direct.FieldPlaces != places) {
        const TDecimalsText* balance = BalanceText();
        const TDecimalsText own = TDecimalsText::OfCount(places);
        direct.FieldBound =
            ZeroTolerance(balance ? *balance : own, balance ? *balance : literal.Decimals);
        direct.FieldPlaces = places;
      }
      if (direct.FieldBound >= 0) {
        const int order = ZeroOrder(static_cast<double>(fa), static_cast<double>(fb),
                                    direct.FieldBound);
        MakeFresh(r);
        SetDataRecBool(&r, NumbersCompare(compare.Compare, fa, fb, fa == fb ? 0 : order));
        return &r;
      }
    } else {
      const TDecimalsText decimals = TDecimalsText::OfCount(places);
      bool result = false;
      if (CompareWithZero(direct.Steps[direct.Result].Zero, compare.Compare, BalanceText(), fa,
                          fieldFirst ? decimals : literal.Decimals, fb,
                          fieldFirst ? literal.Decimals : decimals, &result)) {
        MakeFresh(r);
        SetDataRecBool(&r, result);
        return &r;
      }
    }
  }
  try {
    for (size_t i = 0; i < direct.Steps.size(); ++i) {
      TDirect::TStep& step = direct.Steps[i];
      if (step.Kind == TDirect::TKind::Literal) continue;
      TDataRec& r = direct.Values[i];
      MakeFresh(r);
      if (step.Kind == TDirect::TKind::Read) {
        step.Read.Reader->ReadBoundCell(step.Read, &r);
        continue;
      }
      const TDataRec& a = direct.Values[step.A];
      bool ok = false;
      if (step.Kind == TDirect::TKind::Unary) {
        ok = step.Operator == TOperatorKind::Not ? DataRecNot(a, &r) : DataRecNegate(a, &r);
      } else {
        const TDataRec& b = direct.Values[step.B];
        switch (step.Operator) {
          case TOperatorKind::And: ok = DataRecAnd(a, b, &r); break;
          case TOperatorKind::Or: ok = DataRecOr(a, b, &r); break;
          case TOperatorKind::Add: ok = DataRecAdd(a, b, &r); break;
          case TOperatorKind::Sub: ok = DataRecSub(a, b, &r); break;
          case TOperatorKind::Mul: ok = DataRecMul(a, b, &r); break;
          case TOperatorKind::Div: ok = DataRecDiv(a, b, &r); break;
          case TOperatorKind::Concat: ok = DataRecConcat(a, b, &r); break;
          default:  // the comparisons: other operators are not read into steps
            ok = CompareWithZero(step.Zero, step.Compare, BalanceText(), a, b, &r) ||
                 DataRecCompare(step.Compare, a, b, BalanceDecimals(), &r);
        }
      }
      if (!ok) SetDataRecError(&r);
    }
    return &direct.Values[direct.Result];
  } catch (...) {
    *spare = TDataRec();
    SetDataRecError(spare);
    return spare;
  }
}

TRowPrograms::TEntry* TRowPrograms::EntryOf(std::string_view compiled) {
  const auto orderHolds = [&](size_t place) {
    return place < Order_.size() && Order_[place]->first == compiled;
  };
  if (!orderHolds(Next_)) {
    if (orderHolds(0)) {
      Next_ = 0;
    } else {
      auto found = Entries_.find(compiled);
      if (found == Entries_.end()) {
        // Texts made for one row (conditional aggregates with the row's values put in) would
        // be kept for every row: past a bound new texts are evaluated by text.
        if (Entries_.size() >= kMaxEntries) return nullptr;
        found = Entries_.emplace(std::string(compiled), TEntry()).first;
        found->second.Order = Order_.size();
        Order_.push_back(&*found);
      }
      Next_ = found->second.Order;
    }
  }
  return &Order_[Next_++]->second;
}

bool TRowPrograms::Run(TCalcExp& evaluator, std::string_view compiled, TDataRec* value) {
  const TDataRec* result = RunInPlace(evaluator, compiled, value);
  if (result && result != value) *value = *result;
  return result;
}

const TDataRec* TRowPrograms::RunInPlace(TCalcExp& evaluator, std::string_view compiled,
                                         TDataRec* spare, TRowProgramFound* kept) {
  TEntry* found = nullptr;
  if (kept && kept->Id == Id_ && kept->Entry) {
    // Entries stay where they are (nodes of the map): found before, as EntryOf would find it.
    found = static_cast<TEntry*>(kept->Entry);
    Next_ = found->Order + 1;
  } else {
    found = EntryOf(compiled);
    if (kept) *kept = {Id_, found};
  }
  if (!found) return nullptr;
  TEntry& entry = *found;
  const uint64_t generation = CellBindingGeneration();
  if (entry.BoundAt != generation) {
    // A program running may be this one: read anew only when none runs.
    if (Running_ > 0) return nullptr;
    entry.Code.Clear();
    entry.BoundAt = generation;
    entry.Direct = ReadDirect(compiled);
    entry.Runs = entry.Direct || Planner_.Plan(compiled, Provider_, entry.Code, &entry.Planned);
  }
  if (!entry.Runs) return nullptr;
  // Counted while it runs, on every way out: a raise (a read of the task failing, a cancel)
  // must not leave the programs taken for running ever after.
  struct TRunning {
    int& Count;
    explicit TRunning(int& count) : Count(++count) {}
    ~TRunning() { --Count; }
  } running(Running_);
  if (entry.Direct) return RunDirect(*entry.Direct, spare);
  evaluator.EvaluatePlanned(entry.Code, entry.Planned, entry.BoundAt, spare);
  return spare;
}

}  // namespace tw::engine
