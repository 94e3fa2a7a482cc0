#pragma once
// A compiled formula's tokens read once: each token classified, its literal read and its
// operator looked up, so that evaluating the formula again only runs them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formula/calc_provider.h"

namespace tw::engine {

struct TDataRec;
enum class CompareOp;

// The aggregate tokens of compiled formulas: "(SUMIF;" or "(COUNTIF;" ... "%)%".
inline constexpr std::string_view kSumIfToken = "(SUMIF;";
inline constexpr std::string_view kCountIfToken = "(COUNTIF;";
inline constexpr std::string_view kAggregateEnd = "%)%";

enum class TTokenKind : uint8_t {
  Stop,       // an empty token: the run ends there
  SumIf,      // "(SUMIF;" ... "%)%" (an aggregate only where aggregates are read)
  CountIf,    // "(COUNTIF;" ... "%)%"
  Open,       // "("
  Operand,    // see TOperandKind
  Operator,   // see TOperatorKind
  Bad,        // no operand or operator: the result is the error value
};

enum class TOperandKind : uint8_t {
  Raise,    // a token that fails when pushed (the error literal, a bad number or offset)
  Date,     // "#...#": Payload the date text
  Text,     // "\"...\"": Payload the text
  Area,     // a cell area: Text asked from the provider
  Period,   // "@<digits>ref": Offset and Payload the reference
  Null,     // NULL in any case
  Logical,  // T, F, TRUE, FALSE in any case: Flag the value
  Cell,     // a cell name: Text
  Number,   // Number
};

enum class TOperatorKind : uint8_t {
  Call,            // ")": calls the function whose index is on top
  NegativeNumber,  // "-" and a number literal: Number (Raise when the number is bad)
  Raise,           // "-" and a number literal that does not read
  Not,
  Negate,
  And,
  Or,
  Add,
  Sub,
  Mul,
  Div,
  Concat,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  Unknown,  // pops two operands and gives the error value
};

// The reads of an area operand bound for one provider (ICalcExp::BindCellRead), good while
// the binding generation stays.
struct TBoundReads {
  const void* Provider = nullptr;
  uint64_t Generation = 0;
  std::vector<std::string> Names;   // the area's cells
  std::vector<TCellBinding> Cells;  // one per name
  bool ByName = false;              // not bound: read by the names asked each time
};

// A cell operand's read as last bound for a provider (For) at a binding generation (At).
struct TCellRead {
  TCellBinding Binding;
  const void* For = nullptr;
  uint64_t At = 0;
};

// What reading a token's text tells (kept apart so that a token is read again cheaply).
struct TExpTokenClass {
  long double Number = 0;
  int Offset = 0;
  uint32_t PayloadAt = 0, PayloadSize = 0;  // the payload (see the kinds): a part of Text
  TTokenKind Kind = TTokenKind::Bad;
  TOperandKind Operand = TOperandKind::Raise;
  TOperatorKind Operator = TOperatorKind::Unknown;
  bool Flag = false;
  // For the IF rewriting: ")" , "(", the IF function index "15", a splitting operator.
  bool IsClose = false, IsOpen = false, IsIfIndex = false, IsSplit = false;
};

// A field added here is also reset where a token is read again (ReadExpToken).
struct TExpToken : TExpTokenClass {
  std::string Text;  // the token as compiled
  // A cell operand's bound read, a place its owner gives it (none: read by name each time).
  TCellRead* Read = nullptr;
  // An area operand's reads, made on first use.
  mutable std::unique_ptr<TBoundReads> Bound;

  std::string_view Payload() const {
    return std::string_view(Text).substr(PayloadAt, PayloadSize);
  }
};

// The comparison of a comparing operator (Equal for any other operator).
CompareOp CompareOpOf(TOperatorKind kind);

// One token classified.
TExpToken ReadExpToken(std::string_view text);
// The same into a token in use (its text's storage is kept): every field as a fresh token.
void ReadExpToken(std::string_view text, TExpToken& token);

// The literal that stands for an IF result when its call is replaced by it ("NULL", digits,
// "T"/"F", a quoted text, "#date#"; empty for other kinds).
std::string LiteralText(const TDataRec& value);
// ReadExpToken(LiteralText(value)), made without the text where the value allows (numbers
// from 1e-4 below 1e18, integers, logicals, empty); such a token's Text is left empty (only
// operators and cells are told by their text).
TExpToken LiteralToken(const TDataRec& value);
// The number of LiteralToken's number for a number or an integer (a negative one is the
// operator that pushes it): what running that token pushes. False for other values.
bool LiteralNumber(const TDataRec& value, long double* number);

// The tokens of a compiled formula's body; raises core::Exception for an aggregate without
// its end mark.
std::vector<TExpToken> ReadExpTokens(std::string_view body);
// The same into the first elements of room, which grows as needed (elements past the count
// are left as they were, for the next formula to reuse); gives the count.
size_t ReadExpTokens(std::string_view body, std::vector<TExpToken>& room);

}  // namespace tw::engine
