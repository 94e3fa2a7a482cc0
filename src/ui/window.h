#pragma once
// TWindow: the base of every window and control of the toolkit. One object owns one window,
// registers a window class named after the object's class, subclasses the window so that every
// message reaches WndProc, and hands each message to a message method chosen by its number
// (Dispatch). Make windows with TWindow::Make<T>(...): the window is created once the object is
// fully built, so that the class's own creation hooks are used.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/vcl/object.h"
#include "platform/win/types.h"
#include "ui/message.h"

namespace tw::ui {

class TWindow;
class TWinCanvas;

using TNotifyEvent = std::function<void(TWindow* sender)>;
using TKillFocusEvent = std::function<void(TWindow* sender, win::HWND focused)>;
using TKeyDownEvent = std::function<void(win::WPARAM key, bool& allow)>;
using TMouseEvent = std::function<void(TWindow* sender, win::WPARAM keys, int x, int y)>;

// A window is an object like any other, so that it can be the sender of a command.
class TWindow : public vcl::TObject {
 public:
  // Records the creation parameters; Make creates the window.
  TWindow(win::HWND parent, win::DWORD exStyle, win::DWORD style);
  virtual ~TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  template <class T, class... Args>
  static std::unique_ptr<T> Make(Args&&... args) {
    auto w = std::make_unique<T>(std::forward<Args>(args)...);
    TWindow* base = w.get();
    base->CreateHandle(base->createParent_, base->createExStyle_, base->createStyle_);
    base->AfterCreate();
    return w;
  }
  // The top-level form: WS_OVERLAPPEDWINDOW with client and window edges.
  static std::unique_ptr<TWindow> MakeTopLevel();

  // Creates (or re-creates, keeping font, bounds and visibility) the window.
  void CreateHandle(win::HWND parent, win::DWORD exStyle, win::DWORD style);

  win::HWND Handle() const { return handle_; }
  int Tag = 0;

  // Events.
  TKillFocusEvent OnKillFocus;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TKeyDownEvent OnKeyDown;
  TNotifyEvent OnResize;
  TNotifyEvent OnSetFocus;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  void SetOnKillFocus(TKillFocusEvent e) { OnKillFocus = std::move(e); }
  void SetOnClick(TNotifyEvent e) { OnClick = std::move(e); }
  void SetOnDblClick(TNotifyEvent e) { OnDblClick = std::move(e); }
  void SetOnKeyDown(TKeyDownEvent e) { OnKeyDown = std::move(e); }
  void SetOnResize(TNotifyEvent e) { OnResize = std::move(e); }

  // Geometry (parent client coordinates, outer size); -1 keeps an item.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  int ClientWidth() const;
  int ClientHeight() const;
  win::RECT ClientRect() const;
  win::RECT GetBoundsRect() const;
  void SetBoundsRect(const win::RECT& r);
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  void SetBounds(int left, int top, int width, int height);
  void SetClientWidth(int v);
  void SetClientHeight(int v);

  // Sends WM_SETFONT with redraw (a hook: controls may keep the font themselves).
  virtual void SetFont(win::HFONT font);
  std::string GetText() const;
  virtual void SetText(const std::string& text);
  bool GetVisible() const;
  virtual void SetVisible(bool visible);
  bool GetEnabled() const;
  void SetEnabled(bool enabled);
  void SetFocus();
  win::HWND ParentHandle() const;
  void SetParentHandle(win::HWND parent);
  void Invalidate();
  void InvalidateArea(const win::RECT* rect, bool erase);
  void Update();
  void Repaint();
  // The canvas on the window's DC, made on first use ("can not getdc!" when it cannot be).
  TWinCanvas* Canvas();
  // The cursor over the client area (a system cursor identifier; 0 = the class cursor).
  void SetCursor(int cursor);
  int Cursor() const { return cursor_; }

  virtual void WndProc(TMessage& message);

  // The object of a toolkit window, or nullptr for another window.
  static TWindow* FromHandle(win::HWND hwnd);

 protected:
  // Message methods by number; a subclass handles its numbers and passes the rest on.
  virtual void Dispatch(TMessage& message);
  // Calls the procedure the window had before it was subclassed; swallows its exceptions.
  void DefaultHandler(TMessage& message);

  // Hooks.
  virtual void HandleException(const std::exception& e);
  virtual void GetWindowClassName(std::string& name);
  virtual win::HCURSOR GetClassCursor();
  virtual win::HBRUSH GetClassBackground();
  virtual win::UINT GetClassStyle();
  virtual win::HWND CreateWindowHandle(win::HWND parent, win::DWORD exStyle, win::DWORD style);
  virtual bool DoKeyDown(TMessage& message);
  virtual void DoResize();
  virtual bool DoContextMenu(win::HWND hwnd, int x, int y);
  virtual void DestroyWindowHandle();
  virtual void DoDblClick();
  // Runs after Make created the window (fonts, sizes of the fixed forms).
  virtual void AfterCreate() {}
  // The object's class name without namespaces ("TWindow", "TMyButton").
  std::string ObjectClassName() const;

 private:
  void WmSetCursor(TMessage& m);
  void Reflect(TMessage& m, win::HWND control, win::UINT reflected);

  win::HWND createParent_ = nullptr;
  win::DWORD createExStyle_ = 0;
  win::DWORD createStyle_ = 0;
  win::WNDPROC defaultProc_ = nullptr;
  win::WNDPROC thunk_ = nullptr;
  win::HWND handle_ = nullptr;
  std::unique_ptr<TWinCanvas> canvas_;
  int cursor_ = 0;
};

}  // namespace tw::ui
