/*
 * Turns a script text into a flat list of tokens by walking its bytes once, one branch per kind of
 * token. Tokenize starts the walk on the main text and adds the closing End token; Scan calls
 * itself when a comment turns out to be an include directive, so included tokens land in the same
 * list at the place of the directive. Positions are taken at the start of a token or comment and
 * travel with it into tokens and messages. The include counters, the file names and the abort flag
 * are shared by all nesting levels and last as long as the Lexer.
 */
#include "platform/scriptengine/lexer.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/text/gbk.h"

namespace se {

namespace {

// The main text is depth 0, so a directive met at depth 16 is refused. Only that directive is
// skipped; scanning goes on after it.
constexpr int kMaxIncludeDepth = 16;
// Bounds on everything included into one compile, so that a text including itself several
// times per level fails at once instead of growing exponentially.
constexpr int kMaxIncludes = 1000;
constexpr size_t kMaxIncludedBytes = 16u << 20;

// A lead byte passes here without a look at its trail byte; the identifier branch of Scan checks
// the pair. The unsigned parameter matters, since the ctype calls are undefined for negative
// values.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || text::IsLeadByte(c); }
bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_'; }

}  // namespace

std::string CompileMessage::Info() const {
  std::string kindText = kind == kError ? "Error" : kind == kWarning ? "Warning" : "Hint";
  std::string where = "[line " + std::to_string(line) + ", column " + std::to_string(col);
  if (!file.empty()) where += ", file " + file;
  return kindText + ": " + text + " " + where + "]";
}

// file indexes files_, so a text's name must be stored before that text is scanned.
void Lexer::Error(const std::string& msg, int line, int col, int file) {
  CompileMessage m;
  m.kind = CompileMessage::kError;
  m.text = msg;
  m.line = line;
  m.col = col;
  m.file = files_[file];
  messages_.push_back(std::move(m));
}

std::vector<Token> Lexer::Tokenize(const std::string& source) {
  std::vector<Token> out;
  Scan(source, 0, 0, out);
  Token end;
  end.kind = Tok::End;
  if (!out.empty()) {
    end.line = out.back().line;
    end.col = out.back().col + 1;
  } else {
    end.line = 1;
    end.col = 1;
  }
  out.push_back(end);
  return out;
}

void Lexer::Scan(const std::string& s, int file, int depth, std::vector<Token>& out) {
  size_t i = 0, n = s.size();
  int line = 1;
  size_t lineStart = 0;
  // Columns are 1-based and count bytes: with lineStart 10, offset 14 is column 5, and a
  // double-byte character takes two columns.
  auto col = [&](size_t p) { return static_cast<int>(p - lineStart) + 1; };
  // Steps over one character (two bytes for a double-byte one), counting lines.
  auto step = [&](size_t& p) {
    if (s[p] == '\n') {
      ++line;
      lineStart = p + 1;
    }
    p += text::CharLengthAt(s, p);
  };
  while (i < n) {
    unsigned char c = s[i];
    if (c == '\n' || c == ' ' || c == '\t' || c == '\r' || c == '\f') {
      step(i);
      continue;
    }
    // Saved before anything is consumed, because step changes line and lineStart. An unterminated
    // comment is thus reported where it opens, not at the end of the text.
    int tl = line, tc = col(i);
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') step(i);
      continue;
    }
    if (c == '{' || (c == '(' && i + 1 < n && s[i + 1] == '*')) {
      bool brace = c == '{';
      // Skipping both bytes of "(*" keeps "(*)" from closing itself with its own star.
      size_t start = i + (brace ? 1 : 2);
      size_t p = start;
      bool closed = false;
      while (p < n) {
        if (brace && s[p] == '}') { closed = true; break; }
        if (!brace && s[p] == '*' && p + 1 < n && s[p + 1] == ')') { closed = true; break; }
        step(p);
      }
      if (!closed) {
        Error("Unterminated comment", tl, tc, file);
        // Ends this text only: aborted_ stays false, so a text that included it carries on after
        // its directive.
        return;
      }
      std::string body = s.substr(start, p - start);
      // Moved past the comment before the directive is examined, so each continue below resumes
      // behind it.
      i = p + (brace ? 1 : 2);
      if (brace && !body.empty() && body[0] == '$') {
        // For "{$I 'a.inc'}" q stops at 2, the name is "I", and trimming and unquoting the rest
        // leaves a.inc.
        size_t q = 1;
        while (q < body.size() && (std::isalpha(static_cast<unsigned char>(body[q])))) ++q;
        std::string name = text::AnsiUpperCase(body.substr(1, q - 1));
        if (name != "I" && name != "INCLUDE") {
          Error("Unknown compiler directive \"" + body.substr(1, q - 1) + "\"", tl, tc, file);
          continue;
        }
        std::string arg = body.substr(q);
        size_t a = arg.find_first_not_of(" \t\r\n");
        size_t b = arg.find_last_not_of(" \t\r\n");
        arg = a == std::string::npos ? "" : arg.substr(a, b - a + 1);
        if (arg.size() >= 2 && arg.front() == '\'' && arg.back() == '\'')
          arg = arg.substr(1, arg.size() - 2);
        if (arg.empty()) {
          Error("Include name expected", tl, tc, file);
          continue;
        }
        if (depth >= kMaxIncludeDepth) {
          Error("Includes nested too deeply: \"" + arg + "\"", tl, tc, file);
          continue;
        }
        // Counted before the callback runs, so names that are not found use up the allowance too.
        if (++includes_ > kMaxIncludes) {
          Error("Too many includes (more than " + std::to_string(kMaxIncludes) + "): \"" + arg + "\"",
                tl, tc, file);
          aborted_ = true;
          return;
        }
        std::string included;
        if (!include_ || !include_(arg, included)) {
          Error("Include file \"" + arg + "\" not found", tl, tc, file);
          continue;
        }
        included_bytes_ += included.size();
        if (included_bytes_ > kMaxIncludedBytes) {
          Error("Too many includes (included texts exceed " + std::to_string(kMaxIncludedBytes >> 20) +
                    " MB): \"" + arg + "\"", tl, tc, file);
          aborted_ = true;
          return;
        }
        // files_ starts with the main text's empty name, so the first include gets index 1. A text
        // included twice gets two entries.
        files_.push_back(arg);
        Scan(included, static_cast<int>(files_.size()) - 1, depth + 1, out);
        // Passes the stop up through every nesting level; without it the outer texts would go on
        // including.
        if (aborted_) return;
      }
      continue;
    }
    Token t;
    t.line = tl;
    t.col = tc;
    t.file = file;
    if (IsIdentStart(c)) {
      size_t p = i;
      while (p < n) {
        unsigned char d = s[p];
        // Takes the pair whole, so its trail byte is never tested as a character of its own.
        if (text::CharLengthAt(s, p) == 2) p += 2;
        else if (IsIdentChar(d)) ++p;
        else break;
      }
      if (p == i) {
        // a lead byte with no trail byte after it (at the end of the text, say) starts nothing
        Error("Unexpected character \"" + s.substr(i, 1) + "\"", tl, tc, file);
        ++i;
        continue;
      }
      t.kind = Tok::Ident;
      t.text = s.substr(i, p - i);
      t.upper = text::AnsiUpperCase(t.text);
      i = p;
      out.push_back(std::move(t));
      continue;
    }
    if (std::isdigit(c) || (c == '$' && i + 1 < n && std::isxdigit(static_cast<unsigned char>(s[i + 1])))) {
      size_t p = i;
      if (c == '$') {
        ++p;
        while (p < n && std::isxdigit(static_cast<unsigned char>(s[p]))) ++p;
        errno = 0;
        // The full 64-bit pattern is accepted, so $FFFFFFFFFFFFFFFF becomes -1.
        t.ival = static_cast<int64_t>(std::strtoull(s.substr(i + 1, p - i - 1).c_str(), nullptr, 16));
        t.kind = Tok::Int;
      } else {
        while (p < n && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
        bool isFloat = false;
        // A dot belongs to the number only when a digit follows, so "1..5" yields 1, DotDot and 5.
        if (p + 1 < n && s[p] == '.' && std::isdigit(static_cast<unsigned char>(s[p + 1]))) {
          isFloat = true;
          ++p;
          while (p < n && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
        }
        if (p < n && (s[p] == 'e' || s[p] == 'E')) {
          // Looks ahead with q and moves p only once a digit is found; "2else" therefore gives the
          // integer 2 and an identifier.
          size_t q = p + 1;
          if (q < n && (s[q] == '+' || s[q] == '-')) ++q;
          if (q < n && std::isdigit(static_cast<unsigned char>(s[q]))) {
            isFloat = true;
            p = q;
            while (p < n && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
          }
        }
        std::string num = s.substr(i, p - i);
        if (isFloat) {
          t.kind = Tok::Float;
          t.fval = std::strtod(num.c_str(), nullptr);
        } else {
          errno = 0;
          unsigned long long v = std::strtoull(num.c_str(), nullptr, 10);
          // Decimal literals beyond int64 become floats: 9223372036854775808 is caught by the
          // comparison, values beyond 64 bits by ERANGE. No sign is involved, as a minus is its
          // own token.
          if (errno == ERANGE || v > 9223372036854775807ULL) {
            t.kind = Tok::Float;
            t.fval = std::strtod(num.c_str(), nullptr);
          } else {
            t.kind = Tok::Int;
            t.ival = static_cast<int64_t>(v);
          }
        }
      }
      i = p;
      out.push_back(std::move(t));
      continue;
    }
    if (c == '\'' || c == '#' || c == '"') {
      // A string literal: quoted pieces and #codes written next to each other form one string.
      t.kind = Tok::Str;
      bool any = false;
      // 'It'#39's' passes here three times and gives the one string It's.
      while (i < n && (s[i] == '\'' || s[i] == '#' || s[i] == '"')) {
        if (s[i] == '#') {
          size_t p = i + 1;
          int64_t code = 0;
          if (p < n && s[p] == '$') {
            ++p;
            size_t b = p;
            while (p < n && std::isxdigit(static_cast<unsigned char>(s[p]))) ++p;
            if (p == b) break;
            code = static_cast<int64_t>(std::strtoull(s.substr(b, p - b).c_str(), nullptr, 16));
          } else {
            size_t b = p;
            while (p < n && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
            // i still points at the '#'. After an earlier piece, as in 'ab'#, the string ab is
            // emitted and the next round of the outer loop reports the '#'.
            if (p == b) break;
            code = static_cast<int64_t>(std::strtoull(s.substr(b, p - b).c_str(), nullptr, 10));
          }
          // One code makes one byte, the low one: #321 gives 65, the letter A. A double-byte
          // character takes two codes.
          t.text.push_back(static_cast<char>(code & 0xFF));
          i = p;
          any = true;
          continue;
        }
        char q = s[i];
        size_t p = i + 1;
        bool closed = false;
        while (p < n) {
          if (s[p] == q) {
            // A doubled quote stands for one: 'a''b' gives a'b. The other kind of quote is
            // ordinary text inside the string.
            if (p + 1 < n && s[p + 1] == q) {
              t.text.push_back(q);
              p += 2;
              continue;
            }
            closed = true;
            break;
          }
          if (s[p] == '\n') break;
          size_t len = text::CharLengthAt(s, p);
          t.text.append(s, p, len);
          p += len;
        }
        if (!closed) {
          Error("Unterminated string", tl, tc, file);
          i = p;
          break;
        }
        i = p + 1;
        any = true;
      }
      if (!any) {
        Error("Invalid character code", tl, tc, file);
        ++i;
        continue;
      }
      out.push_back(std::move(t));
      continue;
    }
    // Pairs are tried before single characters; otherwise "<=" would come out as Less and Eq.
    auto two = [&](char a, char b) { return s[i] == a && i + 1 < n && s[i + 1] == b; };
    Tok k;
    size_t len = 1;
    if (two(':', '=')) { k = Tok::Assign; len = 2; }
    else if (two('<', '>')) { k = Tok::NotEq; len = 2; }
    else if (two('<', '=')) { k = Tok::LessEq; len = 2; }
    else if (two('>', '=')) { k = Tok::GreaterEq; len = 2; }
    else if (two('.', '.')) { k = Tok::DotDot; len = 2; }
    else if (two('+', '=')) { k = Tok::PlusAssign; len = 2; }
    else if (two('-', '=')) { k = Tok::MinusAssign; len = 2; }
    else if (two('*', '=')) { k = Tok::StarAssign; len = 2; }
    else if (two('/', '=')) { k = Tok::SlashAssign; len = 2; }
    else {
      switch (c) {
        case '+': k = Tok::Plus; break;
        case '-': k = Tok::Minus; break;
        case '*': k = Tok::Star; break;
        case '/': k = Tok::Slash; break;
        case '=': k = Tok::Eq; break;
        case '<': k = Tok::Less; break;
        case '>': k = Tok::Greater; break;
        case '(': k = Tok::LParen; break;
        case ')': k = Tok::RParen; break;
        case '[': k = Tok::LBracket; break;
        case ']': k = Tok::RBracket; break;
        case '.': k = Tok::Dot; break;
        case ',': k = Tok::Comma; break;
        case ';': k = Tok::Semicolon; break;
        case ':': k = Tok::Colon; break;
        case '^': k = Tok::Caret; break;
        case '@': k = Tok::At; break;
        default:
          Error("Unexpected character \"" + s.substr(i, text::CharLengthAt(s, i)) + "\"", tl, tc, file);
          i += text::CharLengthAt(s, i);
          // Continues the outer loop, so k is never read unset and no token is emitted.
          continue;
      }
    }
    t.kind = k;
    t.text = s.substr(i, len);
    i += len;
    out.push_back(std::move(t));
  }
}

}  // namespace se
