/*
 * Cuts Pascal-style declaration texts into their parts by searching for substrings, without a real
 * parser. SplitParamList turns a parameter list into single-spaced lines, and the line readers
 * (ParamName, ParamType, HasDefaultValue, DefaultType, DefaultText) find their part by word
 * position or by counting blanks, so they depend on exactly that spacing. The other readers work
 * on the declaration as written and tell its parts apart by the first or last colon, bracket or
 * semicolon. No state is kept between calls.
 */
#include "script/decl_text.h"

#include <algorithm>

#include "core/exception.h"
#include "core/key_value.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"

namespace tw::script {
namespace {

std::string Trim(const std::string& text) { return model::TrimText(text); }

// The text without its first blank-separated word (the trimmed text is cut at its first blank).
std::string DropFirstWord(const std::string& text) {
  // Trimming comes first, or a leading blank would be the cut point and the first word would stay
  // in the text.
  std::string rest = Trim(text);
  core::strCut(&rest, " ");
  return rest;
}

// A run of blanks counts as one separator. Tabs and line breaks do not separate, so they stay
// inside a word.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    const size_t end = line.find(' ', pos);
    if (pos < line.size()) words.push_back(line.substr(pos, end == std::string::npos ? end : end - pos));
    // After the last word pos becomes npos, which is not below size() and so ends the loop.
    pos = end;
  }
  return words;
}

bool HasVarWord(const std::string& line) {
  // This tests substrings, not words: "var x integer" gives true, "x Variant" gives false.
  const std::string lower = text::AnsiLowerCase(line);
  return lower.find("var") != std::string::npos && lower.find("variant") == std::string::npos;
}

}  // namespace

std::string DeclKind(const std::string& decl) {
  std::string rest = Trim(decl);
  return text::AnsiLowerCase(core::strCut(&rest, " "));
}

std::string DeclName(const std::string& decl) {
  const std::string rest = DropFirstWord(decl);
  // The "(" test has to come first because a parameter list has colons of its own: "get(a:
  // integer): string" must be cut at "(" to give "get". Without parentheses "Run;" gives "Run" and
  // "Count: integer;" gives "Count".
  if (rest.find('(') != std::string::npos) return Trim(core::TextBefore(rest, "("));
  if (rest.find(':') == std::string::npos) return Trim(rest.substr(0, rest.find(';')));
  return Trim(core::TextBefore(rest, ":"));
}

std::string DeclParams(const std::string& decl) {
  const size_t open = decl.find('(');
  if (open == std::string::npos) return {};
  const size_t close = decl.find(')', open + 1);
  // Without a ")" the length is npos, which takes the text to its end.
  return Trim(decl.substr(open + 1, close == std::string::npos ? close : close - open - 1));
}

std::string DeclResultType(const std::string& decl) {
  if (DeclKind(decl) != "function") return {};
  // The last colon is the one before the result type, as earlier ones belong to parameters:
  // "function f(a: integer): string; virtual;" leaves " string; virtual;", and the cut at ";"
  // gives "string".
  const size_t colon = decl.rfind(':');
  if (colon == std::string::npos) return {};
  const std::string tail = decl.substr(colon + 1);
  return Trim(tail.substr(0, tail.find(';')));
}

// Example: "var a, b: integer; c: string = 'x'" appends "var a integer", "var b integer" and "c
// string 'x'". Lines already in the list stay, and an empty parameter list adds none.
void SplitParamList(const std::string& params, std::vector<std::string>& lines) {
  const std::string text = Trim(params);
  if (text.empty()) return;
  std::vector<std::string> groups;
  core::CutStrToList(text, ";", &groups);
  for (const std::string& group : groups) {
    std::vector<std::string> parts;
    core::CutStrToList(group, ":", &parts);
    // A group without a colon has no type part, so it is refused before parts[1] is read below.
    if (parts.size() < 2) throw core::Exception("List index out of bounds (1)");
    std::vector<std::string> names;
    core::CutStrToList(parts[0], ",", &names);
    // names[0] is read next, so an empty name list gets one blank name.
    if (names.empty()) names.emplace_back();
    if (text::AnsiLowerCase(names[0]).find("var") != std::string::npos) {
      // The word "var" stands before the first name but governs the group, so it is repeated for
      // the others: "var a, b" becomes "var a" and "var b".
      for (size_t i = 1; i < names.size(); ++i) names[i] = "var " + Trim(names[i]);
    } else {
      // Another leading word is dropped, so "const a" becomes "a". A lone "a" has nothing after
      // its first word and is kept as it is.
      const std::string dropped = DropFirstWord(names[0]);
      if (!dropped.empty()) names[0] = dropped;
    }
    const std::string typeText = Trim(parts[1]);
    const size_t eq = typeText.find('=');
    // Without "=" eq is npos, and substr keeps the entire text as the type.
    const std::string type = Trim(typeText.substr(0, eq));
    const std::string def = eq == std::string::npos ? std::string() : Trim(typeText.substr(eq + 1));
    for (const std::string& name : names) {
      std::string line = Trim(name) + " " + type;
      // The default is appended without its "=", which makes it one more word for HasDefaultValue
      // to detect.
      if (!def.empty()) line += " " + def;
      // Blanks inside a name collapse so that the words of the line stay single-spaced.
      std::string single;
      for (const std::string& word : Words(line)) single += (single.empty() ? "" : " ") + word;
      lines.push_back(single);
    }
  }
}

std::string ParamName(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  // "var a integer" has its name at word 1 and its type at word 2, while "c string 'x'" has them
  // at 0 and 1. A line with too few words gives ''.
  const size_t index = HasVarWord(line) ? 1 : 0;
  return index < words.size() ? words[index] : std::string();
}

std::string ParamType(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  const size_t index = HasVarWord(line) ? 2 : 1;
  return index < words.size() ? words[index] : std::string();
}

bool ParamLineIsVar(const std::string& line) {
  return text::AnsiLowerCase(line).find("var") != std::string::npos;
}

bool ParamLineIsVarNotVariant(const std::string& line) { return HasVarWord(line); }

bool HasDefaultValue(const std::string& line) {
  // "a integer 5" has two blanks and so a default. "var a integer" has two as well, but its "var"
  // raises the required count to three, so it has none.
  const long blanks = std::count(line.begin(), line.end(), ' ');
  return blanks == (text::AnsiLowerCase(line).find("var") != std::string::npos ? 3 : 2);
}

namespace {

// The line without its last blank-separated word, and that word.
std::string LastWord(const std::string& line, std::string* rest) {
  std::string before = line;
  std::string last = core::TakeLastToken(&before, ' ');
  if (rest) *rest = before;
  return last;
}

}  // namespace

std::string DefaultType(const std::string& line) {
  std::string rest;
  // The default is removed before the type is looked up, so that a "var" inside it cannot shift
  // the word position: "a string 'var'" is reduced to "a string", whose type is "string".
  LastWord(line, &rest);
  return ParamType(rest);
}

std::string DefaultText(const std::string& line) {
  const std::string value = LastWord(line, nullptr);
  if (!text::AnsiSameText(DefaultType(line), "String")) return value;
  // This form has no quotes around it, so it is tested before the first and last character are cut
  // off.
  if (value == "#13#10") return "\r\n";
  // "'abc'" gives "abc". The size test is needed because substr(1) throws on an empty text.
  return value.size() < 2 ? std::string() : value.substr(1, value.size() - 2);
}

namespace {

// The text after the signature: after the last ":" of a function, else after the last ")" when
// there is one (withParen decides which character makes that test), else the whole text.
std::string SignatureTail(const std::string& decl, char parenTest) {
  // The tail still begins with the end of the signature: "function f: string; virtual;" leaves "
  // string; virtual;" and "procedure p(a: integer); virtual;" leaves "; virtual;". Both callers
  // then drop the text up to the first semicolon, which leaves the directives.
  if (DeclKind(decl) == "function") {
    const size_t colon = decl.rfind(':');
    return colon == std::string::npos ? decl : decl.substr(colon + 1);
  }
  // With "(" but no ")" rfind gives npos, npos + 1 wraps to 0 and the whole text is returned.
  if (decl.find(parenTest) != std::string::npos) return decl.substr(decl.rfind(')') + 1);
  return decl;
}

std::string AfterFirstSemicolon(const std::string& text) {
  const size_t semi = text.find(';');
  return semi == std::string::npos ? std::string() : text.substr(semi + 1);
}

}  // namespace

bool HasDirectives(const std::string& decl) {
  // A directive counts when its own semicolon follows: "procedure Run; virtual;" leaves "
  // virtual;" and gives true, "procedure Run;" leaves nothing and gives false.
  return AfterFirstSemicolon(Trim(SignatureTail(decl, ')'))).find(';') != std::string::npos;
}

int DeclDirectives(const std::string& decl) {
  std::string rest = AfterFirstSemicolon(SignatureTail(decl, '('));
  // Cutting at the last semicolon drops it and what follows it. For "function f: string; virtual;
  // abstract;" the words are "virtual" and "abstract", and the flags are 1 | 8 = 9.
  const size_t last = rest.rfind(';');
  if (last != std::string::npos) rest.erase(last);
  std::vector<std::string> words;
  core::CutStrToList(rest, ";", &words);
  int flags = 0;
  for (size_t i = 0; i < words.size() && i < 2; ++i) flags |= DirectiveFlag(words[i]);
  return flags;
}

int DirectiveFlag(const std::string& word) {
  const std::string w = text::AnsiLowerCase(Trim(word));
  if (w == "virtual") return 1;
  if (w == "override") return 2;
  if (w == "reintroduce") return 4;
  if (w == "abstract") return 8;
  return 0;
}

std::string PropName(const std::string& decl) {
  const std::string text = Trim(decl);
  const size_t bracket = text.find('[');
  // An index list has colons of its own, so the cut at ":" serves plain properties. "property
  // Items[i: integer]: string" is cut at "[" instead, and the last word before it is "Items".
  if (bracket == std::string::npos) return Trim(DropFirstWord(core::TextBefore(text, ":")));
  const std::vector<std::string> words = Words(Trim(text.substr(0, bracket)));
  return words.empty() ? std::string() : words.back();
}

std::string PropType(const std::string& decl) {
  const size_t colon = decl.rfind(':');
  const std::vector<std::string> words =
      Words(colon == std::string::npos ? std::string() : Trim(decl.substr(colon + 1)));
  if (words.empty()) return {};
  // The type may touch its semicolon: "property A: integer;" has "integer;" as the first word
  // after the colon.
  return Trim(words[0].substr(0, words[0].find(';')));
}

std::string PropReadAccess(const std::string& decl) {
  if (text::AnsiLowerCase(decl).find("read") == std::string::npos) return {};
  const size_t at = decl.find("read");
  if (at == std::string::npos) return {};
  std::string rest = decl.substr(at + 4);
  const size_t write = rest.find("write");
  // For "read GetTitle write SetTitle;" the rest after "read" is cut before "write", which leaves
  // "GetTitle".
  if (write != std::string::npos) rest.erase(write);
  return Trim(rest.substr(0, rest.find(';')));
}

std::string PropWriteAccess(const std::string& decl) {
  if (text::AnsiLowerCase(decl).find("write") == std::string::npos) return {};
  const size_t at = decl.find("write");
  if (at == std::string::npos) return {};
  const std::string rest = decl.substr(at + 5);
  return Trim(rest.substr(0, rest.find(';')));
}

std::string PropIndexParams(const std::string& decl) {
  const size_t colon = decl.rfind(':');
  // Cutting at the last colon removes the property's type: "property Items[i: integer]: string"
  // keeps "property Items[i: integer]", and the brackets then give "i: integer".
  const std::string head = colon == std::string::npos ? decl : decl.substr(0, colon);
  const size_t open = head.find('[');
  if (open == std::string::npos) return {};
  const size_t close = head.find(']', open + 1);
  return Trim(head.substr(open + 1, close == std::string::npos ? close : close - open - 1));
}

std::string RecordName(const std::string& decl) { return Trim(core::TextBefore(decl, "=")); }

std::string RecordBody(const std::string& decl) {
  const size_t start = decl.find("record");
  if (start == std::string::npos) return {};
  // The search starts after the six letters of "record". "TPoint = record x, y :integer; end;"
  // gives "x, y :integer;", and without "end;" the body runs to the end of the text.
  const size_t end = decl.find("end;", start + 6);
  return Trim(decl.substr(start + 6, end == std::string::npos ? end : end - start - 6));
}

std::string EnumName(const std::string& decl) { return Trim(core::TextBefore(decl, "=")); }

std::vector<std::string> EnumElements(const std::string& decl) {
  std::vector<std::string> elements;
  const size_t open = decl.find('(');
  if (open == std::string::npos) return elements;
  const size_t close = decl.find(')', open + 1);
  // "TFontPitch=(a, b);" gives "a" and "b". Without a ")" the elements run to the end of the text.
  core::CutStrToList(decl.substr(open + 1, close == std::string::npos ? close : close - open - 1),
                     ",", &elements);
  for (std::string& e : elements) e = Trim(e);
  return elements;
}

}  // namespace tw::script
