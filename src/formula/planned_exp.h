#pragma once
// Planned formulas: a compiled formula read once into a few small steps with its cell reads
// bound, kept with many others in shared arrays (a calculation plan reads them in order).
// TCalcExp::EvaluatePlanned runs the steps and gives exactly what evaluating the compiled text
// gives; PlanExp refuses texts holding what the steps do not cover (those are evaluated by
// text as before).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formula/calc_provider.h"

namespace tw::engine {

enum class TPlanStep : uint8_t {
  Open,       // pushes a bracket
  Number,     // Arg: index into Numbers
  Null,
  Logical,    // Flag: the value
  Text,       // Arg: index into Texts
  Date,       // Arg: index into Texts
  Cell,       // Arg: index into Reads (and Names)
  Operator,   // Operator: not, negate, the binary and comparing operators
  Call,       // calls the function whose index is on top
  Stop,       // an empty token: the run ends there
  Literal,    // A: the slot whose value stands here as an IF result's literal
  NewSlot,    // A: a fresh value for the slot
  RunBegin,   // A: the slot the run's result goes to (0xFFFF: the formula's result); Arg: its RunEnd
  RunEnd,
  IfError,    // A: a slot holding an IF result, B: the list's slot: an error ends the list (Arg)
  Branch,     // A: condition slot, B: result slot, Arg: the else part (an error goes to Arg - 1)
  Jump,       // Arg: where to go on
  SetError,   // A: the slot
  Result,     // A: the slot holding a conditional formula's result
};

struct TPlanOp {
  TPlanStep Step = TPlanStep::Stop;
  uint8_t Flag = 0;
  uint8_t Operator = 0;  // a TOperatorKind
  uint16_t A = 0, B = 0;
  uint32_t Arg = 0;
};

// The shared arrays of planned formulas.
struct TPlannedCode {
  std::vector<TPlanOp> Ops;
  std::vector<long double> Numbers;
  std::vector<std::string> Texts;
  std::vector<TCellBinding> Reads;
  std::vector<std::string> Names;  // per read: its name, read by name once the binding is stale

  void Clear();
};

// One planned formula: its steps and reads in the shared arrays.
struct TPlannedExp {
  uint32_t OpBegin = 0, OpEnd = 0;
  uint32_t ReadBegin = 0, ReadEnd = 0;
  uint16_t Slots = 0;
  char Type = ' ';  // the compiled text's type letter
};

// The names of a planned formula's reads, from its first read on: strings of a list, or packed
// (each name's end as a 16-bit count of characters from the first, then the characters).
struct TPlanNames {
  const std::string* Strings = nullptr;
  const char* Packed = nullptr;  // when Strings is none
  uint32_t Count = 0;            // of packed names

  std::string_view operator[](size_t read) const;
};

// Where a run finds one planned formula: its steps [OpBegin, OpEnd) of Ops (jumps name places
// of Ops), the numbers and texts its steps name by index, its reads and their names from the
// formula's first read on. The arrays may be the shared ones or a copy of the formula's alone.
struct TPlanView {
  const TPlanOp* Ops = nullptr;
  uint32_t OpBegin = 0, OpEnd = 0;
  const long double* Numbers = nullptr;
  const std::string* Texts = nullptr;
  const TCellBinding* Reads = nullptr;
  TPlanNames Names;
  uint16_t Slots = 0;
  char Type = ' ';

  // The formula as it lies in the shared arrays.
  static TPlanView Of(const TPlannedCode& code, const TPlannedExp& planned);
};

// Plans a compiled text for a provider: its cell operands and areas bound through the provider
// (at the binding generation the caller notes). False, with the arrays as they were, for a text
// the plan does not run (aggregates, periods, bad tokens, a read the provider does not bind,
// IF calls whose rewriting depends on values).
bool PlanExp(std::string_view compiled, ICalcExp& provider, TPlannedCode& code,
             TPlannedExp* planned);

// PlanExp for many formulas one after another: the room their tokens and IF rewriting take is
// kept from one formula to the next.
class TExpPlanner {
 public:
  TExpPlanner();
  ~TExpPlanner();
  TExpPlanner(const TExpPlanner&) = delete;
  TExpPlanner& operator=(const TExpPlanner&) = delete;

  bool Plan(std::string_view compiled, ICalcExp& provider, TPlannedCode& code,
            TPlannedExp* planned);

  struct TRoom;  // the room kept (planned_exp.cpp)

 private:
  std::unique_ptr<TRoom> Room_;
};

}  // namespace tw::engine
