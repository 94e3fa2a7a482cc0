#pragma once
// The message record the toolkit's windows handle, and the numbers of reflected messages.
#include "platform/win/types.h"

namespace tw::ui {

// Message, word parameter, long parameter and result (pointer-sized on this system, because
// handles and record pointers travel in the parameters).
using TMessage = win::TMessage;

// A notification a child control sends to its parent comes back to the control under its
// number plus this offset.
inline constexpr win::UINT CN_BASE = 0xBC00;
inline constexpr win::UINT CN_DRAWITEM = CN_BASE + 0x002B;        // 0xBC2B
inline constexpr win::UINT CN_NOTIFY = CN_BASE + 0x004E;          // 0xBC4E
inline constexpr win::UINT CN_COMMAND = CN_BASE + 0x0111;         // 0xBD11
inline constexpr win::UINT CN_CTLCOLORMSGBOX = CN_BASE + 0x0132;  // 0xBD32
inline constexpr win::UINT CN_CTLCOLOREDIT = CN_BASE + 0x0133;
inline constexpr win::UINT CN_CTLCOLORLISTBOX = CN_BASE + 0x0134;
inline constexpr win::UINT CN_CTLCOLORBTN = CN_BASE + 0x0135;
inline constexpr win::UINT CN_CTLCOLORDLG = CN_BASE + 0x0136;
inline constexpr win::UINT CN_CTLCOLORSCROLLBAR = CN_BASE + 0x0137;
inline constexpr win::UINT CN_CTLCOLORSTATIC = CN_BASE + 0x0138;  // 0xBD38
// Scroll windows scroll to the absolute position in wParam on these.
inline constexpr win::UINT CM_HSCROLLTO = 0xBD14;
inline constexpr win::UINT CM_VSCROLLTO = 0xBD15;

}  // namespace tw::ui
