#pragma once
// TMyEdit: the system edit control as a toolkit window. It paints its own background colour,
// reports changes, lets a validation event refuse a typed character or a paste by looking at the
// text as it would read afterwards, can swallow Enter and Tab, and re-creates its window to
// change alignment, multi-line and word-wrap styles (text, font, bounds and visibility survive).
#include <functional>
#include <string>

#include "ui/window.h"

namespace tw::ui {

class TMyEdit : public TWindow {
 public:
  // Proposed text and the accept flag (preset true).
  using TValidateEvent = std::function<void(TWindow* sender, const std::string& text, bool& accept)>;

  explicit TMyEdit(win::HWND parent);
  ~TMyEdit() override;

  win::COLORREF Color() const { return color_; }
  // Re-makes the background brush and repaints when the colour changes.
  void SetColor(win::COLORREF color);
  // Byte positions of the selection (double-byte characters count two).
  int GetSelStart() const;
  int GetSelLength() const;
  void SetCaret(int position);
  void SetOnValidate(TValidateEvent e) { OnValidate = std::move(e); }
  bool IsMultiLine() const;
  // 0 left, 1 right, 2 centred.
  void SetAlignment(int alignment);
  void SetMultiLine(bool on);
  void SetWordWrap(bool on);
  // Re-creates the window with the style unless it already has it.
  void SetStyle(win::DWORD style);

  TValidateEvent OnValidate;
  TNotifyEvent OnChange;
  bool AllowTab = false;
  bool AllowEnter = true;

  void WndProc(TMessage& message) override;

 protected:
  virtual void DoChange();
  virtual bool CanAccept(const std::string& text);

  void Dispatch(TMessage& message) override;
  void GetWindowClassName(std::string& name) override;

 private:
  void WmChar(TMessage& m);
  void WmPaste(TMessage& m);
  // The current text with the selection replaced by the insert.
  std::string ProposedText(const std::string& insert) const;

  win::COLORREF color_;
  win::HBRUSH brush_ = nullptr;
  unsigned char pendingLead_ = 0;  // first byte of a double-byte character being typed
};

}  // namespace tw::ui
