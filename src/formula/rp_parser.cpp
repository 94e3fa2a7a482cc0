/*
 * Cuts a formula text into tokens, one per call, without copying the text first. SetText resets
 * the reading state; each NextToken then skips blanks, notes where the token starts and picks a
 * reader by the first character, and that reader moves the position past the token. TokenString
 * cuts the current token out between the same start and position, so it has to be called before
 * the next NextToken.
 */
#include "formula/rp_parser.h"

#include <algorithm>

#include "core/exception.h"
#include "platform/text/gbk.h"

namespace tw::engine {

// Positions count here: ReadOperator and the kOp constants name entries by index, so entries
// cannot be reordered alone. A higher priority binds tighter, as * (5) does over + (4).
const FormulaOperator kFormulaOperators[kOperatorCount] = {
    {"+", 'N', 4},  {"-", 'N', 4},  {"*", 'N', 5},  {"/", 'N', 5},  {"(", '~', 1},
    {")", '~', 1},  {"=", 'L', 2},  {">", 'L', 2},  {"<", 'L', 2},  {"<=", 'L', 2},
    {">=", 'L', 2}, {"<>", 'L', 2}, {"&", 'L', 3},  {"|", 'L', 3},  {"^", 'C', 6},
    {"!", 'L', 3},  {"~", 'N', 6},  {",", '~', 1},  {":", '~', 1},
};

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsHighByte(char c) { return static_cast<unsigned char>(c) >= 128; }

}  // namespace

void TRpParser::SetText(std::string_view text) {
  text_ = text;
  start_ = pos_ = 0;
  op_index_ = -1;
  kind_ = kTokUnknown;
  last_text_.clear();
  literal_word_.clear();
}

char TRpParser::NextToken() {
  if (SkipBlanks) {
    while (!AtEnd() && (Peek() == '\t' || Peek() == '\n' || Peek() == '\r' || Peek() == ' ')) {
      ++pos_;
    }
  }
  start_ = pos_;
  literal_word_.clear();
  if (AtEnd()) return kind_ = kTokEnd;
  char c = Peek();
  if (c == '"') {
    ReadQuoted('"', "无法分析字符串");
    return kind_ = kTokString;
  }
  if (c == '#') {
    ReadQuoted('#', "无法分析日期常量");
    return kind_ = kTokDate;
  }
  if (IsDigit(c)) {
    ReadNumber();
    return kind_;
  }
  if (c == '@' || c == '_' || IsLetter(c)) {
    ReadWord();
    return kind_;
  }
  if (IsHighByte(c)) {
    while (!AtEnd() && IsHighByte(Peek())) ++pos_;
    return kind_ = kTokUnknown;
  }
  ReadOperator();
  return kind_;
}

void TRpParser::ReadQuoted(char mark, const char* strict_message) {
  // A doubled mark is no escape: the first mark after the opening one ends the literal, so "a""b"
  // reads as two strings.
  size_t close = text_.find(mark, pos_ + 1);
  if (close == std::string_view::npos) {
    if (Strict) throw core::Exception(std::string(strict_message) + std::string(text_.substr(pos_)));
    pos_ = text_.size();
    return;
  }
  pos_ = close + 1;
}

void TRpParser::ReadNumber() {
  while (!AtEnd() && IsDigit(Peek())) ++pos_;
  kind_ = kTokInteger;
  // Further dots are taken too, so 1.2.3 is one number token. An exponent is not: 1E5 reads as 1
  // and then the word E5.
  if (Peek() == '.') {
    while (!AtEnd() && (IsDigit(Peek()) || Peek() == '.')) ++pos_;
    kind_ = kTokNumber;
  }
}

void TRpParser::ReadWord() {
  ++pos_;
  while (!AtEnd()) {
    char c = Peek();
    if (IsDigit(c) || IsLetter(c) || c == '_' || c == ':') {
      ++pos_;
    } else if (c == '-' && Peek(1) == '>') {
      pos_ += 2;
    } else if (c == '-' && text_[pos_ - 1] == '@') {
      // a period prefix such as @-1A5 stays one word
      pos_ = std::min(pos_ + 2, text_.size());
    } else {
      break;
    }
  }
  std::string upper = text::AnsiUpperCase(text_.substr(start_, pos_ - start_));
  if (upper == "TRUE" || upper == "FALSE") {
    literal_word_ = upper;
    kind_ = kTokLogical;
    return;
  }
  if (upper == "NULL") {
    literal_word_ = upper;
    kind_ = kTokNull;
    return;
  }
  // Blanks before the bracket are stepped over, so SUM (A1) still counts as a function. They fall
  // inside the token, and TokenString trims them off.
  size_t look = pos_;
  while (look < text_.size() && text_[look] == ' ') ++look;
  pos_ = look;
  kind_ = look < text_.size() && text_[look] == '(' ? kTokFunction : kTokName;
}

void TRpParser::ReadOperator() {
  char c = Peek();
  for (int i = 0; i < kOperatorCount; ++i) {
    // The first character meets the one-character entry first; a look at the second then moves to
    // the longer entry, as <> goes from entry 8 to 11.
    if (kFormulaOperators[i].text[0] != c) continue;
    int index = i;
    if (c == '<' && Peek(1) == '=') index = 9;
    else if (c == '<' && Peek(1) == '>') index = 11;
    else if (c == '>' && Peek(1) == '=') index = 10;
    op_index_ = index;
    pos_ += std::char_traits<char>::length(kFormulaOperators[index].text);
    kind_ = kTokOperator;
    return;
  }
  ++pos_;
  kind_ = kTokUnknown;
}

std::string TRpParser::TokenString() {
  if (!literal_word_.empty()) {
    last_text_ = literal_word_;
    return last_text_;
  }
  std::string_view token = text_.substr(start_, pos_ - start_);
  while (!token.empty() && static_cast<unsigned char>(token.front()) <= 32) token.remove_prefix(1);
  while (!token.empty() && static_cast<unsigned char>(token.back()) <= 32) token.remove_suffix(1);
  last_text_ = std::string(token);
  return last_text_;
}

}  // namespace tw::engine
