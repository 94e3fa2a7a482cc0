#pragma once
// Reading declaration texts as a script author writes them ("function getName():string;"):
// the kind word, the name, the parameter list and its normalized parameter lines. Positions are
// found by plain substring search; a text the rules cannot read gives empty or odd parts, never
// an exception, except a parameter group without a type (see SplitParamList).
#include <string>
#include <vector>

namespace tw::script {

// The first blank-separated word of the trimmed text, lower-cased.
std::string DeclKind(const std::string& decl);
// The name after the kind word: before "(" when there is one, else before ";" when there is no
// ":", else before ":"; trimmed.
std::string DeclName(const std::string& decl);
// The text between the first "(" and the next ")", trimmed; '' without "(".
std::string DeclParams(const std::string& decl);
// For a "function" (any case): the text after the last ":" up to its first ";", trimmed; ''.
std::string DeclResultType(const std::string& decl);

// The parameter list cut into normalized lines ("var name type", "name type default"), one per
// parameter, appended to lines. A group without ":" raises core::Exception.
void SplitParamList(const std::string& params, std::vector<std::string>& lines);
// The name and the type word of a parameter line (the word "var" skipped when the lower-cased
// line holds "var" and not "variant").
std::string ParamName(const std::string& line);
std::string ParamType(const std::string& line);
// The line declares a var parameter by the rule of event declarations: the lower-cased line
// holds "var" (so a Variant parameter counts as var).
bool ParamLineIsVar(const std::string& line);

}  // namespace tw::script
