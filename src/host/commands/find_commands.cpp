// The find command: a non-modal find form over the workspace; each find searches the focused
// report for the next cell whose value or shown text contains (or, whole word, equals) the
// text, after the current cell, and makes it current. Fixed reports are searched over their
// drawn layout, variable-length reports record by record over the cells of their data row.
// Replacing stores the new text as a paste into the cell would; replacing all does so for every
// match and counts the cells that took it.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "output/tools/find_form.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/wait_cursor.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

constexpr const char* kNotFound = "没有查找到匹配文字!";
constexpr const char* kSearchAgain = "没有查找到匹配文字!需要重新查找吗?";

struct TFindRequest {
  std::string text;
  bool wholeWord = false;
  // Whole word: equal without regard to case; otherwise contained (case-sensitive).
  bool Matches(const std::string& candidate) const {
    return wholeWord ? text::AnsiSameText(candidate, text) : text::FindChars(candidate, text) != std::string::npos;
  }
};

// A place of the drawn layout (the draw's context cell is shared, so places are kept by
// position).
struct TPlace {
  int row = -1, col = -1;
  bool valid() const { return row >= 0; }
  bool operator==(const TPlace&) const = default;
};

TPlace PlaceOf(const model::TContextCell* cell) {
  return cell ? TPlace{cell->getRow(), cell->getCol()} : TPlace{};
}

// The visible cell after a place: on in its row, then the following rows from their first
// column; a row is left at a cell under 3 pixels high, a cell counts when over 3 pixels wide.
TPlace NextVisible(model::TReport& report, model::TReportDraw& draw, TPlace from) {
  for (int row = from.row, col = from.col + 1; row < draw.getRowCount(); ++row, col = 0) {
    for (; col < draw.getColCount(); ++col) {
      if (!report.IsCellOrigin(row, col)) continue;
      const view::TRect r = draw.GetCellRect(row, col);
      if (r.Height() < 3) break;
      if (r.Width() > 3) return {row, col};
    }
  }
  return {};
}

bool FixedCellMatches(model::TReportDraw& draw, TPlace place, const TFindRequest& find) {
  model::TContextCell* cell = draw.getContextCell(place.row, place.col);
  if (!cell) return false;
  if (model::TDataCell* data = cell->ShownData(); data && find.Matches(data->GetValue())) return true;
  return find.Matches(cell->GetDisplayText());
}

void FindInFixed(view::TAbstractReportEditor& view, const TFindRequest& find) {
  model::TReport* report = view.Report();
  if (!report) return;
  model::TReportDraw& draw = report->GetDraw();
  const TPlace last = PlaceOf(draw.GetLastShownCell());
  TPlace at;
  if (model::TContextCell* current = view.GetFocusCell()) {
    const std::string next = view.NextCell(current->GetName(), "h", false);
    if (!next.empty()) at = PlaceOf(draw.getContextCellByName(next));
  } else {
    at = PlaceOf(draw.GetFirstShownCell());
  }
  bool asked = false;
  while (at.valid()) {
    if (FixedCellMatches(draw, at, find)) {
      model::TContextCell* cell = draw.getContextCell(at.row, at.col);
      view.SetFocusContextCell(cell);
      view.ScrollCellIntoView(*draw.getContextCell(at.row, at.col));
      return;
    }
    if (!(at == last)) {
      at = NextVisible(*report, draw, at);
      if (!at.valid()) ui::ShowInformation(kNotFound);
      continue;
    }
    if (asked) {
      ui::ShowInformation(kNotFound);
      return;
    }
    asked = true;
    if (!ui::ConfirmYesNo(kSearchAgain)) return;
    at = PlaceOf(draw.GetFirstShownCell());
  }
}

// The data row's visible cells in order: (cell name, grid column).
std::vector<std::pair<std::string, int>> DataRowCells(view::TReportEditor2& editor) {
  model::TReport2& report = *editor.GetReport2();
  model::TReportDraw& draw = report.GetDraw();
  std::vector<std::pair<std::string, int>> cells;
  const int row = report.GetDataRow();
  if (row < 0) return cells;
  for (int col = 0; col < draw.getColCount(); ++col) {
    if (!report.IsCellOrigin(row, col) || draw.GetCellRect(row, col).Width() <= 3) continue;
    model::TContextCell* cell = draw.getContextCell(row, col);
    if (!cell) continue;
    const std::string name = cell->GetName();
    cells.emplace_back(name, editor.Grid().ColumnOfName(name));
  }
  return cells;
}

// What a cell holds for the search: a data cell's stored value and the text the cell shows.
struct TCellTexts {
  std::optional<std::string> value;
  std::string shown;
  bool Match(const TFindRequest& find) const { return (value && find.Matches(*value)) || find.Matches(shown); }
};

// A data-row cell in the current record: its field's value, shown as its holder formats it.
TCellTexts RowCellTexts(model::TReport2& report, model::IRpData2& rows, const std::string& name) {
  model::TDataCell* data = report.FindDataCell(name);
  const std::string value = rows.GetStringByName(data ? data->GetDbFieldName() : name);
  return {value, data && data->Holder() ? data->Holder()->FormatText(value) : value};
}

bool RowCellMatches(model::TReport2& report, model::IRpData2& rows, const std::string& name,
                    const TFindRequest& find) {
  return RowCellTexts(report, rows, name).Match(find);
}

void ShowFound(view::TReportEditor2& editor, int recNo, int column) {
  view::TRpDBGrid& grid = editor.Grid();
  int row = grid.FindRowOfRecord(recNo);
  if (row < 0) {
    grid.RefreshFromRecord(recNo);
    row = grid.FindRowOfRecord(recNo);
  }
  if (row >= 0 && column >= 0) grid.SetCurrentCell(row, column);
  editor.GetReport2()->MasterRecNo = recNo;
}

void FindInPlanar(view::TReportEditor2& editor, const TFindRequest& find) {
  model::TReport2& report = *editor.GetReport2();
  model::IRpData2* rows = report.PlanarData();
  if (!rows) return;
  if (report.MasterRecNo == -1 || !rows->SetRecNo(report.MasterRecNo)) rows->First();
  if (rows->Eof()) return;
  const std::vector<std::pair<std::string, int>> cells = DataRowCells(editor);
  model::TContextCell* current = editor.Grid().GetCurCol() >= 0 ? editor.Grid().GetCurrentDataCell() : nullptr;
  std::string start = current ? current->GetName() : std::string();
  bool asked = false;
  while (true) {
    if (rows->Eof()) {
      if (asked) {
        ui::ShowInformation(kNotFound);
        return;
      }
      asked = true;
      if (!ui::ConfirmYesNo(kSearchAgain)) return;
      rows->First();
      start.clear();
      continue;
    }
    if (rows->GetStringByName("ISHJ") != "1") {
      size_t i = 0;
      if (!start.empty()) {
        while (i < cells.size() && !text::AnsiSameText(cells[i].first, start)) ++i;
        i = i < cells.size() ? i + 1 : 0;
      }
      for (; i < cells.size(); ++i) {
        if (!RowCellMatches(report, *rows, cells[i].first, find)) continue;
        ShowFound(editor, rows->GetRecNo(), cells[i].second);
        return;
      }
    }
    rows->Next();
    start.clear();
  }
}

view::TAbstractReportEditor* FocusedView(C& c) {
  view::TRpWorkSpace* ws = c.Workspace();
  return ws && ws->HasTask() ? ws->GetFocusedView() : nullptr;
}

// The screen rectangle of the view's current cell; empty when it has none.
win::RECT CurrentCellOnScreen(view::TAbstractReportEditor& view) {
  win::RECT r{};
  win::HWND window = view.Handle();
  if (auto* planar = dynamic_cast<view::TReportEditor2*>(&view)) {
    view::TRpDBGrid& grid = planar->Grid();
    if (grid.GetCurRow() < 0 || grid.GetCurCol() < 0) return r;
    r = grid.CellRect(grid.GetCurRow(), grid.GetCurCol());
    window = grid.Handle();
  } else if (model::TContextCell* cell = view.GetFocusCell()) {
    r = view.GetEditorRect(*cell);
  } else {
    return r;
  }
  win::MapWindowPoints(window, nullptr, reinterpret_cast<win::POINT*>(&r), 2);
  return r;
}

// The form never hides what it found: it moves below the cell, or above it when the screen
// ends there.
void KeepClearOf(output::TfmMyFindDialog& form, view::TAbstractReportEditor& view) {
  const win::RECT cell = CurrentCellOnScreen(view);
  win::RECT box{}, overlap{};
  win::GetWindowRect(form.Handle(), &box);
  if (win::IsRectEmpty(&cell) || !win::IntersectRect(&overlap, &box, &cell)) return;
  const int height = box.bottom - box.top;
  const int screen = win::GetSystemMetrics(win::SM_CYSCREEN);
  const int top = cell.bottom + 8 + height <= screen ? cell.bottom + 8 : std::max(0, static_cast<int>(cell.top) - 8 - height);
  win::SetWindowPos(form.Handle(), nullptr, box.left, top, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

// The form's find: the focused view's report is searched.
void FindNext(C& c, output::TfmMyFindDialog& form) {
  view::TAbstractReportEditor* view = FocusedView(c);
  if (!view) return;
  const TFindRequest find{form.GetFindText(), form.GetWholeWord()};
  {
    view::TWaitCursor wait;
    if (auto* planar = dynamic_cast<view::TReportEditor2*>(view); planar && planar->GetReport2())
      FindInPlanar(*planar, find);
    else
      FindInFixed(*view, find);
  }
  KeepClearOf(form, *view);
}

// The text a matching cell gets: the whole text for a whole-word match, else the text with its
// first occurrence of the find text replaced.
std::string Replaced(const std::string& text, const TFindRequest& find, const std::string& by) {
  if (find.wholeWord) return by;
  std::string out = text;
  if (const size_t at = text::FindChars(out, find.text); at != std::string::npos) out.replace(at, find.text.size(), by);
  return out;
}

// The text a matching cell takes: made from its stored value when that matches, else from the
// text it shows; none when neither matches.
std::optional<std::string> ReplacementOf(const TCellTexts& texts, const TFindRequest& find, const std::string& by) {
  if (texts.value && find.Matches(*texts.value)) return Replaced(*texts.value, find, by);
  if (find.Matches(texts.shown)) return Replaced(texts.shown, find, by);
  return std::nullopt;
}

// The replacement for the grid's current cell, read from its record; none when it does not match.
std::optional<std::string> RowReplacement(view::TReportEditor2& editor, const TFindRequest& find,
                                          const std::string& by) {
  model::IRpData2* rows = editor.GetReport2()->PlanarData();
  view::TRpDBGrid& grid = editor.Grid();
  model::TContextCell* cell = grid.GetCurCol() >= 0 ? grid.GetCurrentDataCell() : nullptr;
  const int recNo = grid.GetCurRecNo();
  if (!rows || !cell || recNo <= 0 || !rows->SetRecNo(recNo)) return std::nullopt;
  return ReplacementOf(RowCellTexts(*editor.GetReport2(), *rows, cell->GetName()), find, by);
}

// The current cell, when it matches, takes the replacement as if typed and pasted (checks, read
// only cells, undo and calculation as for a paste); answers whether it did.
bool ReplaceCurrent(view::TAbstractReportEditor& view, const TFindRequest& find, const std::string& by) {
  // A grid cell takes it as a typed value: a refused one raises the typing's message.
  if (auto* planar = dynamic_cast<view::TReportEditor2*>(&view); planar && planar->GetReport2()) {
    const std::optional<std::string> text = RowReplacement(*planar, find, by);
    return text && planar->Grid().PasteValue(*text, "");
  }
  model::TContextCell* cell = view.GetFocusCell();
  if (!cell) return false;
  TCellTexts texts{std::nullopt, cell->GetDisplayText()};
  if (cell->ShownData()) texts.value = view.GetCellValue(*cell);
  const std::optional<std::string> text = ReplacementOf(texts, find, by);
  if (!text) return false;
  view.Paste(*text, nullptr, "", 0);
  return true;
}

// Every matching cell of a fixed report, top to bottom; answers how many took the replacement.
int ReplaceAllInFixed(view::TAbstractReportEditor& view, const TFindRequest& find, const std::string& by) {
  model::TReport* report = view.Report();
  if (!report) return 0;
  model::TReportDraw& draw = report->GetDraw();
  const TPlace last = PlaceOf(draw.GetLastShownCell());
  int count = 0;
  for (TPlace at = PlaceOf(draw.GetFirstShownCell()); at.valid(); at = NextVisible(*report, draw, at)) {
    if (FixedCellMatches(draw, at, find)) {
      view.SetFocusContextCell(draw.getContextCell(at.row, at.col));
      if (ReplaceCurrent(view, find, by)) ++count;
    }
    if (at == last) break;
  }
  return count;
}

// Every matching cell of a variable-length report's records (totals rows follow the others and
// are left alone). The matches are all found first, so that a replacement that still contains
// the text is not replaced again. A value that typing would refuse is left out, not counted.
int ReplaceAllInRows(view::TReportEditor2& editor, const TFindRequest& find, const std::string& by) {
  model::TReport2& report = *editor.GetReport2();
  model::IRpData2* rows = report.PlanarData();
  if (!rows) return 0;
  const std::vector<std::pair<std::string, int>> cells = DataRowCells(editor);
  std::vector<std::pair<int, int>> found;  // record, grid column
  for (rows->First(); !rows->Eof(); rows->Next()) {
    if (rows->GetStringByName("ISHJ") == "1") continue;
    for (const auto& [name, column] : cells)
      if (column >= 0 && RowCellMatches(report, *rows, name, find)) found.emplace_back(rows->GetRecNo(), column);
  }
  view::TRpDBGrid& grid = editor.Grid();
  int count = 0;
  for (const auto& [recNo, column] : found) {
    ShowFound(editor, recNo, column);
    if (grid.GetCurRecNo() != recNo) continue;
    const std::optional<std::string> text = RowReplacement(editor, find, by);
    std::string refusal;
    if (text && grid.ValidateValue(grid.GetCurRow(), column, refusal, *text) && grid.PasteValue(*text, "")) ++count;
  }
  return count;
}

// "全部替换": every matching cell of the focused report; a count says how many.
void ReplaceAll(view::TAbstractReportEditor& view, const TFindRequest& find, const std::string& by) {
  int count = 0;
  {
    view::TWaitCursor wait;
    if (auto* planar = dynamic_cast<view::TReportEditor2*>(&view); planar && planar->GetReport2())
      count = ReplaceAllInRows(*planar, find, by);
    else
      count = ReplaceAllInFixed(view, find, by);
  }
  ui::ShowInformation(count ? "已替换" + std::to_string(count) + "处。" : kNotFound);
}

// "替换": the cell found last takes the replacement, then the next one is found.
void ReplaceNext(C& c, output::TfmMyFindDialog& form) {
  view::TAbstractReportEditor* view = FocusedView(c);
  if (!view) return;
  const TFindRequest find{form.GetFindText(), form.GetWholeWord()};
  if (form.Options() & output::kFrReplaceAll) {
    ReplaceAll(*view, find, form.GetReplaceText());
    return;
  }
  ReplaceCurrent(*view, find, form.GetReplaceText());
  FindNext(c, form);
}

void cmdFindReplace(C& c, const std::string&) {
  std::unique_ptr<output::TfmMyFindDialog>& form = c.FindForm();
  if (!form) form = ui::TWindow::Make<output::TfmMyFindDialog>(nullptr);
  form->SetText("查找和替换");
  form->SetReplaceVisible(true);
  form->OnFind = [&c](output::TfmMyFindDialog& sender) { FindNext(c, sender); };
  form->OnReplace = [&c](output::TfmMyFindDialog& sender) { ReplaceNext(c, sender); };
  form->Execute();
}

}  // namespace

void AddFindCommands(TCommandTable& table) { table.Add<C>("FindReplace", cmdFindReplace); }

}  // namespace tw::host
