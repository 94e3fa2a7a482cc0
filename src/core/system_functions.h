#pragma once
// The program's own files and version, and small system queries.
#include <functional>
#include <string>
#include <string_view>

namespace tw::core {

// The version of this build as four numbers joined by ",", major first.
inline constexpr const char* kVersionText = "1,0,0,0";

// The file version of a module as four numbers joined by ",". Only this program's own module
// carries a version here (kVersionText); any other file answers an empty text.
std::string GetFileVersionText(std::string_view fileName);
// Full system path of the module that holds this code (the control's library when it is one).
std::string GetModuleFilePath();
// Folder of the host process's executable, with a trailing separator.
std::string getExePath();

// Frees an object through the given action (its closing work and its release, e.g.
// [&] { zip->Finish(); zip.reset(); }): destructors never raise here, so the work that can fail
// belongs to the action. An Exception it raises is shown in an error message box owned by the
// active window and not passed on; a user cancel and other exceptions pass on.
void FreeObjectShowError(const std::function<void()>& freeObject);

// The program's cursor: the system's hourglass, arrow with hourglass, or arrow.
void SetWaitCursor();
void SetAppStartingCursor();
void SetArrowCursor();
// True while the virtual key is held down.
bool IsKeyDown(int virtualKey);

// The minimum when value is below it, else the maximum when above it, else the value.
inline int ClampInt(int value, int minimum, int maximum) {
  return value < minimum ? minimum : (value > maximum ? maximum : value);
}

// The system is always new enough for the modern look; visual styles of another window
// system do not exist here.
inline bool IsWinXPOrLater() { return true; }
inline bool IsVisualThemeActive() { return false; }

}  // namespace tw::core
