// The rows of a variable-length report entry: row tags, row keys, sort and filter settings,
// and the conversion into a fixed report.
#include <vector>

#include "core/cell_code.h"
#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "core/work_folders.h"
#include "model/border_mgr.h"
#include "model/cell.h"
#include "model/prop_text.h"
#include "model/defs/dataset.h"
#include "model/defs/report_records.h"
#include "model/defs/task_vocabulary.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/task/data/report_data2.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"

namespace tw::model {
namespace {

constexpr const char* kOnlyPlanar = "对变长表才能设置数据过滤条件";

}  // namespace

// Both the type word and the object's class must match. The report is loaded on the way, so a
// reader's failure can surface here as well as the fixed message.
TReport2& TReportProxy::RequirePlanar() {
  TReport2* planar = RptType == kPlanarType ? dynamic_cast<TReport2*>(GetReport()) : nullptr;
  if (!planar) throw core::Exception(kOnlyPlanar);
  return *planar;
}

// The settings are stored in the report, and the row data has to take them over before it sorts
// again. Without row data of this class the stored settings simply wait.
void TReportProxy::ApplyRowSettings() {
  if (auto* rows = dynamic_cast<TReportData2Impl*>(GetPlanarData())) {
    rows->ApplySortSettings();
    rows->Resort();
  }
}

void TReportProxy::SetSortFields(const std::string& text) {
  TReport2& planar = RequirePlanar();
  // Works on a copy of the whole settings and writes it back, so replacing the sort fields keeps
  // the filter texts.
  TReport2SortInfo info = planar.SortInfo();
  info.fields = ParseSortFields(text);
  planar.SetSortInfo(info);
  ApplyRowSettings();
}

void TReportProxy::AddSortFields(const std::string& text) {
  if (RptType != kPlanarType) return;
  TReport2& planar = RequirePlanar();
  TReport2SortInfo info = planar.SortInfo();
  std::vector<std::string> pairs;
  core::SplitToArray(&pairs, text, ";");
  for (const std::string& pair : pairs) {
    const auto [rawName, value] = core::SplitAtChar(pair, '=');
    const std::string name = TrimText(text::AnsiUpperCase(rawName));
    if (name.empty()) continue;
    // The pointer is used only within this round, since a later emplace_back may move the list's
    // elements.
    TSortFieldInfo* field = nullptr;
    for (TSortFieldInfo& f : info.fields)
      if (text::AnsiUpperCase(f.fieldName) == name) field = &f;
    if (!field) field = &info.fields.emplace_back(TSortFieldInfo{name, false});
    // A new field starts as ascending, so "QTY=!" on an unlisted QTY makes it descending, and the
    // same call again makes it ascending.
    field->descending = value == "!" ? !field->descending : text::AnsiUpperCase(value) != "TRUE";
  }
  planar.SetSortInfo(info);
  ApplyRowSettings();
}

void TReportProxy::SetDataFilter(const std::string& formula) {
  TReport2& planar = RequirePlanar();
  TReport2SortInfo info = planar.SortInfo();
  info.text1 = formula;
  // A formula that does not compile throws here, before SetSortInfo, so the previous filter stays
  // in force.
  info.text2 = CompileExp(formula, true);
  planar.SetSortInfo(info);
  ApplyRowSettings();
}

// text1 keeps the formula as typed even when it is rejected; only the compiled text2 is emptied. A
// leading 'L' in the compiled text is what marks a condition.
void TReportProxy::SetDataFilterQuiet(const std::string& formula) {
  if (RptType != kPlanarType) return;
  TReport2& planar = RequirePlanar();
  TReport2SortInfo info = planar.SortInfo();
  info.text1 = formula;
  std::string compiled = CompileExp(formula, false);
  // Only a condition can filter rows.
  if (!compiled.empty() && compiled[0] != 'L') compiled.clear();
  info.text2 = compiled;
  planar.SetSortInfo(info);
  ApplyRowSettings();
}

// ---- row tags and keys

std::string TReportProxy::GetRowPTag(int row) {
  // Reading a tag moves the record set to the given row and leaves it there. Callers that depend
  // on the current row must save and restore it themselves.
  TReport2* planar = GetPlanarReport();
  if (!planar || !planar->HasPTagField() || !Dataset_ || !Dataset_->SetRecNo(row)) return {};
  return Dataset_->GetStringByName("PTAG");
}

bool TReportProxy::IsRowPTagSet(int row) { return GetRowPTag(row) == "1"; }

// Does not check that the field exists; SetRowPTag and SetRowPDate do that first. The record set
// stays on the written row.
void TReportProxy::WriteRowField(int row, const char* field, const std::string& value) {
  if (!Dataset_ || !Dataset_->SetRecNo(row)) return;
  Dataset_->SetStringByName(field, value);
  Dataset_->Post(true);
}

void TReportProxy::SetRowPTag(int row, const std::string& value) {
  TReport2* planar = GetPlanarReport();
  if (planar && planar->HasPTagField()) WriteRowField(row, "PTAG", value);
}

void TReportProxy::SetRowPDate(int row, const std::string& value) {
  TReport2* planar = GetPlanarReport();
  if (planar && planar->HasPDateField()) WriteRowField(row, "PDATE", value);
}

void TReportProxy::ResetPTags(const std::string& bbq, const std::string& id,
                              const std::string& type_) {
  TReport2* planar = GetPlanarReport();
  if (!planar || !planar->HasPTagField() || !Dataset_) return;
  const std::string key = Task_->MakeBbhKey(bbq, id, type_) + "0";
  // Visits each row matching the unit's key, and posts only those whose tag is "1". The current
  // row is not restored afterwards.
  for (bool found = Dataset_->Seek(key); found; found = Dataset_->SeekNext(key)) {
    if (Dataset_->GetStringByName("PTAG") != "1") continue;
    Dataset_->SetStringByName("PTAG", "0");
    Dataset_->Post(true);
  }
}

// Each part is brought to its cell's data length, so parts keep fixed offsets: lengths 4 and 3
// make a key of 7 characters whatever the values are.
std::string TReportProxy::GetPlanarKey() {
  TReport2* planar = GetPlanarReport();
  if (!planar || !Dataset_) return {};
  std::string key;
  TDataCell* code = planar->GetCodeCell();
  if (code)
    key = FitToWidth(Dataset_->GetStringByName(code->GetDbFieldName()), code->GetDataLen(), ' ');
  for (const std::string& name : planar->KeyCells) {
    TDataCell* cell = planar->FindDataCell(name);
    // The code cell already leads the key, so it is not added twice when it is also listed among
    // the key cells.
    if (!cell || cell == code) continue;
    key += FitToWidth(Dataset_->GetStringByName(cell->GetDbFieldName()), cell->GetDataLen(), ' ');
  }
  return key;
}

// ---- conversion into a fixed report

std::string TReportProxy::GetRptType() { return ConvertingToBasic_ ? kBasicType : RptType; }

void TReportProxy::SaveAsBasicFile(const std::string& fileName) {
  // While the flag is set GetRptType answers "basic", which is the type the saver is to see. It
  // must be cleared on the failure path too, or the entry would go on reporting the wrong type.
  ConvertingToBasic_ = true;
  try {
    TTaskReportSaver saver(*GetReport(), *this);
    saver.SaveToFile(fileName);
  } catch (...) {
    ConvertingToBasic_ = false;
    throw;
  }
  ConvertingToBasic_ = false;
}

// Copies the report by writing it to a temporary file and loading that into a new entry. The entry
// joins the task only once it is filled, so a failure on the way leaves the task's list unchanged
// and the entry is destroyed with its pointer.
TReportProxy& TReportProxy::ConvertPlanarToFixed() {
  TReport2& source = RequirePlanar();
  const std::string name = "COPY" + RptName;
  auto entry = std::make_unique<TReportProxy>(*Task_, name, kBasicType, "变长表" + RptName + "转换",
                                              Alias, Grp, name);
  const std::string temp = core::getTempFileName(".tmp");
  try {
    SaveAsBasicFile(temp);
    entry->LoadReport(nullptr, temp);
  } catch (const std::exception&) {
    // Whatever the saver or reader raised is replaced by one message, after the temporary file and
    // its "~.bak" companion are deleted.
    core::ShellDeletePath(temp);
    core::ShellDeletePath(temp + "~.bak");
    throw core::Exception("转换变长表:" + RptName + "失败!");
  }
  core::ShellDeletePath(temp);
  core::ShellDeletePath(temp + "~.bak");
  entry->ConvertedFrom = RptName;
  FillConvertedRows(source, *entry->Report());
  // Taken before the move: the object keeps its address when ownership passes to the task, so the
  // reference holds for as long as the task keeps the entry.
  TReportProxy& added = *entry;
  Task_->AddConvertedReport(std::move(entry));
  return added;
}

void TReportProxy::FillConvertedRows(TReport2& source, TReport& target) {
  const int dataRow = source.GetDataRow();
  IRpData2* rows = GetPlanarData();
  if (dataRow < 0 || !rows) return;
  // The unit's rows as the view shows them, one value list per row (columns where a data cell
  // of the data row starts).
  std::vector<std::vector<std::pair<int, std::string>>> values;
  // Walking the rows moves the current record, so its number is kept and restored below when there
  // was one.
  const int saved = rows->GetRecNo();
  for (rows->First(); !rows->Eof(); rows->Next()) {
    auto& row = values.emplace_back();
    for (int c = 0; c < source.ColCount(); ++c)
      if (auto* cell = dynamic_cast<TDataCell*>(source.GetOriginCell(dataRow, c)))
        row.emplace_back(c, rows->GetStringByName(cell->GetName()));
  }
  if (saved > 0) rows->SetRecNo(saved);
  // The data row already serves the first value list, so three rows need two extra ones. With no
  // rows this is -1: the grid stays as it is and no value is written.
  const int extra = static_cast<int>(values.size()) - 1;
  TReportDraw& draw = target.GetDraw();
  if (extra > 0) {
    const int oldRows = target.RowCount();
    target.SetRowCount(oldRows + extra);
    // The border table must grow before CopyGridRow runs, because that writes borders at the new
    // row positions.
    draw.Borders().SetTableSize(target.RowCount(), target.ColCount());
    // Rows below the data row move down, the bottom one first.
    for (int r = oldRows - 1; r > dataRow; --r) CopyGridRow(target, r, r + extra);
    // Runs after the lower rows have moved away. With data row 4 and two extra rows, old row 5
    // goes to 7, then row 4 is repeated into 5 and 6.
    for (int i = 1; i <= extra; ++i) CopyGridRow(target, dataRow, dataRow + i);
  }
  for (size_t i = 0; i < values.size(); ++i)
    for (const auto& [col, value] : values[i])
      if (auto* cell = dynamic_cast<TDataCell*>(target.GetOriginCell(dataRow + static_cast<int>(i), col)))
        cell->SetValue(value);
  // Cells have been placed and renamed, so lookups built when the report was loaded no longer
  // match the grid.
  target.RebuildIndexes();
}

void TReportProxy::CopyGridRow(TReport& report, int from, int to) {
  TReportDraw& draw = report.GetDraw();
  for (int c = 0; c < report.ColCount(); ++c) {
    TCell* cell = report.GetOriginCell(from, c);
    // Done before the null check, so positions without an origin cell, such as the rest of a
    // merged cell, get their borders too.
    draw.Borders().SetBorder(to, c, draw.Borders().GetBorder(from, c));
    if (!cell) continue;
    int firstCol, firstRow, colSpan, rowSpan;
    draw.GetCellArea(from, c, firstCol, firstRow, colSpan, rowSpan);
    // The copy keeps its column span but is always one row high, so a cell spanning several rows
    // cannot reach into the next repeated row.
    TCell& copy = report.PlaceNewCell(cell->GetCellType(), to, c, 1, colSpan);
    copy.Assign(*cell);
    // What a cell keeps apart from its stored text (a caption's text) comes with its own text.
    copy.SetPropText(cell->GetPropText());
    if (auto* data = dynamic_cast<TDataCell*>(&copy)) {
      // Named after its new position, and only after Assign and SetPropText, so that nothing they
      // copy can overwrite it. Repeated rows would otherwise share cell and field names.
      const std::string name = core::GetCellNameByRowCol(to, c);
      data->SetName(name);
      data->SetFieldName(name);
    }
  }
  draw.SetStoredRowHeight(to, draw.StoredRowHeight(from));
}

}  // namespace tw::model
