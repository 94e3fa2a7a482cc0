/*
 * Exchanges clipboard text with other X clients through the CLIPBOARD selection. For giving, Offer
 * claims the selection and keeps a source function, and Handle passes later requests to Serve,
 * which calls that function for the text. For taking, Fetch asks the present owner to put the text
 * in a property of window_ and blocks until it arrives or time runs out, piece by piece for large
 * texts. owned_ ties the two sides together: it is set on a claim that took hold and cleared when
 * another client takes over or on Withdraw.
 */
#include "platform/win/desktop/x_selection.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <vector>

#include "platform/win/timers.h"

namespace win::detail {
namespace {

// The limit for the first answer, and again for each piece of a long text; a slow but steady owner
// may thus take longer in all.
constexpr long long kReplyWaitMs = 3000;

// An empty text counts as ASCII. ASCII is where UTF-8 and the Latin-1 of XA_STRING have the same
// bytes, so such a text can be sent as either unchanged.
bool IsAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Reads a whole property (and deletes it); false when it is missing.
bool TakeProperty(Display* display, ::Window window, Atom property, Atom* type, std::string* out) {
  out->clear();
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, large enough to get the value in one call. True deletes the
  // property once read, which ReadIncrementally relies on: the deletion tells the owner to send
  // the next piece.
  if (XGetWindowProperty(display, window, property, 0, 0x1FFFFFFF, True, AnyPropertyType,
                         &actual, &format, &count, &after, &data) != Success)
    return false;
  if (actual != None && data) {
    // Xlib hands over format 32 as an array of long, 8 bytes each on 64-bit Linux, so the size
    // must not be taken as 4.
    size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    out->assign(reinterpret_cast<char*>(data), count * unit);
  }
  if (data) XFree(data);
  *type = actual;
  return actual != None;
}

}  // namespace

XSelection::XSelection(Display* display, ::Window window) : display_(display), window_(window) {
  clipboard_ = XInternAtom(display, "CLIPBOARD", False);
  targets_ = XInternAtom(display, "TARGETS", False);
  utf8_ = XInternAtom(display, "UTF8_STRING", False);
  text_ = XInternAtom(display, "TEXT", False);
  plainUtf8_ = XInternAtom(display, "text/plain;charset=utf-8", False);
  incr_ = XInternAtom(display, "INCR", False);
  property_ = XInternAtom(display, "TW_CLIPBOARD", False);
}

// The source is kept and called anew for requests, so whatever it refers to must stay valid until
// Withdraw or the next Offer.
void XSelection::Offer(Time time, std::function<std::string()> source) {
  source_ = std::move(source);
  XSetSelectionOwner(display_, clipboard_, window_, time);
  // XSetSelectionOwner reports no refusal, for example of a time older than the last change, so
  // the owner is read back.
  owned_ = XGetSelectionOwner(display_, clipboard_) == window_;
}

void XSelection::Withdraw() {
  // Done only while owned: with CurrentTime this would otherwise take the selection away from the
  // client that holds it now.
  if (owned_) XSetSelectionOwner(display_, clipboard_, None, CurrentTime);
  owned_ = false;
  source_ = nullptr;
}

bool XSelection::OtherOwnerExists() const {
  ::Window owner = XGetSelectionOwner(display_, clipboard_);
  return owner != None && owner != window_;
}

// Takes events of one type for window_ and leaves the others queued for the normal event handling.
// The queue is looked at before the clock, so an event already there is found even past the
// deadline.
bool XSelection::WaitFor(int type, XEvent* event, long long deadlineMs) {
  for (;;) {
    if (XCheckTypedWindowEvent(display_, window_, type, event)) return true;
    long long left = deadlineMs - static_cast<long long>(GetTickCount64());
    if (left <= 0) return false;
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    // Sleeps at most 50 ms at a time, then looks at the queue and the clock again.
    poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
  }
}

std::optional<std::string> XSelection::Fetch(Time time) {
  // Stops when window_ itself is the owner: the request would have to be answered by this same
  // thread, which is about to block.
  if (!OtherOwnerExists()) return std::nullopt;
  long long deadline = static_cast<long long>(GetTickCount64()) + kReplyWaitMs;
  // Clears what an earlier, abandoned transfer may have left, so that it is not read as this
  // answer.
  XDeleteProperty(display_, window_, property_);
  XConvertSelection(display_, clipboard_, utf8_, property_, window_, time);
  XEvent event;
  for (;;) {
    if (!WaitFor(SelectionNotify, &event, deadline)) return std::nullopt;
    // Replies about another selection are dropped; the deadline keeps running meanwhile.
    if (event.xselection.selection == clipboard_) break;
  }
  if (event.xselection.property == None) return std::nullopt;  // no text on offer
  Atom type = None;
  std::string data;
  if (!TakeProperty(display_, window_, property_, &type, &data)) return std::nullopt;
  // The type INCR announces pieces instead of text. Having read and deleted that value,
  // TakeProperty has already told the owner to start.
  if (type == incr_) return ReadIncrementally(property_, deadline);
  return data;
}

// Large texts come in pieces: each new value of the property is the next piece, an empty one
// ends the text.
std::optional<std::string> XSelection::ReadIncrementally(Atom property, long long deadlineMs) {
  std::string all;
  for (;;) {
    XEvent event;
    if (!WaitFor(PropertyNotify, &event, deadlineMs)) return std::nullopt;
    // Deleting the property raises events as well; only new values matter. window_ must have
    // PropertyChangeMask selected, or none of these events arrive.
    if (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue) continue;
    Atom type = None;
    std::string piece;
    // The event for the INCR value may still be queued although that value is already taken: the
    // property is then missing and the wait goes on.
    if (!TakeProperty(display_, window_, property, &type, &piece)) continue;
    if (piece.empty()) return all;
    all += piece;
    // Progress renews the time limit. If it runs out, the pieces gathered so far are dropped and
    // the caller gets no text.
    deadlineMs = static_cast<long long>(GetTickCount64()) + kReplyWaitMs;
  }
}

bool XSelection::Handle(const XEvent& event) {
  switch (event.type) {
    case SelectionRequest:
      if (event.xselectionrequest.owner != window_) return false;
      Serve(event.xselectionrequest);
      return true;
    case SelectionClear:
      if (event.xselectionclear.window != window_) return false;
      // source_ stays, but Serve checks owned_ first and refuses from here on.
      if (event.xselectionclear.selection == clipboard_) owned_ = false;
      return true;
    default:
      return false;
  }
}

void XSelection::Serve(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // None means refusal. It is replaced only after the data has been written, and the reply goes
  // out in either case, so the requestor is not left waiting.
  reply.property = None;
  // Old clients name no property: the target's name serves as one.
  Atom property = request.property != None ? request.property : request.target;
  if (owned_ && request.selection == clipboard_ && source_) {
    if (request.target == targets_) {
      std::vector<Atom> offered{targets_, utf8_, plainUtf8_, text_};
      std::string text = source_();
      // XA_STRING is listed only when the text can be sent that way, matching the check made when
      // it is requested.
      if (IsAscii(text)) offered.push_back(XA_STRING);
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(offered.data()),
                      static_cast<int>(offered.size()));
      reply.property = property;
    } else if (request.target == utf8_ || request.target == plainUtf8_ ||
               request.target == text_ || request.target == XA_STRING) {
      std::string text = source_();
      // A single request carries the text; beyond that size the request is refused.
      long limit = XExtendedMaxRequestSize(display_);
      // Zero means that the display has no big requests, so the ordinary limit holds.
      if (limit == 0) limit = XMaxRequestSize(display_);
      // The limit counts 4-byte units, and 1024 bytes are kept back for the request itself. With
      // 65535 units the text must be shorter than 262140 - 1024 = 261116 bytes.
      bool fits = static_cast<long long>(text.size()) < static_cast<long long>(limit) * 4 - 1024;
      if (fits && (request.target != XA_STRING || IsAscii(text))) {
        // TEXT leaves the encoding to the owner, so the type set here tells the requestor that it
        // got UTF-8.
        Atom type = request.target == XA_STRING ? XA_STRING : utf8_;
        XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
        reply.property = property;
      }
    }
  }
  XEvent out{};
  out.xselection = reply;
  XSendEvent(display_, request.requestor, False, NoEventMask, &out);
  // Sends the reply now; otherwise it could sit in Xlib's buffer until some later call, with the
  // requestor waiting.
  XFlush(display_);
}

}  // namespace win::detail
