#pragma once
// TCheckGroupBox: the formatted box that shows a value as a group of check boxes or radio
// buttons, one TGroupButton per caption. It draws itself into a report cell and, as the cell's
// in-place editor, toggles buttons by mouse and space bar and moves between them with Enter and
// the arrow keys; an arrow that cannot move asks the report view (OnLeave) to move to the
// neighbouring cell. It lays the buttons out itself: a grid of explicit row lengths, lines that
// wrap (flow), or columns, shrinking the font until everything fits. What the checks mean as a
// value is the business of the kinds that derive from it.
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/formatted_box.h"

namespace tw::ui {

class TCheckGroupBox;

class TGroupButton {
 public:
  TGroupButton(TCheckGroupBox* owner, int index) : Owner(owner), Index(index) {}
  // Focuses this button and, unless it is a checked radio button, toggles it.
  void Click();
  // Radio style: checking clears every other button.
  void SetChecked(bool checked);
  void Invalidate() const;

  TCheckGroupBox* Owner;
  int Index;
  int Row = 0, Column = 0;  // for keyboard movement
  bool Checked = false;
  bool Pressed = false;
  std::string Caption;
  win::RECT Rect{};  // relative to the area the box is laid out in
};

class TCheckGroupBox : public TFormatedBox {
 public:
  explicit TCheckGroupBox(win::HWND parent);
  ~TCheckGroupBox() override;

  // One button per caption, in order; every change rebuilds the buttons (checks survive for
  // the buttons that remain).
  void SetCaptions(const std::vector<std::string>& captions);
  const std::vector<std::string>& Captions() const { return captions_; }
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TGroupButton* Button(int index) const;
  bool GetChecked(int index) const;
  void SetChecked(int index, bool checked);
  bool RadioStyle() const { return radioStyle_; }
  void SetRadioStyle(bool radio);
  // Explicit layout: buttons in each row, top to bottom; an empty array keeps the previous one.
  void SetRowLayout(const std::vector<uint8_t>& rowLengths);
  const std::vector<uint8_t>& RowLayout() const { return rowLengths_; }
  void SetTopMargin(int pixels);
  int FocusedIndex() const { return focusedIndex_; }
  TGroupButton* GetFocusedButton() const;
  TGroupButton* ButtonAt(win::POINT point) const;
  bool ClickPending() const { return clickPending_; }

  // Gives the focus; the focus mark goes to the first button.
  void SetFocus() override;
  // The area the buttons are laid out in; the rectangle itself here.
  virtual win::RECT GetContentRect(const win::RECT& rect);
  void DrawContent(TCanvas& canvas, const win::RECT& rect, float scaleX, float scaleY,
                   uint32_t drawState) override;
  // Lays the buttons out for the window itself.
  void Arrange();

 protected:
  void InitStyles() override;
  void FontChanged() override;
  void DoResize() override;
  void Dispatch(TMessage& message) override;
  // A button was toggled by the user.
  virtual void ButtonToggled();

 private:
  friend class TGroupButton;
  void RebuildButtons();
  void Layout(TCanvas& canvas, const win::RECT& area);
  void LayoutGrid(TCanvas& canvas, const win::RECT& area);
  void LayoutFlow(TCanvas& canvas, const win::RECT& area);
  void LayoutColumns(TCanvas& canvas, const win::RECT& area);
  void DrawButton(TCanvas& canvas, const TGroupButton& button, const win::RECT& area,
                  float scaleY, uint32_t drawState);
  bool InvertsDrawing() const;
  void MoveFocusTo(int index);
  bool MoveFocus(int dRow, int dColumn);
  void KeyDown(TMessage& message);
  void MouseDown(TMessage& message);
  void MouseUp(TMessage& message);
  int CaptionWidth(TCanvas& canvas, const TGroupButton& button);

  bool clickPending_ = false;
  std::vector<std::unique_ptr<TGroupButton>> buttons_;
  std::vector<std::string> captions_;
  int focusedIndex_ = -1;
  bool radioStyle_ = false;
  std::vector<uint8_t> rowLengths_;
  int leftMargin_ = 8;
  int topMargin_ = 10;
  int minRowGap_ = 3;
  int maxSpacing_ = 20;
  TGroupButton* pressedButton_ = nullptr;
};

}  // namespace tw::ui
