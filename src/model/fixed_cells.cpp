/*
 * Implements the caption, diagonal and line cells, which take their settings from the property
 * text in SetPropText. The caption cell lifts its caption out of that text and puts it back in
 * GetPropText. The diagonal and line cells parse theirs into drawing records, and DrawText paints
 * from those records alone. A changed property text therefore shows only after SetPropText has run
 * again.
 */
#include "model/fixed_cells.h"

#include <algorithm>

#include "core/key_value.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "core/text_loader.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"
#include "ui/draw/border_draw.h"
#include "ui/draw/cell_canvas.h"
#include "ui/draw/cell_text.h"

namespace tw::model {

// ---- TFixCell ----

TFixCell::TFixCell() {
  ButtonEnabled_ = ReadButtonFlag("input.button.Enabled");
  ButtonVisible_ = ReadButtonFlag("input.button.Visible");
}

TFixCell::~TFixCell() { ChartControlIndex = -1; }

std::unique_ptr<TCell> TFixCell::NewInstance() const { return std::make_unique<TFixCell>(); }

// A value that is present but is not "true" counts as false, "1" included.
bool TFixCell::ReadButtonFlag(const char* name) const {
  std::string value;
  if (!core::loadValue(PropText_.get(), name, &value)) return true;
  return text::AnsiSameText(value, "true");
}

// The base class applies the text first; the caption is then taken out of a copy, which becomes
// the new PropText_. From there on the caption lives in Text_ alone, so SetText needs no change to
// the property text. A run-time display text is not touched.
void TFixCell::SetPropText(const std::string& text) {
  TCell::SetPropText(text);
  std::string rest = PropText_;
  Text_ = core::UnescapeAttrValue(core::ExtractValue(&rest, "Text"));
  PropText_ = std::move(rest);
  // The button flags follow the property text each time it is applied, so a definition that
  // hides or disables its button is obeyed.
  ButtonEnabled_ = ReadButtonFlag("input.button.Enabled");
  ButtonVisible_ = ReadButtonFlag("input.button.Visible");
}

// Lines without a name are set aside while the caption is put among the named values, then joined
// on again. The caption is escaped here to match the unescaping in SetPropText, and an empty
// caption writes no "Text" entry.
std::string TFixCell::GetPropText() const {
  std::string text, bare;
  SplitBareLines(PropText_, &text, &bare);
  if (!Text_.empty()) core::SetSepValue(&text, "Text", core::EscapeAttrValue(Text_), "");
  return JoinBareLines(std::move(text), bare);
}

// Setting an empty display text brings the caption back; it cannot blank the cell.
std::string TFixCell::GetDisplayText() const {
  return DisplayText_.empty() ? Text_ : DisplayText_;
}

bool TFixCell::IsInputButton() const {
  return text::AnsiSameText(core::GetSepValue(PropText_.get(), "input.type", ""), "Button");
}

namespace {
// The default stands in only for a missing name. A value that is present is returned as text,
// without a check that it is a number.
std::string ValueOr(const std::string& text, const char* name, const char* def) {
  std::string value;
  return core::loadValue(text, name, &value) ? value : def;
}
}  // namespace

std::string TFixCell::GetButtonLeft() const { return ValueOr(PropText_.get(), "input.button.left", "0"); }
std::string TFixCell::GetButtonTop() const { return ValueOr(PropText_.get(), "input.button.top", "0"); }
std::string TFixCell::GetButtonWidth() const {
  return ValueOr(PropText_.get(), "input.button.width", "75");
}
std::string TFixCell::GetButtonHeight() const {
  return ValueOr(PropText_.get(), "input.button.height", "25");
}

// ---- TBiasCell ----

std::unique_ptr<TCell> TBiasCell::NewInstance() const { return std::make_unique<TBiasCell>(); }

void TBiasCell::SetPropText(const std::string& text) {
  TCell::SetPropText(text);
  // The lists describe the text now applied: applying it again must not repeat its items.
  Lines_.clear();
  Labels_.clear();
  // A missing or unreadable number gives the default, so one bad parameter does not discard the
  // whole item.
  auto paramInt = [](const std::string& item, const char* name, int def) {
    int value = def;
    return core::TryParseInt(core::GetParam(item, name), &value) ? value : def;
  };
  int count = 0;
  if (!core::LoadIntValue(text, "Bcount", &count)) count = 0;
  // A count of 2 reads "B0" and "B1"; a zero or negative count reads none. A line is added for
  // every index up to the count, even where its entry is missing.
  for (int i = 0; i < count; ++i) {
    const std::string item = core::GetSepValue(text, "B" + std::to_string(i), "");
    view::TDiagonalLineItem line;
    line.Code = paramInt(item, "Scrip", 0);
    line.Line.Color = static_cast<uint32_t>(paramInt(item, "cl", 0));
    // Style, width and double flag are kept in a byte, so larger numbers wrap: 257 becomes 1.
    line.Line.PenStyle = static_cast<uint8_t>(paramInt(item, "stl", 0));
    line.Line.Width = static_cast<uint8_t>(paramInt(item, "w", 0));
    line.Line.Double = static_cast<uint8_t>(paramInt(item, "spstl", 0));
    // The distance between strokes is read only for a double line, with 6 as its default.
    if (line.Line.Double == 1) line.Line.Gap = paramInt(item, "xdistance", 6);
    Lines_.push_back(line);
  }
  if (!core::LoadIntValue(text, "Lcount", &count)) count = 0;
  for (int i = 0; i < count; ++i) {
    const std::string item = core::GetSepValue(text, "L" + std::to_string(i), "");
    TBiasLabelInfo label;
    label.Text = core::UnescapeAttrValue(core::GetParam(item, "Text"));
    label.HorzRate = static_cast<double>(core::ParseFloatDef(core::GetParam(item, "HorzRate"), 0));
    label.VertRate = static_cast<double>(core::ParseFloatDef(core::GetParam(item, "VertRate"), 0));
    Labels_.push_back(label);
  }
}

void TBiasCell::DrawText(view::ICellCanvas& canvas, const view::TRect& rect, float, uint32_t,
                         const std::string&) {
  // The brush is saved because the labels need a clear one, and it is put back before the lines
  // are drawn.
  const view::TBrushStyle brush = canvas.GetBrushStyle();
  canvas.SetBrushStyle(view::TBrushStyle::Clear);
  for (const TBiasLabelInfo& label : Labels_) {
    // The rates are fractions of the cell: with Left 10, a width of 200 and HorzRate 0.25, x is 10
    // + 50 = 60.
    const int x = rect.Left + view::RoundEven(rect.Width() * label.HorzRate);
    const int y = rect.Top + view::RoundEven(rect.Height() * label.VertRate);
    canvas.TextRect(rect, x, y, label.Text);
  }
  canvas.SetBrushStyle(brush);
  for (const auto& line : Lines_) view::DrawDiagonalLineItem(canvas, rect, line, 1);
}

// ---- TLineCell ----

void TLineCell::DrawText(view::ICellCanvas& canvas, const view::TRect& rect, float zoom,
                         uint32_t, const std::string&) {
  const int L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
  if (Line_.Double == 0) {
    view::DrawStyledLine(canvas, {L, T}, {R, B}, Line_);
    return;
  }
  // Double is 0 for a single line and 1 for two strokes; with any other value the cell draws
  // nothing.
  if (Line_.Double != 1) return;
  canvas.SetPenWidth(Line_.Width);
  canvas.SetPenColor(Line_.Color);
  // The lower limit of 1 keeps the strokes apart at small zooms, where rounding could give 0. They
  // lie 2 * c pixels apart, so 4 at zoom 2.
  const int c = std::max(view::RoundEven(zoom), 1);
  // A vertical line has to be shifted sideways: shifted up and down, its two strokes would lie on
  // top of each other. Other lines, sloping ones included, are shifted vertically.
  if (L == R) {
    view::DrawLine(canvas, {L - c, T}, {R - c, B});
    view::DrawLine(canvas, {L + c, T}, {R + c, B});
  } else {
    view::DrawLine(canvas, {L, T - c}, {R, B - c});
    view::DrawLine(canvas, {L, T + c}, {R, B + c});
  }
}

std::unique_ptr<TCell> TLineCell::NewInstance() const { return std::make_unique<TLineCell>(); }

void TLineCell::SetPropText(const std::string& text) {
  TCell::SetPropText(text);
  // Each setting falls back to its own default on every call, so nothing remains from an earlier
  // text. A text that names none of them gives a single line of width 1 in colour 0.
  auto read = [&](const char* name, int def) {
    int value = def;
    return core::LoadIntValue(text, name, &value) ? value : def;
  };
  Line_.Color = static_cast<uint32_t>(read("line.color", 0));
  Line_.Width = static_cast<uint8_t>(read("line.width", 1));
  Line_.PenStyle = static_cast<uint8_t>(read("line.style", 0));
  Line_.Double = static_cast<uint8_t>(read("line.spstyle", 0));
}

}  // namespace tw::model
