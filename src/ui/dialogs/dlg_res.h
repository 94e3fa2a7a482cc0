#pragma once
// Windows made from the program's dialog templates: TDlgRes, a modeless toolkit window, and
// TModalDlg, a modal run whose messages reach the object's hooks.
#include <functional>
#include <string>

#include <cstdint>

#include "platform/win/types.h"
#include "ui/window.h"

namespace tw::ui {

// The template is a number (MAKEINTRESOURCE) or a name; both are kept as text or number.
class TDlgRes : public TWindow {
 public:
  TDlgRes(win::HWND parent, int templateId, win::DWORD exStyle = 0);
  TDlgRes(win::HWND parent, std::string templateName, win::DWORD exStyle = 0);

  virtual void Show();
  virtual void Hide();

 protected:
  // The modeless dialog from the template; no template, no window.
  win::HWND CreateWindowHandle(win::HWND parent, win::DWORD exStyle, win::DWORD style) override;
  const char* TemplateName() const;

 private:
  int templateId_ = 0;
  std::string templateName_;
};

class TModalDlg {
 public:
  TModalDlg(win::HWND owner, int templateId);
  TModalDlg(win::HWND owner, std::string templateName);
  virtual ~TModalDlg();
  TModalDlg(const TModalDlg&) = delete;
  TModalDlg& operator=(const TModalDlg&) = delete;

  // Runs the template modally for the owner; answers the dialog's result (-1: no template).
  intptr_t ShowModal();
  win::HWND Handle() const { return dialog_; }

  // Asked before the dialog ends; clearing mayClose keeps it open.
  std::function<void(bool& mayClose)> OnCloseQuery;

  virtual void WndProc(TMessage& message);

 protected:
  virtual void DoCommand(int /*notifyCode*/, int /*id*/, win::HWND /*control*/) {}
  virtual void DoInitDialog() {}
  // Called from DoInitDialog: the keyboard starts on this control, not on the first tab stop.
  void StartFocusAt(win::HWND control);
  virtual void DoDestroy() {}
  virtual bool CanClose(int /*result*/) { return true; }
  // Ends the dialog with result when CanClose and OnCloseQuery allow it.
  virtual void CloseDialog(int result);

 private:
  static intptr_t StartProc(win::HWND dialog, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
  // Runs WndProc; an exception there ends the message's handling, not the dialog.
  void Deliver(TMessage& message);
  const char* TemplateName() const;

  int templateId_ = 0;
  std::string templateName_;
  win::HWND owner_ = nullptr;
  win::LPARAM previousProc_ = 0;
  win::WNDPROC thunk_ = nullptr;
  win::HWND dialog_ = nullptr;
  bool focusPlaced_ = false;
};

}  // namespace tw::ui
