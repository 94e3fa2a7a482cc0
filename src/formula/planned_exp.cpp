#include "formula/planned_exp.h"

#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <span>

#include "core/exception.h"
#include "formula/calc_exp.h"
#include "formula/exp_program.h"
#include "formula/if_calls.h"
#include "formula/zz2hz.h"

namespace tw::engine {

std::string_view TPlanNames::operator[](size_t read) const {
  if (Strings) return Strings[read];
  uint16_t begin = 0, end = 0;
  if (read > 0) std::memcpy(&begin, Packed + (read - 1) * sizeof begin, sizeof begin);
  std::memcpy(&end, Packed + read * sizeof end, sizeof end);
  return {Packed + Count * sizeof end + begin, static_cast<size_t>(end - begin)};
}

void TPlannedCode::Clear() {
  Ops.clear();
  Numbers.clear();
  Texts.clear();
  Reads.clear();
  Names.clear();
}

namespace {

constexpr uint16_t kTopSlot = 0xFFFF;
constexpr std::string_view kSumIfMarker = "(SUMIF;";
constexpr std::string_view kCountIfMarker = "(COUNTIF;";

using TTokenList = std::vector<const TExpToken*>;

}  // namespace

// What planning one formula takes, kept for the next: its tokens, and per depth of IF calls
// the list being rewritten with its error exits.
struct TExpPlanner::TRoom {
  struct TLevel {
    TTokenList Tokens;
    std::vector<size_t> ErrorExits;
    std::vector<size_t> Ends;
  };
  std::vector<TExpToken> Tokens;
  TTokenList List;
  std::deque<TExpToken> Placeholders;  // pointers to them stay while more are added
  std::deque<TLevel> Levels;           // likewise

  TLevel& Level(size_t depth) {
    while (Levels.size() <= depth) Levels.emplace_back();
    return Levels[depth];
  }
};

namespace {

// Writes the steps of one formula. An IF call's result stands in its list as a placeholder
// token (every flag false) mapped to the slot holding the result; the evaluator rewrites the
// same way, except that a literal of 15 would count as an IF index before a ")" (then the
// formula is not planned).
class TPlanner {
 public:
  // tokens: the formula's own tokens; any other token in a list is a placeholder.
  TPlanner(ICalcExp& provider, TPlannedCode& code, uint32_t readBase,
           std::span<const TExpToken> tokens, TExpPlanner::TRoom& room)
      : Provider_(provider), Code_(code), ReadBase_(readBase), Tokens_(tokens), Room_(room) {
    Room_.Placeholders.clear();
  }

  // Counted past the 16-bit slots, so a formula with too many IF calls fails Fits() instead of
  // wrapping onto slots in use; the steps written meanwhile are dropped with the plan.
  uint16_t NewSlot() {
    const uint16_t slot = static_cast<uint16_t>(Slots_++);
    Emit(TPlanStep::NewSlot).A = slot;
    return slot;
  }
  uint16_t Slots() const { return static_cast<uint16_t>(Slots_); }
  bool Fits() const { return Slots_ < kTopSlot; }

  // Every token of a run of the evaluator's own (the formula without IF calls).
  bool PlanRun(std::span<const TExpToken* const> tokens, uint16_t slot) {
    const size_t begin = Code_.Ops.size();
    Emit(TPlanStep::RunBegin).A = slot;
    for (const TExpToken* token : tokens)
      if (!PlanToken(*token)) return false;
    Emit(TPlanStep::RunEnd);
    Code_.Ops[begin].Arg = static_cast<uint32_t>(Code_.Ops.size() - 1);
    return true;
  }

  // EvaluateConditional of a list into a slot; depth: how many IF calls hold the list.
  bool PlanConditional(TIfTokenSpan list, uint16_t slot, size_t depth = 0) {
    TExpPlanner::TRoom::TLevel& level = Room_.Level(depth);
    TTokenList& tokens = level.Tokens;
    tokens.assign(list.begin(), list.end());
    level.ErrorExits.clear();
    for (;;) {
      if (!Fits() || PlaceholderBeforeClose(tokens)) return false;
      size_t open, close;
      if (!FindLastIfCall(tokens, &open, &close)) break;
      const uint16_t result = NewSlot();
      if (!PlanIfCall(TIfTokenSpan(tokens).subspan(open, close + 1 - open), result, depth))
        return false;
      level.ErrorExits.push_back(Code_.Ops.size());
      TPlanOp& exit = Emit(TPlanStep::IfError);
      exit.A = result;
      exit.B = slot;
      tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(open),
                   tokens.begin() + static_cast<std::ptrdiff_t>(close) + 1);
      tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(open), Placeholder(result));
    }
    if (!PlanRun(tokens, slot)) return false;
    for (size_t at : level.ErrorExits) Code_.Ops[at].Arg = static_cast<uint32_t>(Code_.Ops.size());
    return true;
  }

 private:
  // Inline: a formula writes a dozen steps or so.
  [[gnu::always_inline]] TPlanOp& Emit(TPlanStep step) {
    TPlanOp op;
    op.Step = step;
    Code_.Ops.push_back(op);
    return Code_.Ops.back();
  }

  // A placeholder keeps its slot in Offset; it is told from the formula's tokens by where it
  // lives, so a lookup costs nothing however many IF calls the formula has.
  const TExpToken* Placeholder(uint16_t slot) {
    Room_.Placeholders.emplace_back().Offset = slot;
    return &Room_.Placeholders.back();
  }
  int SlotOf(const TExpToken* token) const {
    const TExpToken* first = Tokens_.data();
    const std::less<const TExpToken*> before;
    if (!before(token, first) && before(token, first + Tokens_.size())) return -1;
    return token->Offset;
  }
  bool PlaceholderBeforeClose(const TTokenList& tokens) const {
    for (size_t i = 1; i < tokens.size(); ++i)
      if (tokens[i]->IsClose && SlotOf(tokens[i - 1]) >= 0) return true;
    return false;
  }

  // EvaluateIfCall into a slot; its arguments' lists lie one deeper than the call's list.
  bool PlanIfCall(TIfTokenSpan call, uint16_t slot, size_t depth) {
    std::array<TIfTokenSpan, 3> args;
    bool split = false;
    try {
      split = SplitIfArguments(call, Room_.Level(depth).Ends, &args);
    } catch (...) {
      return false;  // the whole formula fails: left to the evaluator
    }
    if (!split) {
      Emit(TPlanStep::SetError).A = slot;
      return true;
    }
    const uint16_t condition = NewSlot();
    if (!PlanConditional(args[0], condition, depth + 1)) return false;
    const size_t branch = Code_.Ops.size();
    TPlanOp& op = Emit(TPlanStep::Branch);
    op.A = condition;
    op.B = slot;
    if (!PlanConditional(args[1], slot, depth + 1)) return false;
    const size_t jump = Code_.Ops.size();
    Emit(TPlanStep::Jump);
    Code_.Ops[branch].Arg = static_cast<uint32_t>(Code_.Ops.size());
    if (!PlanConditional(args[2], slot, depth + 1)) return false;
    Code_.Ops[jump].Arg = static_cast<uint32_t>(Code_.Ops.size());
    return true;
  }
  bool PlanRead(const std::string& name) {
    TCellBinding binding;
    if (!Provider_.BindCellRead(name, &binding) || !binding.Reader) return false;
    Emit(TPlanStep::Cell).Arg = static_cast<uint32_t>(Code_.Reads.size() - ReadBase_);
    Code_.Reads.push_back(binding);
    Code_.Names.push_back(name);
    return true;
  }

  bool PlanToken(const TExpToken& token) {
    if (const int slot = SlotOf(&token); slot >= 0) {
      Emit(TPlanStep::Literal).A = static_cast<uint16_t>(slot);
      return true;
    }
    switch (token.Kind) {
      case TTokenKind::Stop:
        Emit(TPlanStep::Stop);
        return true;
      case TTokenKind::Open:
        Emit(TPlanStep::Open);
        return true;
      case TTokenKind::Operand:
        return PlanOperand(token);
      case TTokenKind::Operator:
        switch (token.Operator) {
          case TOperatorKind::Call:
            Emit(TPlanStep::Call);
            return true;
          case TOperatorKind::NegativeNumber:  // pushes its number as a number operand does
            Emit(TPlanStep::Number).Arg = AddNumber(token.Number);
            return true;
          case TOperatorKind::Raise:
            return false;
          default:
            Emit(TPlanStep::Operator).Operator = static_cast<uint8_t>(token.Operator);
            return true;
        }
      default:  // aggregates and bad tokens
        return false;
    }
  }

  bool PlanOperand(const TExpToken& token) {
    switch (token.Operand) {
      case TOperandKind::Date:
      case TOperandKind::Text:
        Emit(token.Operand == TOperandKind::Date ? TPlanStep::Date : TPlanStep::Text).Arg =
            static_cast<uint32_t>(Code_.Texts.size());
        Code_.Texts.emplace_back(token.Payload());
        return true;
      case TOperandKind::Null:
        Emit(TPlanStep::Null);
        return true;
      case TOperandKind::Logical:
        Emit(TPlanStep::Logical).Flag = token.Flag ? 1 : 0;
        return true;
      case TOperandKind::Number:
        Emit(TPlanStep::Number).Arg = AddNumber(token.Number);
        return true;
      case TOperandKind::Cell:
        return PlanRead(token.Text);
      case TOperandKind::Area: {
        // An area pushes one operand per cell in the order asked, each bound.
        const size_t first = Code_.Reads.size();
        try {
          if (!Provider_.BindAreaReads(token.Text, &Code_.Names, &Code_.Reads)) return false;
        } catch (...) {
          return false;  // a malformed area: the evaluator raises it
        }
        if (Code_.Names.size() != Code_.Reads.size()) return false;
        for (size_t read = first; read < Code_.Reads.size(); ++read)
          Emit(TPlanStep::Cell).Arg = static_cast<uint32_t>(read - ReadBase_);
        return true;
      }
      default:  // periods and operands that raise
        return false;
    }
  }

  uint32_t AddNumber(long double number) {
    Code_.Numbers.push_back(number);
    return static_cast<uint32_t>(Code_.Numbers.size() - 1);
  }

  ICalcExp& Provider_;
  TPlannedCode& Code_;
  uint32_t ReadBase_;
  std::span<const TExpToken> Tokens_;
  TExpPlanner::TRoom& Room_;
  uint32_t Slots_ = 0;
};

}  // namespace

TExpPlanner::TExpPlanner() : Room_(std::make_unique<TRoom>()) {}
TExpPlanner::~TExpPlanner() = default;

bool PlanExp(std::string_view compiled, ICalcExp& provider, TPlannedCode& code,
             TPlannedExp* planned) {
  return TExpPlanner().Plan(compiled, provider, code, planned);
}

bool TExpPlanner::Plan(std::string_view compiled, ICalcExp& provider, TPlannedCode& code,
                       TPlannedExp* planned) {
  if (compiled.size() <= 2) return false;
  std::string_view body = compiled.substr(1);
  if (static_cast<unsigned char>(body[0]) <= 32) body.remove_prefix(1);
  static const std::string sumMarker = std::string(kSumIfMarker) + kSep;
  static const std::string countMarker = std::string(kCountIfMarker) + kSep;
  if (body.find(sumMarker) != std::string_view::npos ||
      body.find(countMarker) != std::string_view::npos)
    return false;
  size_t count = 0;
  try {
    count = ReadExpTokens(body, Room_->Tokens);
  } catch (...) {
    return false;
  }
  const std::span<const TExpToken> owned(Room_->Tokens.data(), count);
  TTokenList& tokens = Room_->List;
  tokens.clear();
  bool ifCall = false;  // as the evaluator tells a conditional formula
  for (size_t i = 0; i < owned.size(); ++i) {
    tokens.push_back(&owned[i]);
    ifCall = ifCall || (i > 0 && owned[i].IsClose && owned[i - 1].IsIfIndex);
  }
  size_t open, close;
  const bool conditional = ifCall && FindLastIfCall(tokens, &open, &close);

  const size_t ops = code.Ops.size(), numbers = code.Numbers.size(), texts = code.Texts.size(),
               reads = code.Reads.size();
  if (reads > std::numeric_limits<uint32_t>::max() / 2 ||
      ops > std::numeric_limits<uint32_t>::max() / 2)
    return false;
  TPlanner planner(provider, code, static_cast<uint32_t>(reads), owned, *Room_);
  bool done;
  if (conditional) {
    const uint16_t slot = planner.NewSlot();
    done = planner.PlanConditional(tokens, slot);
    if (done) {
      TPlanOp result;
      result.Step = TPlanStep::Result;
      result.A = slot;
      code.Ops.push_back(result);
    }
  } else {
    done = planner.PlanRun(tokens, kTopSlot);
  }
  if (!done || !planner.Fits()) {
    code.Ops.resize(ops);
    code.Numbers.resize(numbers);
    code.Texts.resize(texts);
    code.Reads.resize(reads);
    code.Names.resize(reads);
    return false;
  }
  planned->OpBegin = static_cast<uint32_t>(ops);
  planned->OpEnd = static_cast<uint32_t>(code.Ops.size());
  planned->ReadBegin = static_cast<uint32_t>(reads);
  planned->ReadEnd = static_cast<uint32_t>(code.Reads.size());
  planned->Slots = planner.Slots();
  planned->Type = compiled[0];
  return true;
}

// ---- running planned formulas (the evaluator's side)

TPlanView TPlanView::Of(const TPlannedCode& code, const TPlannedExp& planned) {
  TPlanView view;
  view.Ops = code.Ops.data();
  view.OpBegin = planned.OpBegin;
  view.OpEnd = planned.OpEnd;
  view.Numbers = code.Numbers.data();
  view.Texts = code.Texts.data();
  view.Reads = code.Reads.data() + planned.ReadBegin;
  view.Names.Strings = code.Names.data() + planned.ReadBegin;
  view.Slots = planned.Slots;
  view.Type = planned.Type;
  return view;
}

void TCalcExp::EvaluatePlanned(const TPlannedCode& code, const TPlannedExp& planned,
                               uint64_t boundAt, TDataRec* result) {
  EvaluatePlanned(TPlanView::Of(code, planned), boundAt, result);
}

void TCalcExp::EvaluatePlanned(const TPlanView& planned, uint64_t boundAt, TDataRec* result) {
  if (!result) return;
  BeginEvaluation(result);
  try {
    TSpareList<TDataRec*> lease(spareLists_);
    bool ok = true;
    if (planned.Slots == 0) {
      // No IF call: the formula is its own run alone (RunBegin, its steps, RunEnd).
      static const std::vector<TDataRec*> kNoSlots;
      ok = RunPlannedSteps(planned, planned.OpBegin + 1, planned.Ops[planned.OpBegin].Arg,
                           boundAt, kNoSlots, lease.List, result);
    } else {
      TSpareList<TDataRec*> slots(spareLists_);
      slots.List.resize(planned.Slots);
      RunPlanned(planned, boundAt, slots.List, lease.List, result, &ok);
    }
    FinishResult(planned.Type, ok, lease.List, result);
  } catch (...) {
    SetDataRecError(result);
  }
  --depth_;
}

[[gnu::flatten]] void TCalcExp::RunPlanned(const TPlanView& code, uint64_t boundAt,
                          std::vector<TDataRec*>& slots, Stack& top, TDataRec* result, bool* ok) {
  uint32_t at = code.OpBegin;
  while (at < code.OpEnd) {
    const TPlanOp& op = code.Ops[at];
    switch (op.Step) {
      case TPlanStep::NewSlot:
        slots[op.A] = NewValue();
        ++at;
        break;
      case TPlanStep::RunBegin:
        if (op.A == kTopSlot) {
          // The formula's own run: failures reach the caller.
          *ok = RunPlannedSteps(code, at + 1, op.Arg, boundAt, slots, top, result);
        } else {
          TDataRec* r = slots[op.A];
          EvaluatePlainRun(r, [&](Stack& stack) {
            return RunPlannedSteps(code, at + 1, op.Arg, boundAt, slots, stack, r);
          });
        }
        at = op.Arg + 1;
        break;
      case TPlanStep::IfError:
        if (slots[op.A]->Kind == dkError) {
          SetDataRecError(slots[op.B]);
          at = op.Arg;
        } else {
          ++at;
        }
        break;
      case TPlanStep::Branch: {
        const TDataRec* condition = slots[op.A];
        if (condition->Kind == dkLogical && condition->BoolValue) {
          ++at;
        } else if (condition->Kind == dkLogical || condition->Kind == dkEmpty) {
          at = op.Arg;
        } else {
          SetDataRecError(slots[op.B]);
          at = op.Arg - 1;  // the jump past the else part
        }
        break;
      }
      case TPlanStep::Jump:
        at = op.Arg;
        break;
      case TPlanStep::SetError:
        SetDataRecError(slots[op.A]);
        ++at;
        break;
      case TPlanStep::Result:
        top.push_back(slots[op.A]);
        ++at;
        break;
      default:
        throw core::Exception("Bad plan");
    }
  }
}

void TCalcExp::ReadPlannedCell(const TPlanView& code, uint32_t read, uint64_t boundAt,
                               TDataRec* v) {
  const TCellBinding& binding = code.Reads[read];
  if (binding.Reader && boundAt == CellBindingGeneration())
    binding.Reader->ReadBoundCell(binding, v);
  else
    Provider->GetCellValue(std::string(code.Names[read]), v);
}

// Flattened: the stack's pushes and the values' making are a step's most part, and a call each
// would double it.
[[gnu::flatten]] bool TCalcExp::RunPlannedSteps(const TPlanView& code, uint32_t begin, uint32_t end,
                               uint64_t boundAt, const std::vector<TDataRec*>& slots,
                               Stack& stack, TDataRec* result) {
  for (uint32_t at = begin; at < end; ++at) {
    const TPlanOp& op = code.Ops[at];
    switch (op.Step) {
      case TPlanStep::Stop:
        return true;
      case TPlanStep::Open: {
        TDataRec* v = NewValue();
        SetDataRecBracket(v, "(");
        stack.push_back(v);
        break;
      }
      case TPlanStep::Number:
      case TPlanStep::Null:
      case TPlanStep::Logical:
      case TPlanStep::Text:
      case TPlanStep::Date: {
        TDataRec* v = NewValue();
        switch (op.Step) {
          case TPlanStep::Number:
            SetDataRecFloat(v, code.Numbers[op.Arg]);
            break;
          case TPlanStep::Null:
            SetLiteralValue(TOperandKind::Null, {}, false, 0, v);
            break;
          case TPlanStep::Logical:
            SetLiteralValue(TOperandKind::Logical, {}, op.Flag != 0, 0, v);
            break;
          default:
            SetLiteralValue(op.Step == TPlanStep::Date ? TOperandKind::Date : TOperandKind::Text,
                            code.Texts[op.Arg], false, 0, v);
        }
        stack.push_back(v);
        break;
      }
      case TPlanStep::Cell: {
        if (!Provider) throw core::Exception("No provider");
        TDataRec* v = NewValue();
        ReadPlannedCell(code, op.Arg, boundAt, v);
        stack.push_back(v);
        break;
      }
      case TPlanStep::Operator:
        ApplyOperatorKind(static_cast<TOperatorKind>(op.Operator), stack);
        break;
      case TPlanStep::Call:
        CallFunction(stack);
        break;
      case TPlanStep::Literal: {
        // The IF result's literal token, run as the evaluator runs the token it inserts; a
        // number's token pushes its number, made here without the token.
        if (long double number = 0; LiteralNumber(*slots[op.A], &number)) {
          TDataRec* v = NewValue();
          SetDataRecFloat(v, number);
          stack.push_back(v);
          break;
        }
        const int step = RunToken(LiteralToken(*slots[op.A]), stack, result, false);
        if (step <= 0) return step == 0;
        break;
      }
      default:
        throw core::Exception("Bad plan");
    }
  }
  return true;
}

}  // namespace tw::engine
