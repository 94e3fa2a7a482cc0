#pragma once
// Internal: the system clipboard through the X CLIPBOARD selection. Text crosses as UTF-8 with
// line feeds; the layer keeps it as GBK with CR LF.
#include <X11/Xlib.h>

#include <functional>
#include <optional>
#include <string>

namespace win::detail {

class XSelection {
 public:
  // window: a window of ours that owns the selection and receives the replies.
  XSelection(Display* display, ::Window window);

  // Offers text (what source gives, UTF-8, when someone asks) to the other programs.
  void Offer(Time time, std::function<std::string()> source);
  // Stops offering (our clipboard was emptied).
  void Withdraw();
  bool Owns() const { return owned_; }
  // Whether some program (not us) offers the clipboard.
  bool OtherOwnerExists() const;
  // The text another program offers, as UTF-8; nothing when it offers none or does not answer
  // within a few seconds.
  std::optional<std::string> Fetch(Time time);

  // Handles a selection event of ours; false for an event that is not one.
  bool Handle(const XEvent& event);

 private:
  void Serve(const XSelectionRequestEvent& request);
  bool WaitFor(int type, XEvent* event, long long deadlineMs);
  std::optional<std::string> ReadIncrementally(Atom property, long long deadlineMs);

  Display* display_;
  ::Window window_;
  Atom clipboard_, targets_, utf8_, text_, plainUtf8_, incr_, property_;
  bool owned_ = false;
  std::function<std::string()> source_;
};

}  // namespace win::detail
