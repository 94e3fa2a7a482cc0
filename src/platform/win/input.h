#pragma once
// Input as the system would deliver it, for tests and hosts: the mouse at a screen point goes
// to the window under it (or the capture window) with WM_NCHITTEST and WM_SETCURSOR first, then
// a posted mouse message in client coordinates; keys go to the focus window. Pump the queue
// (PumpMessages) to deliver what was posted.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/win/types.h"

namespace win {

enum class MouseButton { Left, Right, Middle };

// top: the top-level window a display delivered the event to, which the point is looked up in
// (the display knows which window the person saw there); 0: the window under the point. The
// window the mouse moved over before is told WM_MOUSELEAVE when the mouse is over another now.
void InjectMouseMove(int screenX, int screenY, HWND top = nullptr);
// The mouse left the program's windows (or went under a window that takes no input): the window
// it last moved over is told WM_MOUSELEAVE.
void InjectMouseLeave();
// A press that follows one of the same button within the double-click time and distance on
// a window whose class has CS_DBLCLKS comes as the double-click message. madeAt: when the press
// was made, in ms of the display's clock (an X event's time stamp), so that a press handed over
// late (held while the program worked) counts from when it was made; none: now.
void InjectMouseDown(MouseButton button, int screenX, int screenY, HWND top = nullptr,
                     std::optional<uint32_t> madeAt = std::nullopt);
// When the last press handed over was made (the display's clock), if the display told.
std::optional<uint32_t> LastPressMadeAt();
void InjectMouseUp(MouseButton button, int screenX, int screenY, HWND top = nullptr);
// A release no window takes (it came while a modal window ran): the button is up all the same.
void NoteButtonReleased(MouseButton button);
// Down and up at one point.
void InjectClick(MouseButton button, int screenX, int screenY);
// Clicks the centre of a window's client area (or the given client point).
void InjectClickOnWindow(HWND hwnd);
void InjectClickAt(HWND hwnd, int clientX, int clientY);
void InjectWheel(int delta, int screenX, int screenY);
// flags: extra bits of the message's lParam. A key with the Alt context bit (kKeyAltDown) comes
// as WM_SYSKEYDOWN / WM_SYSKEYUP, as keys typed with Alt held do.
constexpr LPARAM kKeyAltDown = LPARAM{1} << 29;
void InjectKeyDown(int virtualKey, LPARAM flags = 0);
void InjectKeyUp(int virtualKey, LPARAM flags = 0);
// The key's down state as a key message read from the queue says (see kKeyStateOnRead).
void NoteKeyRead(int virtualKey, bool down);
// Ctrl and Shift as a display's key message read says they were held (kKeyModifiersGiven);
// the message of a modifier key itself says only its own state.
void NoteModifiersRead(int virtualKey, LPARAM flags);
void InjectKey(int virtualKey);  // down and up
// GBK text as WM_CHAR messages (a double-byte character as its two bytes).
void InjectText(std::string_view gbk);

// Internal helpers shared with the queue and the system functions.
int CharOfKey(int virtualKey);   // the character TranslateMessage makes, or -1
int16_t KeyStateOf(int virtualKey);

}  // namespace win
