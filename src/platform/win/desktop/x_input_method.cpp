/*
 * Opens an X input method, makes input contexts on it for windows, and turns key presses into
 * UTF-8 text. The constructor settles on a method and a style, or leaves im_ null; CreateContext
 * then returns null, and the other calls accept such a context. Lookup asks the context first and
 * falls back to the key symbol when that yields no text but a symbol. Contexts belong to the
 * opened method, so they should be destroyed before this object closes it.
 */
#include "platform/win/desktop/x_input_method.h"

#include <X11/Xutil.h>

#include <vector>

#include "platform/win/desktop/text_exchange.h"
#include "platform/win/desktop/x_keys.h"

namespace win::detail {
namespace {

// The input method shows its own composition and candidate windows; the program only
// receives the finished text. Every method of the desktop supports this style.
constexpr XIMStyle kWantedStyle = XIMPreeditNothing | XIMStatusNothing;

// The modifiers are set for the whole process and read by the XOpenIM that follows, so the order
// of the two calls matters.
XIM OpenWith(Display* display, const char* modifiers) {
  if (!XSetLocaleModifiers(modifiers)) return nullptr;
  return XOpenIM(display, nullptr, nullptr, nullptr);
}

}  // namespace

XInputMethod::XInputMethod(Display* display) : display_(display) {
  if (!XSupportsLocale()) return;
  im_ = OpenWith(display, "");
  if (!im_) im_ = OpenWith(display, "@im=none");
  if (!im_) return;
  XIMStyles* styles = nullptr;
  if (XGetIMValues(im_, XNQueryInputStyle, &styles, nullptr) == nullptr && styles) {
    for (unsigned short i = 0; i < styles->count_styles; ++i) {
      // The wanted style wins wherever it stands in the list: it overwrites the plainer one, which
      // is taken only while nothing is chosen.
      if (styles->supported_styles[i] == kWantedStyle) style_ = kWantedStyle;
      if (!style_ && styles->supported_styles[i] == (XIMPreeditNone | XIMStatusNone))
        style_ = XIMPreeditNone | XIMStatusNone;
    }
    XFree(styles);
  }
  // A method with neither style is closed, so a non-null im_ implies a usable style_.
  if (!style_) {
    XCloseIM(im_);
    im_ = nullptr;
  }
}

XInputMethod::~XInputMethod() {
  if (im_) XCloseIM(im_);
}

XIC XInputMethod::CreateContext(::Window window, long* eventMask) {
  if (!im_) return nullptr;
  XIC ic = XCreateIC(im_, XNInputStyle, style_, XNClientWindow, window, XNFocusWindow, window,
                     nullptr);
  if (!ic) return nullptr;
  long filter = 0;
  // A null result means success here. The mask is added to, so the bits the caller has set stay.
  if (XGetICValues(ic, XNFilterEvents, &filter, nullptr) == nullptr) *eventMask |= filter;
  return ic;
}

void XInputMethod::DestroyContext(XIC context) {
  if (context) XDestroyIC(context);
}

void XInputMethod::Focus(XIC context, bool in) {
  if (!context) return;
  if (in)
    XSetICFocus(context);
  else
    XUnsetICFocus(context);
}

void XInputMethod::MoveSpot(XIC context, int x, int y) {
  if (!context || style_ != kWantedStyle) return;
  XPoint spot{static_cast<short>(x), static_cast<short>(y)};
  XVaNestedList list = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  XSetICValues(context, XNPreeditAttributes, list, nullptr);
  XFree(list);
}

std::string XInputMethod::Lookup(XIC context, XKeyEvent* event, KeySym* keysym) {
  *keysym = 0;
  std::string text;
  if (context) {
    std::vector<char> buffer(64);
    Status status = 0;
    int n = Xutf8LookupString(context, event, buffer.data(), static_cast<int>(buffer.size()),
                              keysym, &status);
    // On overflow nothing usable was written and n is the size needed, so the same event is looked
    // up again in a larger buffer.
    if (status == XBufferOverflow) {
      buffer.resize(static_cast<size_t>(n) + 1);
      n = Xutf8LookupString(context, event, buffer.data(), static_cast<int>(buffer.size()),
                            keysym, &status);
    }
    if (status == XLookupChars || status == XLookupBoth) text.assign(buffer.data(), n);
    // The symbol is defined for these two statuses only. Of all statuses, just a symbol without
    // text goes on to the fallback below; one with neither returns empty text.
    if (status != XLookupKeySym && status != XLookupBoth) *keysym = 0;
    if (status != XLookupKeySym) return text;
  } else {
    char ignored[16];
    XLookupString(event, ignored, sizeof ignored, keysym, nullptr);
  }
  // No text from the method (or none opened): the symbol itself says which character it is;
  // with Ctrl a letter is its control character, as Ctrl+C copies in an edit.
  uint32_t c = UnicodeOfKeysym(*keysym);
  if (event->state & ControlMask) {
    // Ctrl+C: 'c' (0x63) becomes 'C' (0x43), and less '@' (0x40) that is 3. Characters outside '@'
    // to '_', such as the digit 1, give 0.
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    c = (c >= '@' && c <= '_') ? c - '@' : 0;
  }
  return Utf8OfCodePoint(c);
}

}  // namespace win::detail
