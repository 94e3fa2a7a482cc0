#pragma once
// Internal: where top-level windows show. Without a back end (the default) they live in images
// only; a desktop back end puts each visible top-level window on the screen and turns the
// screen's input into the layer's input. The hooks below are called by the window, queue,
// cursor, capture, clipboard and answer code; all of them but Wake run on the thread that
// installed the back end, and windows of other threads stay in their images.
#include <memory>
#include <string>

#include "platform/win/types.h"

namespace win {
struct Question;
}

namespace win::detail {

class BackEnd {
 public:
  virtual ~BackEnd() = default;
  // A top-level window was shown, hidden, moved, resized, retitled or made a child (then the
  // back end lets it go); the back end reads the window's state.
  virtual void TopLevelChanged(HWND top) = 0;
  virtual void TopLevelDestroyed(HWND top) = 0;
  // A top-level window was disabled or enabled.
  virtual void TopLevelEnabled(HWND top) = 0;
  // Takes the events that are waiting from the display and handles those that come before the
  // first input event; never blocks. Input waits for DeliverInput.
  virtual void Poll() = 0;
  // Turns the next waiting input event (a key, a button, a move) into posted messages, routed
  // by the program's state now: its focus, its windows and its modal runs as the messages
  // before it left them. The queue asks for it only when no posted message would come first,
  // so input typed while the program was busy is applied in order. False when none waits.
  virtual bool DeliverInput() = 0;
  // Puts what changed on the windows' pixels on the screen. force: even if it was done a
  // moment ago (the queue is about to wait).
  virtual void Present(bool force) = 0;
  // Waits for an event or a wake-up, at most ms milliseconds (-1: until one comes).
  virtual void Wait(long long ms) = 0;
  // Ends a Wait early; any thread may call it.
  virtual void Wake() = 0;
  virtual void CursorChanged(HCURSOR cursor) = 0;
  virtual void CaptureChanged(HWND capture) = 0;
  // Our clipboard was closed after a change: offer its text to the other programs.
  virtual void ClipboardChanged() = 0;
  // Before the clipboard is read: take over what another program offers, if one does.
  virtual void ClipboardWanted() = 0;
  // A question nobody installed an answer provider for; 0 when the back end has no window
  // for that kind of question (the default answer is taken then).
  virtual int Ask(Question& question) = 0;
};

// Installs a back end for the calling thread (0 removes it); answers the previous one.
std::unique_ptr<BackEnd> InstallBackEnd(std::unique_ptr<BackEnd> backEnd);
// The back end when called from the thread that installed it, 0 otherwise.
BackEnd* ActiveBackEnd();
// Whether windows of the given thread are shown by a back end.
bool ThreadHasBackEnd(DWORD thread);
// Wakes the back end's thread when it waits (from any thread).
void WakeBackEnd();
// Calls TopLevelChanged when the window is a top-level window of the back end's thread.
void NoteTopLevelChanged(HWND hwnd);
// Calls TopLevelEnabled likewise.
void NoteTopLevelEnabled(HWND hwnd);
// While one lives, the windows the thread enables or disables are told to the back end once, at
// its end: the back end never sees the program half-way, some of the windows given back and
// others not yet (as if a box showed over them).
class TopLevelsEnabledTogether {
 public:
  TopLevelsEnabledTogether();
  ~TopLevelsEnabledTogether();
  TopLevelsEnabledTogether(const TopLevelsEnabledTogether&) = delete;
  TopLevelsEnabledTogether& operator=(const TopLevelsEnabledTogether&) = delete;
};

// The clipboard's text (GBK) without asking the back end; false when it holds none.
bool ClipboardBoardText(std::string* gbk);
// Replaces the clipboard's content with another program's text (0: with nothing).
void ReplaceClipboardBoard(const std::string* gbk);

// Key messages the back end posts with their characters already sent carry this bit in lParam
// (a bit the system leaves unused), so that TranslateMessage makes none of its own.
constexpr LPARAM kKeyCharsSent = LPARAM{1} << 25;
// A display's key message whose down state is taken when the program reads it: the display
// hands over whole batches (Ctrl down, C down, C up, Ctrl up), and a handler asking for the
// modifiers must see them as they were at its key.
constexpr LPARAM kKeyStateOnRead = LPARAM{1} << 26;
// A display's key message that tells whether Ctrl and Shift were held when the key was made
// (bits above the 32 the system's key data takes): read, it sets their state too, so that a
// modifier whose release still waits for another window (work that raised a box meanwhile holds
// it there) is up for the keys typed into the box after it.
constexpr LPARAM kKeyModifiersGiven = LPARAM{1} << 32;
constexpr LPARAM kKeyCtrlHeld = LPARAM{1} << 33;
constexpr LPARAM kKeyShiftHeld = LPARAM{1} << 34;
// Takes back the characters the display sent with a key down (kKeyCharsSent) that a modal run
// took and ended on: the key was its answer, it types nowhere else.
void DropSentText(const MSG& keyDown);

}  // namespace win::detail
