#pragma once
// A dialog that shows a text of its own (a long message) names it in this window property, a
// const std::string* valid while the dialog runs; its modal run hands the text to the answer
// provider as question.input, so that a host answering for the dialog hears what it shows.
namespace win {

inline constexpr const char* kDialogTextProp = "tw.DialogText";

}  // namespace win
