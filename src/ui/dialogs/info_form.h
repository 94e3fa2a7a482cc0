#pragma once
// The long-text information window: a read-only text under a white strip, and an OK button.
#include <string>

namespace tw::ui {

// Shows the text modally (topmost) with the caption; headless the answer provider closes it
// (kind "Dialog", name "TInfoForm").
void ShowInfoForm(const std::string& text, const std::string& caption);

}  // namespace tw::ui
