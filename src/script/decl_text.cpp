#include "script/decl_text.h"

#include "core/exception.h"
#include "core/key_value.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"

namespace tw::script {
namespace {

std::string Trim(const std::string& text) { return model::TrimText(text); }

// The text without its first blank-separated word (the trimmed text is cut at its first blank).
std::string DropFirstWord(const std::string& text) {
  std::string rest = Trim(text);
  core::strCut(&rest, " ");
  return rest;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    const size_t end = line.find(' ', pos);
    if (pos < line.size()) words.push_back(line.substr(pos, end == std::string::npos ? end : end - pos));
    pos = end;
  }
  return words;
}

bool HasVarWord(const std::string& line) {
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
  if (rest.find('(') != std::string::npos) return Trim(core::TextBefore(rest, "("));
  if (rest.find(':') == std::string::npos) return Trim(rest.substr(0, rest.find(';')));
  return Trim(core::TextBefore(rest, ":"));
}

std::string DeclParams(const std::string& decl) {
  const size_t open = decl.find('(');
  if (open == std::string::npos) return {};
  const size_t close = decl.find(')', open + 1);
  return Trim(decl.substr(open + 1, close == std::string::npos ? close : close - open - 1));
}

std::string DeclResultType(const std::string& decl) {
  if (DeclKind(decl) != "function") return {};
  const size_t colon = decl.rfind(':');
  if (colon == std::string::npos) return {};
  const std::string tail = decl.substr(colon + 1);
  return Trim(tail.substr(0, tail.find(';')));
}

void SplitParamList(const std::string& params, std::vector<std::string>& lines) {
  const std::string text = Trim(params);
  if (text.empty()) return;
  std::vector<std::string> groups;
  core::CutStrToList(text, ";", &groups);
  for (const std::string& group : groups) {
    std::vector<std::string> parts;
    core::CutStrToList(group, ":", &parts);
    if (parts.size() < 2) throw core::Exception("List index out of bounds (1)");
    std::vector<std::string> names;
    core::CutStrToList(parts[0], ",", &names);
    if (names.empty()) names.emplace_back();
    if (text::AnsiLowerCase(names[0]).find("var") != std::string::npos) {
      for (size_t i = 1; i < names.size(); ++i) names[i] = "var " + Trim(names[i]);
    } else {
      const std::string dropped = DropFirstWord(names[0]);
      if (!dropped.empty()) names[0] = dropped;
    }
    const std::string typeText = Trim(parts[1]);
    const size_t eq = typeText.find('=');
    const std::string type = Trim(typeText.substr(0, eq));
    const std::string def = eq == std::string::npos ? std::string() : Trim(typeText.substr(eq + 1));
    for (const std::string& name : names) {
      std::string line = Trim(name) + " " + type;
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

}  // namespace tw::script
