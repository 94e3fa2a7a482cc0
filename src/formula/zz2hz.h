#pragma once
// TZz2Hz: converts infix formula text into the compiled postfix form, checking types on the
// way. A compiled text is the result letter, the character of code 1, then the postfix items
// each separated by that character; a call is "(", its arguments, the function index, ")".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::engine {

class TRpParser;

inline constexpr char kSep = '\x01';

// Gives the type letter of a name met in a formula ("~" for an unknown name).
class Izz2hzCheck {
 public:
  virtual ~Izz2hzCheck() = default;
  virtual char CheckCellRef(const std::string& cell, const std::string& report) = 0;
  virtual void SetDefaultReport(const std::string& report) = 0;
  virtual std::string GetDefaultReport() = 0;
};

class TZz2Hz {
 public:
  TZz2Hz();
  ~TZz2Hz();
  TZz2Hz(const TZz2Hz&) = delete;
  TZz2Hz& operator=(const TZz2Hz&) = delete;

  // The compiled text of a formula; raises core::Exception with the converter's messages.
  std::string Convert(std::string_view formula);

  // Not owned: the owner keeps the checker alive while converting. Null: every name is "*".
  Izz2hzCheck* Checker = nullptr;

 private:
  struct Operand {
    std::string text;
    char type;
  };
  struct Pending {
    bool is_function;
    std::string text;
    int index;
    char result;
    std::string args;
    unsigned char priority;
  };

  std::string ConvertPlain(std::string_view formula);
  std::string ConvertConditionalAggregates(std::string_view formula);
  std::string RewriteConditionalAggregate(const std::string& call);
  void Emit();
  void EmitOperator(const Pending& op);
  void EmitFunction(const Pending& fn);
  Operand PopOperand();

  std::unique_ptr<TRpParser> parser_;
  std::vector<Operand> operands_;
  std::vector<Pending> operators_;
  int commas_ = 0;
  int depth_ = 0;
};

// The result letter of a compiled text; a blank for an empty text.
char FirstChar(std::string_view compiled);
// True when the compiled text calls the function of that index: an item holding exactly the
// index directly before a ")" item. Literals that merely contain the digits do not count.
bool CompiledCallsFunction(std::string_view compiled, int index);
// True when the last step of the compiled text is the call of that function: its last items
// (empty ones left aside) are the index and ")".
bool CompiledEndsWithCall(std::string_view compiled, int index);

}  // namespace tw::engine
