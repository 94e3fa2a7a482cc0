/*
 * Gives each thread a message queue, reads and dispatches from it, and keeps the areas of windows
 * that need painting. Posted messages wait in the queue, while WM_PAINT, WM_QUIT and timer
 * messages are made by PeekMessage when it finds nothing that comes before them. Invalidating adds
 * to a window's update region and passes the area on to the children it covers. PeekMessage
 * reports a visible window as long as that region is not empty, and BeginPaint takes the region
 * and clears it. SendMessage goes past the queue, straight to the window procedure.
 */
#include "platform/win/messages.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win/back_end.h"
#include "platform/win/busy_work.h"
#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_state.h"
#include "platform/win/input.h"
#include "platform/win/region.h"
#include "platform/win/timers.h"
#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win {
namespace detail {
namespace {

// The mutex guards the other fields. Quitting is a flag and not a queued message, so that messages
// already posted are read before WM_QUIT.
struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
};

std::mutex& QueuesMutex() {
  static std::mutex m;
  return m;
}
std::map<DWORD, std::shared_ptr<ThreadQueue>>& Queues() {
  static std::map<DWORD, std::shared_ptr<ThreadQueue>> q;
  return q;
}

// Makes the queue on first use, so a message can be posted before the thread first reads. The
// map's lock is let go on return; the shared pointer keeps the queue alive for the caller, who
// then takes the queue's own lock.
std::shared_ptr<ThreadQueue> QueueOf(DWORD thread) {
  std::lock_guard lock(QueuesMutex());
  auto& q = Queues()[thread];
  if (!q) q = std::make_shared<ThreadQueue>();
  return q;
}

// The time of the last posted or timer message PeekMessage returned, even if it was left in the
// queue. WM_PAINT and WM_QUIT do not change it.
thread_local DWORD t_messageTime = 0;

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// 0 and 0 let everything through; otherwise both bounds are included.
bool InFilter(UINT message, UINT minFilter, UINT maxFilter) {
  if (minFilter == 0 && maxFilter == 0) return true;
  return message >= minFilter && message <= maxFilter;
}

void Post(DWORD thread, const MSG& msg, bool front = false) {
  auto q = QueueOf(thread);
  {
    std::lock_guard lock(q->mutex);
    if (front)
      q->posted.push_front(msg);
    else
      q->posted.push_back(msg);
  }
  q->wake.notify_all();
  // A thread with a back end waits in BackEnd::Wait and not on the condition variable, so it needs
  // a wake of its own.
  if (ThreadHasBackEnd(thread)) WakeBackEnd();
}

}  // namespace

// A hidden window keeps its update region and is reported once it is visible. The filter matches
// that one window, not its children.
HWND NextWindowToPaint(HWND filter) {
  for (HWND h : AllWindowsOfThread(CurrentThread())) {
    if (filter && h != filter) continue;
    Window* w = WindowOf(h);
    if (w && !w->update.Empty() && IsWindowVisible(h)) return h;
  }
  return nullptr;
}

// Takes out the characters that came with a key press just read, for when that press is not to
// give text. It stops at the first other message: of WM_CHAR, WM_CHAR, WM_KEYUP only WM_KEYUP
// stays.
void DropSentText(const MSG& keyDown) {
  if (!(keyDown.lParam & kKeyCharsSent) || (keyDown.message != WM_KEYDOWN && keyDown.message != WM_SYSKEYDOWN)) return;
  auto q = QueueOf(CurrentThread());
  std::lock_guard lock(q->mutex);
  // The display posts a key's characters right behind it, to the same window.
  while (!q->posted.empty() && q->posted.front().message == WM_CHAR && q->posted.front().hwnd == keyDown.hwnd)
    q->posted.pop_front();
}

}  // namespace detail

using namespace detail;

// The procedure runs before this returns and may destroy the window, so callers here look the
// window up again before touching it. An unknown window answers 0.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(hwnd);
  if (!w || !w->proc) return 0;
  return CallWindowProc(w->proc, hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Without a window the message goes to the calling thread's own queue, otherwise to that of the
  // thread the window belongs to.
  DWORD thread = CurrentThread();
  if (hwnd) {
    Window* w = WindowOf(hwnd);
    if (!w) return FALSE;
    thread = w->thread;
  }
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = CursorPos();
  Post(thread, m);
  return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  Post(threadId, m);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto q = QueueOf(CurrentThread());
  std::lock_guard lock(q->mutex);
  // No wake is needed: the queue is the calling thread's own, so that thread is not waiting on it
  // now.
  q->quit = true;
  q->quitCode = exitCode;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT minFilter, UINT maxFilter, UINT remove) {
  if (!msg) return FALSE;
  BackEnd* backEnd = ActiveBackEnd();
  // Work running now takes its windows from the person before any input is read.
  detail::QueueRunsDuringWork();
  if (backEnd) backEnd->Poll();
  auto q = QueueOf(CurrentThread());
  // Input from the display becomes messages only once nothing posted comes before it.
  do {
    // The lock ends with each pass, before the loop condition calls DeliverInput. Posting to this
    // queue takes the same mutex, which is not recursive.
    std::lock_guard lock(q->mutex);
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      if (hwnd && it->hwnd != hwnd) continue;
      if (!InFilter(it->message, minFilter, maxFilter)) continue;
      *msg = *it;
      if (remove & PM_REMOVE) {
        q->posted.erase(it);
        // InjectKeyDown and InjectKeyUp leave the key state alone for such messages when there is
        // a target. It changes here, on removal only, so the state a program asks for fits the
        // message it is handling and not keys still waiting.
        if (IsKeyMessage(msg->message) && (msg->lParam & kKeyStateOnRead)) {
          NoteKeyRead(static_cast<int>(msg->wParam), msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
          if (msg->lParam & kKeyModifiersGiven) NoteModifiersRead(static_cast<int>(msg->wParam), msg->lParam);
        }
      }
      t_messageTime = msg->time;
      return TRUE;
    }
    // Reached only when no posted message matches. A read for one window does not get WM_QUIT, but
    // the message range does not hold it back. Removing it clears the flag, so it is delivered
    // once.
    if (q->quit && !hwnd) {
      *msg = MSG{};
      msg->message = WM_QUIT;
      msg->wParam = static_cast<WPARAM>(q->quitCode);
      if (remove & PM_REMOVE) q->quit = false;
      return TRUE;
    }
  } while (backEnd && !(remove & PM_QS_POSTMESSAGE) && backEnd->DeliverInput());
  // Painting waits until posted messages and input are used up, so several invalidations are
  // painted together.
  if (InFilter(WM_PAINT, minFilter, maxFilter)) {
    if (HWND h = NextWindowToPaint(hwnd)) {
      *msg = MSG{};
      msg->hwnd = h;
      msg->message = WM_PAINT;
      msg->time = GetTickCount();
      return TRUE;  // stays until the window is validated
    }
  }
  // Timers come last, after painting.
  if (TakeDueTimer(hwnd, minFilter, maxFilter, remove & PM_REMOVE, msg)) {
    t_messageTime = msg->time;
    return TRUE;
  }
  if (backEnd) backEnd->Present(false);
  return FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT minFilter, UINT maxFilter) {
  auto q = QueueOf(CurrentThread());
  for (;;) {
    if (PeekMessage(msg, hwnd, minFilter, maxFilter, PM_REMOVE))
      return msg->message == WM_QUIT ? FALSE : TRUE;
    long long wait = MsUntilNextTimer();
    if (IsTestClock()) return -1;  // nothing can arrive by itself: do not block a test
    // The wait ends for display events or, through WakeBackEnd, for a posted message; then the
    // queue is looked at again.
    if (BackEnd* backEnd = ActiveBackEnd()) {
      backEnd->Present(true);
      backEnd->Wait(wait);
      continue;
    }
    std::unique_lock lock(q->mutex);
    // Checked under the lock, so a message posted between the look above and the wait is not
    // missed. A negative wait sets no time limit of its own, and the thread then looks again every
    // 200 ms.
    auto pending = [&] { return !q->posted.empty() || q->quit; };
    if (wait < 0)
      q->wake.wait_for(lock, std::chrono::milliseconds(200), pending);
    else
      q->wake.wait_for(lock, std::chrono::milliseconds(wait), pending);
  }
}

BOOL TranslateMessage(const MSG* msg) {
  // WM_SYSKEYDOWN makes no character here.
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  if (msg->lParam & kKeyCharsSent) return FALSE;  // the desktop sent the key's text itself
  int ch = CharOfKey(static_cast<int>(msg->wParam));
  if (ch < 0) return FALSE;
  // The character comes before input that is still waiting (the key going up).
  MSG m = *msg;
  m.message = WM_CHAR;
  m.wParam = static_cast<WPARAM>(ch);
  // Posted at the front: with the WM_KEYUP of A waiting, the queue becomes WM_CHAR, WM_KEYUP. The
  // character keeps the key message's time and lParam.
  if (Window* w = WindowOf(msg->hwnd)) Post(w->thread, m, true);
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a callback goes straight to it, so it needs no window.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto callback = reinterpret_cast<TIMERPROC>(msg->lParam);
    callback(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  Window* w = WindowOf(msg->hwnd);
  if (!w || TakeThumbDragMessage(*msg)) return 0;
  LRESULT r = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A procedure that does not validate would get WM_PAINT for ever; validate for it.
    if (Window* still = WindowOf(msg->hwnd)) {
      still->update.Clear();
      still->eraseNeeded = false;
    }
  }
  return r;
}

// Runs until nothing is ready, which includes messages the handlers post meanwhile. WM_QUIT is not
// counted.
int PumpMessages() {
  int count = 0;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the real loop
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++count;
  }
  return count;
}

DWORD GetMessageTime() { return t_messageTime; }

BOOL GetInputState() {
  auto q = QueueOf(CurrentThread());
  std::lock_guard lock(q->mutex);
  // Looks at posted messages only, not at input the display still holds. The ranges rely on the
  // numeric order of the message constants, and WM_CHAR falls within the first.
  for (const MSG& m : q->posted)
    if ((m.message >= WM_KEYDOWN && m.message <= WM_SYSCHAR) ||
        (m.message >= WM_MOUSEMOVE && m.message <= WM_MOUSEWHEEL))
      return TRUE;
  return FALSE;
}

static void CoverChildren(Window* w, const RectSet& area, bool erase);

static void InvalidateSet(Window* w, const RectSet& area, bool erase) {
  RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  // Only the part inside the client area counts. When nothing is left the walk down the children
  // stops here too.
  RectSet cut = area.Intersected(client);
  if (cut.Empty()) return;
  w->update = RectSet::Combine(w->update, cut, RGN_OR);
  // A region of very many pieces is kept as its bounding box: painting a little more is always
  // right, and it keeps a burst of small invalidations cheap.
  if (w->update.Rects().size() > 64) w->update = RectSet(w->update.Box());
  // Once asked for, erasing stays due: a later call without erase does not take it back.
  if (erase) w->eraseNeeded = true;
  CoverChildren(w, cut, erase);
}

// The window's painting covered the area (client coordinates): every visible window inside it
// paints again after it, frame and own children included, whatever their clipping.
static void CoverDescendants(Window* w, const RectSet& area, bool erase) {
  for (HWND c : w->children) {
    Window* child = WindowOf(c);
    if (!child || !(child->style & WS_VISIBLE) || !area.Overlaps(child->rect)) continue;
    // The frame lies outside the client area, which the update region covers, so it needs a mark
    // of its own.
    child->frameDirty = true;
    RectSet inChild = area;
    // From the parent's client coordinates to the child's: with rect.left 10 and client.left 2, x
    // 15 becomes 3.
    inChild.Offset(-child->rect.left - child->client.left, -child->rect.top - child->client.top);
    InvalidateSet(child, inChild, erase);  // covers the child's own children unless it clips them
    // InvalidateSet stops at a child that clips its children, yet the ancestor painted over those
    // as well, so they are reached from here.
    if (child->style & WS_CLIPCHILDREN) CoverDescendants(child, inChild, erase);
  }
}

// Without WS_CLIPCHILDREN a window paints over its children in the area: they paint again.
static void CoverChildren(Window* w, const RectSet& area, bool erase) {
  if (!(w->style & WS_CLIPCHILDREN)) CoverDescendants(w, area, erase);
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    // Only top-level windows are named; their children follow through CoverChildren.
    for (HWND h : AllWindowsOfThread(CurrentThread()))
      if (!WindowOf(h)->parent) InvalidateRect(h, nullptr, erase);
    return TRUE;
  }
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  RECT all{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  InvalidateSet(w, RectSet(rect ? *rect : all), erase);
  return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  if (!region) return InvalidateRect(hwnd, nullptr, erase);
  Window* w = WindowOf(hwnd);
  GdiObject* r = FindGdi(region, GdiKind::Region);
  if (!w || !r) return FALSE;
  InvalidateSet(w, r->region, erase);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  if (!rect) {
    w->update.Clear();
    w->eraseNeeded = false;
  } else {
    // A pending erase stays due for the area that is left.
    w->update.Subtract(*rect);
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->update.Box();
  return !w->update.Empty();
}

// Paints now, ahead of anything queued, and sends nothing when the update region is empty.
// Whatever the procedure leaves is validated, as in DispatchMessage.
BOOL UpdateWindow(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  if (!w->update.Empty()) {
    SendMessage(hwnd, WM_PAINT, 0, 0);
    if (Window* still = WindowOf(hwnd)) {
      still->update.Clear();
      still->eraseNeeded = false;
    }
  }
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  if (flags & RDW_INVALIDATE) {
    if (region)
      InvalidateRgn(hwnd, region, flags & RDW_ERASE);
    else
      InvalidateRect(hwnd, rect, flags & RDW_ERASE);
    if (flags & RDW_ALLCHILDREN) {
      // RDW_UPDATENOW is held back from the children, so the whole tree is marked before anything
      // paints. The list is copied because the calls work on the live windows.
      for (HWND c : std::vector<HWND>(w->children))
        if (IsWindow(c)) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
    }
  }
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  if (flags & RDW_FRAME) w->frameDirty = true;
  if (flags & RDW_UPDATENOW) {
    UpdateWindow(hwnd);
    // The lowest child first (the list holds the top one first): a child lying over a sibling
    // paints over it, as it shows.
    if (flags & RDW_ALLCHILDREN)
      if (Window* again = WindowOf(hwnd)) {
        // A copy, since a paint handler may change the list. UpdateWindow passes over a child that
        // is gone.
        const std::vector<HWND> children = again->children;
        for (auto c = children.rbegin(); c != children.rend(); ++c) UpdateWindow(*c);
      }
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = WindowOf(hwnd);
  if (!w || !ps) return nullptr;
  PaintFrameIfDirty(w);
  // Taken before the clearing below, as the children, the DC and rcPaint all need the area. Once
  // cleared, the window gets no further WM_PAINT until something is invalidated again.
  RectSet area = w->update;
  bool erase = w->eraseNeeded;
  w->update.Clear();
  w->eraseNeeded = false;
  // A child that painted since the area was invalidated is covered again now.
  CoverChildren(w, area, erase);
  HDC dc = GetDCForPaint(hwnd, area);
  ps->hdc = dc;
  ps->rcPaint = area.Box();
  ps->fErase = FALSE;
  // A nonzero answer means the procedure erased the background. fErase is 1 only when an erase was
  // due and the procedure did not do it, which leaves it to the caller.
  if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? 0 : 1;
  return dc;
}

// Only ends the DC; the area was already validated in BeginPaint.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  EndPaintDC(hwnd, ps->hdc);
  return TRUE;
}

}  // namespace win
