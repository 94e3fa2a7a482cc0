#include "platform/win/desktop/x_back_end.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <cairo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/text/encoding.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/desktop/message_box_window.h"
#include "platform/win/desktop/popup_menu_window.h"
#include "platform/win/dialogs/common_dialogs.h"
#include "platform/win/dialogs/dialog_windows.h"
#include "platform/win/dialogs/dialogs.h"
#include "platform/win/desktop/text_exchange.h"
#include "platform/win/desktop/x_cursor.h"
#include "platform/win/desktop/x_input_method.h"
#include "platform/win/desktop/x_keys.h"
#include "platform/win/desktop/x_selection.h"
#include "platform/win/input.h"
#include "platform/win/messages.h"
#include "platform/win/modal_loop.h"
#include "platform/win/system.h"
#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win::detail {
namespace {

// Putting pixels on the screen is skipped when it was done this recently, unless the queue is
// about to wait: a loop that peeks at the queue all the time must not spend it on copying.
constexpr unsigned long long kPresentIntervalMs = 15;
// How long one wait lasts at most when no timer is due: a safety net, wake-ups end it sooner.
constexpr long long kLongestWaitMs = 250;

unsigned long long MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Errors of single requests (a window of another program that went away while we answered
// it) are expected on a desktop; the default handler would end the program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool Captioned(const Window* w) { return (w->style & WS_CAPTION) == WS_CAPTION; }

// Windows with a caption get the desktop's frame: their X window shows what lies inside our
// own frame (client area and scroll bars). Others show whole.
RECT ViewOf(const Window* w) {
  int width = w->rect.right - w->rect.left;
  int height = w->rect.bottom - w->rect.top;
  if (!Captioned(w)) return RECT{0, 0, std::max(width, 1), std::max(height, 1)};
  int border = std::max<LONG>(w->client.left, 0);
  int top = std::max<LONG>(w->client.top, 0);
  return RECT{border, top, std::max(width - border, border + 1), std::max(height - border, top + 1)};
}

// Drop-downs, menus and tips: popups with an owner and no caption. The window manager leaves
// them alone.
bool Unmanaged(const Window* w) { return !Captioned(w) && (w->style & WS_POPUP) && w->owner; }
// Whether showing or clicking the window gives it the display's keyboard: a window that only
// shows the program at work (WS_EX_NOACTIVATE) leaves the keys where they are typed.
bool TakesKeyboard(const Window* w) { return !Unmanaged(w) && !(w->exStyle & WS_EX_NOACTIVATE); }
// A managed window that never takes the keyboard: it shows the program at work (a progress
// window).
bool ShowsWork(const Window* w) { return !Unmanaged(w) && (w->exStyle & WS_EX_NOACTIVATE); }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Where the keys go when the top-level window gets them back: where they went last inside it.
HWND FocusInside(HWND top) {
  Window* w = WindowOf(top);
  HWND last = w ? w->lastFocus : nullptr;
  return last && IsWindow(last) && IsChild(top, last) && IsWindowVisible(last) ? last : top;
}

MouseButton ButtonOf(unsigned int x) {
  return x == Button1 ? MouseButton::Left : x == Button3 ? MouseButton::Right : MouseButton::Middle;
}

}  // namespace

XBackEnd::XBackEnd(Display* display) : display_(display) {
  XSetErrorHandler(IgnoreXError);
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display_, True, &supported);  // a held key repeats its press only
  wmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
  wmDelete_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  netPing_ = XInternAtom(display_, "_NET_WM_PING", False);
  netName_ = XInternAtom(display_, "_NET_WM_NAME", False);
  utf8_ = XInternAtom(display_, "UTF8_STRING", False);
  motifHints_ = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
  netPid_ = XInternAtom(display_, "_NET_WM_PID", False);
  netType_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
  netState_ = XInternAtom(display_, "_NET_WM_STATE", False);
  netUserTime_ = XInternAtom(display_, "_NET_WM_USER_TIME", False);
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  helper_ = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                          CopyFromParent, CWEventMask, &a);
  stamp_ = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &a);
  stampAtom_ = XInternAtom(display_, "_TALLYWEIR_SHOWN", False);
  gc_ = XCreateGC(display_, root_, 0, nullptr);
  Visual* visual = DefaultVisual(display_, screen_);
  bool hostLittle = std::endian::native == std::endian::little;
  directPixels_ = DefaultDepth(display_, screen_) == 24 && visual->red_mask == 0xFF0000 &&
                  visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
                  (ImageByteOrder(display_) == LSBFirst) == hostLittle;
  im_ = std::make_unique<XInputMethod>(display_);
  selection_ = std::make_unique<XSelection>(display_, helper_);
}

XBackEnd::~XBackEnd() {
  while (!shown_.empty()) Drop(shown_.begin()->first);
  selection_->Withdraw();
  selection_.reset();
  im_.reset();
  for (auto& [id, cursor] : cursors_) XFreeCursor(display_, cursor);
  if (custom_) XFreeCursor(display_, custom_);
  XDestroyWindow(display_, helper_);
  XDestroyWindow(display_, stamp_);
  XFreeGC(display_, gc_);
  XCloseDisplay(display_);
  if (wakeFd_ >= 0) close(wakeFd_);
}

::Window XBackEnd::XidOf(HWND top) const {
  auto it = shown_.find(top);
  return it == shown_.end() ? 0 : it->second.xid;
}

int XBackEnd::ScreenWidth() const { return DisplayWidth(display_, screen_); }
int XBackEnd::ScreenHeight() const { return DisplayHeight(display_, screen_); }

XBackEnd::Shown* XBackEnd::Find(HWND hwnd) {
  auto it = shown_.find(hwnd);
  return it == shown_.end() ? nullptr : &it->second;
}

XBackEnd::Shown* XBackEnd::FindX(::Window xid) {
  for (auto& [h, s] : shown_)
    if (s.xid == xid) return &s;
  return nullptr;
}

XBackEnd::Shown& XBackEnd::Create(Window* w) {
  Shown& s = shown_[w->handle];
  s.hwnd = w->handle;
  s.view = ViewOf(w);
  s.screen = RECT{w->rect.left + s.view.left, w->rect.top + s.view.top,
                  w->rect.left + s.view.right, w->rect.top + s.view.bottom};
  XSetWindowAttributes a{};
  a.background_pixel = WhitePixel(display_, screen_);
  a.bit_gravity = NorthWestGravity;
  a.override_redirect = Unmanaged(w) ? True : False;
  a.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                 ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask |
                 EnterWindowMask | LeaveWindowMask;
  s.xid = XCreateWindow(display_, root_, s.screen.left, s.screen.top, Width(s.screen),
                        Height(s.screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                        CWBackPixel | CWBitGravity | CWOverrideRedirect | CWEventMask, &a);
  long mask = a.event_mask;
  s.ic = im_->CreateContext(s.xid, &mask);
  if (mask != a.event_mask) XSelectInput(display_, s.xid, mask);
  Atom protocols[] = {wmDelete_, netPing_};
  XSetWMProtocols(display_, s.xid, protocols, 2);
  XClassHint cls{const_cast<char*>("tallyweir"), const_cast<char*>("Tallyweir")};
  XSetClassHint(display_, s.xid, &cls);
  long pid = getpid();
  XChangeProperty(display_, s.xid, netPid_, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  if (!Captioned(w) && !Unmanaged(w)) {
    // Our own frame is drawn: the window manager adds none.
    long motif[5] = {2, 0, 0, 0, 0};
    XChangeProperty(display_, s.xid, motifHints_, motifHints_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
  }
  SetHints(s, w);
  return s;
}

XBackEnd::Shown* XBackEnd::OwnerShown(Window* w) {
  if (Window* owner = w->owner ? TopLevelOf(WindowOf(w->owner)) : nullptr) {
    Shown* o = Find(owner->handle);
    return o && o->hwnd != w->handle ? o : nullptr;
  }
  if (!ShowsWork(w)) return nullptr;
  // The work it shows disabled that window already: the active one, else the last shown.
  Window* active = GetActiveWindow() ? TopLevelOf(WindowOf(GetActiveWindow())) : nullptr;
  Shown* o = active ? Find(active->handle) : nullptr;
  if (o && o->mapped && o->hwnd != w->handle) return o;
  o = nullptr;
  for (auto& [hwnd, other] : shown_) {
    Window* ow = WindowOf(hwnd);
    if (!other.mapped || hwnd == w->handle || !ow || !TakesKeyboard(ow)) continue;
    if (!o || other.shownAs > o->shownAs) o = &other;
  }
  return o;
}

namespace {

// The window's type for the window manager (_NET_WM_WINDOW_TYPE_*).
const char* TypeOf(const Window* w) {
  const std::string& cls = w->cls ? w->cls->name : std::string();
  if (Unmanaged(w)) {
    if (cls == "TwPopupMenu") return "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    if (cls == "tooltips_class32") return "_NET_WM_WINDOW_TYPE_TOOLTIP";
    if (cls == "LISTBOX") return "_NET_WM_WINDOW_TYPE_COMBO";
    return "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU";
  }
  if (ShowsWork(w)) return "_NET_WM_WINDOW_TYPE_UTILITY";
  if (w->owner || (w->exStyle & WS_EX_DLGMODALFRAME) || (w->style & DS_MODALFRAME))
    return "_NET_WM_WINDOW_TYPE_DIALOG";
  if (w->exStyle & WS_EX_TOOLWINDOW) return "_NET_WM_WINDOW_TYPE_UTILITY";
  return "_NET_WM_WINDOW_TYPE_NORMAL";
}

}  // namespace

void XBackEnd::Describe(Shown& s, Window* w) {
  Shown* owner = OwnerShown(w);
  if (owner)
    XSetTransientForHint(display_, s.xid, owner->xid);
  else
    XDeleteProperty(display_, s.xid, XA_WM_TRANSIENT_FOR);
  // The windows of the program are one group; the unmapped helper window leads it.
  XWMHints hints{};
  hints.flags = InputHint | WindowGroupHint;
  hints.input = TakesKeyboard(w) ? True : False;
  hints.window_group = helper_;
  XSetWMHints(display_, s.xid, &hints);
  Atom type = XInternAtom(display_, TypeOf(w), False);
  XChangeProperty(display_, s.xid, netType_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
  std::vector<Atom> state;
  if (ShowsWork(w)) {
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
      state.push_back(XInternAtom(display_, name, False));
  } else if (owner && !IsWindowEnabled(owner->hwnd)) {
    // Its owner was disabled for it: it is modal for the owner.
    state.push_back(XInternAtom(display_, "_NET_WM_STATE_MODAL", False));
  }
  if (state.empty())
    XDeleteProperty(display_, s.xid, netState_);
  else
    XChangeProperty(display_, s.xid, netState_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state.data()), static_cast<int>(state.size()));
  // A user time of 0 asks the window manager not to activate the window when it maps; others
  // show in answer to the person's last input.
  long time = TakesKeyboard(w) ? static_cast<long>(lastTime_) : 0;
  if (TakesKeyboard(w) && lastTime_ == CurrentTime)
    XDeleteProperty(display_, s.xid, netUserTime_);
  else
    XChangeProperty(display_, s.xid, netUserTime_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&time), 1);
}

void XBackEnd::KeepUnder(Shown& s) {
  HWND modal = InnermostModalWindow();
  Window* top = modal ? TopLevelOf(WindowOf(modal)) : nullptr;
  Shown* m = top ? Find(top->handle) : nullptr;
  if (!m || m == &s || !m->mapped) return;
  XWindowChanges below{};
  below.sibling = m->xid;
  below.stack_mode = Below;
  XReconfigureWMWindow(display_, s.xid, screen_, CWSibling | CWStackMode, &below);
}

void XBackEnd::SetHints(Shown& s, Window* w) {
  XSizeHints* size = XAllocSizeHints();
  size->flags = PPosition | PSize;
  size->x = s.screen.left;
  size->y = s.screen.top;
  size->width = Width(s.screen);
  size->height = Height(s.screen);
  if (!(w->style & WS_THICKFRAME)) {
    // Without a sizing frame the window keeps the size the program gives it.
    size->flags |= PMinSize | PMaxSize;
    size->min_width = size->max_width = Width(s.screen);
    size->min_height = size->max_height = Height(s.screen);
  }
  XSetWMNormalHints(display_, s.xid, size);
  XFree(size);
}

void XBackEnd::Drop(HWND hwnd) {
  auto it = shown_.find(hwnd);
  if (it == shown_.end()) return;
  Shown& s = it->second;
  if (arriving_ == hwnd) arriving_ = nullptr;
  im_->DestroyContext(s.ic);
  if (pointerIn_ == s.xid) pointerIn_ = 0;
  XDestroyWindow(display_, s.xid);
  shown_.erase(it);
  XFlush(display_);
}

void XBackEnd::TopLevelChanged(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  if (!w || w->parent || w->destroying) {
    Drop(hwnd);
    return;
  }
  Shown* s = Find(hwnd);
  if (!(w->style & WS_VISIBLE)) {
    if (s && s->mapped) {
      // Withdrawn, not only unmapped: a window manager that has not mapped it yet would.
      XWithdrawWindow(display_, s->xid, screen_);
      s->mapped = false;
      if (arriving_ == hwnd) arriving_ = nullptr;
      if (!Unmanaged(w)) PassFocusOn(*s, w);
      XFlush(display_);
    }
    NoteState();
    return;
  }
  if (!s) s = &Create(w);
  RECT view = ViewOf(w);
  RECT screen{w->rect.left + view.left, w->rect.top + view.top, w->rect.left + view.right,
              w->rect.top + view.bottom};
  if (!(view == s->view) || !(screen == s->screen)) {
    bool resized = Width(screen) != Width(s->screen) || Height(screen) != Height(s->screen);
    s->view = view;
    s->screen = screen;
    if (!applying_) {
      SetHints(*s, w);
      XMoveResizeWindow(display_, s->xid, screen.left, screen.top, Width(screen), Height(screen));
    }
    if (resized) s->shadow.clear();
  }
  if (w->text != s->title) {
    s->title = w->text;
    std::string utf8 = text::GbkToUtf8(w->text);
    for (Atom name : {XA_WM_NAME, netName_})
      XChangeProperty(display_, s->xid, name, utf8_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(utf8.data()),
                      static_cast<int>(utf8.size()));
  }
  if (!s->mapped) {
    Describe(*s, w);
    XMapRaised(display_, s->xid);
    if (ShowsWork(w)) {
      KeepUnder(*s);
      workSinceReady_ = true;
    }
    s->mapped = true;
    s->shownAs = ++mapped_;
    // A wait shown while no window of the program takes the keys (between two forms) takes them
    // itself, so that Escape cancels it as its button does.
    s->wantsFocus = TakesKeyboard(w) || (ShowsWork(w) && !AnyTakesKeys());
    // A message box is the program's own when work came since the program was last ready (a
    // box she opened by a key takes the keys typed after that key); a question that always
    // follows work (a certificate's, one marked so) always is.
    s->ownBox = TakesKeyboard(w) && (IsOwnBox(hwnd) || (boxAsked_ && (boxAfterWork_ || workSinceReady_)));
    if (TakesKeyboard(w)) boxAsked_ = boxAfterWork_ = false;
    if (TakesKeyboard(w)) arriving_ = hwnd;
    s->shadow.clear();
  }
  NoteState();
  XFlush(display_);
}

void XBackEnd::TopLevelDestroyed(HWND hwnd) {
  // A shown window that had the keys goes without being hidden first (a box answered): the
  // keyboard passes on before its X window goes, as when it is hidden, or the keys typed until
  // the window manager gives it to another window would be lost.
  Shown* s = Find(hwnd);
  Window* w = WindowOf(hwnd);
  if (s && s->mapped && w && TakesKeyboard(w) && !GetActiveWindow()) {
    s->mapped = false;
    PassFocusOn(*s, w, true);
  }
  Drop(hwnd);
  NoteState();
}

void XBackEnd::PassFocusOn(Shown& hidden, Window* w, bool hadKeys) {
  HWND focus = GetFocus();
  const bool held = hadKeys || GetActiveWindow() == hidden.hwnd || (focus && (focus == hidden.hwnd || IsChild(hidden.hwnd, focus)));
  if (!held) return;
  Shown* next = nullptr;
  if (Window* owner = w->owner ? TopLevelOf(WindowOf(w->owner)) : nullptr)
    if (Shown* o = Find(owner->handle); o && o->mapped && IsWindowEnabled(owner->handle)) next = o;
  if (!next) next = KeyboardOwner();
  if (!next) return;
  SetActiveWindow(next->hwnd);
  SetFocus(FocusInside(next->hwnd));
  XSetInputFocus(display_, next->xid, RevertToParent, CurrentTime);
}

namespace {

bool IsKey(const XEvent& event) { return event.type == KeyPress || event.type == KeyRelease; }

KeySym KeyOf(const XEvent& event) {
  XKeyEvent key = event.xkey;
  return XLookupKeysym(&key, 0);
}

bool IsAlt(const XEvent& event) {
  const KeySym key = KeyOf(event);
  return key == XK_Alt_L || key == XK_Alt_R || key == XK_Meta_L;
}

// Alt with the access letter of a wait's 取消(&C), Ctrl not held.
bool IsAltC(const XEvent& event) {
  return KeyOf(event) == XK_c && (event.xkey.state & Mod1Mask) && !(event.xkey.state & ControlMask);
}

// Whether the top-level window is the modal one or one of the windows it owns.
bool BelongsToModal(HWND top, HWND modal) {
  for (int depth = 0; top && depth < 64; ++depth) {
    if (top == modal) return true;
    HWND owner = GetWindow(top, GW_OWNER);
    Window* ownerTop = owner ? TopLevelOf(WindowOf(owner)) : nullptr;
    top = ownerTop ? ownerTop->handle : nullptr;
  }
  return false;
}

bool IsInput(const XEvent& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify: return true;
    default: return false;
  }
}

}  // namespace

XBackEnd::State XBackEnd::Now() {
  if (Shown* keys = KeyboardOwner()) {
    if (keys->ownBox) return State::kBox;
    for (auto& [hwnd, s] : shown_)
      if (s.mapped && !IsWindowEnabled(hwnd)) return State::kAsking;
    return State::kReady;
  }
  for (auto& [hwnd, s] : shown_) {
    Window* w = WindowOf(hwnd);
    if (s.mapped && w && TakesKeyboard(w)) return State::kBusy;
  }
  return State::kReady;
}

void XBackEnd::NoteState() {
  const State now = Now();
  if (now == State::kReady) workSinceReady_ = false;
  const bool box = now == State::kBox || sent_ == State::kBox;
  // One box after another is told each: the second takes nothing made while the first showed.
  const HWND boxNow = now == State::kBox ? KeyboardOwner()->hwnd : nullptr;
  if ((now == sent_ && boxNow == sentBox_) || (now != State::kBusy && sent_ != State::kBusy && !box)) return;
  sent_ = now;
  sentBox_ = boxNow;
  if (now == State::kBox) {
    // A box the program raised on its own takes nothing made before it showed: what waits now,
    // and what is read until the display tells that it shows, waits for its own window.
    for (Waiting& w : waiting_) HoldForBox(w);
    for (auto* held : {&heldKeys_, &heldButtons_})
      for (auto& [code, busy] : *held)
        if (firstBusy_ && busy >= firstBusy_) busy = 0;
    ++boxStamps_;
  }
  XChangeProperty(display_, stamp_, stampAtom_, XA_INTEGER, 8, PropModeReplace, nullptr, 0);
  stampsPending_.push_back(now);
  XFlush(display_);  // before any key typed from now on
}

void XBackEnd::Poll() {
  uint64_t ignored;
  while (read(wakeFd_, &ignored, sizeof ignored) > 0) {
  }
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    if (XFilterEvent(&event, None)) continue;  // the input method took it
    // The clipboard's conversation and the keyboard's layout do not wait for the program.
    if (selection_->Handle(event)) continue;
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    if (event.type == PropertyNotify && event.xproperty.window == stamp_) {
      if (stampsPending_.empty()) continue;
      const State state = stampsPending_.front();
      stampsPending_.pop_front();
      if (state == State::kBox && boxStamps_) --boxStamps_;
      if (state == State::kAsking) {
        // The disabled windows were disabled for the box or dialog that showed over them, not
        // for work: what was typed meanwhile, since the program was last ready, goes in order,
        // the box's own keys, with the releases and repeats that follow them.
        for (Waiting& w : waiting_)
          if (firstBusy_ && w.busy >= firstBusy_) w.held = false;
        for (auto* held : {&heldKeys_, &heldButtons_})
          std::erase_if(*held, [&](const auto& press) { return firstBusy_ && press.second >= firstBusy_; });
      }
      busy_ = state == State::kBusy ? ++busyTimes_ : 0;
      if (state == State::kReady) firstBusy_ = 0;
      if (busy_ && !firstBusy_) firstBusy_ = busy_;
      if (busy_) HoldTypedAhead();
      continue;
    }
    Waiting waiting{event};
    if (event.type == KeyPress || event.type == KeyRelease) {
      HoldMadeDuringWork(waiting, heldKeys_, event.xkey.keycode, event.type == KeyPress, true);
    } else if (event.type == ButtonPress || event.type == ButtonRelease) {
      // A click made in a window the work disabled is aimed at it, as a key is, also when the
      // program reads it only once a box the work shows has given the window back.
      const Shown* s = FindX(event.xbutton.window);
      const Window* w = s ? WindowOf(s->hwnd) : nullptr;
      HoldMadeDuringWork(waiting, heldButtons_, event.xbutton.button, event.type == ButtonPress, w && TakesKeyboard(w));
    }
    if (boxStamps_) HoldForBox(waiting);
    waiting_.push_back(waiting);
  }
  HandleUpToInput();
}

void XBackEnd::HoldMadeDuringWork(Waiting& waiting, std::map<unsigned, unsigned>& heldPresses, unsigned code,
                                  bool press, bool holdsNew) {
  if (auto held = heldPresses.find(code); held != heldPresses.end()) {
    // The repeats and the release of a held press go where it goes.
    waiting.held = true;
    waiting.busy = held->second;
    if (!press) heldPresses.erase(held);
    return;
  }
  if (!busy_ || !holdsNew) return;
  waiting.busy = busy_;
  waiting.held = waiting.duringWork = true;
  if (press) heldPresses[code] = busy_;
}

void XBackEnd::HoldForBox(Waiting& w) {
  const XEvent& e = w.event;
  const bool key = IsKey(e);
  if (w.beforeBox || (!key && e.type != ButtonPress && e.type != ButtonRelease)) return;
  std::map<unsigned, unsigned>& presses = key ? heldKeys_ : heldButtons_;
  const unsigned code = key ? e.xkey.keycode : e.xbutton.button;
  const bool press = e.type == KeyPress || e.type == ButtonPress;
  // Held for the box or dialog that shows over the work, it would go to this box.
  const bool forTheBox = w.held && firstBusy_ && w.busy >= firstBusy_;
  if (press ? w.held && !forTheBox : !presses.count(code) && !forTheBox) return;
  w.held = w.beforeBox = true;
  w.busy = 0;
  w.duringWork = false;
  if (press) presses[code] = 0;
  else presses.erase(code);
}

// Keys typed ahead that no window took before the program went to work (the work began with
// the key before them and waited before it showed anything) are the person's next steps in
// the window they were typed in, as keys typed during the work are (an Escape among them ends
// the work): a box that tells how the work went never takes them.
void XBackEnd::HoldTypedAhead() {
  // A release goes where its press went: one whose press was handled already stays as it is.
  for (Waiting& w : waiting_) {
    if (w.held || !IsKey(w.event)) continue;
    const unsigned code = w.event.xkey.keycode;
    if (w.event.type == KeyRelease && !heldKeys_.erase(code)) continue;
    if (w.event.type == KeyPress) heldKeys_[code] = busy_;
    w.held = w.duringWork = true;
    w.busy = busy_;
  }
}

// Input made in a window that the program disabled for its work, without a modal window to
// answer (a progress window shows over it), waits until the work is done: clicks typed ahead,
// and keys typed during the work, are the person's next steps in that window, not input for
// the progress window. Nor are they for a box that shows once the work is done (a box takes
// only what is given while it shows): held input waits until its window takes input again.
// Keys typed before the work, while the program was ready, follow the key that started it: a
// dialog it opens before it waits on anything takes them.
bool XBackEnd::WaitsForWork(Waiting& waiting) {
  if (!IsInput(waiting.event)) return false;
  Shown* s = FindX(waiting.event.xany.window);
  if (!s) return false;
  const bool enabled = IsWindowEnabled(s->hwnd);
  if (waiting.beforeBox) {
    // Made before a box of the program's own showed: it waits for its window, a box over it
    // never takes it.
    HWND innermost = InnermostModalWindow();
    Window* top = TopLevelOf(WindowOf(s->hwnd));
    return !enabled || (innermost && !(top && BelongsToModal(top->handle, innermost)));
  }
  const bool modal = InnermostModalWindow() != nullptr;
  if (!enabled && !modal && !waiting.held) {
    // A click is aimed at its window: it is held for it. A release belongs where its press
    // went, and keys typed while the program was ready are typed ahead for what the input
    // before them opens: both are held only behind held input (a press handled before the work
    // began ends in the window that took it, a modal one say); else they wait, unheld, and go
    // on where the keys are once a window takes them (a dialog an earlier key opened). Held
    // behind held input, they go where it goes: into a box or dialog that shows over the work,
    // or back to their window once the work is done.
    const bool follows = waiting.event.type != ButtonPress;
    waiting.held = !follows;
    for (auto it = waiting_.begin(); follows && it != waiting_.end() && &*it != &waiting; ++it) {
      if (!it->held) continue;
      waiting.held = true;
      waiting.busy = it->busy;
    }
  }
  if (waiting.held) return !enabled || modal;
  // Keys keep their order: none goes on before a key that waits for the program to take the
  // keys (typed ahead for a dialog still on its way, which may show in another window of the
  // display), nor before one typed during the work since the program was last ready, which a
  // box or dialog that shows next takes first. Only keys held for a window the work disabled
  // are passed, for a box that shows once the work is done.
  if (IsKey(waiting.event))
    for (auto it = waiting_.begin(); it != waiting_.end() && &*it != &waiting; ++it)
      if (IsKey(it->event) && (!it->held || (firstBusy_ && it->busy >= firstBusy_))) return true;
  return !enabled && !modal;
}

bool XBackEnd::CancelsWork(const XEvent& event) {
  if (event.type != KeyPress && event.type != KeyRelease) return false;
  const bool altC = IsAltC(event);
  if (KeyOf(event) != XK_Escape && !altC) return false;
  Shown* work = nullptr;
  for (auto& [hwnd, s] : shown_) {
    Window* w = WindowOf(hwnd);
    if (s.mapped && w && ShowsWork(w) && (!work || s.shownAs > work->shownAs)) work = &s;
  }
  if (!work) return false;  // nothing shows the work: the key waits with the rest
  if (event.type == KeyPress && altC) PostMessage(work->hwnd, WM_SYSKEYDOWN, 'C', kKeyAltDown);
  else if (event.type == KeyPress) PostMessage(work->hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
  return true;
}

std::deque<XBackEnd::Waiting>::iterator XBackEnd::NextToHandle() {
  bool typed = false;  // a key waits before this one: what follows it is aimed where it is
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->beforeBox && !FindX(it->event.xany.window)) {
      // Made before a box for a window that went meanwhile (the form the box asked for): it
      // goes nowhere else.
      it = waiting_.erase(it);
      continue;
    }
    if (altUpDropped_ && it->event.type == KeyRelease && IsAlt(it->event)) {
      // The release of an Alt whose press went with the 取消 it made.
      altUpDropped_ = false;
      it = waiting_.erase(it);
      continue;
    }
    const bool wasHeld = it->held && !it->duringWork;
    if (!WaitsForWork(*it)) return it;
    // Escape (or Alt+C, its 取消's letter) typed during the work is the work's, wherever the
    // focus is (not one held from before it), unless it follows keys typed meanwhile: then it is
    // aimed where they are (an editor's cancel of the figure typed), in their order. Its release
    // goes with its press; so does the Alt of an Alt+C, which would else pick the menu bar once
    // the work is done.
    if (!wasHeld && !typed && CancelsWork(it->event)) {
      const bool altC = it->event.type == KeyPress && IsAltC(it->event);
      size_t at = static_cast<size_t>(it - waiting_.begin());
      waiting_.erase(it);
      for (size_t i = at; altC && i-- > 0;)
        if (waiting_[i].event.type == KeyPress && IsAlt(waiting_[i].event)) {
          waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
          --at;
          altUpDropped_ = true;
          break;
        }
      it = waiting_.begin() + static_cast<std::ptrdiff_t>(at);
      continue;
    }
    // A modifier alone types nothing: Alt before the letter of a 取消 is not typing.
    typed = typed || (it->event.type == KeyPress && !IsModifierKey(KeyOf(it->event)));
    ++it;
  }
  return waiting_.end();
}

void XBackEnd::HandleUpToInput() {
  // Handling may run the queue again, which reads more events: look afresh each time.
  for (;;) {
    auto next = NextToHandle();
    if (next == waiting_.end() || IsInput(next->event)) return;
    XEvent event = next->event;
    waiting_.erase(next);
    Handle(event);
  }
}

bool XBackEnd::DeliverInput() {
  HandleUpToInput();
  auto next = NextToHandle();
  if (next == waiting_.end()) return false;
  XEvent event = next->event;
  if (next->held) {
    // Held input reached its window again: what follows goes where the focus is then (into a
    // dialog a held click opened, say), unless more work holds it once more.
    for (Waiting& w : waiting_) w.held = w.beforeBox = false;
  }
  next = waiting_.erase(next);
  // Only the latest of a burst of moves matters.
  while (event.type == MotionNotify && next != waiting_.end() && next->event.type == MotionNotify &&
         next->event.xany.window == event.xany.window) {
    event = next->event;
    next = waiting_.erase(next);
  }
  Handle(event);
  return true;
}

void XBackEnd::Handle(XEvent& event) {
  Shown* s = FindX(event.xany.window);
  if (!s && (event.type == KeyPress || event.type == KeyRelease) && (s = KeyboardOwner())) {
    // Typed into a window that went meanwhile (a box a key before answered): the key goes on to
    // where the keys are now.
    event.xkey.window = s->xid;
  }
  if (!s) return;
  switch (event.type) {
    case Expose:
      s->shadow.clear();  // the next presentation puts the whole window
      break;
    case ConfigureNotify: OnConfigure(*s, event.xconfigure); break;
    case MapNotify:
      if (!s->mapped) {
        // Hidden before the window manager mapped it (it took the map request after the
        // withdrawal): it stays hidden.
        XWithdrawWindow(display_, s->xid, screen_);
        XFlush(display_);
        break;
      }
      if (s->wantsFocus) XSetInputFocus(display_, s->xid, RevertToParent, CurrentTime);
      s->wantsFocus = false;
      break;
    case ButtonPress: OnButton(*s, event.xbutton, true); break;
    case ButtonRelease: OnButton(*s, event.xbutton, false); break;
    case MotionNotify: OnMotion(*s, event); break;
    case KeyPress: OnKey(*s, event.xkey, true); break;
    case KeyRelease: OnKey(*s, event.xkey, false); break;
    case FocusIn:
    case FocusOut:
      if (event.xfocus.detail != NotifyPointer && event.xfocus.detail != NotifyInferior)
        OnFocus(*s, event.type == FocusIn);
      break;
    case EnterNotify:
      pointerIn_ = s->xid;
      XDefineCursor(display_, s->xid, XCursorOf(cursor_));
      break;
    case LeaveNotify:
      if (pointerIn_ == s->xid) pointerIn_ = 0;
      // Into a window of its own (a child of the X window) is no leaving, nor a grab begun.
      if (event.xcrossing.mode == NotifyNormal && event.xcrossing.detail != NotifyInferior) InjectMouseLeave();
      break;
    case ClientMessage: OnClientMessage(*s, event.xclient); break;
    default: break;
  }
}

POINT XBackEnd::ScreenPoint(const Shown& s, int x, int y) const {
  RECT r;
  GetWindowRect(s.hwnd, &r);
  return POINT{r.left + s.view.left + x, r.top + s.view.top + y};
}

void XBackEnd::OnButton(Shown& s, XButtonEvent& event, bool press) {
  lastTime_ = event.time;
  if (!IsWindowEnabled(s.hwnd)) {  // a modal window runs above it
    if (!press && event.button <= Button3) NoteButtonReleased(ButtonOf(event.button));
    return;
  }
  Window* w = WindowOf(s.hwnd);
  if (press) arriving_ = nullptr;  // the person chose the window to work in
  if (press && w && TakesKeyboard(w)) XSetInputFocus(display_, s.xid, RevertToParent, event.time);
  POINT p = ScreenPoint(s, event.x, event.y);
  if (event.button == Button4 || event.button == Button5) {
    if (press) InjectWheel(event.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA, p.x, p.y);
    return;
  }
  if (event.button > Button3) return;
  if (press)
    InjectMouseDown(ButtonOf(event.button), p.x, p.y, s.hwnd, static_cast<uint32_t>(event.time));
  else
    InjectMouseUp(ButtonOf(event.button), p.x, p.y, s.hwnd);
}

void XBackEnd::OnMotion(Shown& s, XEvent& event) {
  if (!IsWindowEnabled(s.hwnd)) return;
  POINT p = ScreenPoint(s, event.xmotion.x, event.xmotion.y);
  InjectMouseMove(p.x, p.y, s.hwnd);
}

XBackEnd::Shown* XBackEnd::KeyboardOwner() {
  if (HWND modal = InnermostModalWindow()) {
    Window* top = TopLevelOf(WindowOf(modal));
    Shown* s = top ? Find(top->handle) : nullptr;
    return s && s->mapped ? s : nullptr;
  }
  Shown* owner = nullptr;
  for (auto& [hwnd, s] : shown_) {
    Window* w = WindowOf(hwnd);
    if (!s.mapped || !w || !TakesKeyboard(w) || !IsWindowEnabled(hwnd)) continue;
    if (!owner || s.shownAs > owner->shownAs) owner = &s;
  }
  return owner;
}

bool XBackEnd::FocusForKeys(Shown& s, ::Time time) {
  HWND focus = GetFocus();
  Window* top = focus ? TopLevelOf(WindowOf(focus)) : nullptr;
  if (HWND modal = InnermostModalWindow()) {
    if (top && IsWindowEnabled(top->handle) && BelongsToModal(top->handle, modal)) return true;
  } else if (Shown* arriving = arriving_ ? Find(std::exchange(arriving_, nullptr)) : nullptr;
             arriving && arriving->mapped && IsWindowEnabled(arriving->hwnd) && arriving->hwnd != (top ? top->handle : nullptr)) {
    // A window shown to take the keyboard (a find window an earlier key opened) takes the keys
    // typed ahead from the moment it shows, not from when the display hands it the keyboard.
    SetActiveWindow(arriving->hwnd);
    SetFocus(FocusInside(arriving->hwnd));
    XSetInputFocus(display_, arriving->xid, RevertToParent, time);
    return true;
  } else if (top ? IsWindowEnabled(top->handle) && IsWindowVisible(top->handle) : IsWindowEnabled(s.hwnd)) {
    // The focus went with a window that closed while this one was disabled (a dialog over
    // work): the keys go back where they went last in the window they are typed in.
    if (!focus) SetFocus(FocusInside(s.hwnd));
    return true;
  }
  Shown* owner = KeyboardOwner();
  if (!owner) return false;
  SetFocus(FocusInside(owner->hwnd));
  XSetInputFocus(display_, owner->xid, RevertToParent, time);
  return true;
}

bool XBackEnd::AnyTakesKeys() {
  for (auto& [hwnd, s] : shown_) {
    Window* w = WindowOf(hwnd);
    if (s.mapped && w && TakesKeyboard(w)) return true;
  }
  return false;
}

void XBackEnd::OnKey(Shown& s, XKeyEvent& event, bool press) {
  lastTime_ = event.time;
  if (Window* w = WindowOf(s.hwnd); w && ShowsWork(w)) {
    // The keys reached a wait that has them (no other window takes them): Escape, and Alt with
    // its button's letter, are its cancel; nothing else types anywhere.
    if (!press) return;
    XKeyEvent copy = event;
    const KeySym key = XLookupKeysym(&copy, 0);
    if (key == XK_Escape) PostMessage(s.hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
    else if ((event.state & Mod1Mask) && key >= XK_a && key <= XK_z)
      PostMessage(s.hwnd, WM_SYSKEYDOWN, static_cast<WPARAM>('A' + (key - XK_a)), kKeyAltDown);
    return;
  }
  // While a modal window runs the keys are its own, also those that still reach the window
  // beneath it (the X server moves the keyboard only once the modal window shows) and those
  // typed after a message handled in the modal loop put the focus back beneath it.
  if (!FocusForKeys(s, event.time)) return;
  KeySym keysym = 0;
  std::string utf8;
  if (press) {
    utf8 = im_->Lookup(s.ic, &event, &keysym);
  } else {
    char ignored[16];
    XLookupString(&event, ignored, sizeof ignored, &keysym, nullptr);
  }
  int vk = VirtualKeyOfKeysym(keysym);
  // Keys typed with Alt (and without Ctrl, which with Alt makes characters) are the system's:
  // they type nothing and the window's default handling gives them their meaning (Alt+F4).
  const bool alt = vk == VK_MENU || ((event.state & Mod1Mask) && !(event.state & ControlMask));
  const LPARAM flags = kKeyStateOnRead | (alt ? kKeyAltDown : 0) | kKeyModifiersGiven |
                       ((event.state & ControlMask) ? kKeyCtrlHeld : 0) | ((event.state & ShiftMask) ? kKeyShiftHeld : 0);
  if (!press) {
    if (vk) InjectKeyUp(vk, flags);
    return;
  }
  if (vk) InjectKeyDown(vk, kKeyCharsSent | flags);
  std::erase(utf8, '\x7f');  // Delete gives no character
  if (!utf8.empty() && !alt) InjectText(text::Utf8ToGbk(utf8));
}

void XBackEnd::OnConfigure(Shown& s, const XConfigureEvent& event) {
  int x = event.x, y = event.y;
  if (!event.send_event) {
    // A real event counts from the parent, which is the manager's frame when one runs.
    ::Window child;
    XTranslateCoordinates(display_, s.xid, root_, 0, 0, &x, &y, &child);
  }
  RECT screen{x, y, x + event.width, y + event.height};
  if (screen == s.screen) return;
  Window* w = WindowOf(s.hwnd);
  if (!w) return;
  int frameWidth = (w->rect.right - w->rect.left) - Width(s.view);
  int frameHeight = (w->rect.bottom - w->rect.top) - Height(s.view);
  applying_ = true;
  SetWindowPos(s.hwnd, nullptr, x - s.view.left, y - s.view.top, event.width + frameWidth,
               event.height + frameHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  applying_ = false;
  if (Shown* still = Find(s.hwnd)) still->screen = screen;
}

void XBackEnd::OnFocus(Shown& s, bool in) {
  // The keyboard came late to a window hidden since (a box answered at once): not taken.
  if (in && !s.mapped) return;
  im_->Focus(s.ic, in);
  HWND hwnd = s.hwnd;
  if (!in) {
    SendMessage(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    return;
  }
  if (arriving_ == hwnd) arriving_ = nullptr;
  HWND previous = SetActiveWindow(hwnd);
  SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
  Shown* again = Find(hwnd);
  if (!again || !IsWindow(hwnd)) return;
  HWND focus = GetFocus();
  if (focus && (focus == hwnd || IsChild(hwnd, focus))) return;
  SetFocus(FocusInside(hwnd));
}

void XBackEnd::OnClientMessage(Shown& s, const XClientMessageEvent& event) {
  if (event.message_type != wmProtocols_) return;
  Atom what = static_cast<Atom>(event.data.l[0]);
  if (what == wmDelete_) {
    if (IsWindowEnabled(s.hwnd)) PostMessage(s.hwnd, WM_CLOSE, 0, 0);
  } else if (what == netPing_) {
    XEvent reply{};
    reply.xclient = event;
    reply.xclient.window = root_;
    XSendEvent(display_, root_, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
  }
}

void XBackEnd::Present(bool force) {
  unsigned long long now = MonotonicMs();
  if (!force && now - lastPresent_ < kPresentIntervalMs) return;
  lastPresent_ = now;
  for (auto& [hwnd, s] : shown_)
    if (s.mapped) PutChanged(s);
  XFlush(display_);
}

// Compares the window's pixels with what the screen shows and puts the box around the
// difference.
void XBackEnd::PutChanged(Shown& s) {
  Window* w = WindowOf(s.hwnd);
  if (!w || !w->surface) return;
  cairo_surface_t* image = w->surface;
  cairo_surface_flush(image);
  int imageWidth = cairo_image_surface_get_width(image);
  int imageHeight = cairo_image_surface_get_height(image);
  RECT v{std::max<LONG>(s.view.left, 0), std::max<LONG>(s.view.top, 0),
         std::min<LONG>(s.view.right, imageWidth), std::min<LONG>(s.view.bottom, imageHeight)};
  int width = Width(v), height = Height(v);
  if (width <= 0 || height <= 0) return;
  bool all = false;
  if (s.shadowWidth != width || s.shadowHeight != height || s.shadow.empty()) {
    s.shadow.assign(static_cast<size_t>(width) * height, 0);
    s.shadowWidth = width;
    s.shadowHeight = height;
    all = true;
  }
  const unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  int top = -1, bottom = -1, left = width, right = 0;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(v.top + y) * stride) + v.left;
    uint32_t* seen = &s.shadow[static_cast<size_t>(y) * width];
    int l = 0, r = width;
    if (!all) {
      if (std::memcmp(row, seen, static_cast<size_t>(width) * 4) == 0) continue;
      while (row[l] == seen[l]) ++l;
      while (row[r - 1] == seen[r - 1]) --r;
    }
    std::memcpy(seen + l, row + l, static_cast<size_t>(r - l) * 4);
    if (top < 0) top = y;
    bottom = y + 1;
    left = std::min(left, l);
    right = std::max(right, r);
  }
  if (top < 0) return;
  auto* first = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(v.top + top) * stride) + v.left + left;
  PutPixels(s.xid, first, stride / 4, left + v.left - s.view.left, top + v.top - s.view.top, right - left,
            bottom - top);
}

namespace {

// A colour component (0-255) placed under a visual's mask.
unsigned long Component(uint32_t value, unsigned long mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  unsigned long scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
  return (scaled << shift) & mask;
}

}  // namespace

void XBackEnd::PutPixels(::Window xid, const uint32_t* pixels, int stride, int x, int y, int width,
                         int height) {
  Visual* visual = DefaultVisual(display_, screen_);
  int depth = DefaultDepth(display_, screen_);
  if (directPixels_) {
    // The rows go out as they lie in memory.
    XImage* image = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)),
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, stride * 4);
    if (!image) return;
    XPutImage(display_, xid, gc_, image, 0, 0, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    image->data = nullptr;  // ours, not the image's
    XDestroyImage(image);
    return;
  }
  // Other screens get each pixel in their own layout.
  XImage* image = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!image) return;
  image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
  if (!image->data) {
    XDestroyImage(image);
    return;
  }
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      uint32_t p = pixels[static_cast<size_t>(row) * stride + col];
      XPutPixel(image, col, row,
                Component((p >> 16) & 0xFF, visual->red_mask) | Component((p >> 8) & 0xFF, visual->green_mask) |
                    Component(p & 0xFF, visual->blue_mask));
    }
  XPutImage(display_, xid, gc_, image, 0, 0, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XDestroyImage(image);  // frees the pixels too
}

void XBackEnd::Wait(long long ms) {
  XFlush(display_);
  // Input held for the work does not end the wait: a loop waiting meanwhile sleeps.
  if (NextToHandle() != waiting_.end() || XPending(display_)) return;
  pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  long long limit = ms < 0 ? kLongestWaitMs : std::min(ms, kLongestWaitMs);
  poll(fds, 2, static_cast<int>(limit));
}

void XBackEnd::Wake() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

Cursor XBackEnd::XCursorOf(HCURSOR cursor) {
  int id = cursor ? CursorShapeId(cursor) : 0;
  if (!cursor) return None;
  if (!id) {
    // A picture of our own: made once while it is the one in use.
    if (cursor == customFor_ && custom_) return custom_;
    if (Cursor made = MakeXCursor(display_, cursor)) {
      if (custom_) XFreeCursor(display_, custom_);
      custom_ = made;
      customFor_ = cursor;
      return custom_;
    }
    id = IDC_ARROW;  // no picture in the handle
  }
  Cursor& c = cursors_[id];
  if (c) return c;
  unsigned int shape = XC_left_ptr;
  switch (id) {
    case IDC_IBEAM: shape = XC_xterm; break;
    case IDC_WAIT:
    case IDC_APPSTARTING: shape = XC_watch; break;
    case IDC_CROSS: shape = XC_crosshair; break;
    case IDC_UPARROW: shape = XC_sb_up_arrow; break;
    case IDC_SIZENWSE: shape = XC_bottom_right_corner; break;
    case IDC_SIZENESW: shape = XC_bottom_left_corner; break;
    case IDC_SIZEWE: shape = XC_sb_h_double_arrow; break;
    case IDC_SIZENS: shape = XC_sb_v_double_arrow; break;
    case IDC_SIZEALL: shape = XC_fleur; break;
    case IDC_NO: shape = XC_X_cursor; break;
    case IDC_HAND: shape = XC_hand2; break;
    default: break;
  }
  c = XCreateFontCursor(display_, shape);
  return c;
}

void XBackEnd::CursorChanged(HCURSOR cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  if (pointerIn_) {
    XDefineCursor(display_, pointerIn_, XCursorOf(cursor));
    XFlush(display_);
  }
}

void XBackEnd::CaptureChanged(HWND capture) {
  Window* w = capture ? TopLevelOf(WindowOf(capture)) : nullptr;
  Shown* s = w ? Find(w->handle) : nullptr;
  if (s && s->mapped) {
    // Captured mouse input keeps coming while the pointer is outside our windows.
    XGrabPointer(display_, s->xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  } else {
    XUngrabPointer(display_, CurrentTime);
  }
  XFlush(display_);
}

void XBackEnd::ClipboardChanged() {
  std::string gbk;
  if (!ClipboardBoardText(&gbk)) {
    selection_->Withdraw();
    return;
  }
  selection_->Offer(lastTime_, [] {
    std::string now;
    ClipboardBoardText(&now);
    return text::GbkToUtf8(ToOutsideLineEnds(now));
  });
}

void XBackEnd::ClipboardWanted() {
  if (selection_->Owns()) return;
  std::optional<std::string> utf8 = selection_->Fetch(lastTime_);
  if (!utf8) {
    ReplaceClipboardBoard(nullptr);
    return;
  }
  std::string gbk = text::Utf8ToGbk(ToInsideLineEnds(*utf8));
  ReplaceClipboardBoard(&gbk);
}

int XBackEnd::Ask(Question& question) {
  // Whether to trust a server's certificate is a box of its own: the person reads it and answers.
  if (question.kind == "MessageBox" || question.kind == "InternetErrorDlg.Certificate") {
    // The box: the window it maps next. Whether to trust a certificate is asked after the work
    // of a request, always.
    boxAsked_ = true;
    boxAfterWork_ = question.kind == "InternetErrorDlg.Certificate";
    struct Asked {
      bool& asked;
      ~Asked() { asked = false; }
    } asked{boxAsked_};
    return RunMessageBoxWindow(question);
  }
  if (question.kind == "OpenFile" || question.kind == "SaveFile") return RunFileDialogWindow(question);
  if (question.kind == "BrowseFolder") return RunFolderDialogWindow(question);
  // Asked for the default printer only: nothing to show.
  if (question.kind == "PrintSetup") return (question.flags & PD_RETURNDEFAULT) ? 0 : RunPrintDialogWindow(question);
  if (question.kind == "PopupMenu" && question.menu)
    return static_cast<int>(RunPopupMenuWindow(question.menu, question.at, question.owner));
  if (question.dialog && IsWindow(question.dialog)) {
    // A dialog already shows: the user works it until it ends (it hides then, or goes).
    HWND dialog = question.dialog;
    RunModalLoop([dialog] { return !IsWindow(dialog) || !IsWindowVisible(dialog); },
                 [dialog](const MSG& msg) {
                   MSG copy = msg;
                   return IsWindow(dialog) && IsDialogMessage(dialog, &copy);
                 },
                 dialog);
  }
  return 0;
}

}  // namespace win::detail
