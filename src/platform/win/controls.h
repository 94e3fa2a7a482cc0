#pragma once
// The built-in window classes the toolkit wraps: static text and pictures, buttons, the status
// bar and the edit control. They are registered on first use of CreateWindowEx or GetClassInfo.
#include "platform/win/types.h"

namespace win {

inline constexpr const char* WC_STATIC = "STATIC";
inline constexpr const char* WC_BUTTON = "BUTTON";
inline constexpr const char* STATUSCLASSNAME = "msctls_statusbar32";
// The edit control: single- or multi-line GBK text (positions are byte offsets, kept on
// character boundaries), selection, caret, keys and characters (a double-byte character comes
// as two WM_CHAR bytes), clipboard (cut, copy, paste), one level of undo, EN_CHANGE to the parent.
inline constexpr const char* WC_EDIT = "EDIT";

// A status bar at the bottom of the parent, as wide as its client area (unless CCS_NORESIZE,
// then the caller places it).
HWND CreateStatusWindow(LONG style, const char* text, HWND parent, UINT id);

}  // namespace win
