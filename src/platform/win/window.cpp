/*
 * Keeps the windows in a table keyed by handle and carries out their creation, destruction,
 * geometry, Z order, focus and mouse capture by sending messages to their procedures. A window's
 * rect counts from its parent's client corner (from the screen's for a top-level window), and its
 * client rectangle from its own corner; the offset helpers add these up along the parent chain.
 * Later moves, sizing, showing and hiding run through SetWindowPos. The table, classes and
 * top-level list share one lock, while focus, capture and activation belong to each thread. A
 * handler may destroy a window during any message, so handles are looked up again where that
 * matters.
 */
#include "platform/win/window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/text/gbk.h"
#include "platform/win/back_end.h"
#include "platform/win/constants.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/window_state.h"

namespace win {
namespace detail {
namespace {

// Recursive because code holding it calls WindowOf, which locks it again; a plain mutex would
// deadlock there.
std::recursive_mutex& TableMutex() {
  static std::recursive_mutex m;
  return m;
}
// Holding each Window by pointer keeps its address fixed while other entries come and go. Erasing
// an entry deletes the Window.
std::map<uintptr_t, std::unique_ptr<Window>>& Table() {
  static std::map<uintptr_t, std::unique_ptr<Window>> t;
  return t;
}
// Keyed by the folded name from ClassKey. Windows hold a share of their class, so its procedure
// and name last as long as they do.
std::map<std::string, std::shared_ptr<WindowClass>>& Classes() {
  static std::map<std::string, std::shared_ptr<WindowClass>> c;
  return c;
}
std::vector<HWND>& TopLevels() {  // Z order, top first
  static std::vector<HWND> t;
  return t;
}
// Only ever grows, so the handle of a destroyed window finds nothing instead of a newer window.
uintptr_t g_nextHandle = 0x10000;

// Folds ASCII letters only, whatever the locale: "Edit" and "EDIT" both become "edit". A null name
// gives an empty key.
std::string ClassKey(const char* name) {
  std::string key = name ? name : "";
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

struct InputState {
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;
};
// Each thread has its own focus, capture and active window, so one thread's GetFocus does not see
// another's.
thread_local InputState t_input;

}  // namespace

Window::~Window() {
  if (surface) cairo_surface_destroy(surface);
  // The window owns the region once SetWindowRgn has stored it.
  if (shape) DeleteObject(shape);
}

// The lock covers only the lookup. The pointer stays valid until the window is freed, so look it
// up again after anything that may run a handler.
Window* WindowOf(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard lock(TableMutex());
  auto it = Table().find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == Table().end()) return nullptr;
  return it->second.get();
}

Window* TopLevelOf(Window* w) {
  while (w && w->parent) w = WindowOf(w->parent);
  return w;
}

// The distance from the root's corner to this window's corner, which is (0, 0) for the root
// itself. A child at (10, 20) in a root whose client area starts at (4, 30) lies at (14, 50).
static POINT WindowOffsetInRoot(Window* w) {
  POINT p{0, 0};
  while (w && w->parent) {
    Window* parent = WindowOf(w->parent);
    if (!parent) break;
    p.x += w->rect.left + parent->client.left;
    p.y += w->rect.top + parent->client.top;
    w = parent;
  }
  return p;
}

// Adds the window's own frame, giving the place where drawing in client coordinates starts on the
// root's surface.
POINT ClientOffsetInRoot(Window* w) {
  POINT p = WindowOffsetInRoot(w);
  p.x += w->client.left;
  p.y += w->client.top;
  return p;
}

static POINT ScreenOriginOfWindow(Window* w) {
  Window* top = TopLevelOf(w);
  POINT p = WindowOffsetInRoot(w);
  p.x += top->rect.left;
  p.y += top->rect.top;
  return p;
}

// The part of the client area that drawing may touch, in client coordinates. It starts with the
// full area, is cut to each ancestor's client area, then loses overlapping siblings and children
// where the style asks for that.
RectSet VisibleClient(Window* w) {
  RECT own{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  RectSet visible(own);
  // Cut by every ancestor's client area (in this window's client coordinates).
  POINT mine = ClientOffsetInRoot(w);
  Window* cur = w;
  while (cur->parent) {
    // A hidden window, or one inside a hidden child, has nothing to draw on. The loop ends at the
    // top-level window, whose own visibility is not tested here.
    if (!(cur->style & WS_VISIBLE)) return RectSet();
    Window* parent = WindowOf(cur->parent);
    if (!parent) break;
    POINT theirs = ClientOffsetInRoot(parent);
    // Both offsets count from the root, so their difference places the parent in this window's
    // coordinates: a parent at (4, 30) and a window at (14, 50) give a left top of (-10, -20).
    RECT pc{theirs.x - mine.x, theirs.y - mine.y,
            theirs.x - mine.x + (parent->client.right - parent->client.left),
            theirs.y - mine.y + (parent->client.bottom - parent->client.top)};
    visible = visible.Intersected(pc);
    if (cur == w && (w->style & WS_CLIPSIBLINGS)) {
      // The list runs from the top down, so every window met before this one covers it.
      for (HWND s : parent->children) {
        if (s == w->handle) break;  // only the siblings above
        Window* sib = WindowOf(s);
        if (!sib || !(sib->style & WS_VISIBLE)) continue;
        RECT r = sib->rect;
        // A sibling's rect counts from the parent's client corner; taking off this window's corner
        // and then its frame brings it into client coordinates.
        OffsetRect(&r, -w->rect.left - w->client.left, -w->rect.top - w->client.top);
        visible.Subtract(r);
      }
    }
    cur = parent;
  }
  if (w->style & WS_CLIPCHILDREN) {
    for (HWND c : w->children) {
      Window* child = WindowOf(c);
      // A child's rect already counts from this client corner and needs no shift.
      if (child && (child->style & WS_VISIBLE)) visible.Subtract(child->rect);
    }
  }
  return visible;
}

// Answers an image exactly as large as the window, at least 1 by 1. On a size change the old
// picture is copied to the top left of a white one, so what was drawn survives. The old surface is
// destroyed then, so callers must not keep the pointer across a resize.
cairo_surface_t* EnsureSurface(Window* top) {
  int width = std::max<int>(1, top->rect.right - top->rect.left);
  int height = std::max<int>(1, top->rect.bottom - top->rect.top);
  if (top->surface && cairo_image_surface_get_width(top->surface) == width &&
      cairo_image_surface_get_height(top->surface) == height)
    return top->surface;
  cairo_surface_t* fresh = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(fresh);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (top->surface) {
    cairo_set_source_surface(cr, top->surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(top->surface);
  }
  cairo_destroy(cr);
  top->surface = fresh;
  return fresh;
}

static std::atomic<DWORD> g_nextThread{1};
// Numbers threads from 1 in the order they first ask, which leaves 0 free to mean the calling
// thread in ForEachThreadWindow.
DWORD CurrentThread() {
  thread_local DWORD id = g_nextThread++;
  return id;
}

// A copy of the handles in creation order, so callers can destroy windows while walking it.
// Windows already being destroyed are left out.
std::vector<HWND> AllWindowsOfThread(DWORD thread) {
  std::lock_guard lock(TableMutex());
  std::vector<HWND> out;
  for (auto& [key, w] : Table())
    if (w->thread == thread && !w->destroying) out.push_back(w->handle);
  return out;
}

static std::shared_ptr<WindowClass> FindClass(const char* name) {
  std::lock_guard lock(TableMutex());
  auto it = Classes().find(ClassKey(name));
  // The answer shares ownership, so the class outlives the lock even if it is unregistered
  // meanwhile.
  return it == Classes().end() ? nullptr : it->second;
}

static void InvalidateParentArea(Window* w) {
  if (!w->parent) return;
  Window* parent = WindowOf(w->parent);
  if (parent) {
    RECT r = w->rect;
    InvalidateRect(parent->handle, &r, TRUE);
  }
}

// Lets the window's procedure shrink the rectangle in place to leave room for its frame. The
// rectangle starts as the whole window, counted from its own corner.
static RECT ComputeClient(Window* w) {
  RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  SendMessage(w->handle, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  // A frame larger than the window would turn the rectangle inside out; the client area becomes
  // empty instead.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

}  // namespace detail

using namespace detail;

// Only the address matters: it is a distinct, non-null handle.
HINSTANCE ModuleInstance() {
  static InstanceTag instance;
  return &instance;
}

// Answers 0 for an empty name or one already registered in any letter case.
ATOM RegisterClass(const WNDCLASS& wc) {
  if (!wc.lpszClassName || !*wc.lpszClassName) return 0;
  std::lock_guard lock(TableMutex());
  std::string key = ClassKey(wc.lpszClassName);
  if (Classes().count(key)) return 0;
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc.lpszClassName;
  cls->wc = wc;
  // The caller's string may not outlive the call, so the stored record points at the copy made
  // above.
  cls->wc.lpszClassName = cls->name.c_str();
  cls->wc.lpszMenuName = nullptr;
  if (!cls->wc.lpfnWndProc) cls->wc.lpfnWndProc = DefWindowProc;
  Classes()[key] = cls;
  return static_cast<ATOM>(0xC000 + Classes().size());
}

BOOL UnregisterClass(const char* name, HINSTANCE) {
  std::lock_guard lock(TableMutex());
  std::string key = ClassKey(name);
  auto it = Classes().find(key);
  if (it == Classes().end()) return FALSE;
  // A class stays registered while any window, even one being destroyed, still uses it.
  for (auto& [k, w] : Table())
    if (w->cls == it->second) return FALSE;  // still in use
  Classes().erase(it);
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, const char* name, WNDCLASS* out) {
  // Built-in classes are registered on demand, so they can be found before the first window
  // exists.
  EnsureBuiltinClasses();
  auto cls = FindClass(name);
  if (!cls) return FALSE;
  if (out) *out = cls->wc;
  return TRUE;
}

int GetClassName(HWND hwnd, char* buffer, int max) {
  Window* w = WindowOf(hwnd);
  if (!w || !buffer || max <= 0) return 0;
  // One byte is kept for the terminator: with max 5 at most 4 bytes of the name are copied.
  int n = std::min<int>(max - 1, static_cast<int>(w->cls->name.size()));
  std::memcpy(buffer, w->cls->name.data(), n);
  buffer[n] = 0;
  return n;
}

std::string GetClassNameString(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  return w ? w->cls->name : std::string();
}

// Enters the window into the table hidden, then sends WM_NCCREATE, works out the client area and
// sends WM_CREATE, WM_SIZE and WM_MOVE; showing comes last. A 0 from WM_NCCREATE or a -1 from
// WM_CREATE destroys the window and the answer is null.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                    HINSTANCE instance, void* param) {
  EnsureBuiltinClasses();
  auto cls = FindClass(className);
  if (!cls) return nullptr;
  // A child of the desktop is kept as a top-level window, as SetParent(hwnd, 0) leaves one.
  const bool onDesktop = parent && parent == GetDesktopWindow();
  if ((style & WS_CHILD) && !onDesktop && !WindowOf(parent)) return nullptr;
  if (onDesktop) parent = nullptr;
  HWND owner = nullptr;
  // For a window without WS_CHILD the parent argument names its owner: it is not placed inside
  // that window but dies with it.
  if (!(style & WS_CHILD) && parent) {
    owner = WindowOf(parent) ? parent : nullptr;
    parent = nullptr;
  } else if (!(style & WS_CHILD)) {
    parent = nullptr;
  }
  bool showAfter = (style & WS_VISIBLE) != 0;
  auto w = std::make_unique<Window>();
  Window* raw = w.get();
  {
    // The entry must exist before the first message, so that handlers can use the handle.
    std::lock_guard lock(TableMutex());
    g_nextHandle += 0x10;
    raw->handle = reinterpret_cast<HWND>(g_nextHandle);
    Table()[g_nextHandle] = std::move(w);
  }
  raw->cls = cls;
  raw->proc = cls->wc.lpfnWndProc;
  // Created hidden even when WS_VISIBLE is asked for. Otherwise ShowWindow at the end would find
  // nothing to change and send no messages.
  raw->style = style & ~WS_VISIBLE;
  raw->exStyle = exStyle;
  raw->instance = instance;
  raw->parent = parent;
  raw->owner = owner;
  raw->thread = CurrentThread();
  raw->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  raw->client = RECT{0, 0, std::max(0, width), std::max(0, height)};
  // For a child the menu argument carries its control identifier, the one GetDlgItem searches for.
  if (style & WS_CHILD) raw->id = reinterpret_cast<LPARAM>(menuOrId);
  for (auto& s : raw->scroll) {
    s.nMin = 0;
    s.nMax = 100;
  }
  if (parent) {
    Window* p = WindowOf(parent);
    // The front of the list is the top of the Z order, so a new window starts above its siblings.
    p->children.insert(p->children.begin(), raw->handle);
  } else {
    std::lock_guard lock(TableMutex());
    TopLevels().insert(TopLevels().begin(), raw->handle);
  }
  HWND hwnd = raw->handle;

  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menuOrId;
  cs.hwndParent = parent ? parent : owner;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The handler may have accepted the creation and still destroyed the window, which would leave
  // raw pointing at freed memory.
  if (!IsWindow(hwnd)) return nullptr;
  raw->client = ComputeClient(raw);
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
              MAKELPARAM(raw->client.right - raw->client.left,
                         raw->client.bottom - raw->client.top));
  SendMessage(hwnd, WM_MOVE, 0,
              MAKELPARAM(raw->rect.left + raw->client.left, raw->rect.top + raw->client.top));
  if (showAfter && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// WM_DESTROY goes to the parent before its children, while the whole tree still exists. The list
// is copied because handlers may change it.
static void SendDestroy(HWND hwnd) {
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  Window* w = WindowOf(hwnd);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) SendDestroy(c);
}

// The second pass runs from the children up, so a window is freed after everything inside it.
// WM_NCDESTROY comes while the window can still be looked up; its timers, device context and input
// state go next.
static void SendNcDestroyAndFree(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) SendNcDestroyAndFree(c);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  DropTimersOf(hwnd);
  FreeOwnDc(w);
  if (t_input.focus == hwnd) t_input.focus = nullptr;
  if (t_input.capture == hwnd) t_input.capture = nullptr;
  if (t_input.active == hwnd) t_input.active = nullptr;
  if (BackEnd* backEnd = ActiveBackEnd(); backEnd && !w->parent) backEnd->TopLevelDestroyed(hwnd);
  std::lock_guard lock(TableMutex());
  if (w->parent) {
    if (Window* p = WindowOf(w->parent)) std::erase(p->children, hwnd);
  } else {
    std::erase(TopLevels(), hwnd);
  }
  // Deletes the Window, so w must not be used after this.
  Table().erase(reinterpret_cast<uintptr_t>(hwnd));
}

// Follows parents, not owners. A window counts as its own descendant here, unlike in IsChild.
static bool IsSelfOrDescendant(HWND ancestor, HWND hwnd) {
  for (Window* w = WindowOf(hwnd); w; w = WindowOf(w->parent))
    if (w->handle == ancestor) return true;
  return false;
}

// Owned windows go first, then capture and focus are given up, then the two passes tell and free
// the tree. The order lets each handler still find its window.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  if (!w || w->destroying) return FALSE;
  // Set before any message, so a handler that destroys the same window again gets FALSE instead of
  // starting over.
  w->destroying = true;
  // Owned popups go first, as their owner dies (also those owned by a child that dies with it).
  for (HWND h : AllWindowsOfThread(w->thread)) {
    Window* o = WindowOf(h);
    // Destroying one window can take others of the list with it, so each handle is looked up
    // first.
    if (o && o->owner && IsSelfOrDescendant(hwnd, o->owner)) DestroyWindow(h);
  }
  if (t_input.capture && IsSelfOrDescendant(hwnd, t_input.capture)) ReleaseCapture();
  if (t_input.focus && IsSelfOrDescendant(hwnd, t_input.focus)) {
    HWND lost = t_input.focus;
    // Cleared before the message, so a handler asking for the focus no longer gets the dying
    // window.
    t_input.focus = nullptr;
    SendMessage(lost, WM_KILLFOCUS, 0, 0);
  }
  // Has to come while the window still has its rectangle and parent, since the area beneath needs
  // repainting.
  if (w->style & WS_VISIBLE) InvalidateParentArea(w);
  SendDestroy(hwnd);
  SendNcDestroyAndFree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return WindowOf(hwnd) != nullptr; }

LPARAM GetWindowLongPtr(HWND hwnd, int index) {
  Window* w = WindowOf(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LPARAM>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LPARAM>(w->instance);
    case GWL_ID: return w->id;
    case GWL_STYLE: return static_cast<LPARAM>(w->style);
    case GWL_EXSTYLE: return static_cast<LPARAM>(w->exStyle);
    case GWL_USERDATA: return w->userData;
    // Extra values are kept by index, not as bytes at an offset: 0 and 1 are separate full-size
    // slots. One never set reads as 0.
    default: {
      auto it = w->extra.find(index);
      return index >= 0 && it != w->extra.end() ? it->second : 0;
    }
  }
}

LPARAM SetWindowLongPtr(HWND hwnd, int index, LPARAM value) {
  Window* w = WindowOf(hwnd);
  if (!w) return 0;
  LPARAM old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWL_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWL_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWL_ID: w->id = value; break;
    case GWL_STYLE: {
      DWORD before = w->style;
      w->style = static_cast<DWORD>(value);
      if ((before ^ w->style) & WS_VISIBLE) {
        // Puts the old bit back so that ShowWindow sees a difference. For a hidden window given
        // WS_VISIBLE the bit is cleared here, and ShowWindow then sets it with the usual messages.
        w->style ^= WS_VISIBLE;  // visibility changes through ShowWindow
        ShowWindow(hwnd, (value & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
      }
      w->frameDirty = true;
      break;
    }
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value);
      w->frameDirty = true;
      break;
    case GWL_USERDATA: w->userData = value; break;
    default:
      if (index < 0) return 0;
      w->extra[index] = value;
      break;
  }
  return old;
}

namespace {
constexpr const char* kOwnBoxProp = "TwOwnBox";
}  // namespace

// The value only has to be non-null, as that is all IsOwnBox tests.
void MarkAsOwnBox(HWND hwnd) { SetProp(hwnd, kOwnBoxProp, reinterpret_cast<void*>(1)); }
bool IsOwnBox(HWND hwnd) { return GetProp(hwnd, kOwnBoxProp) != nullptr; }

// Only the pointer is kept; what it points to stays the caller's to free. A stored null reads the
// same as a missing property.
BOOL SetProp(HWND hwnd, const char* name, void* value) {
  Window* w = WindowOf(hwnd);
  if (!w || !name) return FALSE;
  w->props[name] = value;
  return TRUE;
}

void* GetProp(HWND hwnd, const char* name) {
  Window* w = WindowOf(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  return it == w->props.end() ? nullptr : it->second;
}

// Hands the stored pointer back, so the caller can free what it points to.
void* RemoveProp(HWND hwnd, const char* name) {
  Window* w = WindowOf(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  void* v = it->second;
  w->props.erase(it);
  return v;
}

HWND GetParent(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  if (!w) return nullptr;
  // WS_CHILD decides which link is answered, so a popup reports its owner here.
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

// Moves the window to the top of its new parent's children. Its rectangle keeps its numbers, which
// from then on count from the new parent; style and owner stay as they are.
HWND SetParent(HWND hwnd, HWND newParent) {
  Window* w = WindowOf(hwnd);
  if (!w) return nullptr;
  // The desktop as the new parent leaves a top-level window, as CreateWindowEx makes one.
  if (newParent == GetDesktopWindow()) newParent = nullptr;
  if (newParent && !WindowOf(newParent)) return nullptr;
  // A window put inside itself would close the parent chain into a ring, and the walks up to the
  // root would never end.
  if (newParent && IsSelfOrDescendant(hwnd, newParent)) return nullptr;
  HWND old = w->parent;
  bool visible = w->style & WS_VISIBLE;
  // Done before the links change, while w->parent still names the window that gets uncovered.
  if (visible) InvalidateParentArea(w);
  {
    // One lock spans both lists, so no other thread holding it finds the window in neither or in
    // both.
    std::lock_guard lock(TableMutex());
    if (old) {
      if (Window* p = WindowOf(old)) std::erase(p->children, hwnd);
    } else {
      std::erase(TopLevels(), hwnd);
    }
    w->parent = newParent;
    if (newParent) {
      WindowOf(newParent)->children.insert(WindowOf(newParent)->children.begin(), hwnd);
    } else {
      TopLevels().insert(TopLevels().begin(), hwnd);
    }
  }
  if (visible) InvalidateRect(hwnd, nullptr, TRUE);
  NoteTopLevelChanged(hwnd);
  // A former top-level window answers the desktop, so that null is left to mean failure.
  return old ? old : GetDesktopWindow();
}

// First and next follow the Z order downwards: GW_HWNDNEXT is the sibling just below, GW_HWNDPREV
// the one just above, and null marks either end.
HWND GetWindow(HWND hwnd, UINT relation) {
  Window* w = WindowOf(hwnd);
  if (!w) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return w->owner;
  std::vector<HWND> siblings;
  if (w->parent) {
    siblings = WindowOf(w->parent)->children;
  } else {
    std::lock_guard lock(TableMutex());
    siblings = TopLevels();
  }
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return (it + 1 < siblings.end()) ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return it > siblings.begin() ? *(it - 1) : nullptr;
    default: return nullptr;
  }
}

HWND GetDlgItem(HWND parent, int id) {
  Window* w = WindowOf(parent);
  if (!w) return nullptr;
  // Looks at direct children only; if several share an identifier, the topmost wins.
  for (HWND c : w->children)
    if (WindowOf(c) && WindowOf(c)->id == id) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  return w ? static_cast<int>(w->id) : 0;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  for (Window* p = WindowOf(w->parent); p; p = WindowOf(p->parent))
    if (p->handle == parent) return TRUE;
  return FALSE;
}

HWND GetDesktopWindow() {
  // The desktop is not in the table, so WindowOf answers null for it and the geometry functions
  // have to test for it first.
  static WindowTag desktop;
  return &desktop;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  BOOL all = TRUE;
  // The visitor answers false to stop the walk, and that is what makes the result FALSE.
  ForEachThreadWindow(threadId, [&](HWND h) {
    if (!proc(h, param)) {
      all = FALSE;
      return false;
    }
    return true;
  });
  return all;
}

// Works on a copy of the handles, so a visitor may destroy windows; those that are gone are passed
// over. A thread number of 0 means the calling thread.
void ForEachThreadWindow(DWORD threadId, const ThreadWindowVisitor& visit) {
  DWORD thread = threadId ? threadId : CurrentThread();
  for (HWND h : AllWindowsOfThread(thread)) {
    Window* w = WindowOf(h);
    if (!w || w->parent) continue;  // top-level windows only
    if (!visit(h)) return;
  }
}

// Visits each child and then everything inside it before the next child.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  Window* w = WindowOf(parent);
  if (!w || !proc) return FALSE;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    if (!IsWindow(c)) continue;
    if (!proc(c, param)) return FALSE;
    // The nested call also answers FALSE when the callback has just destroyed c. The added tests
    // tell that from a stop, so the walk goes on with the next child.
    if (!EnumChildWindows(c, proc, param) && WindowOf(c) && !WindowOf(c)->children.empty())
      return FALSE;
  }
  return TRUE;
}

DWORD GetCurrentThreadId() { return CurrentThread(); }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  // All windows are reported as belonging to one process, number 1.
  if (processId) *processId = 1;
  Window* w = WindowOf(hwnd);
  return w ? w->thread : 0;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  if (hwnd == GetDesktopWindow()) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  POINT o = ScreenOriginOfWindow(w);
  *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left),
               o.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect) return FALSE;
  if (hwnd == GetDesktopWindow()) return GetWindowRect(hwnd, rect);
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

static POINT ClientScreenOrigin(Window* w) {
  POINT o = ScreenOriginOfWindow(w);
  o.x += w->client.left;
  o.y += w->client.top;
  return o;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  if (!point) return FALSE;
  // The desktop's client corner is the screen's origin, so the point is already right.
  if (hwnd == GetDesktopWindow()) return TRUE;
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  POINT o = ClientScreenOrigin(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  if (!point) return FALSE;
  if (hwnd == GetDesktopWindow()) return TRUE;
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  POINT o = ClientScreenOrigin(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// A null window stands for the screen and adds no offset. With client corners at (100, 50) for
// from and (30, 20) for to, the point (5, 5) becomes (75, 35), and the answer packs 70 in the low
// word and 30 in the high one.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from) ClientToScreen(from, &a);
  if (to) ClientToScreen(to, &b);
  for (UINT i = 0; i < count; ++i) {
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
  return MAKELONG(a.x - b.x, a.y - b.y);
}

// Puts the window directly below insertAfter: with A, B, C, moving C after A gives A, C, B. An
// insertAfter that is not in the list counts as the top.
static void ApplyZOrder(Window* w, HWND insertAfter) {
  std::lock_guard lock(TableMutex());
  std::vector<HWND>* list = nullptr;
  if (w->parent) {
    list = &WindowOf(w->parent)->children;
  } else {
    list = &TopLevels();
  }
  // Topmost is only a flag beside the list position; WindowFromPoint puts the flagged windows
  // first.
  if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
  if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  std::erase(*list, w->handle);
  if (insertAfter == HWND_BOTTOM) {
    list->push_back(w->handle);
    return;
  }
  // Searched after the window is taken out, because the removal shifts the entries and would leave
  // an earlier position invalid.
  auto at = std::find(list->begin(), list->end(), insertAfter);
  if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST ||
      insertAfter == HWND_NOTOPMOST || at == list->end()) {
    list->insert(list->begin(), w->handle);
  } else {
    list->insert(at + 1, w->handle);
  }
}

// A top-level window opens inside the screen it shows on, no larger than it: without a window
// manager nothing else would bring a part past the edge back into reach.
static void FitOnScreen(const Window* w, WINDOWPOS& wp) {
  // Applies only when a back end is active; otherwise positions stay exactly as asked.
  if (w->parent || (w->style & WS_CHILD) || !ActiveBackEnd()) return;
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // The size is cut first, so the upper bounds of the clamp cannot go below 0. On a screen 800
  // wide, a window 300 wide at 700 moves to 500.
  const int cx = std::min(wp.cx, width), cy = std::min(wp.cy, height);
  const int x = std::clamp(wp.x, 0, width - cx), y = std::clamp(wp.y, 0, height - cy);
  // The caller may have asked for no move; the flag is cleared so that SetWindowPos treats the
  // correction as a real change.
  if (x != wp.x || y != wp.y) wp.flags &= ~SWP_NOMOVE;
  if (cx != wp.cx || cy != wp.cy) wp.flags &= ~SWP_NOSIZE;
  wp.x = x;
  wp.y = y;
  wp.cx = cx;
  wp.cy = cy;
}

// Completes the request, lets the window adjust it through WM_WINDOWPOSCHANGING, then applies
// geometry, client area, Z order and visibility in that order before redrawing and reporting. The
// coordinates count from the parent's client area, or from the screen for a top-level window.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  WINDOWPOS wp;
  wp.hwnd = hwnd;
  wp.hwndInsertAfter = insertAfter;
  wp.flags = flags;
  // Parts not being changed are filled with the present values, so the handler sees the real
  // geometry and the rectangle can be stored whole below.
  wp.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
  wp.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
  wp.cx = (flags & SWP_NOSIZE) ? w->rect.right - w->rect.left : std::max(0, cx);
  wp.cy = (flags & SWP_NOSIZE) ? w->rect.bottom - w->rect.top : std::max(0, cy);
  // A request for the present place or size is marked as no change, which spares the repainting.
  if (wp.x == w->rect.left && wp.y == w->rect.top) wp.flags |= SWP_NOMOVE;
  if (wp.cx == w->rect.right - w->rect.left && wp.cy == w->rect.bottom - w->rect.top)
    wp.flags |= SWP_NOSIZE;
  SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // The handler may have destroyed the window, so the earlier pointer is no longer to be trusted.
  w = WindowOf(hwnd);
  if (!w) return FALSE;
  bool wasVisible = w->style & WS_VISIBLE;
  if (!wasVisible && (wp.flags & SWP_SHOWWINDOW)) FitOnScreen(w, wp);
  bool geometry = !(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE);
  // Must come before the rectangle is replaced, as it is the old place that the parent has to
  // repaint.
  if (wasVisible && geometry && !(wp.flags & SWP_NOREDRAW)) InvalidateParentArea(w);
  w->rect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  // The client area counts from the window's own corner, so a move alone leaves it as it was.
  if (!(wp.flags & SWP_NOSIZE) || (wp.flags & SWP_FRAMECHANGED)) {
    w->client = ComputeClient(w);
    w->frameDirty = true;
  }
  if (!(wp.flags & SWP_NOZORDER)) ApplyZOrder(w, wp.hwndInsertAfter);
  if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  bool isVisible = w->style & WS_VISIBLE;
  if (wasVisible && !isVisible) InvalidateParentArea(w);
  if (isVisible && (!wasVisible || geometry || (wp.flags & SWP_FRAMECHANGED)) &&
      !(wp.flags & SWP_NOREDRAW)) {
    w->frameDirty = true;
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (Window* still = WindowOf(hwnd); still && !still->parent) NoteTopLevelChanged(hwnd);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The first child hit is the topmost one there, and the search goes on inside it. Hidden and
// disabled children are passed over, so the point falls to what lies below them or to w itself.
static HWND DeepestChildAt(Window* w, POINT screen) {
  for (HWND c : w->children) {
    Window* child = WindowOf(c);
    if (!child || !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED)) continue;
    RECT r;
    GetWindowRect(c, &r);
    if (PtInRect(&r, screen)) return DeepestChildAt(child, screen);
  }
  return w->handle;
}

namespace detail {

// Does not check that the point lies in top: a point that hits no child answers top itself.
HWND WindowInTopLevelAt(HWND top, POINT screen) {
  Window* w = WindowOf(top);
  return w ? DeepestChildAt(w, screen) : nullptr;
}

}  // namespace detail

HWND WindowFromPoint(POINT screenPoint) {
  std::vector<HWND> tops;
  {
    std::lock_guard lock(TableMutex());
    tops = TopLevels();
  }
  // Brings topmost windows to the front while both groups keep their order: with B and D topmost,
  // A, B, C, D becomes B, D, A, C.
  std::stable_partition(tops.begin(), tops.end(), [](HWND h) {
    Window* w = WindowOf(h);
    return w && (w->exStyle & WS_EX_TOPMOST);
  });
  for (HWND h : tops) {
    Window* w = WindowOf(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    RECT r;
    GetWindowRect(h, &r);
    if (!PtInRect(&r, screenPoint)) continue;
    // The shape counts from the window's corner. A point in the rectangle but outside the shape
    // goes on to the windows below.
    if (w->shape && !PtInRegion(w->shape, screenPoint.x - r.left, screenPoint.y - r.top)) continue;
    return DeepestChildAt(w, screenPoint);
  }
  return nullptr;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  Window* w = WindowOf(hwnd);
  if (!w) return 0;
  // The window takes the region over, so the former one is deleted, unless the same handle is
  // being set again. A null region makes the window rectangular again.
  if (w->shape && w->shape != region) DeleteObject(w->shape);
  w->shape = region;
  if (redraw) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  Window* w = WindowOf(hwnd);
  if (!w || !w->shape) return ERROR;
  // Copies the shape into the caller's region, so the window's own handle is not given away.
  return CombineRgn(region, w->shape, nullptr, RGN_COPY);
}

// Searches one level only and counts hidden and disabled children too, unlike WindowFromPoint. A
// point outside the client area gives null, and one between the children gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
  Window* w = WindowOf(parent);
  if (!w) return nullptr;
  RECT cr;
  GetClientRect(parent, &cr);
  if (!PtInRect(&cr, clientPoint)) return nullptr;
  for (HWND c : w->children) {
    Window* child = WindowOf(c);
    if (child && PtInRect(&child->rect, clientPoint)) return c;
  }
  return parent;
}

// Answers whether the window was visible before, not whether the call worked. Every command but
// SW_HIDE shows it, and a call that changes nothing sends nothing.
BOOL ShowWindow(HWND hwnd, int command) {
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  bool was = w->style & WS_VISIBLE;
  bool show = command != SW_HIDE;
  if (was == show) return was;
  SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  if (command == SW_SHOWNA || command == SW_SHOWNOACTIVATE || (w->style & WS_CHILD))
    flags |= SWP_NOACTIVATE;
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags);
  return was;
}

// The whole parent chain has to be visible: a shown child in a hidden panel answers FALSE.
BOOL IsWindowVisible(HWND hwnd) {
  for (Window* w = WindowOf(hwnd); w; w = WindowOf(w->parent))
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return WindowOf(hwnd) != nullptr;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = WindowOf(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = w->style & WS_DISABLED;
  // The two sides match when the window is already in the wanted state: for an enabled one and
  // enable 1 both are false, and no message goes out.
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    // Only the disabled window itself gives up the keyboard. A focused window inside it keeps
    // the focus (it is disabled only as long as its ancestor is), so disabling a container for
    // a moment, as the control's panel is around each command, does not leave the focus nowhere.
    if (t_input.focus == hwnd) SetFocus(nullptr);
    // A top-level window disabled under a modal one gives up the mouse: the release of the
    // press that opened the modal window goes to the modal loop, and a capture kept past it
    // would take the next click anywhere on the screen.
    const HWND capture = t_input.capture;
    if (!w->parent && capture && (capture == hwnd || IsChild(hwnd, capture))) ReleaseCapture();
  }
  SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  // The desktop learns when the program's windows are disabled for work and enabled again.
  if (Window* still = WindowOf(hwnd); still && !still->parent) NoteTopLevelEnabled(hwnd);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  // Looks at the window's own flag only, so a child of a disabled window can still answer TRUE.
  return w && !(w->style & WS_DISABLED);
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowText(HWND hwnd, char* buffer, int max) {
  if (!buffer || max <= 0) return 0;
  // Ended beforehand, so a handler that writes nothing leaves an empty string and not old bytes.
  buffer[0] = 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, max, reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

HWND SetFocus(HWND hwnd) {
  if (hwnd && !WindowOf(hwnd)) return nullptr;
  HWND old = t_input.focus;
  if (old == hwnd) return old;
  // Changed before either message, so handlers asking GetFocus get the new window.
  t_input.focus = hwnd;
  // Each top-level window remembers where its keys went, for when it is given them back.
  if (Window* top = hwnd ? TopLevelOf(WindowOf(hwnd)) : nullptr) top->lastFocus = hwnd;
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The handler of WM_KILLFOCUS may have moved the focus on; this window is then not told of a
  // focus it no longer has.
  if (hwnd && t_input.focus == hwnd)
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return t_input.focus; }
HWND GetActiveWindow() { return t_input.active; }

HWND SetActiveWindow(HWND hwnd) {
  HWND old = t_input.active;
  Window* w = WindowOf(hwnd);
  // Activation belongs to top-level windows, so a child activates its root. No messages are sent,
  // and an unknown handle changes nothing.
  if (w) t_input.active = TopLevelOf(w)->handle;
  return old;
}

HWND SetCapture(HWND hwnd) {
  HWND old = t_input.capture;
  // A null or unknown handle ends the capture.
  t_input.capture = WindowOf(hwnd) ? hwnd : nullptr;
  if (BackEnd* backEnd = ActiveBackEnd(); backEnd && old != t_input.capture)
    backEnd->CaptureChanged(t_input.capture);
  // The loser hears last, with the new holder in lParam; setting the same window again sends
  // nothing.
  if (old && old != t_input.capture && IsWindow(old))
    SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(t_input.capture));
  return old;
}

HWND GetCapture() { return t_input.capture; }

BOOL ReleaseCapture() {
  HWND old = t_input.capture;
  // Cleared before the message, so a handler that releases again finds no capture and the calls do
  // not recurse.
  t_input.capture = nullptr;
  if (BackEnd* backEnd = ActiveBackEnd(); backEnd && old) backEnd->CaptureChanged(nullptr);
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

}  // namespace win
