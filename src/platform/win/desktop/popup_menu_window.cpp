#include "platform/win/desktop/popup_menu_window.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/input.h"
#include "platform/win/menus.h"
#include "platform/win/messages.h"
#include "platform/win/modal_loop.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

constexpr const char* kClassName = "TwPopupMenu";
constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 8;
constexpr int kCheckSpace = 24;   // left of the caption: the check mark
constexpr int kArrowSpace = 20;   // right of the caption: the sub-menu arrow
constexpr int kShortcutGap = 24;  // between a caption and its shortcut text
constexpr int kInset = 2;         // between the window's edge and its items

struct Item {
  std::string caption, shortcut;  // the text before and after a tab
  UINT id = 0;
  UINT type = 0;
  UINT state = 0;
  HMENU sub = nullptr;
  RECT rect;  // client coordinates of its level's window

  bool Separator() const { return type & MFT_SEPARATOR; }
  bool Choosable() const { return !Separator() && !(state & MFS_GRAYED); }
};

struct Level {
  HMENU menu = nullptr;
  HWND hwnd = nullptr;
  std::vector<Item> items;
  int hot = -1;
};

struct Tracking {
  HWND owner = nullptr;
  std::vector<std::unique_ptr<Level>> levels;
  bool done = false;
  UINT chosen = 0;
  // The press outside the menu that dismissed it (a button's down message; 0: none), on the
  // screen: it goes on to the window under it once the menu is gone.
  UINT dismissedBy = 0;
  POINT dismissedAt{0, 0};
  // A press posted to another window while the menu shows (a menu bar switching to the title
  // under the mouse): it ends the menu and is delivered once the menu is gone.
  MSG passedOn{};
};

// The menu that shows now; one at a time.
thread_local Tracking* t_showing = nullptr;

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

std::vector<Item> ReadItems(HMENU menu) {
  std::vector<Item> items;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char buffer[512] = {};
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = buffer;
    info.cch = sizeof buffer;
    if (!GetMenuItemInfo(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    Item item;
    std::string text = buffer;
    size_t tab = text.find('\t');
    item.caption = text.substr(0, tab);
    if (tab != std::string::npos) item.shortcut = text.substr(tab + 1);
    item.id = info.wID;
    item.type = info.fType;
    item.state = info.fState;
    item.sub = info.hSubMenu;
    items.push_back(item);
  }
  return items;
}

// Lays the items out and answers the client size the level needs.
SIZE Layout(std::vector<Item>& items) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  int captions = 60, shortcuts = 0;
  for (const Item& item : items) {
    SIZE size;
    const std::string caption = StripPrefix(item.caption);
    GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    captions = std::max<int>(captions, size.cx);
    GetTextExtentPoint32(dc, item.shortcut.c_str(), static_cast<int>(item.shortcut.size()), &size);
    shortcuts = std::max<int>(shortcuts, item.shortcut.empty() ? 0 : size.cx + kShortcutGap);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The items stand inset from the edges, so the width holds the insets besides the texts.
  int width = kInset + kCheckSpace + captions + shortcuts + kArrowSpace + kInset;
  int y = kInset;
  for (Item& item : items) {
    int height = item.Separator() ? kSeparatorHeight : kItemHeight;
    item.rect = RECT{kInset, y, width - kInset, y + height};
    y += height;
  }
  return SIZE{width, y + kInset};
}

Tracking* TrackingOf(HWND hwnd) { return reinterpret_cast<Tracking*>(GetWindowLongPtr(hwnd, GWL_USERDATA)); }

Level* LevelOf(Tracking* t, HWND hwnd) {
  for (auto& level : t->levels)
    if (level->hwnd == hwnd) return level.get();
  return nullptr;
}

void PaintItem(HDC dc, const Item& item, bool hot) {
  RECT r = item.rect;
  if (item.Separator()) {
    RECT line{r.left + 4, (r.top + r.bottom) / 2 - 1, r.right - 4, (r.top + r.bottom) / 2};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    OffsetRect(&line, 0, 1);
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    return;
  }
  bool grey = item.state & MFS_GRAYED;
  FillRect(dc, &r, GetSysColorBrush(hot && !grey ? COLOR_HIGHLIGHT : COLOR_MENU));
  COLORREF ink = grey ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  SetTextColor(dc, ink);
  SetBkMode(dc, TRANSPARENT);
  RECT text{r.left + kCheckSpace, r.top, r.right - kArrowSpace, r.bottom};
  DrawText(dc, item.caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER);
  if (!item.shortcut.empty())
    DrawText(dc, item.shortcut.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  HPEN pen = CreatePen(PS_SOLID, 2, ink);
  HBRUSH brush = CreateSolidBrush(ink);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  int middle = (r.top + r.bottom) / 2;
  if (item.state & MFS_CHECKED) {
    POINT tick[3] = {{r.left + 7, middle}, {r.left + 10, middle + 3}, {r.left + 16, middle - 4}};
    Polyline(dc, tick, 3);
  }
  if (item.sub) {
    POINT arrow[3] = {{r.right - 12, middle - 4}, {r.right - 8, middle}, {r.right - 12, middle + 4}};
    Polygon(dc, arrow, 3);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

LRESULT MenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void EnsureClass() {
  WNDCLASS wc{};
  if (GetClassInfo(ModuleInstance(), kClassName, &wc)) return;
  wc.lpfnWndProc = MenuProc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_MENU + 1));
  wc.lpszClassName = kClassName;
  RegisterClass(wc);
}

// Closes the levels below the given depth.
void CloseBelow(Tracking& t, size_t depth) {
  while (t.levels.size() > depth) {
    if (IsWindow(t.levels.back()->hwnd)) DestroyWindow(t.levels.back()->hwnd);
    t.levels.pop_back();
  }
}

void OpenLevel(Tracking& t, HMENU menu, POINT at, const RECT* beside) {
  if (t.owner) SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  auto level = std::make_unique<Level>();
  level->menu = menu;
  level->items = ReadItems(menu);
  if (level->items.empty()) return;
  SIZE size = Layout(level->items);
  int width = size.cx + 2, height = size.cy + 2;  // and a one-pixel border
  int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // A sub-menu that does not fit on the right opens on the left of its parent item.
  if (at.x + width > screenWidth) at.x = beside ? beside->left - width : screenWidth - width;
  if (at.y + height > screenHeight) at.y = std::max(0, screenHeight - height);
  at.x = std::max<LONG>(at.x, 0);
  level->hwnd = CreateWindowEx(WS_EX_TOPMOST, kClassName, "", WS_POPUP | WS_BORDER, at.x, at.y, width,
                               height, t.owner, nullptr, ModuleInstance(), nullptr);
  if (!level->hwnd) return;
  SetWindowLongPtr(level->hwnd, GWL_USERDATA, reinterpret_cast<LPARAM>(&t));
  HWND hwnd = level->hwnd;
  t.levels.push_back(std::move(level));
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd);
}

void SetHot(Tracking& t, size_t depth, int index) {
  Level& level = *t.levels[depth];
  if (level.hot == index) return;
  level.hot = index;
  InvalidateRect(level.hwnd, nullptr, FALSE);
  // The owner hears which item is under the mouse (its hint may show elsewhere).
  if (t.owner && index >= 0) {
    const Item& item = level.items[static_cast<size_t>(index)];
    SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(item.id, item.state & 0xFFFF), reinterpret_cast<LPARAM>(level.menu));
  }
}

// Opens the sub-menu of the level's hot item (closing deeper ones first).
void OpenHotSubMenu(Tracking& t, size_t depth) {
  Level& level = *t.levels[depth];
  CloseBelow(t, depth + 1);
  if (level.hot < 0) return;
  const Item& item = level.items[static_cast<size_t>(level.hot)];
  if (!item.sub || !item.Choosable()) return;
  RECT r = item.rect;
  POINT corner{r.right, r.top - 3};
  ClientToScreen(level.hwnd, &corner);
  RECT beside;
  GetWindowRect(level.hwnd, &beside);
  OpenLevel(t, item.sub, corner, &beside);
}

void Choose(Tracking& t, size_t depth) {
  Level& level = *t.levels[depth];
  if (level.hot < 0) return;
  const Item& item = level.items[static_cast<size_t>(level.hot)];
  if (!item.Choosable()) return;
  if (item.sub) {
    OpenHotSubMenu(t, depth);
    if (t.levels.size() > depth + 1) SetHot(t, depth + 1, 0);
    return;
  }
  t.chosen = item.id;
  t.done = true;
}

// The level and item under a screen point; false when it is over none of the menu's windows.
bool HitTest(Tracking& t, POINT screen, size_t* depth, int* index) {
  for (size_t d = t.levels.size(); d-- > 0;) {
    RECT r;
    GetWindowRect(t.levels[d]->hwnd, &r);
    if (!PtInRect(&r, screen)) continue;
    *depth = d;
    *index = -1;
    POINT p = screen;
    ScreenToClient(t.levels[d]->hwnd, &p);
    const auto& items = t.levels[d]->items;
    for (size_t i = 0; i < items.size(); ++i)
      if (PtInRect(&items[i].rect, p) && !items[i].Separator()) *index = static_cast<int>(i);
    return true;
  }
  return false;
}

void OnMouse(Tracking& t, HWND hwnd, UINT msg, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ClientToScreen(hwnd, &p);
  size_t depth = 0;
  int index = -1;
  bool over = HitTest(t, p, &depth, &index);
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) {
    if (!over && !t.done) {  // a click elsewhere dismisses the menu
      t.done = true;
      t.dismissedBy = msg;
      t.dismissedAt = p;
    }
    return;
  }
  if (!over) return;
  if (msg == WM_MOUSEMOVE) {
    if (index >= 0 && t.levels[depth]->hot != index) {
      SetHot(t, depth, index);
      OpenHotSubMenu(t, depth);
    }
  } else if ((msg == WM_LBUTTONUP || msg == WM_RBUTTONUP) && index >= 0) {
    SetHot(t, depth, index);
    Choose(t, depth);
  }
}

// The next item of the level that can be chosen, in the direction given.
int NextChoosable(const Level& level, int from, int step) {
  int count = static_cast<int>(level.items.size());
  for (int n = 1; n <= count; ++n) {
    int i = ((from < 0 && step < 0 ? 0 : from) + step * n + count * 2) % count;
    if (level.items[static_cast<size_t>(i)].Choosable()) return i;
  }
  return -1;
}

// Left or Right leads out of the menu: its owner may take the key to open the next menu.
void LeaveSideways(Tracking& t, UINT key) {
  if (t.owner && SendMessage(t.owner, WM_NEXTMENU, key, reinterpret_cast<LPARAM>(t.levels.front()->menu)))
    t.done = true;
}

// Whether the window is one of the menu's.
bool OwnWindow(const Tracking& t, HWND hwnd) {
  for (const auto& level : t.levels)
    if (level->hwnd == hwnd) return true;
  return false;
}

// The letter of an item's caption (its access key, with Alt or without): the only item with
// it is chosen (its sub-menu opens), of several the next one is picked.
bool ChooseByLetter(Tracking& t, size_t depth, WPARAM key) {
  if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return false;
  Level& level = *t.levels[depth];
  const int count = static_cast<int>(level.items.size());
  int first = -1, matches = 0;
  for (int n = 1; n <= count; ++n) {
    const int i = (std::max(level.hot, -1) + n + count) % count;
    const Item& item = level.items[static_cast<size_t>(i)];
    if (!item.Choosable() || AccessKey(item.caption) != static_cast<char>(key)) continue;
    if (first < 0) first = i;
    ++matches;
  }
  if (first < 0) return false;
  SetHot(t, depth, first);
  CloseBelow(t, depth + 1);
  if (matches == 1) Choose(t, depth);
  return true;
}

bool OnKey(Tracking& t, const MSG& msg) {
  // Keys belong to the menu; Alt pressed alone closes it, as it opens a menu bar.
  if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR || msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) return true;
  if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_MENU) {
    t.done = true;
    return true;
  }
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  size_t depth = t.levels.size() - 1;
  Level& level = *t.levels[depth];
  if (ChooseByLetter(t, depth, msg.wParam)) return true;
  switch (static_cast<int>(msg.wParam)) {
    case VK_DOWN:
    case VK_UP:
      SetHot(t, depth, NextChoosable(level, level.hot, msg.wParam == VK_DOWN ? 1 : -1));
      CloseBelow(t, depth + 1);
      break;
    case VK_RIGHT:
      OpenHotSubMenu(t, depth);
      if (t.levels.size() > depth + 1) SetHot(t, depth + 1, NextChoosable(*t.levels[depth + 1], -1, 1));
      else LeaveSideways(t, VK_RIGHT);
      break;
    case VK_LEFT:
      if (depth > 0) CloseBelow(t, depth);
      else LeaveSideways(t, VK_LEFT);
      break;
    case VK_ESCAPE:
      if (depth > 0)
        CloseBelow(t, depth);
      else
        t.done = true;
      break;
    case VK_RETURN: Choose(t, depth); break;
    default: break;
  }
  return true;
}

LRESULT MenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tracking* t = TrackingOf(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (Level* level = t ? LevelOf(t, hwnd) : nullptr) {
        HGDIOBJ old = SelectObject(dc, MenuFont());
        for (size_t i = 0; i < level->items.size(); ++i)
          PaintItem(dc, level->items[i], static_cast<int>(i) == level->hot);
        SelectObject(dc, old);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (t) OnMouse(*t, hwnd, msg, lParam);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the menu goes, as nothing chosen.
      if (t && reinterpret_cast<HWND>(lParam) != hwnd) t->done = true;
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

UINT RunPopupMenuWindow(HMENU menu, POINT at, HWND owner) {
  EnsureClass();
  // A menu opened while another shows takes its place: that one closes, nothing chosen.
  if (Tracking* other = t_showing) {
    other->done = true;
    other->chosen = 0;
    CloseBelow(*other, 0);
  }
  Tracking t;
  t.owner = owner;
  OpenLevel(t, menu, at, nullptr);
  if (t.levels.empty()) return 0;
  t_showing = &t;
  HWND root = t.levels.front()->hwnd;
  SetCapture(root);
  RunModalLoop([&] { return t.done || !IsWindow(root); },
               [&](const MSG& msg) {
                 if (!t.levels.empty() && OnKey(t, msg)) return true;
                 if ((msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) && !OwnWindow(t, msg.hwnd)) {
                   t.done = true;
                   t.passedOn = msg;
                   return true;
                 }
                 // The captured mouse goes to the first level; it finds the right one itself.
                 return false;
               });
  t_showing = nullptr;
  if (GetCapture() == root) ReleaseCapture();
  CloseBelow(t, 0);
  if (t.passedOn.message) PostMessage(t.passedOn.hwnd, t.passedOn.message, t.passedOn.wParam, t.passedOn.lParam);
  // The click that dismissed the menu also clicks what it was made on (a cell, another button;
  // the button that opened the menu knows a press on it then closes the menu), as made when it was.
  if (t.dismissedBy)
    InjectMouseDown(t.dismissedBy == WM_LBUTTONDOWN ? MouseButton::Left : MouseButton::Right, t.dismissedAt.x,
                    t.dismissedAt.y, nullptr, LastPressMadeAt());
  return t.done ? t.chosen : 0;
}

}  // namespace win::detail
