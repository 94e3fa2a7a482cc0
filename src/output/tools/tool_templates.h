#pragma once
// The data tools' dialog templates, registered on a form's first use.
#include <string>

#include "platform/win/dialogs/dialog_templates.h"

namespace tw::output {

// Registers make()'s template under name the first time and answers name.
std::string RegisteredToolTemplate(const char* name, win::DialogTemplate (*make)());

}  // namespace tw::output
