/*
 * Runs compiled formula texts on a stack of values. EvaluateValue takes a program from the
 * caller's handle, from the map of known texts or by reading the tokens. It then runs the tokens
 * in order or, for a program marked conditional, first replaces its IF calls by their results, so
 * that a branch not chosen is not evaluated. Operands are pushed, operators and calls pop them and
 * push a result, and the top value at the end is the answer. Nested evaluations share the value
 * chunks, which only the outermost one rewinds. Cell, area and aggregate tokens need Provider.
 */
#include "formula/calc_exp.h"

#include <algorithm>
#include <array>
#include <span>
#include <cmath>

#include "core/exception.h"
#include "core/number_text.h"
#include "formula/exp_program.h"
#include "formula/function_routines.h"
#include "formula/function_table.h"
#include "formula/if_calls.h"
#include "formula/spare_list.h"
#include "formula/zz2hz.h"

namespace tw::engine {
namespace {

using core::Exception;
using TokenSpan = std::span<const TExpToken* const>;

// Programs kept by one evaluator before it forgets them all (a bound on memory, far above the
// formulas of a large report).
constexpr size_t kMaxPrograms = 1 << 16;

}  // namespace

// A formula read once and run many times. Refs points into Owned, and the cell tokens in Owned
// point into Reads, so these vectors must not grow or be copied once ReadProgram has filled them.
// A program is handed out as const, yet its cell and area tokens renew their bindings in place
// while it runs.
struct TCalcExp::TProgram {
  std::string Text;  // the compiled text
  std::vector<TExpToken> Owned;
  std::vector<TCellRead> Reads;  // the bound reads of the cell operands
  Tokens Refs;  // the owned tokens in order, kept for conditional programs
  bool Aggregates = false;
  bool Conditional = false;  // holds an IF call
};

// The calls fill one shared table. An index that none of them fills makes CallFunction throw,
// which turns the whole formula into an error.
TCalcExp::TCalcExp() {
  BindBuiltinFunctions(routines_);
  BindNumericFunctions(routines_);
  BindTextFunctions(routines_);
  BindDateFunctions(routines_);
  BindLogicalFunctions(routines_);
  BindContextFunctions(routines_);
}

TCalcExp::~TCalcExp() = default;

namespace {

constexpr size_t kValueChunk = 64;
// Chunks kept after a large evaluation (values beyond them are freed at the next one).
constexpr size_t kKeptValueChunks = 64;

}  // namespace

namespace {

// RoundToInt of a function index as its literal gives it: a small whole number is itself.
int FunctionIndexOf(long double number) {
  // Through a double, whose truncation to an integer leaves the x87 rounding mode alone (a
  // long double's switches it twice, which costs more than the rest of a call): a whole number
  // below a million is exact as a double, and one that is not whole does not come back equal.
  if (number >= 0 && number < 1e6L) {
    // 15.0 comes back equal and gives 15; 15.5 truncates to 15, differs, and is left to
    // RoundToInt. Negative numbers and NaN fail the range test and go there too.
    const int whole = static_cast<int>(static_cast<double>(number));
    if (static_cast<long double>(whole) == number) return whole;
  }
  return RoundToInt(number);
}

}  // namespace

// Each chunk is an array of its own, so growing valueChunks_ moves only the owning pointers and
// values already on a stack stay where they are. The caller gets the first value; the other 63 lie
// between nextValue_ and chunkEnd_.
TDataRec* TCalcExp::NextValueChunk() {
  if (chunksUsed_ == valueChunks_.size())
    valueChunks_.push_back(std::make_unique<TDataRec[]>(kValueChunk));
  TDataRec* first = valueChunks_[chunksUsed_++].get();
  nextValue_ = first + 1;
  chunkEnd_ = first + kValueChunk;
  return first;
}

std::string TCalcExp::Evaluate(std::string_view compiled) {
  TDataRec result;
  EvaluateValue(compiled, &result);
  return DataRecToDisplayText(&result);
}

void TCalcExp::EvaluateValue(std::string_view compiled, TDataRec* result,
                             std::shared_ptr<const void>* kept) {
  if (!result) return;
  // With at least three characters, body[0] exists and something is left after one leading
  // separator is dropped.
  if (compiled.size() <= 2) {
    *result = TDataRec();
    SetDataRecError(result);
    return;
  }
  char type = compiled[0];
  std::string_view body = compiled.substr(1);
  if (static_cast<unsigned char>(body[0]) <= 32) body.remove_prefix(1);
  BeginEvaluation(result);
  try {
    std::shared_ptr<const TProgram> program;
    // The handle counts only while its text equals the compiled one. After a change of the formula
    // the new text is read and replaces the program in the handle.
    if (kept && *kept) {
      auto known = std::static_pointer_cast<const TProgram>(*kept);
      if (known->Text == compiled) program = std::move(known);
    }
    if (!program) {
      // A formula kept by its caller is read for that place alone (no search by text).
      program = ProgramOf(compiled, body, !kept);
      if (kept) *kept = program;
    }
    TSpareList<TDataRec*> lease(spareLists_);
    Stack& stack = lease.List;
    bool ok = true;
    // Both ways leave their value on the stack, so FinishResult can treat them alike. The
    // conditional way works on Refs because it cuts tokens out of a list of pointers, which leaves
    // Owned intact for the next run.
    if (program->Conditional) {
      TDataRec* w = NewValue();
      EvaluateConditional(program->Refs, w);
      stack.push_back(w);
    } else {
      ok = RunTokens(program->Owned, stack, result, true);
    }
    FinishResult(type, ok, stack, result);
  } catch (...) {
    // Exceptions from the run end here as an error value, so depth_ is lowered again on this path
    // too and a failing nested formula does not unwind the outer one.
    SetDataRecError(result);
  }
  --depth_;
}

void TCalcExp::BeginEvaluation(TDataRec* result) {
  ClearValue(result);
  // Only the outermost evaluation may rewind the chunks and drop the literals: a cell read can
  // evaluate another formula on this evaluator while the outer stack still points to its values.
  // Up to 64 chunks of 64 values, 4096 in all, are kept for reuse.
  if (depth_ == 0) {
    nextValue_ = chunkEnd_ = nullptr;
    chunksUsed_ = 0;
    if (valueChunks_.size() > kKeptValueChunks) valueChunks_.resize(kKeptValueChunks);
    if (!literals_.empty()) literals_.clear();
  }
  ++depth_;
}

void TCalcExp::FinishResult(char type, bool ok, const Stack& stack, TDataRec* result) {
  // When ok is false, RunToken has already written the error into result.
  if (!ok || result->Kind == dkError) return;
  // A bracket marker only lives on the stack; as a result it means a malformed text.
  if (stack.empty() || stack.back()->Kind == dkBracket) {
    SetDataRecError(result);
    return;
  }
  CopyDataRec(stack.back(), result);
  // A text of type 'C' yields text: a number is converted, while an empty or error result keeps
  // its kind. A value that has no text form becomes an empty string.
  if (type == 'C' && result->Kind != dkEmpty && result->Kind != dkError) {
    std::string s;
    if (!GetDataRecText(result, &s)) s.clear();
    SetDataRecString(result, s);
  }
}

std::shared_ptr<const TCalcExp::TProgram> TCalcExp::ProgramOf(std::string_view compiled,
                                                              std::string_view body,
                                                              bool shared) {
  if (!shared) return ReadProgram(compiled, body);
  if (auto found = programs_.find(compiled); found != programs_.end()) return found->second;
  auto program = ReadProgram(compiled, body);
  // Clearing is possible even in a nested evaluation: each running EvaluateValue holds a shared
  // pointer to its program, which outlives its entry in the map.
  if (programs_.size() >= kMaxPrograms) programs_.clear();
  programs_.emplace(program->Text, program);
  return program;
}

std::shared_ptr<const TCalcExp::TProgram> TCalcExp::ReadProgram(std::string_view compiled,
                                                                std::string_view body) {
  auto program = std::make_shared<TProgram>();
  program->Text = std::string(compiled);
  program->Owned = ReadExpTokens(body);
  const size_t cells = static_cast<size_t>(
      std::count_if(program->Owned.begin(), program->Owned.end(), [](const TExpToken& token) {
        return token.Kind == TTokenKind::Operand && token.Operand == TOperandKind::Cell;
      }));
  // Sized to the exact count before any address is taken. Adding slots one by one could move those
  // the tokens already point to.
  program->Reads.resize(cells);
  size_t read = 0;
  bool ifCall = false;  // an IF index before a ")": what the search for an IF call looks for
  for (size_t i = 0; i < program->Owned.size(); ++i) {
    TExpToken& token = program->Owned[i];
    if (token.Kind == TTokenKind::Operand && token.Operand == TOperandKind::Cell)
      token.Read = &program->Reads[read++];
    ifCall = ifCall || (i > 0 && token.IsClose && program->Owned[i - 1].IsIfIndex);
  }
  const std::string sumMarker = std::string(kSumIfToken) + kSep;
  const std::string countMarker = std::string(kCountIfToken) + kSep;
  program->Aggregates = body.find(sumMarker) != std::string_view::npos ||
                        body.find(countMarker) != std::string_view::npos;
  // A text with SUMIF or COUNTIF is not marked conditional even when it holds IF calls, because
  // the conditional way runs tokens with aggregates off and would turn the aggregate into an
  // error. Its IF calls then go through the routine table with both branches evaluated.
  if (program->Aggregates || !ifCall) return program;  // runs over the owned tokens
  program->Refs.reserve(program->Owned.size());
  for (const TExpToken& token : program->Owned) program->Refs.push_back(&token);
  size_t open, close;
  program->Conditional = FindLastIfCall(program->Refs, &open, &close);
  // Swapping with a temporary frees the memory, which clear() would keep for as long as the
  // program lives.
  if (!program->Conditional) Tokens().swap(program->Refs);
  return program;
}

// True at the end of the list or at a Stop token, false once RunToken has put an error into
// result.
bool TCalcExp::RunTokens(const Tokens& tokens, Stack& stack, TDataRec* result, bool aggregates) {
  for (const TExpToken* token : tokens)
    if (const int step = RunToken(*token, stack, result, aggregates); step <= 0) return step == 0;
  return true;
}

bool TCalcExp::RunTokens(const std::vector<TExpToken>& tokens, Stack& stack, TDataRec* result,
                         bool aggregates) {
  for (const TExpToken& token : tokens)
    if (const int step = RunToken(token, stack, result, aggregates); step <= 0) return step == 0;
  return true;
}

// Returns 1 to go on, 0 to stop with the stack as it stands, and -1 after setting result to an
// error. An operation that merely fails on its operands is no reason for -1: it pushes an error
// value and the run goes on.
int TCalcExp::RunToken(const TExpToken& token, Stack& stack, TDataRec* result, bool aggregates) {
  switch (token.Kind) {
    case TTokenKind::Stop:
      return 0;
    case TTokenKind::SumIf:
    case TTokenKind::CountIf:
      if (!aggregates) {
        SetDataRecError(result);
        return -1;
      }
      if (token.Kind == TTokenKind::SumIf) CallAggregate(kFnSumIf, token.Payload(), 3, stack);
      else CallAggregate(kFnCountIf, token.Payload(), 2, stack);
      return 1;
    case TTokenKind::Open: {
      // Marks where the arguments of a call begin. Its kind, dkBracket, keeps it apart from a text
      // operand that happens to be "(".
      TDataRec* v = NewValue();
      SetDataRecBracket(v, "(");
      stack.push_back(v);
      return 1;
    }
    case TTokenKind::Operand:
      PushOperand(token, stack);
      return 1;
    case TTokenKind::Operator:
      ApplyOperator(token, stack);
      return 1;
    case TTokenKind::Bad:
      SetDataRecError(result);
      return -1;
  }
  return 1;
}

// Throws on an empty stack, so a text with too few operands ends as an error value through the
// handler in EvaluateValue.
TDataRec* TCalcExp::Pop(Stack& stack) {
  if (stack.empty()) throw Exception("Stack empty");
  TDataRec* top = stack.back();
  stack.pop_back();
  return top;
}

std::string_view TCalcExp::BalanceDecimals() {
  // The text of the count, written again only when the count changes.
  const int count = Provider ? Provider->GetBalanceDecimals() : -1;
  // The test for empty text makes the first call write it whatever balanceCount_ holds. Without a
  // provider the count is -1. The returned view holds until the count changes.
  if (count != balanceCount_ || balanceText_.empty()) {
    balanceCount_ = count;
    balanceText_ = std::to_string(count);
  }
  return balanceText_;
}

void TCalcExp::PushOperand(const TExpToken& token, Stack& stack) {
  TDataRec* v = NewValue();
  switch (token.Operand) {
    case TOperandKind::Raise:
      throw Exception("Bad operand: " + token.Text);
    case TOperandKind::Date:
    case TOperandKind::Text:
    case TOperandKind::Null:
    case TOperandKind::Logical:
    case TOperandKind::Number:
      SetLiteralValue(token.Operand, token.Payload(), token.Flag, token.Number, v);
      break;
    case TOperandKind::Area: {
      // An area adds one operand per cell; the area itself is no operand.
      if (!Provider) throw Exception("No provider");
      const TBoundReads& bound = BoundReads(token);
      if (bound.ByName) {
        std::vector<std::string> names;
        Provider->GetCellIterator(token.Text, &names);
        for (const std::string& name : names) {
          TDataRec* cell = NewValue();
          Provider->GetCellValue(name, cell);
          stack.push_back(cell);
        }
        return;
      }
      // By index: a read may evaluate formulas that bind this token again.
      for (size_t i = 0; i < bound.Names.size() && i < bound.Cells.size(); ++i) {
        TDataRec* cell = NewValue();
        // Reading an earlier cell of the area may have moved the generation on; the remaining
        // cells are then read by name. The empty name passed below is enough, because a binding
        // list that is not ByName has a reader for each cell.
        if (bound.Generation == CellBindingGeneration()) {
          ReadCell(bound.Cells[i], bound.Generation, {}, cell);
        } else {
          // Copied because the read may bind this token again and rewrite bound.Names while the
          // name is in use.
          const std::string name = bound.Names[i];
          Provider->GetCellValue(name, cell);
        }
        stack.push_back(cell);
      }
      return;
    }
    case TOperandKind::Period: {
      std::string ref(token.Payload());
      // With DefaultReport "R", the reference "B2" becomes "R->B2"; one that already holds "->" is
      // passed on as it is.
      if (ref.find("->") == std::string::npos && !DefaultReport.empty()) {
        ref = DefaultReport + "->" + ref;
      }
      if (!Provider) throw Exception("No provider");
      Provider->GetPeriodCellValue(token.Offset, ref, v);
      break;
    }
    case TOperandKind::Cell: {
      if (!Provider) throw Exception("No provider");
      TCellRead* read = token.Read;
      if (!read) {
        Provider->GetCellValue(token.Text, v);
        break;
      }
      // A binding holds for one provider and one generation, so a change of either binds the cell
      // again before it is read.
      if (read->For != Provider || read->At != CellBindingGeneration()) BindCell(token, *read);
      ReadCell(read->Binding, read->At, token.Text, v);
      break;
    }
  }
  stack.push_back(v);
}

void TCalcExp::SetLiteralValue(TOperandKind kind, std::string_view payload, bool flag,
                               long double number, TDataRec* v) {
  switch (kind) {
    case TOperandKind::Date:
      SetDataRecDate(v, payload);
      v->IsLiteral = true;
      break;
    case TOperandKind::Text:
      SetDataRecString(v, payload);
      v->IsLiteral = true;
      break;
    case TOperandKind::Null:
      SetDataRecNull(v);
      v->IsLiteral = true;
      break;
    case TOperandKind::Logical:
      SetDataRecBool(v, flag);
      v->IsLiteral = true;
      break;
    // Unlike the kinds above, a number is not marked as a literal.
    default:  // a number
      SetDataRecFloat(v, number);
      break;
  }
}

// The name serves only the way through the provider; a caller that passes none must have a current
// binding with a reader. Provider must be set.
void TCalcExp::ReadCell(const TCellBinding& binding, uint64_t boundAt, std::string_view name,
                        TDataRec* v) {
  if (binding.Reader && boundAt == CellBindingGeneration())
    binding.Reader->ReadBoundCell(binding, v);
  else
    Provider->GetCellValue(std::string(name), v);
}

void TCalcExp::BindCell(const TExpToken& token, TCellRead& read) {
  const uint64_t generation = CellBindingGeneration();
  TCellBinding binding;
  // A cell that cannot be bound is stored as an empty binding of the current generation. ReadCell
  // then goes by name, and the provider is not asked to bind it again until the generation
  // changes.
  if (!Provider->BindCellRead(token.Text, &binding) || !binding.Reader) binding = TCellBinding();
  read.Binding = binding;
  read.For = Provider;
  // Binding that changed the generation itself leaves nothing current.
  read.At = CellBindingGeneration() == generation ? generation : 0;
}

// Returns the bindings kept on the token, rebuilt when the provider or the generation differs. The
// reference points into the token, so a nested read of the same area can refill it while the
// caller is still walking through it.
const TBoundReads& TCalcExp::BoundReads(const TExpToken& token) {
  const uint64_t generation = CellBindingGeneration();
  TBoundReads* bound = token.Bound.get();
  if (bound && bound->Provider == Provider && bound->Generation == generation) return *bound;
  if (!bound) {
    token.Bound = std::make_unique<TBoundReads>();
    bound = token.Bound.get();
  }
  bound->Provider = Provider;
  bound->Generation = generation;
  bound->Names.clear();
  bound->Cells.clear();
  bound->ByName = false;
  const auto bind = [&](const std::string& name) {
    TCellBinding binding;
    if (!Provider->BindCellRead(name, &binding) || !binding.Reader) {
      binding = TCellBinding();
      bound->ByName = true;
    }
    bound->Cells.push_back(binding);
  };
  // The cell names are kept only when the provider binds every one (its areas follow the
  // cells' shape); otherwise the area is read by names asked anew each time.
  Provider->GetCellIterator(token.Text, &bound->Names);
  for (const std::string& name : bound->Names) bind(name);
  // One cell without a binding is enough to read the whole area by name. The entry itself stays
  // current, so the cells are not bound again until the generation changes.
  if (bound->ByName) {
    bound->Names.clear();
    bound->Cells.clear();
  }
  // Binding that changed the generation itself leaves nothing current.
  if (CellBindingGeneration() != generation) bound->Generation = 0;
  return *bound;
}

void TCalcExp::ApplyOperator(const TExpToken& token, Stack& stack) {
  if (token.Operator == TOperatorKind::Call) {
    CallFunction(stack);
    return;
  }
  // These two kinds need the token's own number or text; the remaining ones need no more than the
  // kind and the stack. A negative number is an operand in effect: it pushes a value and pops
  // nothing.
  switch (token.Operator) {
    case TOperatorKind::NegativeNumber: {
      TDataRec* r = NewValue();
      SetDataRecFloat(r, token.Number);
      stack.push_back(r);
      return;
    }
    case TOperatorKind::Raise:
      throw Exception("Invalid number: " + token.Text);
    default:
      ApplyOperatorKind(token.Operator, stack);
  }
}

// Flattened as a planned step is (formula/planned_exp.cpp).
[[gnu::flatten]] void TCalcExp::ApplyOperatorKind(TOperatorKind kind, Stack& stack) {
  TDataRec* r = NewValue();
  bool ok = false;
  switch (kind) {
    case TOperatorKind::Not:
      ok = DataRecNot(*Pop(stack), r);
      break;
    case TOperatorKind::Negate:
      ok = DataRecNegate(*Pop(stack), r);
      break;
    default: {
      // The right operand lies on top: for 5 - 3 the first pop gives 3 as b, the second 5 as a.
      TDataRec* b = Pop(stack);
      TDataRec* a = Pop(stack);
      switch (kind) {
        case TOperatorKind::And: ok = DataRecAnd(*a, *b, r); break;
        case TOperatorKind::Or: ok = DataRecOr(*a, *b, r); break;
        case TOperatorKind::Add: ok = DataRecAdd(*a, *b, r); break;
        case TOperatorKind::Sub: ok = DataRecSub(*a, *b, r); break;
        case TOperatorKind::Mul: ok = DataRecMul(*a, *b, r); break;
        case TOperatorKind::Div: ok = DataRecDiv(*a, *b, r); break;
        case TOperatorKind::Concat: ok = DataRecConcat(*a, *b, r); break;
        case TOperatorKind::Equal:
        case TOperatorKind::NotEqual:
        case TOperatorKind::Less:
        case TOperatorKind::Greater:
        case TOperatorKind::LessEqual:
        case TOperatorKind::GreaterEqual:
          ok = DataRecCompare(CompareOpOf(kind), *a, *b, BalanceDecimals(), r);
          break;
        default: ok = false; break;
      }
    }
  }
  // A failed operation leaves an error value on the stack instead of throwing, so the operators
  // that follow decide what becomes of it.
  if (!ok) SetDataRecError(r);
  stack.push_back(r);
}

// The stack holds "(", the arguments and, on top, the function index. Arguments are popped from
// the end, so routines get them in reverse: for IF(c, x, y), args[0] is y, args[1] is x and
// args[2] is c. A missing "(" runs the stack empty and throws.
[[gnu::flatten]] void TCalcExp::CallFunction(Stack& stack) {
  TDataRec* top = Pop(stack);
  int index = -1;
  if (top->Kind == dkInteger) index = top->IntValue;
  else if (top->Kind == dkNumber) index = FunctionIndexOf(top->FloatValue);
  TSpareList<TDataRec*> lease(spareLists_);
  TExpParams& args = lease.List;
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
  // An index outside the table, or a top value that is no number (index -1), gives an error value
  // and not an exception.
  if (index < 0 || index >= kFunctionCount) {
    SetDataRecError(r);
  } else {
    // Set before each call. A routine that evaluates another formula on this evaluator may find it
    // changed afterwards, so it has to read the index first.
    FunctionIndex = index;
    routines_[index](*this, r, args);
  }
  stack.push_back(r);
}

// With "~" as the separator and three parts, "~A~;~B~;~C%)%" gives A, B and C; the last part takes
// all that remains. The parts are passed as unevaluated text and in written order, unlike the
// arguments in CallFunction, and they go to the provider instead of the routine table.
void TCalcExp::CallAggregate(int index, std::string_view token, int parts, Stack& stack) {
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

// Each round evaluates one IF call and puts a single literal in its place, until none is left and
// the rest runs as a plain list. In 1 + IF(c, 2, 3) with c true, the tokens of the call shrink to
// the literal 2 and the plain run gives 3. The work is done on a copy, so the source list stays
// whole for the next evaluation.
void TCalcExp::EvaluateConditional(TokenSpan source, TDataRec* r) {
  TSpareList<const TExpToken*> lease(spareTokenLists_);
  Tokens& tokens = lease.List;
  tokens.assign(source.begin(), source.end());
  for (;;) {
    size_t open, close;
    if (!FindLastIfCall(tokens, &open, &close)) {
      EvaluatePlain(tokens, r);
      return;
    }
    TDataRec* w = NewValue();
    EvaluateIfCall(TokenSpan(tokens).subspan(open, close + 1 - open), w);
    // An error from an IF call ends the whole list at once; it does not become a value that a
    // later operator could absorb.
    if (w->Kind == dkError) {
      SetDataRecError(r);
      return;
    }
    // The spans given to EvaluateIfCall point into this list, so it is changed only after that
    // call has returned. The list then holds the address of the new literal, which is why
    // literals_ must keep its elements in place as it grows and is emptied only by an outermost
    // evaluation.
    tokens.erase(tokens.begin() + open, tokens.begin() + close + 1);
    literals_.push_back(LiteralToken(*w));
    tokens.insert(tokens.begin() + open, &literals_.back());
  }
}

// Evaluates the condition and then just the branch it selects, each through EvaluateConditional,
// so IF calls inside them are handled the same way. argumentEnds_ is shared by nested calls and is
// used only here, before the recursion begins.
void TCalcExp::EvaluateIfCall(TokenSpan call, TDataRec* r) {
  std::array<TokenSpan, 3> args;
  if (!SplitIfArguments(call, argumentEnds_, &args)) {
    SetDataRecError(r);
    return;
  }
  TDataRec* condition = NewValue();
  EvaluateConditional(args[0], condition);
  // An empty condition selects the third argument, as false does. A condition that is neither
  // empty nor logical, such as a number or an error, makes the call an error.
  if (condition->Kind == dkEmpty) {
    EvaluateConditional(args[2], r);
  } else if (condition->Kind == dkLogical) {
    EvaluateConditional(condition->BoolValue ? args[1] : args[2], r);
  } else {
    SetDataRecError(r);
  }
}

// Runs a list without IF calls on a stack of its own; an aggregate token in it gives an error.
void TCalcExp::EvaluatePlain(const Tokens& tokens, TDataRec* r) {
  EvaluatePlainRun(r, [&](Stack& stack) { return RunTokens(tokens, stack, r, false); });
}

// An empty value gives 0 where that is allowed. On false, *i is left as it was.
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

// Empty gives 0 or, where it is not allowed, false; other kinds depend on GetDataRecFloat, so
// unlike ValueToIntArg this can also fail on a value that is not empty.
bool TCalcExp::ValueToFloatArg(const TDataRec* v, long double* x, bool empty_allowed) {
  if (!v) return false;
  if (v->Kind == dkEmpty) {
    if (!empty_allowed) return false;
    *x = 0;
    return true;
  }
  return GetDataRecFloat(v, x);
}

// Where empty is not allowed, an empty value is not refused here but left to GetDataRecText.
bool TCalcExp::ValueToTextArg(const TDataRec* v, std::string* s, bool empty_allowed) {
  if (!v) return false;
  if (v->Kind == dkEmpty && empty_allowed) {
    s->clear();
    return true;
  }
  return GetDataRecText(v, s);
}

// An allowed empty value counts as true, whereas an empty IF condition selects the third argument.
bool TCalcExp::ValueToBoolArg(const TDataRec* v, bool* b, bool empty_allowed) {
  if (!v) return false;
  if (v->Kind == dkEmpty && empty_allowed) {
    *b = true;
    return true;
  }
  return GetDataRecBool(v, b);
}

}  // namespace tw::engine
