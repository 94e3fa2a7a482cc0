#pragma once
// Turns a script text (GBK bytes) into tokens, following include directives through a callback.
// Double-byte characters are stepped over whole, so a trail byte that looks like '\', '{' or
// '}' never ends a string or a comment.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/scriptengine/errors.h"

namespace se {

enum class Tok : uint8_t {
  End, Ident, Int, Float, Str,
  Assign, Plus, Minus, Star, Slash, Eq, NotEq, Less, Greater, LessEq, GreaterEq,
  LParen, RParen, LBracket, RBracket, Dot, DotDot, Comma, Semicolon, Colon, Caret, At,
  PlusAssign, MinusAssign, StarAssign, SlashAssign
};

struct Token {
  Tok kind = Tok::End;
  std::string text;   // identifier as written, or the string literal's bytes
  std::string upper;  // identifier upper-cased (ASCII letters)
  int64_t ival = 0;
  double fval = 0;
  int line = 0, col = 0;
  int file = 0;  // index into the lexer's file names; 0 is the main text
};

// Answers an include directive: fills text and returns true when the name is known.
using IncludeHandler = std::function<bool(const std::string& name, std::string& text)>;

class Lexer {
 public:
  Lexer(IncludeHandler include, std::vector<CompileMessage>& messages)
      : include_(std::move(include)), messages_(messages) {}
  // All tokens of the text, ending with Tok::End. Errors go to the messages.
  std::vector<Token> Tokenize(const std::string& source);
  const std::vector<std::string>& file_names() const { return files_; }

 private:
  void Scan(const std::string& src, int file, int depth, std::vector<Token>& out);
  void Error(const std::string& msg, int line, int col, int file);
  IncludeHandler include_;
  std::vector<CompileMessage>& messages_;
  std::vector<std::string> files_{""};
  int includes_ = 0;
  size_t included_bytes_ = 0;
  bool aborted_ = false;  // a bound was exceeded: the scan stops everywhere
};

}  // namespace se
