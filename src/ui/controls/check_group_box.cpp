/*
 * Lays out, draws and operates a group of check boxes or radio buttons inside one window, without
 * child controls. Layout gives the buttons their rectangle, row and column; drawing, hit tests and
 * keyboard movement all read those results, so a change of captions, font or size runs it again
 * through Arrange. Mouse and space bar end in TGroupButton::Click, which moves the focus index,
 * toggles the button and reports through ButtonToggled. Enter and the arrow keys move only the
 * index, or call FireLeave when there is no button to go to.
 */
#include "ui/controls/check_group_box.h"

#include <algorithm>
#include <cstdlib>

#include "core/number_text.h"
#include "platform/win/win.h"
#include "ui/win_canvas.h"

namespace tw::ui {

using namespace win;

namespace {

constexpr UINT_PTR kClickTimer = 1;
constexpr UINT kClickPendingMs = 200;
constexpr double kShrinkFactor = 1.2;
constexpr int kSmallestFont = 2;

// Left alignment, and centring of a single line or of columns, cap the gap between buttons at
// maxSpacing_; with other values the buttons keep the wider gap that spreads them over the box.
enum : uint8_t { kAlignLeft = 0, kAlignCentre = 2 };

int RectWidth(const RECT& r) { return r.right - r.left; }
int RectHeight(const RECT& r) { return r.bottom - r.top; }

// One step smaller, unless the font is already at the smallest height.
bool ShrinkFont(TCanvas& canvas) {
  // The height may be negative (character height), so its size is compared. Each step divides by
  // 1.2 and keeps the sign: -12 becomes -10, then -8. False tells the layout loops to stop and
  // accept what they have.
  if (std::abs(canvas.Font.Height) <= kSmallestFont) return false;
  canvas.Font.Height = core::RoundEven(canvas.Font.Height / kShrinkFactor);
  return true;
}

// Margins and font height as they were before an automatic layout, put back at its end.
class LayoutScope {
 public:
  LayoutScope(TCanvas& canvas, int& left, int& top)
      : canvas_(canvas), left_(left), top_(top), savedLeft_(left), savedTop_(top),
        savedHeight_(canvas.Font.Height) {}
  // The layouts use the margin fields as working variables and may shrink the font. Restoring them
  // on every way out makes the button rectangles the only lasting result, so the next layout
  // starts from the configured margins.
  ~LayoutScope() {
    Restart();
    canvas_.Font.Height = savedHeight_;
  }
  // The margins as they were, for a new measuring pass.
  void Restart() {
    left_ = savedLeft_;
    top_ = savedTop_;
  }

 private:
  TCanvas& canvas_;
  int& left_;
  int& top_;
  int savedLeft_, savedTop_, savedHeight_;
};

}  // namespace

// --- buttons ---

void TGroupButton::Invalidate() const {
  if (Owner->Handle()) InvalidateRect(Owner->Handle(), &Rect, true);
}

// Does not report the change; only Click calls ButtonToggled, so code can set checks without
// raising a text change. In radio style the others are cleared directly, not through SetChecked,
// and one repaint of the whole box covers them all.
void TGroupButton::SetChecked(bool checked) {
  if (checked != Checked) {
    Checked = checked;
    if (checked && Owner->radioStyle_) {
      for (const auto& other : Owner->buttons_)
        if (other.get() != this) other->Checked = false;
      Owner->Invalidate();
    }
  }
  Invalidate();
}

void TGroupButton::Click() {
  // Read before focusedIndex_ changes, since afterwards the button that has to lose its focus mark
  // could no longer be found.
  TGroupButton* previous = Owner->GetFocusedButton();
  Owner->focusedIndex_ = Index;
  // A checked radio button stays checked when clicked: it takes the focus but raises no change.
  if (!(Checked && Owner->radioStyle_)) {
    SetChecked(!Checked);
    Owner->ButtonToggled();
  }
  Invalidate();
  if (previous && previous != this) previous->Invalidate();
}

// --- the box ---

TCheckGroupBox::TCheckGroupBox(HWND parent) : TFormatedBox(parent) {}

TCheckGroupBox::~TCheckGroupBox() {
  if (Handle()) KillTimer(Handle(), kClickTimer);
  // The pressed button is a plain pointer into buttons_, which owns the objects, so it is cleared
  // first.
  pressedButton_ = nullptr;
  buttons_.clear();
}

void TCheckGroupBox::InitStyles() {
  ExStyle = 0;
  Style = WS_CHILD | 7;
}

void TCheckGroupBox::SetCaptions(const std::vector<std::string>& captions) {
  captions_ = captions;
  RebuildButtons();
}

void TCheckGroupBox::RebuildButtons() {
  const int count = static_cast<int>(captions_.size());
  while (ButtonCount() < count)
    buttons_.push_back(std::make_unique<TGroupButton>(this, ButtonCount()));
  while (ButtonCount() > count) {
    // The button about to be destroyed may be the one held down; MouseUp would otherwise use a
    // dangling pointer.
    if (pressedButton_ == buttons_.back().get()) pressedButton_ = nullptr;
    buttons_.pop_back();
  }
  for (int i = 0; i < count; ++i) buttons_[i]->Caption = captions_[i];
  // Bit 4 leads to FontChanged, which gives the canvas the box's font. Captions must be in place
  // by then, because the layout measures them.
  Changed(1 | 2 | 4 | 8);
  Arrange();
  Invalidate();
}

// Null for an index outside the group. focusedIndex_ relies on this: it is -1 at first and may lie
// past the end after captions were removed.
TGroupButton* TCheckGroupBox::Button(int index) const {
  return index >= 0 && index < ButtonCount() ? buttons_[index].get() : nullptr;
}

bool TCheckGroupBox::GetChecked(int index) const {
  const TGroupButton* button = Button(index);
  return button && button->Checked;
}

void TCheckGroupBox::SetChecked(int index, bool checked) {
  if (TGroupButton* button = Button(index)) button->SetChecked(checked);
}

// Leaves the checks as they are; several buttons can stay checked until another one is checked in
// radio style.
void TCheckGroupBox::SetRadioStyle(bool radio) {
  if (radio == radioStyle_) return;
  radioStyle_ = radio;
  Invalidate();
}

void TCheckGroupBox::SetRowLayout(const std::vector<uint8_t>& rowLengths) {
  // Because an empty array is ignored, a box that once received row lengths stays in grid layout.
  if (!rowLengths.empty()) rowLengths_ = rowLengths;
  Arrange();
  Invalidate();
}

void TCheckGroupBox::SetTopMargin(int pixels) {
  topMargin_ = pixels;
  Arrange();
}

TGroupButton* TCheckGroupBox::GetFocusedButton() const { return Button(focusedIndex_); }

TGroupButton* TCheckGroupBox::ButtonAt(POINT point) const {
  for (const auto& button : buttons_)
    if (PtInRect(&button->Rect, point)) return button.get();
  return nullptr;
}

void TCheckGroupBox::SetFocus() {
  TFormatedBox::SetFocus();
  focusedIndex_ = 0;
}

RECT TCheckGroupBox::GetContentRect(const RECT& rect) { return rect; }

void TCheckGroupBox::ButtonToggled() { DoTextChanged(); }

void TCheckGroupBox::FontChanged() {
  // The base class must run first: it puts the new font on the canvas with which Arrange measures.
  TFormatedBox::FontChanged();
  Arrange();
}

void TCheckGroupBox::DoResize() {
  TFormatedBox::DoResize();
  Arrange();
}

// --- layout ---

void TCheckGroupBox::Arrange() {
  if (!Handle()) return;
  Layout(*Canvas(), GetContentRect(RECT{0, 0, TWindow::Width(), TWindow::Height()}));
}

int TCheckGroupBox::CaptionWidth(TCanvas& canvas, const TGroupButton& button) {
  return canvas.TextWidth(button.Caption);
}

void TCheckGroupBox::Layout(TCanvas& canvas, const RECT& area) {
  if (buttons_.empty()) return;
  // Row lengths take precedence over the text format. The return above also keeps the button
  // count, by which the flow and column layouts divide, from being zero.
  if (!rowLengths_.empty()) LayoutGrid(canvas, area);
  else if (GetTextFormat().horizontal) LayoutFlow(canvas, area);
  else LayoutColumns(canvas, area);
}

void TCheckGroupBox::LayoutGrid(TCanvas& canvas, const RECT& area) {
  // Starting at 1 keeps the division below valid even if every row length is 0.
  int columns = 1;
  for (uint8_t length : rowLengths_) columns = std::max<int>(columns, length);
  const int rows = static_cast<int>(rowLengths_.size());
  const int columnWidth = (RectWidth(area) - leftMargin_) / columns;
  const int rowHeight = (RectHeight(area) - topMargin_) / rows;
  for (const auto& button : buttons_) {
    int row = -1, column = -1;
    for (int r = 0, before = 0; r < rows; before += rowLengths_[r], ++r) {
      // Finds the row by running totals. With row lengths 3, 1, 2, button 3 fails 0 + 3 > 3, then
      // passes 3 + 1 > 3 and gets row 1, column 0.
      if (before + rowLengths_[r] > button->Index) {
        row = r;
        column = button->Index - before;
        break;
      }
    }
    button->Row = row;
    button->Column = column;
    const SIZE caption = canvas.TextExtent(button->Caption);
    const int left = column * columnWidth + leftMargin_;
    const int top = row * rowHeight + topMargin_;
    // A button alone in its row reaches to 5 pixels before the window's right edge; others get
    // their caption's width, at most one column, plus 20 pixels.
    const bool alone = row >= 0 && rowLengths_[row] == 1;
    const int right = alone ? left + TWindow::Width() - leftMargin_ - 5
                            : left + std::min<int>(caption.cx, columnWidth) + 20;
    button->Rect = RECT{left, top, right, top + std::min<int>(caption.cy + 3, rowHeight)};
  }
}

void TCheckGroupBox::LayoutFlow(TCanvas& canvas, const RECT& area) {
  LayoutScope scope(canvas, leftMargin_, topMargin_);
  const int width = RectWidth(area), height = RectHeight(area);
  const int count = ButtonCount();
  int extra = 0, total = 0, lines = 1, spacing = 0, lineGap = 0;
  for (;;) {
    // Each pass overwrites topMargin_, which is also an input to the gap calculation, so a pass
    // with a smaller font must begin from the configured value.
    scope.Restart();
    extra = canvas.TextHeight("宽度") + 5;
    total = 0;
    lines = 1;
    int lineWidth = 0, inLine = 0;
    for (const auto& button : buttons_) {
      const int w = CaptionWidth(canvas, *button) + extra;
      total += w;
      lineWidth += w;
      if (width - leftMargin_ - inLine * maxSpacing_ < lineWidth) {
        ++lines;
        lineWidth = w;
        inLine = 0;
      }
      ++inLine;
    }
    spacing = std::max((width - leftMargin_ - total) / count, maxSpacing_);
    const int lineHeight = canvas.TextHeight("行高");
    lineGap = std::max((height - topMargin_) / lines - lineHeight, minRowGap_);
    // Centres the block of lines; the last line has no gap below it, hence the extra lineGap.
    // Height 100, two lines of 16 and a gap of 29 give (100 + 29 - 90) / 2 = 19. A negative result
    // means the lines are too high, and the font shrinks.
    topMargin_ = (height + lineGap - (lineHeight + lineGap) * lines) / 2;
    if (topMargin_ >= 0 || !ShrinkFont(canvas)) break;
  }
  const uint8_t align = GetTextFormat().horzAlign;
  if (align == kAlignLeft) {
    spacing = std::min(spacing, maxSpacing_);
  } else if (align == kAlignCentre && lines == 1) {
    spacing = std::min(spacing, maxSpacing_);
    leftMargin_ = (width - total - (count - 1) * spacing) / 2;
  }
  const TGroupButton* previous = nullptr;
  for (const auto& button : buttons_) {
    const SIZE caption = canvas.TextExtent(button->Caption);
    const int w = caption.cx + extra;
    int left = leftMargin_, top = topMargin_;
    if (previous) {
      left = previous->Rect.right + spacing;
      top = previous->Rect.top;
      // Wraps by the real position, after spacing was settled. In the example above the third
      // button would span 208 to 288, beyond 200, so it returns to the left margin below the
      // previous one.
      if (left + w > width) {
        left = leftMargin_;
        top = previous->Rect.bottom + lineGap;
      }
    }
    button->Rect = RECT{left, top, left + w, top + caption.cy};
    // All buttons count as one row, so the left and right arrows walk through them in order,
    // across wrapped lines too.
    button->Row = 0;
    button->Column = button->Index;
    previous = button.get();
  }
}

void TCheckGroupBox::LayoutColumns(TCanvas& canvas, const RECT& area) {
  LayoutScope scope(canvas, leftMargin_, topMargin_);
  const int width = RectWidth(area), height = RectHeight(area);
  const int count = ButtonCount();
  int extra = 0, total = 0, columns = 0, spacing = 0, lineGap = 0;
  for (;;) {
    scope.Restart();
    extra = canvas.TextHeight("宽度") + 5;
    const int lineHeight = canvas.TextHeight("行高");
    lineGap = std::max((height - topMargin_) / count - lineHeight, minRowGap_);
    // At height 100, margin 10 and line height 16, six buttons get the smallest gap of 3, and 90 /
    // 19 puts 4 in a column, making two columns. Three buttons get a gap of 14 and fit in one. The
    // lower limit of 1 keeps the loop below advancing.
    const int perColumn = std::max(std::min((height - topMargin_) / (lineHeight + lineGap), count), 1);
    topMargin_ = (height + lineGap - (lineHeight + lineGap) * perColumn) / 2;
    total = 0;
    columns = 0;
    for (int first = 0; first < count; first += perColumn) {
      int widest = 0;
      for (int i = first; i < std::min(first + perColumn, count); ++i)
        widest = std::max(widest, CaptionWidth(canvas, *buttons_[i]) + extra);
      total += widest;
      ++columns;
    }
    spacing = std::max((width - leftMargin_ - total) / columns, maxSpacing_);
    if ((columns - 1) * spacing + total <= width || !ShrinkFont(canvas)) break;
  }
  const uint8_t align = GetTextFormat().horzAlign;
  // Taken from the free width again, so the gap may now fall below maxSpacing_: width 200, margin
  // 8 and two columns totalling 180 leave a gap of 6.
  if (align == kAlignLeft || align == kAlignCentre)
    spacing = std::min((width - leftMargin_ - total) / columns, maxSpacing_);
  if (align == kAlignCentre) leftMargin_ = (width - total - (columns - 1) * spacing) / 2;
  const TGroupButton* previous = nullptr;
  int offset = 0, widest = 0;
  for (const auto& button : buttons_) {
    const SIZE caption = canvas.TextExtent(button->Caption);
    const int w = caption.cx + extra;
    int top = topMargin_;
    if (previous) {
      top = previous->Rect.bottom + lineGap;
      // A button that would pass the bottom starts a new column, moved right by the widest button
      // of the column just finished.
      if (top + caption.cy > height) {
        offset += widest + spacing;
        widest = 0;
        top = topMargin_;
      }
    }
    widest = std::max(widest, w);
    const int left = leftMargin_ + offset;
    button->Rect = RECT{left, top, left + w, top + caption.cy};
    button->Row = button->Index;
    button->Column = 0;
    previous = button.get();
  }
}

// --- drawing ---

bool TCheckGroupBox::InvertsDrawing() const {
  const uint32_t state = DrawState();
  return (state & 1) && !(state & 8) && !(state & 0x20);
}

void TCheckGroupBox::DrawContent(TCanvas& canvas, const RECT& rect, float, float scaleY,
                                 uint32_t drawState) {
  canvas.Brush.Color = GetColor();
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect(rect);
  if (InvertsDrawing()) InvertRect(canvas.Handle(), &rect);
  if (buttons_.empty()) return;
  const TFontState font = canvas.Font;
  canvas.Font = GetFont();
  // With this state bit the buttons are laid out for the given rectangle and canvas; otherwise the
  // rectangles of the last Arrange are used.
  if (drawState & 0x20) Layout(canvas, rect);
  for (const auto& button : buttons_) DrawButton(canvas, *button, rect, scaleY, drawState);
  canvas.Font = font;
  // Brings the rectangles back to the window's own layout, which ButtonAt and MouseUp compare
  // mouse positions with.
  Arrange();
}

void TCheckGroupBox::DrawButton(TCanvas& canvas, const TGroupButton& button, const RECT& area,
                                float scaleY, uint32_t drawState) {
  RECT r = button.Rect;
  OffsetRect(&r, area.left, area.top);
  r.right = std::min(r.right, area.right);
  r.bottom = std::min(r.bottom, area.bottom);
  const int savedHeight = canvas.Font.Height;
  const int fontHeight = core::RoundEven(canvas.TextHeight("啊") * scaleY);
  // When the scaled text is lower than the rectangle, the button shrinks to it and is centred:
  // text 16 in a height of 20 moves the top down by 2. The square, sized from this height, shrinks
  // along.
  if (fontHeight < RectHeight(r)) {
    r.top += (RectHeight(r) - fontHeight) / 2;
    r.bottom = r.top + fontHeight;
    canvas.Font.Height = fontHeight;
  }
  canvas.Brush.Color = GetColor();
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect(r);
  const int side = std::min(RectHeight(r), RectWidth(r));
  RECT square{r.left, r.top, r.left + side, r.top + side};
  UINT state = radioStyle_ ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  if (button.Checked) state |= DFCS_CHECKED;
  if (button.Pressed) state |= DFCS_PUSHED;
  DrawFrameControl(canvas.Handle(), &square, DFC_BUTTON, state);
  const int x = r.left + 1 + RectHeight(r) + 5;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextRect(r, x, r.top, button.Caption);
  // The focus mark shows while the box has the focus (or is about to take it back).
  const bool focused = GetFocus() == Handle() || clickPending_;
  if (!(drawState & 0x20) && button.Index == focusedIndex_ && focused) {
    const SIZE text = canvas.TextExtent(button.Caption);
    RECT mark{x, r.top, std::min<int>(x + text.cx, r.right), std::min<int>(r.top + text.cy, r.bottom)};
    InflateRect(&mark, 1, 1);
    DrawFocusRect(canvas.Handle(), &mark);
  }
  // The FillRect above painted plain colour over the area DrawContent had inverted, so the
  // finished button is inverted by itself to match its surroundings.
  if (InvertsDrawing()) InvertRect(canvas.Handle(), &r);
  // The next button measures its text with this font, so the change must not carry over.
  canvas.Font.Height = savedHeight;
}

// --- mouse and keys ---

void TCheckGroupBox::MouseDown(TMessage& m) {
  if (!CanEdit()) return;
  const POINT point{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  pressedButton_ = ButtonAt(point);
  if (pressedButton_) {
    pressedButton_->Pressed = true;
    pressedButton_->Invalidate();
  } else {
    ForwardMouseMessage(WM_LBUTTONDOWN, m.WParam, point);
  }
}

void TCheckGroupBox::MouseUp(TMessage& m) {
  const POINT point{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  const bool editable = CanEdit();
  if (editable) {
    // Calls the base version on purpose: the override in this class would move the focus mark to
    // the first button.
    TFormatedBox::SetFocus();
    if (TGroupButton* button = std::exchange(pressedButton_, nullptr)) {
      button->Pressed = false;
      button->Invalidate();
      // Only the horizontal position decides whether the release counts as a click: with the left
      // edge at 8 and a caption of 60, x must be below 70.
      if (point.x < button->Rect.left + CaptionWidth(*Canvas(), *button) + 2) button->Click();
    }
  }
  // The report view beneath selects the cell from a press and a release of its own.
  ForwardMouseMessage(WM_LBUTTONDOWN, m.WParam, point);
  ForwardMouseMessage(WM_LBUTTONUP, m.WParam, point);
  clickPending_ = true;
  // Until the timer fires, the focus mark is drawn as if the box had the focus, and WM_KILLFOCUS
  // does not repaint it. The timer then takes the focus back, in case the forwarded click moved
  // it.
  if (editable) SetTimer(Handle(), kClickTimer, kClickPendingMs, nullptr);
}

void TCheckGroupBox::MoveFocusTo(int index) {
  TGroupButton* previous = GetFocusedButton();
  focusedIndex_ = index;
  if (previous) previous->Invalidate();
  if (TGroupButton* button = GetFocusedButton()) button->Invalidate();
}

bool TCheckGroupBox::MoveFocus(int dRow, int dColumn) {
  const TGroupButton* focused = GetFocusedButton();
  if (!focused) return false;
  int row = focused->Row, column = focused->Column + dColumn;
  if (dRow != 0) {
    if (rowLengths_.empty()) return false;
    const int rows = static_cast<int>(rowLengths_.size());
    // Rows wrap around: from row 0 of 3, up gives (0 - 1 + 3) % 3 = 2. The column is then limited
    // to the new row's length, so column 2 becomes 1 in a row of two.
    row = (row + dRow + rows) % rows;
    column = std::min(column, rowLengths_[row] - 1);
  }
  // Left of the first column, or a row of length 0. Together with a position no button holds, this
  // returns false, on which KeyDown leaves the cell.
  if (column < 0) return false;
  for (const auto& button : buttons_) {
    if (button->Row == row && button->Column == column) {
      MoveFocusTo(button->Index);
      return true;
    }
  }
  return false;
}

void TCheckGroupBox::KeyDown(TMessage& m) {
  if (!CanEdit()) return;
  switch (m.WParam) {
    case VK_RETURN: {
      // Without a focused button, Enter goes to the first one; after the last it leaves with an
      // empty direction.
      const int next = focusedIndex_ >= 0 ? focusedIndex_ + 1 : 0;
      if (next >= ButtonCount()) {
        FireLeave("");
        return;
      }
      MoveFocusTo(next);
      TFormatedBox::SetFocus();
      return;
    }
    case VK_SPACE:
      if (TGroupButton* button = GetFocusedButton()) button->Click();
      return;
    case VK_LEFT:
      if (!MoveFocus(0, -1)) FireLeave("left");
      return;
    case VK_RIGHT:
      if (!MoveFocus(0, 1)) FireLeave("right");
      return;
    case VK_UP:
      if (!MoveFocus(-1, 0)) FireLeave("up");
      return;
    case VK_DOWN:
      if (!MoveFocus(1, 0)) FireLeave("down");
      return;
    default:
      return;
  }
}

void TCheckGroupBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND: {
      RECT clip{};
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      GetClipBox(dc, &clip);
      if (CanEdit()) {
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &clip, white);
        DeleteObject(white);
      } else {
        // The system owns this brush, so unlike the white one it is not deleted.
        FillRect(dc, &clip, GetSysColorBrush(COLOR_BTNFACE));
      }
      m.Result = 0;
      return;
    }
    case WM_KILLFOCUS:
      TFormatedBox::Dispatch(m);
      if (!clickPending_ && reinterpret_cast<HWND>(m.WParam) != Handle())
        if (TGroupButton* button = GetFocusedButton()) button->Invalidate();
      return;
    case WM_TIMER:
      if (m.WParam != kClickTimer) break;
      clickPending_ = false;
      KillTimer(Handle(), kClickTimer);
      TFormatedBox::SetFocus();
      return;
    case WM_LBUTTONDOWN:
      MouseDown(m);
      return;
    case WM_LBUTTONUP:
      MouseUp(m);
      return;
    case WM_MOUSEMOVE:
      // While a button is held down, the parent gets no mouse moves.
      if (!pressedButton_)
        ForwardMouseMessage(WM_MOUSEMOVE, m.WParam, POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
      return;
    case WM_MOUSEWHEEL:
      m.Result = 1;  // swallowed
      return;
    case WM_KEYDOWN:
      KeyDown(m);
      return;
    default:
      break;
  }
  TFormatedBox::Dispatch(m);
}

}  // namespace tw::ui
