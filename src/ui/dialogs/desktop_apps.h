#pragma once
// What the desktop would start for a kind of file, asked of its own tools (xdg-mime and the
// applications' desktop entries).
#include <string>

namespace tw::ui {

// Whether the desktop associates a program with its own window with the MIME type
// ("text/plain"): false when none is associated, when the association's entry runs in a
// terminal (Terminal=true), or when the desktop's tools are missing.
bool HasGraphicalApp(const std::string& mimeType);

}  // namespace tw::ui
