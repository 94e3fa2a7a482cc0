#pragma once
// Row, column and cell conditions of a task: formulas with placeholders for the report ("@rpt"),
// the cell ("@cell") and the row or column ("@row", "@col") that is being tested. They compile
// once with the placeholders standing in as literals and are filled in before each evaluation
// (FillPlaceholders of model/defs/codes/code_text.h, exact case).
#include <functional>
#include <string>

namespace tw::engine {
class TZz2Hz;
}

namespace tw::model {

// The number an integer placeholder stands as while its condition compiles.
inline constexpr const char* kConditionNumber = "1234567";

// Compiles one condition with the converter (whose checker the caller set). The text is put in
// capitals and trimmed (empty gives ''); reportPlaceholder and textPlaceholder (when not empty)
// become lower-case string literals, intPlaceholder (when not empty) the number above; expand
// rewrites report parameters and calc items; the compiled text carries the integer placeholder
// again where the number stood. Raises the converter's messages, and description +
// "必须为布尔型" when the result is not logical.
std::string CompileCondition(engine::TZz2Hz& converter, const std::string& text,
                             const std::string& description, const std::string& intPlaceholder,
                             const std::string& textPlaceholder,
                             const std::string& reportPlaceholder,
                             const std::function<std::string(const std::string&)>& expand);

// Replaces a whole token (not touching a letter, digit, "_" or "." on either side) everywhere.
std::string ReplaceWholeToken(const std::string& text, const std::string& token,
                              const std::string& replacement);

}  // namespace tw::model
