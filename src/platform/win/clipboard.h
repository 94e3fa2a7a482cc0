#pragma once
// The clipboard: the process's own when headless; on the desktop its text is the system's (what
// another program offers is taken over when the clipboard is read, and what is put here is
// offered to the others when it is closed). One window at a time has it open; data is kept as
// bytes per format, in the order it was put.
#include <string>

#include "platform/win/types.h"

namespace win {

BOOL OpenClipboard(HWND owner);  // false while another window has it open
BOOL CloseClipboard();
BOOL EmptyClipboard();           // only while open
// Puts the bytes under the format (replacing what was there); only while open.
BOOL SetClipboardData(UINT format, const std::string& bytes);
// The bytes of the format; false when there are none. Needs no opening here.
BOOL GetClipboardData(UINT format, std::string* bytes);
BOOL IsClipboardFormatAvailable(UINT format);
// The formats in the order they were put: 0 starts, 0 ends.
UINT EnumClipboardFormats(UINT format);
HWND GetOpenClipboardWindow();

}  // namespace win
