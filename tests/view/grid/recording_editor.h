#pragma once
// An in-place editor for the grid tests that records what its owner asks of it. Without a
// parent it has no window and hands back Value; with one it is a real edit box over the cell
// that hands back its text and passes the keys that leave a cell (Enter, Tab, Escape, Up,
// Down) on to the grid, as the default editor does.
#include <memory>
#include <string>
#include <vector>

#include "core/exception.h"
#include "platform/win/win.h"
#include "ui/controls/my_edit.h"
#include "view/report/inplace_editor.h"

namespace tw::view::testing {

inline constexpr win::COLORREF kEditorGround = 0xC0FFFF;  // light yellow

class RecordingEditor : public IInplaceEditor {
 public:
  explicit RecordingEditor(win::HWND parent = nullptr) : Parent(parent) {
    if (!parent) return;
    Edit = ui::TWindow::Make<ui::TMyEdit>(parent);
    Edit->SetVisible(false);
    Edit->SetColor(kEditorGround);
    Edit->AllowEnter = false;  // Enter leaves the cell instead
    Edit->SetOnKeyDown([this](win::WPARAM key, bool& allow) {
      if (key == win::VK_RETURN || key == win::VK_TAB || key == win::VK_ESCAPE || key == win::VK_UP ||
          key == win::VK_DOWN) {
        win::PostMessage(Parent, win::WM_KEYDOWN, key, 0);
        allow = false;
      }
    });
  }

  std::vector<std::string> Calls;
  std::string Value;
  std::string Refusal;  // GetValue raises it when set
  win::HWND Parent;
  std::unique_ptr<ui::TMyEdit> Edit;
  TCodeLookupEvent CodeLookup;

  int AddRef() override { return ++refs_; }
  int Release() override {
    const int n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  IInplaceEditor* SetOnValidate(TValidateEvent) override { return this; }
  void SetBounds(const TRect& r) override {
    Calls.push_back("SetBounds " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                    std::to_string(r.Right) + "," + std::to_string(r.Bottom));
    if (Edit) Edit->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }
  void Show() override {
    Calls.push_back("Show");
    if (Edit) {
      Edit->SetVisible(true);
      Edit->SetFocus();
    }
  }
  void SendFirstChar(char ch) override {
    Calls.push_back(std::string("SendFirstChar ") + ch);
    Value = std::string(1, ch);
    if (Edit) {
      Edit->SetText(Value);
      Edit->SetVisible(true);
      Edit->SetFocus();
      win::SendMessage(Edit->Handle(), win::EM_SETSEL, 1, 1);
    }
  }
  void Hide() override {
    Calls.push_back("Hide");
    if (Edit) Edit->SetVisible(false);
  }
  void HideWindow() override { Hide(); }
  std::string GetValue() override {
    Calls.push_back("GetValue");
    if (!Refusal.empty()) throw core::Exception(Refusal);
    return Edit ? Edit->GetText() : Value;
  }
  void SetValue(const std::string& value) override {
    Calls.push_back("SetValue " + value);
    Value = value;
    if (Edit) Edit->SetText(value);
  }
  void SetInputFlag(uint32_t) override {}
  IInplaceEditor* SetOnCodeLookup(TCodeLookupEvent handler) override {
    CodeLookup = std::move(handler);
    return this;
  }
  win::HWND GetHandle() override { return Edit ? Edit->Handle() : Parent; }
  void SetFlag(bool) override {}

 private:
  int refs_ = 0;
};

}  // namespace tw::view::testing
