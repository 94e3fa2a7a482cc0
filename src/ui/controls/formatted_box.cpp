/*
 * Base window for boxes that show and edit a report cell. Setters store a property and pass a bit
 * mask to Changed, which calls the matching notification for derived classes to extend. WM_PAINT
 * runs through WmPaint and Paint to DrawContent, where a derived box draws its content, and mouse
 * presses and releases go on to the parent. A registry at the end picks the box class for a cell.
 */
#include "ui/controls/formatted_box.h"

#include "core/number_text.h"
#include "platform/win/win.h"
#include "ui/draw_helpers.h"
#include "ui/win_canvas.h"

namespace tw::ui {

using namespace win;

namespace {

// The shared default border line: white, width 5, solid.
model::TBorderLine DefaultBorder() {
  model::TBorderLine line;
  line.Color = 0xFFFFFF;
  line.Width = 5;
  line.PenStyle = 0;
  return line;
}

// Border pen style for which Paint draws no line.
constexpr uint8_t kPenClear = 5;

// The box's font: "宋体", 9 points, no style (character set GB2312 as every font made here).
TFontState DefaultBoxFont() {
  TFontState font;
  font.Name = "宋体";
  font.SetSize(9);
  return font;
}

}  // namespace

TFormatedBox::TFormatedBox(HWND parent)
    : TWindow(parent, 0, WS_CHILD),
      Font_(DefaultBoxFont()),
      Border_(DefaultBorder()),
      PreviousBorder_(DefaultBorder()) {}

TFormatedBox::~TFormatedBox() {
  TWindow::DestroyWindowHandle();  // before the font the window was given
  if (FontHandle_) DeleteObject(FontHandle_);
}

// Separate from the constructor because virtual calls made there would not reach a derived class.
// InitStyles must come first, since CreateHandle takes the styles it sets; FontChanged needs the
// window.
void TFormatedBox::Build(HWND parent) {
  InitStyles();
  CreateHandle(parent, ExStyle, Style);
  SetBoundsRect(RECT{0, 0, 100, 100});
  AfterCreate();
  FontChanged();
}

int TFormatedBox::AddRef() { return ++Refs_; }

int TFormatedBox::Release() {
  // Kept in a local because no member may be read after delete this.
  const int refs = --Refs_;
  if (refs == 0 && FreeOnRelease) delete this;
  return refs;
}

void TFormatedBox::InitStyles() {
  ExStyle = 0;
  Style = WS_CHILD;
}

void TFormatedBox::SetBorder(const model::TBorderLine& line) {
  PreviousBorder_ = Border_;
  Border_ = line;
}

void TFormatedBox::SetFocus() { TWindow::SetFocus(); }

bool TFormatedBox::CanEdit() {
  // Without a handler, editing is allowed; a handler has to refuse it explicitly.
  bool allow = true;
  if (OnCanEdit_) OnCanEdit_(this, GetCell(), allow);
  return allow;
}

void TFormatedBox::SetColor(TColor color) {
  if (color == Color_) return;
  Canvas()->Brush.Color = color;
  Color_ = color;
  Changed(1);
}

void TFormatedBox::SetTextFormat(const model::TTextLayout& format) {
  TextFormat_ = format;
  Changed(2);
}

void TFormatedBox::SetDrawState(uint32_t state) {
  if (state == DrawState_) return;
  DrawState_ = state;
  Invalidate();
}

void TFormatedBox::SetFont(const TFontState& font) {
  if (font == Font_) return;
  Font_ = font;
  Changed(4);
}

void TFormatedBox::SetText(const std::string& text) {
  if (text != Text_) Text_ = text;
}

void TFormatedBox::Show() { SetVisible(true); }

void TFormatedBox::SetScale(float x, float y) {
  if (x == ScaleX_ && y == ScaleY_) return;
  ScaleX_ = x;
  ScaleY_ = y;
  Invalidate();
}

void TFormatedBox::SetScaleY(float y) { SetScale(ScaleX_, y); }
void TFormatedBox::SetScaleX(float x) { SetScale(x, ScaleY_); }

void TFormatedBox::FontChanged() {
  HFONT previous = FontHandle_;
  FontHandle_ = CreateFontOf(Font_);
  TWindow::SetFont(FontHandle_);
  // The old font is deleted only after the window has the new one, so the window never holds a
  // deleted handle.
  if (previous) DeleteObject(previous);
  Canvas()->Font = Font_;
}

void TFormatedBox::ColorChanged() { Invalidate(); }

// The bits are independent: 5 reports both colour and font. Bits other than 1, 2 and 4 have no
// effect here.
void TFormatedBox::Changed(int what) {
  if (what & 1) ColorChanged();
  if (what & 2) TextFormatChanged();
  if (what & 4) FontChanged();
}

void TFormatedBox::DoTextChanged() {
  if (!OnTextChanged_) return;
  std::string text = GetText();
  bool flag = false;
  OnTextChanged_(*this, text, flag);
}

void TFormatedBox::FireLeave(const std::string& direction) {
  if (OnLeave_) OnLeave_(this, direction);
}

void TFormatedBox::ForwardMouseMessage(UINT msg, WPARAM keys, POINT point, bool post) {
  HWND parent = ParentHandle();
  // Goes through screen coordinates: (5, 5) in a box at (100, 40) of the parent's client area
  // arrives as (105, 45). SendMessage returns after the parent has handled the message,
  // PostMessage at once.
  ClientToScreen(Handle(), &point);
  ScreenToClient(parent, &point);
  const LPARAM at = MAKELPARAM(point.x, point.y);
  if (post) PostMessage(parent, msg, keys, at);
  else SendMessage(parent, msg, keys, at);
}

void TFormatedBox::Paint(TCanvas& canvas) {
  canvas.Brush.Color = Color_;
  canvas.Font = Font_;
  const RECT client = ClientRect();
  // Clip regions are in device units, so the client rectangle is converted first. SelectClipRgn
  // works on a copy, which leaves the region to be deleted here.
  const RECT device = RectLogicalToDevice(canvas.Handle(), client);
  HRGN clip = CreateRectRgnIndirect(&device);
  SelectClipRgn(canvas.Handle(), clip);
  DrawContent(canvas, client, ScaleX_, ScaleY_, DrawState_);
  if (Border_.Width != 0 && Border_.PenStyle != kPenClear) {
    canvas.Pen.Color = Border_.Color;
    canvas.Pen.Width = Border_.Width;
    canvas.Pen.Style = TPenStyle::psSolid;
    // The line runs across the middle of the box, over the content: at height 100 it lies at y =
    // 50.
    const int middle = core::RoundEven((client.top + client.bottom) / 2.0);
    canvas.MoveTo(client.left, middle);
    canvas.LineTo(client.right, middle);
  }
  SelectClipRgn(canvas.Handle(), nullptr);
  DeleteObject(clip);
}

void TFormatedBox::WmPaint() {
  PAINTSTRUCT ps;
  // Validates the update region; without it Windows would keep sending WM_PAINT.
  BeginPaint(Handle(), &ps);
  TCanvas& canvas = *Canvas();
  const TColor brush = canvas.Brush.Color, pen = canvas.Pen.Color;
  Paint(canvas);
  EndPaint(Handle(), &ps);
  canvas.Brush.Color = brush;
  canvas.Pen.Color = pen;
}

void TFormatedBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      WmPaint();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      ForwardMouseMessage(m.Msg, m.WParam, POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
      return;
    default:
      TWindow::Dispatch(m);
  }
}

void TFormatedBoxClassCollection::Register(TFormatedBoxClass boxClass) {
  Classes_.push_back(std::move(boxClass));
}

const TFormatedBoxClass* TFormatedBoxClassCollection::FindClass(
    const model::TDataCellImpl& cell) const {
  // The first match in order of registration wins, so specific classes must be registered before
  // general ones. Null when none accepts the cell.
  for (const auto& boxClass : Classes_)
    if (boxClass.Accepts && boxClass.Accepts(cell)) return &boxClass;
  return nullptr;
}

TFormatedBoxClassCollection& FormatedBoxClasses() {
  // Created on the first call, so classes can be registered even during static initialisation.
  static TFormatedBoxClassCollection classes;
  return classes;
}

}  // namespace tw::ui
