#pragma once
// "PICKEDIT": an edit box with a drop-down picker, a list or a tree, that opens under it and lets
// the user choose an entry by mouse or keyboard; typing selects the first entry that begins with
// the typed text. Dialogs place it by class name after RegisterPickEditClass.
#include <string>

#include "platform/win/types.h"

namespace tw::ui {

inline constexpr const char* kPickEditClass = "PICKEDIT";

// Messages of the PICKEDIT.
inline constexpr win::UINT PEM_GETLIST = 2024;       // result: the list picker (made on first use)
inline constexpr win::UINT PEM_GETTREE = 2025;       // result: the tree picker (made on first use)
inline constexpr win::UINT PEM_FREEPICKERS = 2026;   // destroys both pickers
inline constexpr win::UINT PEM_GETEDIT = 2027;       // result: the inner edit
inline constexpr win::UINT PEM_SETCHARPROC = 2028;   // wParam: a TPickCharProc (or 0)
inline constexpr win::UINT PEM_SETVALUE = 2029;      // wParam: a value the control only stores
inline constexpr win::UINT PEM_SETUSERDATA = 2030;   // wParam: the user data
inline constexpr win::UINT PEM_GETUSERDATA = 2031;   // result: the user data
inline constexpr win::UINT PEM_SETLEAVESONLY = 2032; // wParam: only items without children are picked

// Notices to the window that holds the PICKEDIT.
// Sent before a picker opens (wParam the PICKEDIT, lParam the picker): an answer whose low byte
// is 0 keeps it closed.
inline constexpr win::UINT PEN_PICKEROPENING = 3025;
// Posted after an entry was picked (wParam the PICKEDIT), followed by WM_COMMAND EN_CHANGE.
inline constexpr win::UINT PEN_PICKED = 3026;

// Asked before a typed character (code 32 and above) is taken: the text before and as it would
// read; clearing accept drops the character.
using TPickCharProc = void (*)(win::HWND edit, const std::string& before, const std::string& after, bool& accept,
                               int character);

// Registers the window class (once; later calls do nothing). UnregisterPickEditClass undoes it.
void RegisterPickEditClass();
void UnregisterPickEditClass();

}  // namespace tw::ui
