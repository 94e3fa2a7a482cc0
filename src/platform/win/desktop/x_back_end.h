#pragma once
// Internal: the X11 back end behind the desktop functions.
#include <X11/Xlib.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/back_end.h"

namespace win::detail {

class XInputMethod;
class XSelection;
struct Window;

class XBackEnd final : public BackEnd {
 public:
  // Takes over the open display (and closes it when done).
  explicit XBackEnd(Display* display);
  ~XBackEnd() override;

  void TopLevelChanged(HWND top) override;
  void TopLevelDestroyed(HWND top) override;
  void TopLevelEnabled(HWND) override { NoteState(); }
  void Poll() override;
  bool DeliverInput() override;
  void Present(bool force) override;
  void Wait(long long ms) override;
  void Wake() override;
  void CursorChanged(HCURSOR cursor) override;
  void CaptureChanged(HWND capture) override;
  void ClipboardChanged() override;
  void ClipboardWanted() override;
  int Ask(Question& question) override;

  ::Window XidOf(HWND top) const;
  int ScreenWidth() const;
  int ScreenHeight() const;

 private:
  // A top-level window on the display.
  struct Shown {
    HWND hwnd = nullptr;
    ::Window xid = 0;
    XIC ic = nullptr;
    RECT view;    // the part of the window rectangle the X window shows (window coordinates)
    RECT screen;  // where the X window is, in screen coordinates
    bool mapped = false;
    bool wantsFocus = false;  // mapped by ShowWindow: takes the keyboard once it shows
    std::string title;
    std::vector<uint32_t> shadow;  // what the X window shows now
    int shadowWidth = 0, shadowHeight = 0;
    unsigned long shownAs = 0;  // the order in which the windows were mapped
    bool ownBox = false;  // a box the program raised on its own (a question, a warning) after work
  };

  Shown* Find(HWND hwnd);
  Shown* FindX(::Window xid);
  Shown& Create(Window* w);
  void Drop(HWND hwnd);
  void SetHints(Shown& s, Window* w);
  // Tells the window manager what the window is before it maps it: whose it is (transient for
  // its owner), its type, whether it takes the keyboard and its state.
  void Describe(Shown& s, Window* w);
  // The shown window a window belongs to for the window manager: its owner's top-level window;
  // for one that never takes the keyboard (a progress window) without an owner, the window the
  // keyboard belongs to; none else.
  Shown* OwnerShown(Window* w);
  // Puts a window that never takes the keyboard under the windows that do and showed after it
  // (a box that asks over a progress window stays above it).
  void KeepUnder(Shown& s);
  void PutChanged(Shown& s);
  // Puts a rectangle of 0x00RRGGBB pixels (rows stride pixels apart) at x, y of the X window.
  void PutPixels(::Window xid, const uint32_t* pixels, int stride, int x, int y, int width, int height);

  // An event taken from the display, not handled yet. Input made while the program works is
  // marked held: it belongs to the window it was made in.
  struct Waiting {
    XEvent event;
    bool held = false;
    // The busy time whose end decides where a held key goes: the one it was typed in, or that
    // of the held press or input it follows (0: none).
    unsigned busy = 0;
    bool duringWork = false;  // typed while the program was busy (an Escape then cancels the work)
    // Made before a box the program raised on its own showed: never the box's, it waits for its
    // window (and is dropped when that window went meanwhile).
    bool beforeBox = false;
  };
  // What the program is for the keys typed now: busy (a window that takes the keys shows, but
  // none of them can take them: the windows are disabled for work, no modal window answers),
  // ready again (the windows enabled), or asking (a window that takes the keys showed over the
  // disabled ones: a box or a dialog).
  // A box the program raised on its own (kBox) takes only the input made while it shows.
  enum class State { kReady, kBusy, kAsking, kBox };
  State Now();
  // Tells the display when the state changes (stamp_).
  void NoteState();
  // Handles the waiting events that come before the first input event.
  void HandleUpToInput();
  void HoldTypedAhead();
  // Marks a press read now (with the releases and repeats that follow it) made before the box
  // the program raises on its own showed, unless it was made for a window that a box took
  // already; a release whose press was marked goes with it.
  void HoldForBox(Waiting& waiting);
  // Marks a key or button event read now that was made while the program was busy (holdsNew:
  // one such input is held) held for its window, with the repeats and the release of a held
  // press; heldPresses: the held presses of its kind.
  void HoldMadeDuringWork(Waiting& waiting, std::map<unsigned, unsigned>& heldPresses, unsigned code, bool press,
                          bool holdsNew);
  bool WaitsForWork(Waiting& waiting);
  std::deque<Waiting>::iterator NextToHandle();  // the first waiting event not held for work
  // Escape or Alt+C typed during the work: the window that shows the work hears it (its 取消).
  bool CancelsWork(const XEvent& event);
  void Handle(XEvent& event);
  void OnButton(Shown& s, XButtonEvent& event, bool press);
  void OnMotion(Shown& s, XEvent& event);
  void OnKey(Shown& s, XKeyEvent& event, bool press);
  // Where the keyboard belongs while a modal window runs: the enabled window the desktop manages
  // (menus aside) that showed last; none when none shows.
  Shown* KeyboardOwner();
  // Whether a shown window of the program takes the keyboard (enabled or not).
  bool AnyTakesKeys();
  // Moves the program's focus out of a window that a modal one runs above (or, without a focus,
  // away from the disabled window s the key reached) into the modal one, where its focus was
  // last; false when no window can take the keys.
  bool FocusForKeys(Shown& s, ::Time time);
  // A window that held the keyboard went out of sight: its owner (or the window that takes the
  // keys next) gets it back, with the focus where it was, as the desktop would activate it.
  // hadKeys: the window goes while it has them (destroyed, the program's focus gone with it).
  void PassFocusOn(Shown& hidden, Window* w, bool hadKeys = false);
  void OnConfigure(Shown& s, const XConfigureEvent& event);
  void OnFocus(Shown& s, bool in);
  void OnClientMessage(Shown& s, const XClientMessageEvent& event);
  POINT ScreenPoint(const Shown& s, int x, int y) const;
  Cursor XCursorOf(HCURSOR cursor);

  Display* display_;
  int screen_;
  ::Window root_;
  ::Window helper_;  // unmapped: owns the clipboard, receives its replies
  // Unmapped: a property changed on it when the program's state changes comes back as an event
  // after all input made before the change, before all input made after it. Keys typed while
  // the program was busy with work were typed for the windows it disabled: they are held for
  // them, never given to a window that shows when the work is done (a box after a wait). So are
  // the repeats and the release of a key whose press was held. Keys typed while it was ready, or
  // while a box or dialog was on its way over the windows it disabled for it, go in order where
  // the keys are when they are handled: a box that a key before them opened takes them. Clicks
  // made while it was busy in a window it disabled are held as such keys are. (A mouse
  // button's release goes where its press went, a window the press opened among them.)
  ::Window stamp_;
  Atom stampAtom_;
  State sent_ = State::kReady;        // the state last told to the display
  HWND sentBox_ = nullptr;            // the box of the program's own last told to it (kBox)
  std::deque<State> stampsPending_;   // the states told, not come back yet
  unsigned busy_ = 0, busyTimes_ = 0;  // the busy time the input read last was made in (0: none)
  unsigned firstBusy_ = 0;  // the first busy time since the program was last ready (0: none)
  bool boxAsked_ = false;      // a message box is on its way to the display
  bool boxAfterWork_ = false;  // it always follows work (a certificate's question)
  bool workSinceReady_ = false;  // a window showing work showed since the program was last ready
  unsigned boxStamps_ = 0;  // boxes told to the display whose telling has not come back yet
  std::map<unsigned, unsigned> heldKeys_;  // key codes whose press was held, not released yet: its busy time
  std::map<unsigned, unsigned> heldButtons_;  // the same for mouse buttons
  GC gc_;
  bool directPixels_ = false;  // the screen takes our pixel layout as it is
  int wakeFd_ = -1;
  std::map<HWND, Shown> shown_;
  std::deque<Waiting> waiting_;  // taken from the display, in its order, not handled yet
  bool altUpDropped_ = false;    // an Alt+C cancelled work: its Alt's release goes nowhere either
  Atom wmProtocols_, wmDelete_, netPing_, netName_, utf8_, motifHints_, netPid_;
  Atom netType_, netState_, netUserTime_;
  Time lastTime_ = CurrentTime;
  bool applying_ = false;  // our geometry follows the display's: do not send it back
  unsigned long long lastPresent_ = 0;
  unsigned long mapped_ = 0;
  std::unique_ptr<XInputMethod> im_;
  std::unique_ptr<XSelection> selection_;
  std::map<int, Cursor> cursors_;
  HCURSOR customFor_ = nullptr;  // the program's own picture shown as custom_
  Cursor custom_ = 0;
  // A window shown to take the keyboard that the display has not given it yet, nor has the
  // person clicked elsewhere since: keys typed ahead are its own.
  HWND arriving_ = nullptr;
  ::Window pointerIn_ = 0;
  HCURSOR cursor_ = nullptr;
};

}  // namespace win::detail
