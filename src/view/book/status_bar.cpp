/*
 * Turns a report view's mouse notices into text for the user. A hover looks up the cell under the
 * pointer, switches the bar to its five-panel layout and fills the panels by what the cell holds:
 * a link, data, a header or none of these. A click uses the same lookup but puts the cell's note,
 * with its placeholders expanded, into the shared hint window. The remembered layout and the last
 * cell's name let repeated hovers leave the panels alone, so code that replaces the panels must
 * keep layout_ in step.
 */
#include "view/book/status_bar.h"

#include "core/exception.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/prop_text.h"
#include "model/report/data_report.h"
#include "model/report/report_managers.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/controls/hint_window.h"
#include "view/report/mouse_notices.h"
#include "view/report/report_view.h"
#include "view/report/report_view_owner.h"

namespace tw::view {

using namespace win;

namespace {

// Panels of the cell layout.
constexpr int kNamePanel = 0, kKindPanel = 1, kLengthPanel = 2, kFormulaPanel = 3, kValuePanel = 4;

// Every occurrence of pattern in text, ASCII letters compared without case, replaced.
std::string ReplaceNoCase(const std::string& text, const std::string& pattern, const std::string& replacement) {
  // The search runs on an upper-cased copy while the pieces are cut from the original, so
  // upper-casing must keep every byte position. With text "Self()+1", pattern "self()" and
  // replacement "B3" the match is at 0, from becomes 6 and the result is "B3+1". The pattern must
  // not be empty, or from would never advance.
  const std::string upper = text::AnsiUpperCase(text), key = text::AnsiUpperCase(pattern);
  std::string out;
  size_t from = 0;
  for (size_t at = upper.find(key); at != std::string::npos; at = upper.find(key, from)) {
    out.append(text, from, at - from);
    out += replacement;
    from = at + key.size();
  }
  out.append(text, from);
  return out;
}

}  // namespace

std::string GetDataTypeCaption(char type) {
  switch (type) {
    case 'A': return "附件";
    case 'C': return "字符型";
    case 'D': return "日期型";
    case 'G': return "图像";
    case 'I': return "整型";
    case 'L': return "布尔型";
    case 'M': return "备注型";
    case 'N': return "浮点型";
    case 'X': return "OLE型";
    default: return {};
  }
}

TRpStatusbar::TRpStatusbar(HWND parent) : ui::TStatusBar2(parent) {}

// ---- layouts

void TRpStatusbar::SetCellLayout() {
  if (layout_ == kCellLayout) return;
  // The base class's version takes the panels away. The one declared in this class only blanks
  // their texts, and the new panels would be added to the old ones.
  ui::TStatusBar2::ClearPanels();
  // The widths follow the order of the panel constants at the top, so the two lists must change
  // together.
  for (int width : kCellPanelWidths) AddPanel(width, "");
  layout_ = kCellLayout;
}

void TRpStatusbar::SetTextLayout() {
  if (layout_ == kTextLayout) return;
  ui::TStatusBar2::ClearPanels();
  AddPanel(-1, "");
  layout_ = kTextLayout;
}

void TRpStatusbar::ShowText(const std::string& text) {
  SetTextLayout();
  SetPanelText(0, text);
}

void TRpStatusbar::ClearPanels() {
  for (int i = 0; i < PanelCount(); ++i) SetPanelText(i, "");
}

void TRpStatusbar::SetColor(ui::TColor color) {
  if (color == color_) return;
  color_ = color;
  // The control expects a plain RGB value, so a symbolic system colour has to be resolved first.
  SendMessage(Handle(), SB_SETBKCOLOR, 0, static_cast<LPARAM>(ui::ColorToRGB(color)));
}

// ---- cell information

void TRpStatusbar::ShowCellInfo(core::INotifyInfo* notice) {
  auto* over = dynamic_cast<TMouseOverCellNotify*>(notice);
  if (!over || !over->View()) return;
  SetCellLayout();
  TReportView& view = *over->View();
  model::TContextCell* cell = view.CellAtPos(over->X(), over->Y());
  const std::string calc = over->Map().getValueDef("calcselectvalue", "");
  if (!cell) {
    // Forgetting the name makes a return to the same cell fill the panels again.
    lastCell_.clear();
    ClearPanels();
    SetPanelText(kValuePanel, calc);
    return;
  }
  const std::string name = cell->GetName();
  // Moves within one cell would only rewrite the same texts. A text sent along with the notice
  // still has to be shown, so it forces the update.
  if (name == lastCell_ && calc.empty()) return;
  lastCell_ = name;
  SetPanelText(kNamePanel, name);
  model::TCell* shown = cell->GetCell();
  // The order decides: a link address wins over the data description, and a header is described
  // only when the cell has no data to show.
  if (shown && shown->HasLinkUrl()) {
    SetPanelText(kFormulaPanel, shown->GetLinkUrlValue());
  } else if (model::TDataCell* data = cell->ShownData()) {
    ShowDataCell(view, *cell, *data);
  } else if (cell->IsHeader()) {
    SetPanelText(kKindPanel, "表头");
    SetPanelText(kLengthPanel, cell->GetDisplayText());
  } else {
    for (int panel : {kKindPanel, kLengthPanel, kFormulaPanel}) SetPanelText(panel, "");
  }
  SetPanelText(kValuePanel, calc);
}

void TRpStatusbar::ShowDataCell(TReportView& view, model::TContextCell& cell, model::TDataCell& data) {
  const char type = data.GetDataType();
  SetPanelText(kKindPanel, GetDataTypeCaption(type));
  std::string length;
  // Integer, memo and OLE cells show no length. A float cell of length 12 with 2 decimals gives
  // "长度:12 小数位:2"; the task's number of decimals is preferred to the cell's own when the view's
  // owner has a task.
  if (type != 'I' && type != 'M' && type != 'X') {
    length = "长度:" + std::to_string(data.GetDataLen());
    model::TTask* task = view.Owner() ? view.Owner()->Task() : nullptr;
    if (type == 'N' && view.Report()) {
      const int decimals = task ? task->GetCellDecimals(*view.Report(), data) : data.GetDecLen();
      length += " 小数位:" + std::to_string(decimals);
    }
  }
  SetPanelText(kLengthPanel, length);
  SetPanelText(kFormulaPanel, FormulaText(data) + CellExtraInfo(cell));
}

std::string TRpStatusbar::FormulaText(model::TDataCell& data) {
  std::string out;
  if (const model::TCellExp* exp = data.CellExp()) {
    out = "公式:" + std::string(exp->Exp.Zz());
    if (!exp->Cond().Zz.empty()) out += "  计算条件:" + exp->Cond().Zz;
    if (!exp->Default().Zz.empty()) out += "  缺省值:" + exp->Default().Zz;
  }
  if (!data.IsAutoSum()) out += " 非自动汇总";
  return out;
}

std::string TRpStatusbar::CellExtraInfo(model::TContextCell& cell) {
  (void)cell;
  return {};
}

// ---- cell notes

std::string TRpStatusbar::ExpandNote(model::TReport& report, const std::string& text, int bk) {
  model::IReportAuditMgr* audit = report.GetAuditMgr();
  if (!audit) return text;
  auto* planar = dynamic_cast<model::TReport2*>(&report);
  if (!planar) {
    try {
      return audit->ExpandExpText(text);
    } catch (const core::Exception&) {
      return text;
    }
  }
  model::IRpData2* rows = planar->PlanarData();
  // Expansion works on the current row, so without a row to visit the note stays as written.
  if (bk == -1 || !rows) return text;
  // The rows belong to the report, not to this call, so their position is remembered and put back
  // after the expansion.
  const int saved = rows->GetRecNo();
  if (!rows->SetRecNo(bk)) return text;
  std::string out = text;
  try {
    out = audit->ExpandExpText(text);
  } catch (const core::Exception&) {
    // The note stays as written; the rows go back below.
  }
  rows->SetRecNo(saved);
  return out;
}

std::string TRpStatusbar::NoteText(model::TReport& report, const std::string& note, const std::string& cellName,
                                   int bk) {
  // The cell's name goes in before the expansion, so a placeholder written around self() is
  // expanded with the real name: " self()*2 " in cell C4 reaches ExpandNote as "C4*2".
  return ExpandNote(report, ReplaceNoCase(model::TrimText(note), "self()", cellName), bk);
}

void TRpStatusbar::ShowCellNote(core::INotifyInfo* notice) {
  auto* click = dynamic_cast<TClickCellNotify*>(notice);
  if (!click || !click->View()) return;
  TReportView& view = *click->View();
  model::TContextCell* cell = view.CellAtPos(click->X(), click->Y());
  model::TCell* shown = cell ? cell->GetCell() : nullptr;
  const std::string note = shown ? shown->GetNote() : std::string();
  // A click with nothing to show also takes down the hint of an earlier click.
  if (!cell || note.empty() || !ViewCellNote || !view.Report()) {
    ui::HideSharedHint();
    return;
  }
  const int bk = click->Map().getInt("bk", -1);
  const std::string text = NoteText(*view.Report(), note, cell->GetName(), bk);
  POINT place{0, 0};
  // For a planar report the hint goes to the cursor, otherwise to the centre of the cell: device
  // edges 100 and 180 give x = 140, which is then converted to screen coordinates like those of
  // the cursor.
  if (dynamic_cast<model::TReport2*>(view.Report())) {
    ::win::GetCursorPos(&place);
  } else {
    const TRect r = cell->GetRect();
    const RECT device = view.RectLogicalToDevice(RECT{r.Left, r.Top, r.Right, r.Bottom});
    place = POINT{(device.left + device.right) / 2, (device.top + device.bottom) / 2};
    ClientToScreen(view.Handle(), &place);
  }
  POINT cursor{0, 0};
  ::win::GetCursorPos(&cursor);
  RECT bounds;
  if (!GetWindowRect(view.Handle(), &bounds) || !PtInRect(&bounds, cursor)) return;
  ui::GetSharedHintWindow().ShowHintAt(place.x, place.y, text);
}

}  // namespace tw::view
