#pragma once
// TCalcExp: evaluates compiled formulas against a provider. Failures never escape: they make
// the result the error value. Re-entrant on one thread (a provider may evaluate other
// formulas with the same evaluator while one is running).
#include <array>
#include <deque>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formula/calc_provider.h"
#include "formula/data_rec.h"
#include "formula/spare_list.h"

namespace tw::engine {

class TCalcExp;
struct TExpToken;
struct TBoundReads;
struct TCellRead;
struct TPlannedCode;
struct TPlannedExp;
struct TPlanOp;
struct TPlanView;
enum class TOperandKind : uint8_t;
enum class TOperatorKind : uint8_t;
// A function routine: writes the result r from the arguments (element 0 the last argument).
using FunctionRoutine = void (*)(TCalcExp& calc, TDataRec* r, const TExpParams& args);

class TCalcExp {
 public:
  TCalcExp();
  ~TCalcExp();
  TCalcExp(const TCalcExp&) = delete;
  TCalcExp& operator=(const TCalcExp&) = delete;

  // The display text of the result ("T"/"F", empty for empty, character 3 for the error).
  std::string Evaluate(std::string_view compiled);
  // Writes the result into *result (the error value on any failure). kept, when given, is a
  // place the caller keeps beside the compiled text: the text's tokens are kept there and used
  // again while they belong to the same text (no search by text).
  void EvaluateValue(std::string_view compiled, TDataRec* result,
                     std::shared_ptr<const void>* kept = nullptr);
  // EvaluateValue of a planned formula's text (formula/planned_exp.h), its reads bound at the
  // binding generation boundAt (read by name once it moved on).
  void EvaluatePlanned(const TPlannedCode& code, const TPlannedExp& planned, uint64_t boundAt,
                       TDataRec* result);
  void EvaluatePlanned(const TPlanView& planned, uint64_t boundAt, TDataRec* result);

  // True when a routine is bound to the function index (all but _N, _S and PLANAR).
  bool HasRoutine(int index) const {
    return index >= 0 && index < static_cast<int>(routines_.size()) && routines_[index];
  }

  // A value owned by the evaluator, alive until the next top-level evaluation; as fresh as a
  // new value (texts keep their storage for the next use).
  TDataRec* NewValue() {
    TDataRec* v = nextValue_ != chunkEnd_ ? nextValue_++ : NextValueChunk();
    ClearValue(v);
    return v;
  }
  // Makes a value as a fresh one (its text keeps its storage).
  static void ClearValue(TDataRec* v) {
    v->IntValue = 0;
    v->BoolValue = 0;
    v->TextValue.clear();
    v->FloatValue = 0;
    v->Kind = dkEmpty;
    v->IsLiteral = false;
    v->Decimals.clear();
  }

  // Argument readers for providers. Each answers false for a missing value and for an empty
  // one when empty is not allowed (an allowed empty reads as 0, 0, '' or true); the text and
  // logical readers also refuse the kinds they cannot read.
  static bool ValueToIntArg(const TDataRec* v, int32_t* i, bool empty_allowed);
  static bool ValueToFloatArg(const TDataRec* v, long double* x, bool empty_allowed);
  static bool ValueToTextArg(const TDataRec* v, std::string* s, bool empty_allowed);
  static bool ValueToBoolArg(const TDataRec* v, bool* b, bool empty_allowed);

  int FunctionIndex = -1;
  ICalcExp* Provider = nullptr;  // not owned; set by the owner
  std::string DefaultReport;
  bool CollectReferences = false;
  std::set<std::string> References;

 private:
  using Tokens = std::vector<const TExpToken*>;
  using Stack = std::vector<TDataRec*>;
  struct TProgram;
  // Compiled texts by their full text (a view of the program's own copy); the tokens of a
  // formula are read once.
  using TPrograms = std::unordered_map<std::string_view, std::shared_ptr<const TProgram>>;

  // The program of a compiled text; shared: found by its text among those read before.
  std::shared_ptr<const TProgram> ProgramOf(std::string_view compiled, std::string_view body,
                                            bool shared);
  std::shared_ptr<const TProgram> ReadProgram(std::string_view compiled, std::string_view body);
  bool RunTokens(const Tokens& tokens, Stack& stack, TDataRec* result, bool aggregates);
  bool RunTokens(const std::vector<TExpToken>& tokens, Stack& stack, TDataRec* result,
                 bool aggregates);
  // One token run: 1 goes on, 0 ends the run (true), -1 ends it failed (false).
  int RunToken(const TExpToken& token, Stack& stack, TDataRec* result, bool aggregates);
  void PushOperand(const TExpToken& token, Stack& stack);
  // The literal kinds of operands (date, text, null, logical; anything else a number).
  static void SetLiteralValue(TOperandKind kind, std::string_view payload, bool flag,
                              long double number, TDataRec* v);
  // A bound cell read while its generation stays, else the cell read by name.
  void ReadCell(const TCellBinding& binding, uint64_t boundAt, std::string_view name,
                TDataRec* v);
  // ReadCell of a planned formula's read: its name, which lies apart from what a run reads, is
  // read only when the binding is not current.
  void ReadPlannedCell(const TPlanView& code, uint32_t read, uint64_t boundAt, TDataRec* v);
  void ApplyOperator(const TExpToken& token, Stack& stack);
  // Not, negate, the binary and the comparing operators.
  void ApplyOperatorKind(TOperatorKind kind, Stack& stack);
  // The start of an evaluation (result emptied, the values of a top-level one handed back) and
  // the result from the stack of its run.
  void BeginEvaluation(TDataRec* result);
  void FinishResult(char type, bool ok, const Stack& stack, TDataRec* result);
  // A run of a part on a stack of its own into r: failures make r the error value.
  template <typename Run>
  void EvaluatePlainRun(TDataRec* r, Run run) {
    SetDataRecNull(r);
    try {
      TSpareList<TDataRec*> lease(spareLists_);
      Stack& stack = lease.List;
      if (run(stack) && r->Kind != dkError) {
        CopyDataRec(Pop(stack), r);
        if (r->Kind == dkBracket) SetDataRecError(r);
      }
    } catch (...) {
      SetDataRecError(r);
    }
  }
  // The planned steps from begin to end; slots hold the values of IF calls and their lists.
  void RunPlanned(const TPlanView& code, uint64_t boundAt, std::vector<TDataRec*>& slots,
                  Stack& top, TDataRec* result, bool* ok);
  // The steps of one run (RunToken's answer: 1 goes on, 0 ends true, -1 ends false).
  bool RunPlannedSteps(const TPlanView& code, uint32_t begin, uint32_t end, uint64_t boundAt,
                       const std::vector<TDataRec*>& slots, Stack& stack, TDataRec* result);
  // The token's reads bound for the current provider and generation (bound again if not).
  // A cell token bound for the current provider and generation.
  void BindCell(const TExpToken& token, TCellRead& read);
  // An area token's reads bound for the current provider and generation (bound again if not).
  const TBoundReads& BoundReads(const TExpToken& token);
  void CallFunction(Stack& stack);
  void CallAggregate(int index, std::string_view token, int parts, Stack& stack);
  void EvaluateConditional(std::span<const TExpToken* const> tokens, TDataRec* r);
  void EvaluateIfCall(std::span<const TExpToken* const> call, TDataRec* r);
  void EvaluatePlain(const Tokens& tokens, TDataRec* r);
  TDataRec* Pop(Stack& stack);
  // The balance decimals as text (valid until the next call).
  std::string_view BalanceDecimals();

  int depth_ = 0;
  // The first value of the next chunk (made when there is none yet).
  TDataRec* NextValueChunk();
  // The values handed out since the top-level evaluation began, in chunks kept for the next:
  // the next value to hand out, the end of its chunk, the chunks in use.
  std::vector<std::unique_ptr<TDataRec[]>> valueChunks_;
  TDataRec* nextValue_ = nullptr;
  TDataRec* chunkEnd_ = nullptr;
  size_t chunksUsed_ = 0;
  // Operand stacks and argument lists given back for the next run (no allocation per run).
  std::vector<std::vector<TDataRec*>> spareLists_;
  std::vector<Tokens> spareTokenLists_;
  std::vector<size_t> argumentEnds_;  // scratch of the IF argument split
  std::deque<TExpToken> literals_;  // IF results put in place of their calls
  TPrograms programs_;
  int balanceCount_ = -1;
  std::string balanceText_;
  std::array<FunctionRoutine, 154> routines_{};
};

}  // namespace tw::engine
