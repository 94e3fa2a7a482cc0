// How a context cell paints itself: background with its colour rules and hatches, the text
// through the shown cell's own drawing, lock marks, border lines; and its on-screen rectangle.
#include <algorithm>

#include "core/cell_code.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "formula/function_table.h"
#include "formula/zz2hz.h"
#include "model/cells/context_cell.h"
#include "model/fixed_cells.h"
#include "model/prop_text.h"
#include "model/report/init_data_plans.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/report/report_host.h"
#include "platform/text/gbk.h"
#include "platform/win/dc.h"
#include "ui/canvas.h"
#include "ui/draw_helpers.h"
#include "ui/draw/border_draw.h"
#include "ui/draw/cell_text.h"
#include "ui/draw/picture_draw.h"
#include "ui/draw/ui_canvas.h"

namespace tw::model {

namespace {

// "AROW" of an upper-cased ";"-separated row text, kept when a non-negative integer.
std::string RowKeyOf(const std::string& rowText) {
  if (rowText.empty()) return {};
  core::TStringMap map(";", "=");
  // Upper-casing the whole text first makes the key match in any case: "arow=3;x=1" gives
  // "AROW=3".
  map.mergeStr(text::AnsiUpperCase(rowText));
  const std::string value = map.getValueDef("AROW", "");
  int row = -1;
  if (!core::TryParseInt(value, &row) || row < 0) return {};
  // The number is parsed only as a check; the key carries the text as it was written, not a
  // reformatted number.
  return "AROW=" + value;
}

win::RECT ToRect(const view::TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

// Starts from the shown cell's own colour, which stands unless the cell holds a compiled formula
// and the colour plan asks for formula colours. With nothing shown the answer is white.
uint32_t TContextCell::GetFormulaBaseColor() const {
  if (!Shown_) return 0xFFFFFF;
  uint32_t color = Shown_->GetColor();
  TDataCell* data = ShownData();
  if (!data || !Draw_ || !data->CellExp() || data->CellExp()->Exp.Hz().empty()) return color;
  const TColorPlan& plan = Draw_->ColorPlan;
  if (!plan.AsksFormulaColors()) return color;
  const std::string_view compiled = data->CellExp()->Exp.Hz();
  // Server data is a call of QS in the compiled form; digits elsewhere in it do not count.
  const bool serverData = engine::CompiledCallsFunction(compiled, engine::kFnQs);
  const bool crossReport = compiled.find("->") != std::string_view::npos;
  // Later assignments win, so a formula that has both "->" and a QS call ends with the kPlanQsExp
  // colour.
  color = plan.Colors[kPlanInFormExp];
  if (crossReport) color = plan.Colors[kPlanOutFormExp];
  if (serverData) color = plan.Colors[kPlanQsExp];
  return color;
}

// Colours are layered, each step overwriting the one before, so the order of the tests is their
// precedence. Without withState only the formula colours and the initial-report mark at the end
// count.
uint32_t TContextCell::GetBackColor(uint32_t flags, bool withState) const {
  uint32_t color = GetFormulaBaseColor();
  if (!Shown_) return color;
  // A result that does not parse as a colour leaves the base colour in place.
  if (const std::string result = EvaluateProperty("bkColorHzExp", true); !result.empty())
    if (auto parsed = ParseColorText(result)) color = *parsed;
  TReport* report = DrawReport();
  if (withState) {
    if (flags & kStateMouseOverLink) color = Shown_->GetLinkBkColor();
    // White counts as no print colour set, so such a cell keeps its screen colour on a colour
    // print.
    if ((flags & kStatePrinting) && (flags & kStateColorPrint) && Shown_->PrintColor() != 0xFFFFFF)
      color = Shown_->PrintColor();
    // Permission editing whitens data cells, yet the audit and back-colour flags tested below
    // still override it.
    if (IsDataCell() && CellPermissionEditMode) color = 0xFFFFFF;
    if (flags & kStateAuditError) color = report ? report->Host().AuditErrColor() : 255;
    else if (flags & kStateBlueBack) color = 0xC0D7F9;
    else if (flags & kStateDarkBack) color = 0x1B69A0;
    else if (flags & kStateSystemBack) color = 0xFF000018;
    // Stands outside the else chain above, so a cell flagged with both audit states takes the info
    // colour, not the error colour.
    if (flags & kStateAuditInfo) color = report ? report->Host().AuditInfColor() : 0xFFFF;
  }
  if (report && !IsHeader_ && report->Host().ShowInitReportColor() &&
      IsInBasicUrlPlanArea(*report, *this))
    return 0xFFFF;
  return color;
}

uint32_t TContextCell::GetFontColor(uint32_t def) const {
  if (const std::string result = EvaluateProperty("FontColorHzExp", true); !result.empty())
    if (auto parsed = ParseColorText(result)) return *parsed;
  return def;
}

// Half the line width, cut to a whole number: width 3 gives 1, width 1 gives 0.
int TContextCell::GetBottomBorderWidth() const {
  return Borders_.Bottom.PenStyle == view::kPenNone ? 0 : Borders_.Bottom.Width / 2;
}

bool TContextCell::MarksForbiddenCells() const {
  TReport* report = DrawReport();
  if (!report) return true;
  IReportHost& host = report->Host();
  // While a lock mode operator is set, the lock display switch alone decides; the general
  // background option is asked only otherwise.
  if (host.HasLockProcessor() && !host.LockModeOperatorId().empty()) return host.ShowLockState();
  return host.ShowForbiddenEditCellBg();
}

void TContextCell::advDraw(ui::TCanvas& canvas, uint32_t flags, const view::TRect& rect,
                           const std::string& text, const std::string& rowText, int borderMask) {
  // Stored before any painting because the paint hooks receive this cell and can read the flags
  // through DrawState.
  DrawState_ = flags;
  std::string shownText = text;
  // An input button keeps its background and borders but loses its text, and the content and
  // border hooks get the empty text too.
  if (auto* fixed = dynamic_cast<TFixCell*>(Shown_); fixed && fixed->IsInputButton())
    shownText.clear();
  const std::string rowKey = RowKeyOf(rowText);
  // The order matters: the fill covers the whole rectangle, so text and borders must come after
  // it.
  DrawBackground(canvas, flags, rect, rowKey);
  DrawContent(canvas, flags, rect, shownText);
  DrawBorders(canvas, flags, rect, shownText, borderMask);
}

void TContextCell::Paint(ui::TCanvas& canvas, uint32_t flags) {
  // The mask -1 lets DrawBorders choose the sides. With no row text, the background hook gets an
  // empty row key.
  advDraw(canvas, flags, GetRect(), Shown_ ? Shown_->GetDisplayText() : std::string(), {}, -1);
}

void TContextCell::DrawBackground(ui::TCanvas& canvas, uint32_t flags, const view::TRect& rect,
                                  const std::string& rowKey) {
  // A print without colour gets no background at all, and its background hook is not run either.
  if ((flags & kStatePrinting) && !(flags & kStateColorPrint)) return;
  TReport* report = DrawReport();
  if (report && report->InsertPrint && !(flags & kStateAuditError)) return;
  // The number before the rectangle tells the hook which step is running: 0 background, 1 borders,
  // 2 content. A false result cancels the built-in step, here the hatches as well as the fill.
  if (Draw_ && !Draw_->RunPaintHooks(canvas, *this, rowKey, 0, 0, 0, rect)) return;
  if (IsHeader_) return;
  const uint32_t fill = GetBackColor(flags, true);
  canvas.Brush.Color = fill;
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  canvas.FillRect(ToRect(rect));
  if (CellPermissionEditMode) return;
  auto hatch = [&](ui::TBrushStyle style) {
    // The canvas is shared with the later steps and further hatches, so brush and pen are saved
    // here and put back at the end.
    const ui::TBrushState brush = canvas.Brush;
    const ui::TPenState pen = canvas.Pen;
    canvas.Pen.Color = Shown_ ? Shown_->GetColor() : fill;
    canvas.Brush.Color = 0xC0C0C0;
    canvas.Brush.Style = style;
    win::HDC dc = canvas.Handle();
    // GDI fills the gaps of a hatched brush with the device context's background colour, so it is
    // set to the cell's fill while the pattern is drawn.
    const win::COLORREF oldBack = dc ? win::SetBkColor(dc, ui::ColorToRGB(fill)) : 0;
    canvas.FillRect(ToRect(rect));
    if (dc) win::SetBkColor(dc, oldBack);
    canvas.Brush = brush;
    canvas.Pen = pen;
  };
  if ((flags & kStateEditable) && Draw_ && Draw_->ColorPlan.MarksEditableCells())
    hatch(ui::TBrushStyle::bsBDiagonal);
  if ((flags & kStateHidden) && report && report->Host().GetOption("NonVisibleStyle") == "cross")
    hatch(ui::TBrushStyle::bsCross);
  // An editable cell never gets the forbidden hatch, even when both flags are set.
  if ((flags & kStateForbidden) && !(flags & kStateEditable) && MarksForbiddenCells())
    hatch(ui::TBrushStyle::bsHorizontal);
}

void TContextCell::DrawContent(ui::TCanvas& canvas, uint32_t flags, const view::TRect& rect,
                               const std::string& text) {
  // Leaving here also skips the lock marks at the end, not just the text.
  if (!Shown_ || (flags & kStateNoText)) return;
  TReport* report = DrawReport();
  TFontRec font = Font_;
  font.color = GetFontColor(font.color);
  // Replaces the whole font record, so a link loses the formula colour set just above. The black
  // for prints without colour comes last and applies to links too.
  if (Shown_->IsUwordLink()) font = Shown_->GetLinkFontRec();
  if ((flags & kStatePrinting) && !(flags & kStateColorPrint)) font.color = 0;
  view::TUiCanvas cellCanvas(canvas);
  view::ApplyFontRecord(cellCanvas, font);
  const float zoom = (flags & kStateNoFontZoom) || !Draw_ ? 1.0f : Draw_->GetFontZoom();
  // The height is scaled after the font record is applied, as applying it would set the size
  // afresh: -12 at zoom 1.5 becomes -18.
  canvas.Font.Height = core::RoundEven(canvas.Font.Height * static_cast<double>(zoom));
  canvas.Brush.Style = ui::TBrushStyle::bsClear;
  bool centred = false;
  if (IsDataCell() && CellPermissionEditMode && report) {
    // Set on the canvas after the font record, so the level colour replaces every colour chosen
    // above, the print black included.
    canvas.Font.Color = report->Host().CellLevelColor(report->Name, AddressName_);
    centred = true;
  }
  if (IsContentHidden()) centred = true;
  // A false result suppresses only the text; the lock marks below are still drawn.
  if (!Draw_ || Draw_->RunPaintHooks(canvas, *this, text, 0, 0, 2, rect)) {
    if (centred) {
      // Centred for this drawing only: the shown cell's style is left as it is.
      TTextLayout layout = GetTextFormat();
      layout.horzAlign = 2;
      layout.vertAlign = 2;
      view::DrawCellText(cellCanvas, rect, text, layout);
    } else {
      Shown_->DrawText(cellCanvas, rect, Draw_ ? Draw_->ZoomV() : 1.0f, flags, text);
    }
  }
  // Lock marks belong to data cells on screen. The IsDataCell test also guarantees that ShownData
  // is not null further down.
  if ((flags & kStatePrinting) || !IsDataCell() || !report) return;
  IReportHost& host = report->Host();
  const view::TPoint corner{rect.Left, rect.Top};
  if (host.HasLockInfo() && host.IsCellLockedByLockInfo(report->Name, AddressName_))
    view::DrawSharedBitmap(canvas, corner, "lockpart.bmp");
  if (host.ShowLockState() && host.HasLockProcessor() && Draw_ && !IsHeader_ &&
      Draw_->IsRowVisible(Row_, false) && Draw_->IsColVisible(Col_, false)) {
    const std::string mode = host.LockMode();
    // Mode "1" marks every visible data cell of the grid, mode "2" only those the processor
    // reports as locked.
    if (mode == "1" ||
        (mode == "2" && host.IsCellLockedByProcessor(report->Name, ShownData()->GetIdText())))
      view::DrawSharedBitmap(canvas, corner, "lock.bmp");
  }
}

void TContextCell::DrawBorders(ui::TCanvas& canvas, uint32_t flags, const view::TRect& rect,
                               const std::string& text, int mask) {
  if (mask == -1) {
    if (IsHeader_) {
      mask = view::kBorderLeft | view::kBorderTop | view::kBorderRight | view::kBorderBottom;
    } else {
      // Neighbours share a line, so each cell draws just its left and top, and the outer cells
      // close the grid. In a 2 by 2 grid without merged areas the top left cell draws two sides,
      // the bottom right all four.
      mask = view::kBorderLeft | view::kBorderTop;
      if (isRightMost()) mask |= view::kBorderRight;
      if (IsBottomMost()) mask |= view::kBorderBottom;
    }
  }
  if (Draw_ && !Draw_->RunPaintHooks(canvas, *this, text, 0, 0, 1, rect)) return;
  // Works on a copy, so the changes for this drawing never reach the stored borders.
  view::TBorderBlock block = Borders_;
  TReport* report = DrawReport();
  // A data cell in a header gets a thin solid bottom line on screen even if its own border has
  // none.
  if (IsHeader_ && IsDataCell() && !(flags & kStatePrinting) && !(report && report->InsertPrint)) {
    block.Bottom.Width = 1;
    block.Bottom.PenStyle = view::kPenSolid;
  }
  if ((flags & kStatePrinting) && !(flags & kStateColorPrint)) {
    const uint32_t paper = report ? report->Color() : 0xFFFFFF;
    // Lines in the paper colour are meant to stay unseen and keep it; all others turn black.
    for (view::TBorderLine* line : {&block.Left, &block.Top, &block.Right, &block.Bottom})
      if (line->Color != paper) line->Color = 0;
  }
  view::TUiCanvas cellCanvas(canvas);
  view::DrawCellBorders(cellCanvas, rect, block, mask);
}

view::TRect TContextCell::GetRect() const {
  if (!Draw_) return {};
  if (!IsHeader_) return Draw_->AreaToRect(Col_, Row_, ColSpan_, RowSpan_);
  view::TRect r = Draw_->GetHeaderScreenRect(HeaderIndex_);
  TReport* report = DrawReport();
  // A header that does not wrap is widened to its longest line, so its text is not confined to the
  // stored width.
  if (Shown_ && !GetTextFormat().wrap && report && !report->InsertPrint) {
    ui::TCanvas measure;
    measure.SetHandle(ui::SharedMemoryDC());
    measure.Font.Name = Font_.name;
    measure.Font.SetSize(Font_.size);
    measure.Font.Style = Font_.style;
    int width = 0;
    const std::string shown = GetDisplayText();
    size_t start = 0;
    // The text is measured line by line: "AB\r\nC" gives "AB", then "C", and start moves to 7,
    // past the size of 5, which ends the loop.
    while (start <= shown.size()) {
      size_t end = shown.find("\r\n", start);
      if (end == std::string::npos) end = shown.size();
      width = std::max(width, measure.TextWidth(shown.substr(start, end - start)));
      start = end + 2;
    }
    // The memory DC is shared, so the temporary canvas lets go of it before it is destroyed.
    measure.SetHandle(nullptr);
    const int a = width - r.Width();
    if (a > 0) {
      // The rectangle grows away from the aligned edge. Text 120 wide in a width of 100 moves the
      // left edge by 20 for 2, both edges by 10 for 3, and the right edge by 20 otherwise.
      switch (HeaderAlign_) {
        case 2: r.Left -= a; break;
        case 3:
          r.Left -= a / 2;
          r.Right += a / 2;
          break;
        default: r.Right += a; break;
      }
    }
  }
  // Only the left edge moves, so a header reaching past the left side becomes narrower instead of
  // shifting.
  if (r.Left < 0) r.Left = 1;
  return r;
}

void TContextCell::MoveHeaderTo(const view::TRect& rect) {
  if (!IsHeader_ || !Draw_) return;
  const view::TRect now = GetRect();
  // Only the distance moved is taken over, divided by the zoom: 30 pixels at zoom 2 move the
  // stored rectangle by 15. The stored size stays, so widening done by GetRect does not leak into
  // it.
  const int dx = core::RoundEven((rect.Left - now.Left) / static_cast<double>(Draw_->ZoomH()));
  const int dy = core::RoundEven((rect.Top - now.Top) / static_cast<double>(Draw_->ZoomV()));
  view::TRect stored = Draw_->GetHeaderRect(HeaderIndex_);
  stored.Left += dx;
  stored.Right += dx;
  stored.Top += dy;
  stored.Bottom += dy;
  Draw_->SetHeaderRect(HeaderIndex_, stored);
}

void TContextCell::SetHeaderRect(const view::TRect& rect) {
  if (!IsHeader_ || !Draw_) return;
  win::RECT r = ToRect(rect);
  // Unlike MoveHeaderTo, this replaces position and size alike, turning screen units into stored
  // ones: a right edge of 200 at zoom 2 is stored as 100.
  ui::ScaleRect(r, 1.0 / Draw_->ZoomH(), 1.0 / Draw_->ZoomV());
  Draw_->SetHeaderRect(HeaderIndex_, {r.left, r.top, r.right, r.bottom});
}

void TContextCell::GetTextRects(ui::TCanvas& canvas, uint32_t flags,
                                std::vector<view::TRect>& rects) {
  rects.clear();
  if (!Shown_) return;
  view::TUiCanvas cellCanvas(canvas);
  view::ApplyFontRecord(cellCanvas, Shown_->GetLinkFontRec());
  // The link font supplies the look but the cell's own size is used. It must be set before the
  // zoom below, which scales the resulting height as DrawContent does.
  canvas.Font.SetSize(Font_.size);
  const float zoom = (flags & kStateNoFontZoom) || !Draw_ ? 1.0f : Draw_->GetFontZoom();
  canvas.Font.Height = core::RoundEven(canvas.Font.Height * static_cast<double>(zoom));
  view::GetCellTextRects(cellCanvas, GetRect(), GetDisplayText(), rects, GetTextFormat());
}

}  // namespace tw::model
