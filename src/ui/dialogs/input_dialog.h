#pragma once
// The input dialog: up to four labelled fields.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace tw::ui {

// Called on OK with the entered values; clearing mayClose keeps the dialog open.
using TInputOkProc = std::function<void(std::vector<std::string>& values, intptr_t userData, bool& mayClose)>;
// Called on every change of a field (index 0-based) with all values, the field's previous value
// and its new one.
using TInputChangeProc = std::function<void(std::vector<std::string>& values, int index,
                                            const std::string& oldValue, intptr_t userData,
                                            const std::string& newValue)>;

// prompts: one line per field ("\r\n" between); the first three non-empty lines make fields 1 to
// 3, an empty line ends the list, and what remains after the third makes field 4. A prompt
// ending in "\p" makes a password field. values: in, the fields' starting texts; out, the
// entered texts (one per field), replaced only when the user confirms. focusField: the field
// (0-based) that has the focus first, its text selected. True on OK.
bool ShowInputDialog(win::HWND owner, const std::string& caption, const std::string& prompts,
                     const TInputOkProc& onOk, const TInputChangeProc& onChange,
                     std::vector<std::string>& values, intptr_t userData = 0, int focusField = 0);

// Inside an on-OK procedure: gives the field (0-based) of the dialog that called it the focus,
// its text selected, so that what the person types next replaces it. Nothing elsewhere.
void FocusInputField(int index);

// How the prompts cut into fields: the label of each, and whether it is a password field.
struct InputField {
  std::string label;
  bool password = false;
};
std::vector<InputField> CutInputPrompts(const std::string& prompts);

}  // namespace tw::ui
