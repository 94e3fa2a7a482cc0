/*
 * Compiles a condition by letting constants stand in for its placeholders while the converter
 * works. CompileCondition swaps them in, lets expand work on the result, converts it and checks
 * the type; only then does ReplaceWholeToken put the integer placeholder back.
 */
#include "model/task/calc/condition_compiler.h"

#include "core/exception.h"
#include "core/strfunc.h"
#include "formula/cell_ranges.h"
#include "formula/zz2hz.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

bool IsTokenChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c == '_' || c == '.';
}

// Bytes are compared unsigned: where char is signed, bytes from 0x80 up would be negative and be
// cut off like blanks.
std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

}  // namespace

std::string ReplaceWholeToken(const std::string& text, const std::string& token,
                              const std::string& replacement) {
  // An empty token would be found again at the same pos without end.
  if (token.empty()) return text;
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t hit = text.find(token, pos);
    if (hit == std::string::npos) break;
    const size_t after = hit + token.size();
    // With the token 1234567, in A1234567+1234567 the first hit touches the A and is copied as it
    // stands; the second is replaced.
    const bool whole = (hit == 0 || !IsTokenChar(text[hit - 1])) &&
                       (after >= text.size() || !IsTokenChar(text[after]));
    out.append(text, pos, hit - pos);
    out += whole ? replacement : token;
    pos = after;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

std::string CompileCondition(engine::TZz2Hz& converter, const std::string& text,
                             const std::string& description, const std::string& intPlaceholder,
                             const std::string& textPlaceholder,
                             const std::string& reportPlaceholder,
                             const std::function<std::string(const std::string&)>& expand) {
  std::string formula = Trimmed(text::AnsiUpperCase(text));
  if (formula.empty()) return {};
  for (const std::string& placeholder : {reportPlaceholder, textPlaceholder}) {
    if (placeholder.empty()) continue;
    // The formula is in capitals by now; the lower-case literal gives back the spelling that the
    // later exact-case filling in looks for.
    const std::string lower = text::AnsiLowerCase(placeholder);
    formula = engine::ReplaceNameIgnoreCase(formula, placeholder, "\"" + lower + "\"");
  }
  if (!intPlaceholder.empty())
    formula = engine::ReplaceNameIgnoreCase(formula, intPlaceholder, kConditionNumber);
  if (expand) formula = expand(formula);
  std::string compiled = converter.Convert(formula);
  if (engine::FirstChar(compiled) != 'L') throw core::Exception(description + "必须为布尔型");
  if (!intPlaceholder.empty())
    compiled = ReplaceWholeToken(compiled, kConditionNumber, intPlaceholder);
  return compiled;
}

}  // namespace tw::model
