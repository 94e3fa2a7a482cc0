// Row commands of variable-length reports: insert, delete, locate, show and mark rows of the
// planar editors. Rows are reached through the report's row data, so the grid and the record
// set stay on the same record.
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/string_map.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "host/commands/report_views.h"
#include "engine/calc/planar_code_rules.h"
#include "engine/calc/report_exp_mgr2.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_code_group.h"
#include "model/value_check.h"
#include "platform/text/gbk.h"
#include "view/book/task_book.h"
#include "view/dialogs/select_code_dlg.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"

namespace tw::host {

// master_detail_commands.cpp: appendrow's copy of a form into a new list row.
void AppendMasterDetailRow(TRpBaseCommander& c, const std::string& params);

namespace {

using C = TRpBaseCommander;

// The editor must have its report, which is not tested here. The row data may still be null, so
// callers that use them test the answer.
model::IRpData2* RowsOf(view::TReportEditor2& editor) { return editor.GetReport2()->PlanarData(); }

// Marks both the report's list and its data as changed, under the report's name. It is called
// after the rows were changed, and needs an editor that has its report.
void NoteChanged(C& c, view::TReportEditor2& editor) {
  c.Workspace()->NoteReportChanged(editor.GetReport2()->Name, view::TRpWorkSpace::kChangedList | view::TRpWorkSpace::kChangedData);
}

std::string Trimmed(const std::string& s) {
  // For " 12 " first is 1 and the last non-blank is 2, so 2 - 1 + 1 = 2 characters are kept. Text
  // of blanks alone has no first and gives "".
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string PadCode(std::string code, int length) {
  // Fills up with blanks on the right: "101" at length 6 gets three. A longer code is never cut.
  // The size is cast to int so that a negative length compares as smaller and adds nothing.
  if (static_cast<int>(code.size()) < length) code.append(length - code.size(), ' ');
  return code;
}

// The code-list append: one new row for each chosen code the unit has no row of yet (leaf
// codes only when the code cell asks for them); the rows' and then the report's formulas run.
void AppendCodeRows(C& c, view::TReportEditor2& editor) {
  model::TReport2& report = *editor.GetReport2();
  model::TDataCell* codeCell = report.GetCodeCell();
  // A report without a code cell and one whose code cell has no such group both end in the
  // exception below, before the dialog opens.
  auto* group = codeCell ? dynamic_cast<model::TTaskCodeGroup*>(report.GetCodeCellCodeGroup()) : nullptr;
  if (!group) throw core::Exception("没有代码表元");
  std::vector<std::string> chosen;
  // When the choice is not confirmed, no row has been touched yet.
  if (!view::SelectCodes(group->Code(), chosen)) return;
  model::TCellInput input;
  codeCell->GetInput(input);
  model::IRpData2* rows = report.PlanarData();
  model::TReportProxy* proxy = TaskWorkspace(c).Task()->FindReportProxy(report.Name);
  if (!rows || !proxy) return;
  const engine::TCodeRules rules(*group, report.Name);
  // May be null when the report has another kind of formula manager; the rows are then added
  // without the row formulas.
  auto* formulas = dynamic_cast<engine::TReportExpMgr2*>(report.GetExpMgr());
  for (const std::string& entry : chosen) {
    // An entry is the code, a blank and further text: "101 abc" gives "101". Without a blank the
    // whole entry is the code.
    const std::string code = entry.substr(0, entry.find(' '));
    // The tests run left to right: an empty code is never looked up, and the group is asked about
    // leaves only when the cell demands them.
    if (code.empty() || (input.OnlyAcceptLeaf && !group->IsLeafNode(code)) || rows->SeekCode(code, false)) continue;
    rows->AppendRow();
    rows->SetStringByName("ISHJ", "0");
    // "1" needs both: the report keeps subtotals and the rules count this code as a sum code.
    rows->SetOption(report.SubTotals && rules.IsSumCode(code, "") ? "1" : "0");
    rows->SetStringByName(codeCell->GetDbFieldName(), PadCode(code, codeCell->GetDataLen()));
    // The row is posted before its formulas run, and once more after them so that the values they
    // put into it are stored too.
    rows->Post();
    if (formulas) {
      formulas->CalcCellsByTaskSequence(nullptr);
      rows->Post();
    }
  }
  // Runs once, after the loop, so that the report's formulas meet all the new rows; the views are
  // refreshed only after that and show the results.
  proxy->CalcReport(nullptr);
  editor.RefreshViews();
  NoteChanged(c, editor);
}

// In the focused planar editor: "batch" appends rows for chosen codes, anything else inserts a
// row for input.
void cmdAppendRow(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  // Comes before the editor is chosen, so it also guards the master-detail way below.
  ws.CheckNotReadOnly();
  view::TReportEditor2* editor = FocusedPlanar(c);
  // Without a focused planar editor the parameter belongs to the master-detail copy; an empty one
  // does nothing.
  if (!editor) {
    if (!p.empty()) AppendMasterDetailRow(c, p);
    return;
  }
  // What the editor still has to post goes first, whichever way the new row is made.
  editor->PostData();
  if (text::AnsiSameText(p, "batch"))
    AppendCodeRows(c, *editor);
  else
    editor->AppendRow();
}

void cmdDeletePlanarRow(C& c, const std::string& p) {
  TaskWorkspace(c);
  std::string report = ParamOf(p, "rpt");
  view::TReportEditor2* editor = report.empty() ? FocusedPlanar(c) : PlanarEditorOf(c, report);
  // The report is tested as well because NoteChanged reads its name after the deletion.
  if (!editor || !editor->GetReport2()) return;
  editor->DeleteRows();
  NoteChanged(c, *editor);
}

// The record numbers of a ";"-list; raises on a non-number before anything is deleted.
std::vector<int> RecordList(const std::string& list) {
  std::vector<int> recNos;
  size_t start = 0;
  // "<=" lets the empty piece after a last ";" through, where it is skipped: "3;5;" gives 3 and 5,
  // then an empty item at position 4, and start 5 ends the loop. An empty list gives no numbers.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string item = Trimmed(list.substr(start, end - start));
    if (!item.empty()) {
      size_t used = 0;
      int value = 0;
      try {
        // stoi stops at the first character that is no digit and tells how far it got: "12a" gives
        // used 2 against a size of 3 and raises below. A number too large for int throws here and
        // ends in the same message, as used becomes 0.
        value = std::stoi(item, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != item.size()) throw core::Exception("'" + item + "' is not a valid integer value");
      recNos.push_back(value);
    }
    start = end + 1;
  }
  return recNos;
}

void cmdDeletePlanarRowByKey(C& c, const std::string& p) {
  TaskWorkspace(c);
  // Pairs are parted by line breaks here because the value of "bklist" itself uses ";", as in
  // "bklist=3;5".
  core::TStringMap pairs("\r\n", "=");
  pairs.mergeStr(p);
  std::vector<int> recNos = RecordList(pairs.getValueDef("bklist", ""));
  // The list is read before this test and before the editor is looked up, so a bad number raises
  // in either case. This command serves the focused editor only: with "rpt" given it does nothing.
  if (recNos.empty() || !pairs.getValueDef("rpt", "").empty()) return;
  view::TReportEditor2* editor = FocusedPlanar(c);
  if (!editor) return;
  editor->Grid().DeleteRecords(recNos);
  NoteChanged(c, *editor);
}

void cmdShowPlanarRow(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  ws.GetTaskBook().ShowPlanarRowInForm(p);
  // The current view is asked for after the form call, so the one repainted is the view that is
  // current by then.
  if (view::TAbstractReportEditor* current = ws.GetCurrentView()) current->Invalidate();
}

// The key pairs of the row data's current row, then "bk=" and the record number.
std::string KeyLine(model::TReport2& report, model::IRpData2& rows) {
  std::string line;
  // The caller must have placed the row data on the wanted record. A key without a data cell is
  // left out. With key K1 at 101 on record 4 the line is "K1=101;bk=4".
  for (const std::string& key : report.KeyCells) {
    model::TDataCell* cell = report.FindDataCell(key);
    if (!cell) continue;
    core::setValue(&line, key, rows.GetStringByName(cell->GetDbFieldName()), ";", "=");
  }
  core::setValue(&line, "bk", std::to_string(rows.GetRecNo()), ";", "=");
  return line;
}

void cmdGetSelectPlanarRowKeyValue(C& c, const std::string&) {
  // Every early return below thus answers "".
  c.SetResult("");
  view::TReportEditor2* editor = FocusedPlanar(c);
  if (!editor) return;
  model::TReport2& report = *editor->GetReport2();
  model::IRpData2* rows = RowsOf(*editor);
  view::TRpDBGrid& grid = editor->Grid();
  const core::TIntList& selected = grid.SelectedRecords();
  const int current = grid.GetRowRecNo(grid.GetCurRow());
  // Without selected records the grid's current row counts, if it stands on a record (a number
  // above 0). A report without key cells has nothing to answer.
  if (!rows || report.KeyCells.empty() || (selected.Count() == 0 && current <= 0)) return;
  // Reading the keys moves the record set; the guard is made before the first move so that the
  // grid's record is not lost.
  TRecordPosition position(*rows);
  std::string result;
  if (selected.Count() == 0) {
    // A single current row gives its line without a line break, while each selected record's line
    // ends in one. Records that cannot be reached are left out.
    if (rows->SetRecNo(current)) result = KeyLine(report, *rows);
  } else {
    for (int i = 0; i < selected.Count(); ++i)
      if (rows->SetRecNo(selected[i])) result += KeyLine(report, *rows) + "\r\n";
  }
  c.SetResult(result);
}

// Whether the row holds the values, each read as its cell stores it (3 is 3.00 in a number cell
// of two decimals).
bool RowMeets(model::IRpData2& rows, model::TReport2& report, const core::TStringMap& pairs) {
  for (int i = 0; i < pairs.count(); ++i) {
    std::string name = pairs.getValueName(i);
    if (std::string("rpt,bk").find(text::AnsiLowerCase(name)) != std::string::npos) continue;
    std::string wanted = pairs.getValue(i);
    // A value that cannot be read in the cell's shape is compared as it was written, and so is one
    // whose name is no data cell.
    if (const model::TDataCell* cell = report.FindDataCell(name))
      wanted = model::GivenCellValue(model::ValueShapeOf(*cell), wanted).value_or(wanted);
    if (rows.GetStringByName(name) != wanted) return false;
  }
  // With no values to compare every row meets them, so a search with only "rpt" and "bk" answers
  // the record it starts on.
  return true;
}

void cmdFindPlanarRowByCellValues(C& c, const std::string& p) {
  c.SetResult("");
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  core::TStringMap pairs(";", "=");
  pairs.mergeStr(p);
  std::string report = pairs.getValueDef("rpt", "");
  if (report.empty()) {
    model::TReportProxy* proxy = ws.GetCurrentReportProxy();
    if (!proxy) return;
    report = proxy->GetRptName();
  }
  // A report without a view and one whose view is not planar both give null here and leave the
  // answer empty.
  auto* editor = dynamic_cast<view::TReportEditor2*>(ws.GetTaskBook().GetReportView(report));
  model::IRpData2* rows = editor && editor->GetReport2() ? RowsOf(*editor) : nullptr;
  if (!rows) return;
  TRecordPosition position(*rows);
  // The search includes the record "bk" names: to go on after a hit on 7, pass 8. 0 or no "bk"
  // starts at the first record, and a record that cannot be reached ends the search.
  const int start = pairs.getInt("bk", 0);
  if (start != 0) {
    if (!rows->SetRecNo(start)) return;
  } else {
    rows->First();
  }
  for (; !rows->Eof(); rows->Next()) {
    if (!RowMeets(*rows, *editor->GetReport2(), pairs)) continue;
    // A hit leaves the record set on the found row; without one the guard takes it back to where
    // it was.
    position.Keep();
    c.SetResult(std::to_string(rows->GetRecNo()));
    return;
  }
}

void cmdSetCusShtag(C& c, const std::string& p) {
  // Stays the answer unless the whole run succeeds, also when a row raises.
  c.SetResult("false");
  view::TReportEditor2* editor = FocusedPlanar(c);
  std::string column = Trimmed(p);
  if (column.empty()) column = "SH";
  if (!editor) return;
  model::IRpData2* rows = RowsOf(*editor);
  model::TDataCell* cell = editor->GetReport2()->FindCellByDbFieldName(column);
  if (!rows || !cell) return;
  const std::string field = cell->GetDbFieldName();
  {
    // The guard has a block of its own so that the record is back in place before the grid is
    // refreshed from GetRecNo below.
    TRecordPosition position(*rows);
    try {
      for (rows->First(); !rows->Eof(); rows->Next()) {
        rows->SetStringByName(field, rows->GetShTag() ? "true" : "false");
        rows->Post();
      }
    } catch (...) {
      // Drops the unfinished edit of the failing row before the guard moves the record set. Rows
      // posted earlier keep their new value.
      rows->Cancel();
      throw;
    }
  }
  editor->Grid().RefreshFromRecord(rows->GetRecNo());
  editor->Invalidate();
  c.SetResult("true");
}

}  // namespace

// The handlers are local to their file, so this table is the only way to them from outside.
void AddPlanarRowCommands(TCommandTable& table) {
  table.Add<C>("appendrow", cmdAppendRow);
  table.Add<C>("DeletePlanarRow", cmdDeletePlanarRow);
  table.Add<C>("deletePlanarRowByKey", cmdDeletePlanarRowByKey);
  table.Add<C>("ShowPlanarRow", cmdShowPlanarRow);
  table.Add<C>("GetSelectPlanarRowKeyValue", cmdGetSelectPlanarRowKeyValue);
  table.Add<C>("FindPlanarRowByCellValues", cmdFindPlanarRowByCellValues);
  table.Add<C>("SetCusShtag", cmdSetCusShtag);
}

}  // namespace tw::host
