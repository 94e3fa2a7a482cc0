#pragma once
// Internal: text from key presses through the X input method, when one can be opened, or from
// the key symbols otherwise. One input context per window.
#include <X11/Xlib.h>

#include <string>

namespace win::detail {

class XInputMethod {
 public:
  // Opens the input method the environment names (XMODIFIERS), else the built-in one; without
  // either, text comes from the key symbols alone.
  explicit XInputMethod(Display* display);
  ~XInputMethod();
  XInputMethod(const XInputMethod&) = delete;
  XInputMethod& operator=(const XInputMethod&) = delete;

  // A context for a top-level window (0 without an input method); the events it needs are
  // added to *eventMask.
  XIC CreateContext(::Window window, long* eventMask);
  void DestroyContext(XIC context);
  void Focus(XIC context, bool in);
  // Tells the method where the caret is (window coordinates), for its candidate window.
  void MoveSpot(XIC context, int x, int y);

  // The text (UTF-8) and key symbol of a key press; the text is empty for a key that gives
  // none, and the symbol 0 for text the method composed.
  std::string Lookup(XIC context, XKeyEvent* event, KeySym* keysym);

 private:
  Display* display_;
  XIM im_ = nullptr;
  XIMStyle style_ = 0;
};

}  // namespace win::detail
