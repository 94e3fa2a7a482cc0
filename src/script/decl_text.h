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
// The line declares a var parameter of a method: it holds "var" and not "variant".
bool ParamLineIsVarNotVariant(const std::string& line);
// The line carries a default: two blanks (three when it holds "var"). A default holding a blank
// is therefore not seen.
bool HasDefaultValue(const std::string& line);
// The default of a line as its type reads it: String ("#13#10" is CR LF, any other text loses
// its first and last character), Integer, boolean (True only for "TRUE" in any case); any other
// type keeps the text for the engine to convert.
std::string DefaultText(const std::string& line);
std::string DefaultType(const std::string& line);

// Directives after the signature ("virtual;", "override;"): present, and their attribute bits
// (virtual 1, override 2, reintroduce 4, abstract 8; only the first two directives count).
bool HasDirectives(const std::string& decl);
int DeclDirectives(const std::string& decl);
int DirectiveFlag(const std::string& word);

// Property texts ("property Title: string read GetTitle write SetTitle;").
std::string PropName(const std::string& decl);
std::string PropType(const std::string& decl);
std::string PropReadAccess(const std::string& decl);
std::string PropWriteAccess(const std::string& decl);
// The index parameter list between "[" and "]" (before the last ":"); '' without one.
std::string PropIndexParams(const std::string& decl);

// Record and enumeration texts ("TPoint = record x, y :integer; end;", "TFontPitch=(a,b);").
std::string RecordName(const std::string& decl);
std::string RecordBody(const std::string& decl);
std::string EnumName(const std::string& decl);
std::vector<std::string> EnumElements(const std::string& decl);

}  // namespace tw::script
