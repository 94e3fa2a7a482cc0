#pragma once
// The paste-special form: an operation between current and pasted values, skipping empty
// pasted items and transposing the pasted table, given back as a three-character code.
#include <string>

namespace tw::output {

// The form's template name and its controls.
inline constexpr const char* kPasteOptionTemplate = "TFORMSELECTPASTEOPTION";
inline constexpr int kPasteOpNone = 101;  // "无", "加", "减", "乘", "除" follow in order
inline constexpr int kPasteOpDivide = 105;
inline constexpr int kPasteSkipEmpty = 201;
inline constexpr int kPasteTranspose = 202;

// Operation ("0", "+", "-", "*", "/"), skip empty ("1"/"0"), transpose ("1"/"0"); empty after
// Cancel.
std::string ShowPasteOptionDialog();

}  // namespace tw::output
