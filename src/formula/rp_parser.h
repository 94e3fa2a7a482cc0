#pragma once
// TRpParser: the tokenizer of formula texts. It reads the caller's text in place (the caller
// keeps it alive) and hands out one token at a time with its kind.
#include <string>
#include <string_view>

namespace tw::engine {

// Token kinds: literal kinds are their type letters, the others small codes.
enum TokenKind : char {
  kTokEnd = 0,
  kTokOperator = 2,
  kTokName = 3,
  kTokFunction = 4,
  kTokString = 'C',
  kTokDate = 'D',
  kTokInteger = 'I',
  kTokNumber = 'N',
  kTokLogical = 'L',
  kTokNull = 'Z',
  kTokUnknown = '~',
};

// Operators of formula texts, in table order; an operator token's index points here.
struct FormulaOperator {
  const char* text;
  char result;
  unsigned char priority;
};
inline constexpr int kOperatorCount = 19;
extern const FormulaOperator kFormulaOperators[kOperatorCount];
inline constexpr int kOpMinus = 1;
inline constexpr int kOpOpen = 4;
inline constexpr int kOpClose = 5;
inline constexpr int kOpNegate = 16;

class TRpParser {
 public:
  // Starts reading at the first character; the token kind becomes unrecognised.
  void SetText(std::string_view text);

  // Kind of the next token; advances past it. Unterminated string and date literals raise in
  // strict mode and run to the end of the text otherwise.
  char NextToken();

  // Text of the current token: the upper-case word of logical and null literals, else the
  // token's characters trimmed of blanks and control characters.
  std::string TokenString();

  // Operator table index of the last operator token.
  int OperatorIndex() const { return op_index_; }
  char LastKind() const { return kind_; }
  const std::string& LastTokenText() const { return last_text_; }

  bool Strict = false;
  bool SkipBlanks = true;

 private:
  void ReadQuoted(char mark, const char* strict_message);
  void ReadNumber();
  void ReadWord();
  void ReadOperator();
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  std::string_view text_;
  size_t start_ = 0;
  size_t pos_ = 0;
  int op_index_ = -1;
  char kind_ = kTokUnknown;
  std::string last_text_;
  std::string literal_word_;
};

}  // namespace tw::engine
