/*
 * Gives a window object its system window and runs that window's messages through the virtual
 * WndProc. CreateHandle makes the window and puts a thunk in place of its procedure, keeping the
 * old one in defaultProc_; DestroyWindowHandle undoes this. A message normally passes the old
 * procedure in DefaultHandler, then Dispatch with its overridable hooks, then the events. Messages
 * that controls send to their parent are reflected, so that a control can answer them in its own
 * class.
 */
#include "ui/window.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "core/exception.h"
#include "platform/win/win.h"
#include "ui/screen.h"
#include "ui/win_canvas.h"
#include "ui/window_utils.h"

namespace tw::ui {

using namespace win;

namespace {
constexpr const char* kObjectProp = "TwWindowObject";
}  // namespace

// Only records the arguments: from a constructor, the virtual CreateWindowHandle would not reach a
// derived class. The thunk captures this, so the object must keep its address while the window
// lives.
TWindow::TWindow(HWND parent, DWORD exStyle, DWORD style)
    : createParent_(parent), createExStyle_(exStyle), createStyle_(style) {
  thunk_ = MakeWindowThunk([this](TMessage& m) { WndProc(m); });
}

TWindow::~TWindow() {
  // The derived parts are gone: only the base's own handling runs from here.
  TWindow::DestroyWindowHandle();
  // Freed last: until DestroyWindowHandle has put the old procedure back, the window still calls
  // the thunk.
  FreeWindowThunk(thunk_);
}

std::unique_ptr<TWindow> TWindow::MakeTopLevel() {
  return Make<TWindow>(nullptr, WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, WS_OVERLAPPEDWINDOW);
}

// Gives null for a window that does not carry the property.
TWindow* TWindow::FromHandle(HWND hwnd) { return static_cast<TWindow*>(GetProp(hwnd, kObjectProp)); }

std::string TWindow::ObjectClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

void TWindow::CreateHandle(HWND parent, DWORD exStyle, DWORD style) {
  HFONT font = nullptr;
  RECT bounds{};
  bool visible = false;
  bool replacing = handle_ != nullptr;
  // A second call replaces the window. Font, bounds and visibility are read before the old one
  // goes and are put back on the new one; text, items and child windows are not carried over.
  if (replacing) {
    font = reinterpret_cast<HFONT>(SendMessage(handle_, WM_GETFONT, 0, 0));
    bounds = GetWindowBoundsRect(handle_);
    visible = (GetWindowLongPtr(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
    DestroyWindowHandle();
  }
  HWND created = CreateWindowHandle(parent, exStyle, style);
  if (!created) throw core::Exception("can not create window.");
  handle_ = created;
  SetProp(handle_, kObjectProp, this);
  // Messages sent during creation went to the class's own procedure; from here on they reach
  // WndProc, which needs handle_ to be set already.
  defaultProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtr(handle_, GWL_WNDPROC, reinterpret_cast<LPARAM>(thunk_)));
  if (replacing) {
    SetFont(font);
    SetBoundsRect(bounds);
    SetVisible(visible);
  }
}

void TWindow::DestroyWindowHandle() {
  // The canvas holds a device context of this window and must release it while the window still
  // exists.
  canvas_.reset();
  if (!handle_) return;
  HWND h = handle_;
  // The old procedure comes back first, so the messages of the destruction no longer reach
  // WndProc, whose derived part may be gone.
  SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LPARAM>(defaultProc_));
  RemoveProp(h, kObjectProp);
  DestroyWindow(h);
  handle_ = nullptr;
}

void TWindow::GetWindowClassName(std::string& name) {
  name = ObjectClassName();
  WNDCLASS existing;
  // A class is registered once per name, so the style, cursor and background of the first object
  // of a type serve the later ones too. The name lacks its namespace: types of equal name in two
  // namespaces share one class.
  if (GetClassInfo(ModuleInstance(), name.c_str(), &existing)) return;
  WNDCLASS wc;
  wc.style = GetClassStyle();
  wc.lpfnWndProc = &DefWindowProc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = GetClassCursor();
  wc.hbrBackground = GetClassBackground();
  wc.lpszClassName = name.c_str();
  RegisterClass(wc);
}

HCURSOR TWindow::GetClassCursor() { return LoadCursor(nullptr, IDC_ARROW); }
HBRUSH TWindow::GetClassBackground() { return GetSysColorBrush(COLOR_BTNFACE); }
UINT TWindow::GetClassStyle() { return CS_DBLCLKS | CS_OWNDC; }

HWND TWindow::CreateWindowHandle(HWND parent, DWORD exStyle, DWORD style) {
  std::string name;
  GetWindowClassName(name);
  return CreateWindowEx(exStyle, name.c_str(), "", style, 0, 0, 100, 100, parent, nullptr, ModuleInstance(), nullptr);
}

void TWindow::DefaultHandler(TMessage& m) {
  try {
    m.Result = CallWindowProc(defaultProc_, handle_, m.Msg, m.WParam, m.LParam);
  } catch (...) {
    // The platform's own handling never lets an error out of a message.
  }
}

void TWindow::WndProc(TMessage& m) {
  try {
    // The default handling comes first, but is held back where Dispatch must act before it.
    // WM_PAINT is left to Dispatch altogether; the context menu and the wheel get their default
    // afterwards, if the result is still 0.
    switch (m.Msg) {
      case WM_ERASEBKGND:
        // Windows paint their whole client area and nothing is erased; a dialog's face is its
        // background, which its own procedure fills.
        if (GetClassNameString(handle_) == WC_DIALOG) DefaultHandler(m);
        break;
      case WM_PAINT:
      case WM_CONTEXTMENU:
      case WM_MOUSEWHEEL:
        break;
      case WM_KEYDOWN:
        // A key that the handler refuses does not reach the control's procedure, but Dispatch
        // still sees it.
        if (DoKeyDown(m)) DefaultHandler(m);
        break;
      default:
        if (m.Msg >= WM_CTLCOLORMSGBOX && m.Msg <= WM_CTLCOLORSTATIC) {
          // Lets the control choose its own colours: the question goes to it under the CN_ number,
          // and a result of 0, meaning no brush, falls back to the default.
          m.Result = SendMessage(reinterpret_cast<HWND>(m.LParam), m.Msg + CN_BASE, m.WParam, m.LParam);
          if (m.Result == 0) DefaultHandler(m);
        } else {
          DefaultHandler(m);
        }
    }
    Dispatch(m);
    switch (m.Msg) {
      case WM_SETFOCUS:
        if (OnSetFocus) OnSetFocus(this);
        break;
      case WM_CONTEXTMENU:
      case WM_MOUSEWHEEL:
        if (m.Result == 0) DefaultHandler(m);
        break;
      case WM_LBUTTONDOWN:
        if (OnMouseDown) OnMouseDown(this, m.WParam, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
        break;
      case WM_LBUTTONUP:
        if (OnMouseUp) OnMouseUp(this, m.WParam, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
        break;
      default:
        break;
    }
  } catch (const core::Exception& e) {
    // The remaining stages of this message are skipped; exceptions of other types pass on to the
    // caller.
    HandleException(e);
  }
}

void TWindow::Reflect(TMessage& m, HWND control, UINT reflected) {
  m.Result = SendMessage(control, reflected, m.WParam, m.LParam);
}

void TWindow::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_SIZE:
      DoResize();
      break;
    case WM_KILLFOCUS:
      if (OnKillFocus) OnKillFocus(this, reinterpret_cast<HWND>(m.WParam));
      break;
    case WM_PAINT: {
      if (defaultProc_ != &DefWindowProc) {  // a control of the platform's paints itself
        DefaultHandler(m);
        break;
      }
      // A window that draws nothing of its own (a splitter, a bare pane) shows its class
      // colour: nothing is erased, and what its place showed before would stay.
      PAINTSTRUCT ps;
      // BeginPaint also marks the area as painted; without it the system would keep sending
      // WM_PAINT.
      BeginPaint(handle_, &ps);
      if (HBRUSH brush = GetClassBackground()) FillRect(ps.hdc, &ps.rcPaint, brush);
      EndPaint(handle_, &ps);
      m.Result = 0;
      break;
    }
    case WM_SETCURSOR:
      WmSetCursor(m);
      break;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      if (item) Reflect(m, item->hwndItem, CN_DRAWITEM);
      break;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(m.LParam);
      // Only a direct child gets its notification back; for others the default result stands.
      if (header && GetParent(header->hwndFrom) == handle_) Reflect(m, header->hwndFrom, CN_NOTIFY);
      break;
    }
    case WM_CONTEXTMENU:
      // The 1 tells WndProc to leave out the default handling. A menu asked for by keyboard comes
      // with both coordinates at -1.
      m.Result = DoContextMenu(reinterpret_cast<HWND>(m.WParam), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)) ? 1 : 0;
      break;
    case WM_COMMAND: {
      auto control = reinterpret_cast<HWND>(m.LParam);
      if (control && GetParent(control) == handle_) Reflect(m, control, CN_COMMAND);
      break;
    }
    case WM_LBUTTONDBLCLK:
      DoDblClick();
      break;
    default:
      break;
  }
}

void TWindow::WmSetCursor(TMessage& m) {
  // Child windows pass this message up to their parent, so the window under the pointer is
  // compared; borders and captions keep the default handling.
  if (reinterpret_cast<HWND>(m.WParam) != handle_ || static_cast<int16_t>(LOWORD(m.LParam)) != HTCLIENT) return;
  HCURSOR cursor = nullptr;
  // The screen-wide cursor goes before the window's own; when both are 0, the class cursor is
  // used.
  int id = Screen().Cursor() ? Screen().Cursor() : cursor_;
  if (id) {
    cursor = LoadCursor(nullptr, id);
  } else {
    WNDCLASS wc;
    cursor = GetClassInfo(ModuleInstance(), GetClassNameString(handle_).c_str(), &wc) ? wc.hCursor : GetClassCursor();
  }
  if (cursor) {
    win::SetCursor(cursor);
    m.Result = 1;
  }
}

// Catches errors itself, so that a failing handler does not cost the key its further handling:
// allow counts as the handler left it.
bool TWindow::DoKeyDown(TMessage& m) {
  bool allow = true;
  if (OnKeyDown) {
    try {
      OnKeyDown(m.WParam, allow);
    } catch (const core::Exception& e) {
      HandleException(e);
    }
  }
  return allow;
}

void TWindow::DoResize() {
  if (OnResize) OnResize(this);
}

bool TWindow::DoContextMenu(HWND, int, int) { return false; }

void TWindow::DoDblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TWindow::HandleException(const std::exception& e) {
  std::string message = e.what();
  // An exception with an empty text ends the message without a box.
  if (!message.empty()) MessageBox(handle_, message.c_str(), nullptr, MB_ICONINFORMATION | MB_TOPMOST);
}

void TWindow::SetFont(HFONT font) { SendMessage(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1); }

int TWindow::Left() const { return GetWindowMetric(handle_, 'x'); }
int TWindow::Top() const { return GetWindowMetric(handle_, 'y'); }
int TWindow::Width() const { return GetWindowMetric(handle_, 'w'); }
int TWindow::Height() const { return GetWindowMetric(handle_, 'h'); }
int TWindow::ClientWidth() const { return GetWindowClientWidth(handle_); }
int TWindow::ClientHeight() const { return GetWindowClientHeight(handle_); }

RECT TWindow::ClientRect() const {
  RECT r{};
  GetClientRect(handle_, &r);
  return r;
}

RECT TWindow::GetBoundsRect() const { return GetWindowBoundsRect(handle_); }
void TWindow::SetBoundsRect(const RECT& r) { MoveWindowToRect(handle_, r); }
void TWindow::SetLeft(int v) { SetWindowBounds(handle_, v, -1, -1, -1); }
void TWindow::SetTop(int v) { SetWindowBounds(handle_, -1, v, -1, -1); }
void TWindow::SetWidth(int v) { SetWindowBounds(handle_, -1, -1, v, -1); }
void TWindow::SetHeight(int v) { SetWindowBounds(handle_, -1, -1, -1, v); }
void TWindow::SetBounds(int left, int top, int width, int height) { SetWindowBounds(handle_, left, top, width, height); }
void TWindow::SetClientWidth(int v) { SetWindowClientWidth(handle_, v); }
void TWindow::SetClientHeight(int v) { SetWindowClientHeight(handle_, v); }

std::string TWindow::GetText() const { return GetWindowTextString(handle_); }
void TWindow::SetText(const std::string& text) { SetWindowTextString(handle_, text); }
bool TWindow::GetVisible() const { return IsWindowVisible(handle_); }

void TWindow::SetVisible(bool visible) {
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0, visible ? 0x57 : 0x97);
}

bool TWindow::GetEnabled() const { return IsWindowEnabled(handle_); }
void TWindow::SetEnabled(bool enabled) { EnableWindow(handle_, enabled ? TRUE : FALSE); }
void TWindow::SetFocus() { win::SetFocus(handle_); }
HWND TWindow::ParentHandle() const { return GetParent(handle_); }

void TWindow::SetParentHandle(HWND parent) {
  if (GetParent(handle_) != parent) SetParent(handle_, parent);
}

void TWindow::Invalidate() { InvalidateRect(handle_, nullptr, TRUE); }
void TWindow::InvalidateArea(const RECT* rect, bool erase) { InvalidateRect(handle_, rect, erase ? TRUE : FALSE); }
void TWindow::Update() { UpdateWindow(handle_); }

void TWindow::Repaint() {
  InvalidateRect(handle_, nullptr, TRUE);
  UpdateWindow(handle_);
}

// Made on first use and dropped with the handle, so the pointer must not be kept across
// CreateHandle or DestroyWindowHandle.
TWinCanvas* TWindow::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TWinCanvas>(this);
  return canvas_.get();
}

void TWindow::SetCursor(int cursor) {
  if (cursor == cursor_ || !handle_) return;
  cursor_ = cursor;
  // The system asks for a cursor when the mouse moves; sending the question here lets WmSetCursor
  // apply the new one at once.
  SendMessage(handle_, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle_), MAKELONG(HTCLIENT, static_cast<int>(WM_MOUSEMOVE)));
}

}  // namespace tw::ui
