/*
 * Serves every request on a report entry in two steps: Entry() proves the entry still exists, and
 * Report() loads its report when the answer needs more than the entry itself holds. Data and
 * drawing wrappers are made on first request and kept until the record set is swapped or the
 * report is loaded again. Writes come back from the data wrappers through the IDataWraperOwner
 * methods, which copy them into cells, mark the report modified and tell the task. Hiding rows and
 * columns for print keeps their old sizes here, so HidePrintRowsCols and RestoreHiddenRowsCols
 * work as a pair on the same lists.
 */
#include "model/wrappers/report_wraper.h"

#include <cmath>

#include "core/cell_code.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/defs/report_records.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

bool IsBlobType(char type) { return type == 'A' || type == 'G' || type == 'M' || type == 'X'; }

// Puts a data cell's description into one record. info.cell gets the address of the report's own
// cell, not a copy, so the record must not be used longer than the loaded report.
TRpDataCellInfo InfoOf(TDataCell& cell) {
  TRpDataCellInfo info;
  info.id = cell.Id();
  info.name = cell.GetName();
  info.dataType = cell.GetDataType();
  info.dataLen = cell.GetDataLen();
  info.decLen = cell.GetDecLen();
  info.cell = &cell;
  return info;
}

}  // namespace

TRpReportWraper::TRpReportWraper(TReportProxy& entry)
    : core::TMyInterfacedObject(true), Entry_(&entry), EntryLife_(entry.LifeWatch()) {}

// Detaches before the members go, because Draw_ is the only way from here to the drawing wrapper.
// If no drawing was ever asked for, the cast of the null pointer gives null and nothing is done.
TRpReportWraper::~TRpReportWraper() {
  // Cell wrappers may outlive this wrapper through their drawing wrapper.
  if (auto* draw = dynamic_cast<TRpReportDrawWraper*>(Draw_.get())) draw->Detach();
}

// Entry_ is a plain pointer that does not keep the entry alive, so the check has to come before it
// is used. Methods that use Entry_ directly do so only after a call to Entry() in the same method.
TReportProxy& TRpReportWraper::Entry() {
  EntryLife_.Check(kLifeReport);
  return *Entry_;
}

// Never returns a missing report: it raises with the report's name instead, so callers use the
// result without a null test.
TReport& TRpReportWraper::Report() {
  TReport* report = Entry().GetReport();
  if (!report) throw core::Exception("报表不存在:" + Entry_->RptName);
  return *report;
}

// Null when the loaded report is not a TReport2. It loads the report, so callers ask isReport2()
// first, which needs only the entry's type text.
TReport2* TRpReportWraper::Planar() { return dynamic_cast<TReport2*>(&Report()); }

// ---- identity

std::string TRpReportWraper::getName() { return Entry().RptName; }
std::string TRpReportWraper::getCaption() { return Entry().Caption; }
std::string TRpReportWraper::getAlias() { return Entry().Alias; }
std::string TRpReportWraper::getType() { return Entry().RptType; }
std::string TRpReportWraper::GetGroup() { return Entry().Grp; }
bool TRpReportWraper::isReport2() { return Entry().RptType == "planar"; }
bool TRpReportWraper::isXxb() { return Entry().RptType == "xxb"; }
bool TRpReportWraper::isDataReport() { return Entry().IsDataReport(); }
TReportProxy* TRpReportWraper::GetReportProxy() { return &Entry(); }
std::string TRpReportWraper::getStructureHash() { return Report().Hash; }

// ---- data and drawing

core::Ref<IDataset> TRpReportWraper::SwapData(const core::Ref<IDataset>& dataset) {
  TReportProxy& entry = Entry();
  if (entry.Dataset() == dataset) return {};
  // This reference keeps the old record set alive for the caller while the entry takes the new
  // one. An empty result means either that the same set was passed and nothing changed, or that
  // the entry had no set before.
  core::Ref<IDataset> old = entry.Dataset();
  entry.SetDataset(dataset);
  // Both wrappers were built around the old record set; dropping them makes the next getData or
  // getData2 build one on the new set.
  Data_ = nullptr;
  Data2_ = nullptr;
  return old;
}

// A planar report is answered by getData2, so Data_ is filled only for the other report types.
core::Ref<IReportData> TRpReportWraper::getData() {
  if (isReport2()) return getData2();
  if (!Data_) Data_ = core::MakeRef<TRpReportWraperData>(*this, Life_.Watch(), Entry().Dataset());
  return Data_;
}

// Returns an empty reference for a report that is not planar; callers must test it.
core::Ref<IReportData2> TRpReportWraper::getData2() {
  if (!isReport2()) return {};
  TReportProxy& entry = Entry();
  // The task's flag is read on every call, and the two kinds of wrapper have separate caches, so a
  // change of the flag takes effect at the next call.
  if (entry.Task().Report2UseView()) {
    if (!View_) {
      Report();  // the row view belongs to the loaded report
      View_ = core::MakeRef<TRpReportData2ViewImpl>(*this, Life_.Watch(), entry.Dataset(),
                                                    core::Ref<IRpData2>(entry.GetPlanarData()));
    }
    return View_;
  }
  if (!Data2_)
    Data2_ = core::MakeRef<TRpReportWraperData2>(*this, Life_.Watch(), entry.Dataset());
  return Data2_;
}

core::Ref<IReportDraw> TRpReportWraper::getDraw() {
  TReport& report = Report();
  // A report loaded again has a new drawing: the old wrapper cannot serve it.
  if (Draw_ && DrawnReport_ != &report) {
    // Detached before the reference is dropped, since a script may still hold the old wrapper and
    // it can no longer be reached from here afterwards.
    static_cast<TRpReportDrawWraper*>(Draw_->GetImplementingObject())->Detach();
    Draw_ = nullptr;
  }
  if (!Draw_) {
    Draw_ = MakeDrawWraper(this, report.GetDraw());
    // Remembered together with Draw_: the comparison above relies on the two always being set as a
    // pair.
    DrawnReport_ = &report;
  }
  return Draw_;
}

// Asks the wrapper from getDraw for its second interface, so both calls lead to the same drawing
// object.
core::Ref<IReportDraw2> TRpReportWraper::getDraw2() {
  if (!isReport2()) return {};
  return core::RefQuery<IReportDraw2>(getDraw());
}

// ---- cells

int TRpReportWraper::getDataCellCount() { return Report().getDataCellCount(); }

// With no data cell at i the result is a default record, not an error.
TRpDataCellInfo TRpReportWraper::getDataCellInfoByIndex(int i) {
  TDataCell* cell = Report().getDataICell(i);
  return cell ? InfoOf(*cell) : TRpDataCellInfo();
}

// FindCell may find a cell that holds no data; the cast turns that into "not found". info may be
// null to ask only whether the cell exists, and it is left untouched when the result is false.
bool TRpReportWraper::getDataCellInfoByName(const std::string& nm, TRpDataCellInfo* info) {
  auto* cell = dynamic_cast<TDataCell*>(Report().FindCell(nm));
  if (!cell) return false;
  if (info) *info = InfoOf(*cell);
  return true;
}

bool TRpReportWraper::IsBlobDataCell(int i) {
  TDataCell* cell = Report().getDataICell(i);
  return cell && IsBlobType(cell->GetDataType());
}

int TRpReportWraper::getCellCount() { return Report().GetCellCount(); }

// i counts all the report's cells, while getDataICell counts only data cells. An unknown index
// returns empty before any drawing wrapper is made.
core::Ref<IContextCell> TRpReportWraper::getICellByIndex(int i) {
  TCell* cell = Report().GetCell(i);
  if (!cell) return {};
  core::Ref<IReportDraw> draw = getDraw();
  auto* wraper = static_cast<TRpReportDrawWraper*>(draw->GetImplementingObject());
  return wraper->HandOut(wraper->Draw().FindContextCell(cell));
}

core::Ref<IContextCell> TRpReportWraper::getICellByName(const std::string& nm) {
  return getDraw()->getContextCellByName(nm);
}

core::Ref<IContextCell> TRpReportWraper::getICellByRowCol(int row, int col) {
  return getICellByName(core::GetCellNameByRowCol(row, col));
}

core::Ref<IContextCell> TRpReportWraper::getDataICell(int i) {
  TDataCell* cell = Report().getDataICell(i);
  return cell ? getICellByName(cell->GetName()) : core::Ref<IContextCell>();
}

// ---- print options

TrpfPrintOption TRpReportWraper::getPrintOption() { return Report().PrintOption; }

// Marking comes first, and it marks the report even when the new options equal the old ones.
void TRpReportWraper::setPrintOption(const TrpfPrintOption& value) {
  MarkDataChanged();
  Report().PrintOption = value;
}

TrpfInsertPrintOption TRpReportWraper::GetInsertPrintOption() {
  return Report().InsertPrintOption;
}

void TRpReportWraper::SetInsertPrintOption(const TrpfInsertPrintOption& value) {
  MarkDataChanged();
  Report().InsertPrintOption = value;
}

// ---- properties and formulas

std::string TRpReportWraper::getProperty(const std::string& nm) {
  TReport& report = Report();
  TReport2* planar = dynamic_cast<TReport2*>(&report);
  // The special names are compared without regard to case and are tried before the stored
  // properties, so a stored property with one of these names is not reached here.
  const auto is = [&nm](const char* name) { return text::AnsiSameText(nm, name); };
  if (is("CodeCell")) return planar ? planar->CodeCellName : std::string();
  if (is("planar.keycells") || is("D2KeyCells"))
    return planar ? planar->GetKeyCellsText() : std::string();
  if (is("planarDataDisplayCondition"))
    return planar ? planar->SortInfo().text1 : std::string();
  // Unlike the names above, this prefix must match in case. Only the first dot splits the name:
  // "addprops.a.b" looks up "a.b" among the additional properties.
  if (nm.rfind("addprops.", 0) == 0)
    return report.AddProps().getValueDef(nm.substr(nm.find('.') + 1), "");
  if (is("bkpicture")) return report.BackgroundPicture.fileName;
  return report.Properties().getValueDef(nm, "");
}

int TRpReportWraper::getPropertyInt(const std::string& nm) {
  // This one comes from the task's options, so it is answered without loading the report.
  if (text::AnsiSameText(nm, "Tabfmt")) return Entry().Task().Options().getInt(nm, 0);
  return Report().Properties().getInt(nm, 0);
}

bool TRpReportWraper::getPropertyBool(const std::string& nm) {
  // Stored under another name: "Automultisum" reads the property "D2SubHJ".
  if (text::AnsiSameText(nm, "Automultisum"))
    return Report().Properties().getBool("D2SubHJ", false);
  if (text::AnsiSameText(nm, "isvisible")) return IsVisible();
  return Report().Properties().getBool(nm, false);
}

std::string TRpReportWraper::calcHzExp(const std::string& hzexp) {
  TReport& report = Report();
  std::string result = report.Host().EvaluateCompiled(report, hzexp);
  // The evaluator's special results are turned into text for scripts: "NULL" becomes an empty
  // string and the single character 3 becomes "ERR". Other results pass unchanged.
  if (result == "NULL") return {};
  if (result == "\x03") return "ERR";
  return result;
}

std::string TRpReportWraper::ZzToHz(const std::string& exp) {
  return Entry().CompileExp(exp, true);
}

core::Ref<ITask> TRpReportWraper::getTask() {
  TTask& task = Entry().Task();
  return task.GetITask(task.Report2UseView());
}

// ---- planar reports

bool TRpReportWraper::HasHjRow() {
  TReport2* planar = isReport2() ? Planar() : nullptr;
  return planar && planar->HasTotalRow();
}

// Returns -1 for a report that is not planar, as GetFirstDataRow does.
int TRpReportWraper::GetHjRow() {
  TReport2* planar = isReport2() ? Planar() : nullptr;
  return planar ? planar->GetHjRow() : -1;
}

int TRpReportWraper::GetFirstDataRow() {
  TReport2* planar = isReport2() ? Planar() : nullptr;
  return planar ? planar->GetDataRow() : -1;
}

core::Ref<IReport> TRpReportWraper::GetBasicReport() {
  // Converted when asked, so that it holds the rows as they are now (a conversion made earlier
  // would show the rows of its own time); it replaces that earlier one among the added reports.
  if (!isReport2()) return {};
  return Entry().ConvertPlanarToFixed().GetIReport();
}

void TRpReportWraper::setPlanarDataDisplayCondition(const std::string& zzexp) {
  TReport2* planar = isReport2() ? Planar() : nullptr;
  if (!planar) return;
  // Works on a copy so that the other sort settings are kept. text1 holds the condition as
  // written, which getProperty gives back, and text2 its compiled form; both must be set together.
  // If compiling raises, the old condition stays in force.
  TReport2SortInfo info = planar->SortInfo();
  info.text1 = zzexp;
  info.text2 = Entry().CompileExp(zzexp, false);
  planar->SetSortInfo(info);
}

int TRpReportWraper::GetD2GatherType() { return Report().GatherType; }

bool TRpReportWraper::IsGatherReport2() {
  // Read before the type test, so the report is loaded even when it is not planar.
  const int kind = GetD2GatherType();
  return isReport2() && (kind == 1 || kind == 2);
}

// Lengths are compared in bytes. A value that already has the cell's length, or a name that is no
// data cell, returns the value as it came.
std::string TRpReportWraper::FitToCell(const std::string& value, const std::string& cellName) {
  auto* cell = dynamic_cast<TDataCell*>(Report().FindCell(cellName));
  if (!cell || cell->GetDataLen() == static_cast<int>(value.size())) return value;
  return FitToWidth(value, cell->GetDataLen(), ' ');
}

// Builds the key by joining the fitted values with no separator, code cell first and then the key
// cells in their listed order. The fixed widths are what keep the parts apart.
std::string TRpReportWraper::GetRowKeyText(const std::string& keys) {
  TReport2* planar = isReport2() ? Planar() : nullptr;
  if (!planar || keys.empty()) return {};
  const std::string keyCells = planar->GetKeyCellsText();
  const std::string& codeCell = planar->CodeCellName;
  if (keyCells.empty() && codeCell.empty()) return {};
  std::vector<std::string> values;
  core::SplitToArray(&values, keys, ",");
  // A list that is too short gives empty values, which are still fitted, so the remaining cells
  // keep their place in the key. Surplus values are ignored.
  const auto value = [&values](size_t i) { return i < values.size() ? values[i] : std::string(); };
  std::string result;
  if (!codeCell.empty()) result = FitToCell(value(0), codeCell);
  std::vector<std::string> cells;
  if (!keyCells.empty()) core::SplitToArray(&cells, keyCells, ",");
  // Value 0 belongs to the code cell, hence i + 1. With code cell A3, key cells "B3,C3" and keys
  // "01,02,03", 01 is fitted to A3, 02 to B3 and 03 to C3.
  for (size_t i = 0; i < cells.size(); ++i) result += FitToCell(value(i + 1), cells[i]);
  return result;
}

// Only "linkedmasterplanar" gives a text back. The copy command and unknown commands both return
// an empty string, so the result does not tell them apart.
std::string TRpReportWraper::exeCommand(const std::string& cmd, const std::string& param) {
  if (text::AnsiSameText(cmd, "linkedmasterplanar")) return Report().GetLinkedMasterPlanar();
  if (text::AnsiSameText(cmd, "copyDataToDetailReport")) Report().CopyDataToDetailReport(param);
  return {};
}

// ---- visibility

bool TRpReportWraper::IsVisible() { return Entry().IsVisible() && Report().IsVisible; }
bool TRpReportWraper::NeedAdjust() { return Entry().NeedsAdjust(); }

// ---- rows and columns that are not printed

int TRpReportWraper::SumColWidths(IReportDraw& draw) {
  const int count = static_cast<int16_t>(draw.getColCount());
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += draw.GetColWidth(i);
  return sum;
}

// x0 and w0 must be measured before the column widths change and w1 after. Each header keeps its
// own width; only its left edge moves, according to its alignment.
void TRpReportWraper::MoveHeaders(IReportDraw& draw, int x0, int w0, int w1) {
  const int x = draw.GetTopLeftPt().X;
  for (int i = 0; i < draw.getHeaderCount(); ++i) {
    view::TRect r = draw.getHeadRect(i);
    const int w = r.Width();
    int left = x;
    switch (static_cast<int>(draw.GetHeadAlign(i))) {
      // Scales the distance from the origin with the grid: with x0 = 10, w0 = 200 and w1 = 150, a
      // header at 110 goes to x + 75.
      case 0:
        // Without a width to scale by the header keeps its place relative to the origin.
        left = w0 == 0 ? x + (r.Left - x0)
                       : x + static_cast<int>(std::lround(
                                 static_cast<double>(r.Left - x0) / w0 * w1));
        break;
      // Alignment 2 ends at the grid's right edge and 3 is centred: with w1 = 150 and w = 50 they
      // start at x + 100 and x + 50.
      case 2: left = x + w1 - w; break;
      case 3: left = x + static_cast<int>(std::lround((w1 - w) / 2.0)); break;
      default: left = x; break;
    }
    r.Left = left;
    r.Right = left + w;
    draw.setHeadRect(i, r);
  }
}

void TRpReportWraper::RestoreHiddenRowsCols() {
  core::Ref<IReportDraw> draw = getDraw();
  draw->RefreshVisibility();
  const int x0 = draw->GetTopLeftPt().X;
  const int w0 = SumColWidths(*draw);
  // Stops at the shorter list: if hiding was broken off by an exception, some listed rows may have
  // no saved height yet.
  for (size_t i = 0; i < HiddenRows_.size() && i < SavedHeights_.size(); ++i)
    draw->SetRowHeight(HiddenRows_[i], SavedHeights_[i]);
  for (size_t i = 0; i < HiddenCols_.size() && i < SavedWidths_.size(); ++i)
    draw->SetColWidth(HiddenCols_[i], SavedWidths_[i]);
  MoveHeaders(*draw, x0, w0, SumColWidths(*draw));
  // Cleared so that a second restore does not put old sizes over later changes.
  HiddenRows_.clear();
  HiddenCols_.clear();
  SavedHeights_.clear();
  SavedWidths_.clear();
}

void TRpReportWraper::HidePrintRowsCols() {
  // Must come first: rows still hidden from an earlier call would otherwise be saved with height
  // 0, and their real sizes would be lost.
  RestoreHiddenRowsCols();
  core::Ref<IReportDraw> draw = getDraw();
  const int x0 = draw->GetTopLeftPt().X;
  const int w0 = SumColWidths(*draw);
  const TrpfPrintOption& option = Report().PrintOption;
  const int rows = draw->getRowCount(), cols = draw->getColCount();
  ParseRowColList(option.noPrintRow, rows, cols, true, HiddenRows_);
  ParseRowColList(option.noPrintCol, rows, cols, false, HiddenCols_);
  for (int row : HiddenRows_) {
    // Saved in the order of HiddenRows_, because restoring matches the two lists by position.
    SavedHeights_.push_back(draw->GetRowHeight(row));
    draw->SetRowHeight(row, 0);
  }
  for (int col : HiddenCols_) {
    SavedWidths_.push_back(draw->GetColWidth(col));
    draw->SetColWidth(col, 0);
  }
  MoveHeaders(*draw, x0, w0, SumColWidths(*draw));
}

std::string TRpReportWraper::CurrentRowValue(const std::string& field, std::optional<int> index) {
  TReportProxy& entry = Entry();
  // The view wrapper walks the row view, the planar data wrapper the record set.
  if (entry.Task().Report2UseView()) {
    IRpData2* view = entry.GetPlanarData();
    if (!view) return {};
    // The index is only a faster way to the field in the row view; without one the field is found
    // by name.
    return index ? view->GetStringByIndex(*index) : view->GetStringByName(field);
  }
  const core::Ref<IDataset>& data = entry.Dataset();
  return data ? data->GetStringByName(field) : std::string();
}

// Gives an index only while the row view is in use. No value tells the caller to go on by name,
// which is all the record set branch of CurrentRowValue reads by.
std::optional<int> TRpReportWraper::CurrentRowField(const std::string& field) {
  TReportProxy& entry = Entry();
  IRpData2* view = entry.Task().Report2UseView() ? entry.GetPlanarData() : nullptr;
  return view ? view->FieldIndexOf(field) : std::nullopt;
}

// ---- IDataWraperOwner

std::string TRpReportWraper::MakeBbhKey(const std::string& bbq, const std::string& id,
                                        const std::string& type_) {
  return Entry().Task().MakeBbhKey(bbq, id, type_);
}

int TRpReportWraper::UseridLen() { return Entry().Task().GetUseridLen(); }
std::string TRpReportWraper::UserNameCell() { return Entry().Task().UserNameCell(); }
std::string TRpReportWraper::CurrentBbq() { return Entry().Task().CurrentBbq; }
TBbh TRpReportWraper::CurrentBbh() { return Entry().Task().CurrentBbh; }

void TRpReportWraper::NotifyChange() {
  TTask& task = Entry().Task();
  core::Ref<ITask> intf = task.GetITask(task.Report2UseView());
  // The result is dropped on purpose: the lookup is made for the handler it runs in the task.
  if (intf) intf->FindReportObject(Entry_->RptName);
}

// The default data source keeps the current unit's values of a fixed report in its cells, and
// saving writes the cells over the row: a script's write to that row goes into the cell too, or
// the next save would put the old value back.
void TRpReportWraper::FieldWritten(IDataset& data, const std::string& field) {
  TReportProxy& entry = Entry();
  TTask& task = entry.Task();
  auto* report = dynamic_cast<TDataReport*>(entry.Report());
  if (!report || entry.IsPlanar() || task.DbDataFactoryActive() || task.CurrentBbh.id.empty()) return;
  // Both keys come from MakeBbhKey, so they are compared in the same form. A write to any other
  // unit's row must not reach the cells, which hold the current unit's values.
  const std::string rowKey = MakeBbhKey(data.GetStringByName("BBQ"), data.GetStringByName("USERID"),
                                        data.GetStringByName("BTYPE"));
  if (rowKey != MakeBbhKey(task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_)) return;
  TDataCell* cell = entry.IsXxb() && text::AnsiSameText(field, "USERNAME")
                        ? report->FindDataCell(task.UserNameCell())
                        : report->FindCellByDbFieldName(field);
  if (!cell) return;
  // Read back from the record set, so the cell gets the value as the set now holds it.
  cell->SetValue(data.GetStringByName(field));
  report->SetModified(true);
}

// Loads the report if needed; one that is not a TDataReport has no modified mark to set here and
// is passed over.
void TRpReportWraper::MarkDataChanged() {
  if (auto* data = dynamic_cast<TDataReport*>(&Report())) data->SetModified(true);
}

}  // namespace tw::model
