/*
 * Appends rows to a variable-length report for one unit, taking them from a grid that a plan
 * fills. CopyRowsForPlan sets up a copier, Run fills the source and existing grids, and Apply then
 * adds a report row per source row and stores its cells. A value belongs to the entry of Cells
 * with the same index, so fillers must keep that order. Report, the unit fields, Cells and
 * FillSource have to be set before Run, and Reset has to come before Cells is filled because it
 * empties the list.
 */
#include "server/plans/copy_cells.h"

#include <cstdio>

#include "core/key_value.h"
#include "core/memo_grid.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "model/api/interface_types.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/api/cell_interfaces.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/defs/task_vocabulary.h"
#include "model/defs/codes/code_text.h"
#include "model/prop_text.h"
#include "model/task/report_proxy.h"
#include "platform/text/gbk.h"
#include "platform/vcl/string_list.h"
#include "server/plans/init_data_plan.h"

namespace tw::server {

namespace {

// A function-local static is built on first use, so the setter may run during start-up whatever
// the order in which other globals are built.
TCalcViewProvider& CalcViewProvider() {
  static TCalcViewProvider provider;
  return provider;
}

std::vector<std::string> RowValues(const core::TMemoGrid& grid, int row) {
  const vcl::TStringList& fields = grid.GetRow(row)->Fields();
  std::vector<std::string> values;
  for (int i = 0; i < fields.Count(); ++i) values.push_back(fields[i]);
  return values;
}

// An index past the end reads as blank, so a source row shorter than Cells needs no padding before
// it gets here.
std::string ValueAt(const std::vector<std::string>& values, size_t i) {
  return i < values.size() ? model::TrimText(values[i]) : std::string();
}

}  // namespace

void SetCalcViewProvider(TCalcViewProvider provider) {
  CalcViewProvider() = std::move(provider);
}

// Splits one spec. "* A > B" gives Key true, Source "A" and Target "B". A plain "A" has no arrow,
// so Source and Target are both "A". The star is recognised only as the first non-blank character.
TCopyCellinfo ReadCopyCellinfo(const std::string& spec) {
  TCopyCellinfo info;
  std::string text = model::TrimText(spec);
  if (!text.empty() && text[0] == '*') {
    info.Key = true;
    text.erase(0, 1);
  }
  const size_t arrow = text.find('>');
  info.Source = model::TrimText(text.substr(0, arrow));
  info.Target = arrow == std::string::npos ? info.Source : model::TrimText(text.substr(arrow + 1));
  return info;
}

TCopyCellsCalcFactory::TCopyCellsCalcFactory(TinitplaDataPlan* plan, bool sortedGrids)
    : Plan_(plan),
      SourceRows_(std::make_unique<core::TMemoGrid>()),
      ExistingRows_(std::make_unique<core::TMemoGrid>()) {
  SourceRows_->SetSorted(sortedGrids);
  ExistingRows_->SetSorted(sortedGrids);
}

TCopyCellsCalcFactory::~TCopyCellsCalcFactory() = default;

void TCopyCellsCalcFactory::Reset() {
  Cells.clear();
  SourceRows_->Clear();
  ExistingRows_->Clear();
}

void TCopyCellsCalcFactory::AddMessage(const std::string& text) {
  if (!model::TrimText(text).empty()) Messages_.push_back(text);
}

std::string TCopyCellsCalcFactory::ReportText() {
  const std::string caption = Report->getCaption();
  return Report->getName() + (caption.empty() ? "" : "(" + caption + ")");
}

int TCopyCellsCalcFactory::Run() {
  bool anyKey = false;
  for (const TCopyCellinfo& cell : Cells) anyKey = anyKey || cell.Key;
  // With no cell marked, the whole row acts as the key: specs "A" and "B" are then treated like
  // "*A" and "*B". This must happen before any RowKey call, since RowKey leaves unmarked cells
  // out.
  if (!anyKey)
    for (TCopyCellinfo& cell : Cells) cell.Key = true;
  if (FillSource) FillSource(*this, *SourceRows_);
  if (FillExisting)
    FillExisting(*this, *ExistingRows_);
  else
    ReadExistingRows();
  return Apply();
}

// Default for FillExisting: collects the unit's present rows, one per distinct key. The first row
// with a key is kept and later ones with the same key are dropped. A unit without data leaves the
// grid empty.
void TCopyCellsCalcFactory::ReadExistingRows() {
  ExistingRows_->Clear();
  const core::Ref<model::IReportData2> data = Report->getData2();
  if (!data || !data->seekBbh(Period, UnitId, UnitType, false)) return;
  for (bool row = data->First(); row; row = data->next()) {
    std::vector<std::string> values;
    for (const TCopyCellinfo& cell : Cells) {
      model::TRpDataCellInfo info;
      // An unknown target cell ends the run here, before Apply has appended anything.
      if (!Report->getDataCellInfoByName(cell.Target, &info))
        throw core::Exception("Can not find cell " + cell.Target + " when initpladata!");
      values.push_back(data->getStringByName(cell.Target));
    }
    // Exactly one value was pushed per entry of Cells, which is the index match RowKey relies on.
    const std::string key = RowKey(values);
    if (ExistingRows_->IndexOfRow(key) >= 0) continue;
    vcl::TStringList& fields = ExistingRows_->GetRow(ExistingRows_->AddRow(key))->Fields();
    for (const std::string& value : values) fields.Add(value);
  }
}

// Asks the plan's ConvertValue hook about a value. Without a plan or a hook the value is accepted
// unchanged. The value is passed by reference, so a rewrite by the hook is what the caller goes on
// to use. A rejection returns false and adds a message only when listRejection is set, which lets
// Apply avoid listing a key cell twice.
bool TCopyCellsCalcFactory::Accepts(std::string& value, const std::string& target,
                                    bool storing, bool listRejection) {
  if (!Plan_ || !Plan_->ConvertValue) return true;
  std::string message;
  if (Plan_->ConvertValue(*Plan_, storing, Report->getName(), message, value, target))
    return true;
  if (listRejection)
      AddMessage("初始化报表" + Report->getName() + "的表元" + target + "时出现错误，原因是：" +
               message);
  return false;
}

// Joins the key cells of a row, each fitted to its data length. The fixed widths keep neighbouring
// values apart: without them "1","23" and "12","3" would both give "123". An unknown target cell
// raises an exception and so ends the run.
std::string TCopyCellsCalcFactory::RowKey(const std::vector<std::string>& values) {
  std::string key;
  for (size_t i = 0; i < Cells.size(); ++i) {
    const TCopyCellinfo& cell = Cells[i];
    if (!cell.Key) continue;
    model::TRpDataCellInfo info;
    if (!Report->getDataCellInfoByName(cell.Target, &info) || !info.cell)
      throw TCopyCellsCalcFactroy_Exception(
          cell.Target + "不是报表" + ReportText() + "的表元或者不存在!", ReportText());
    std::string value = ValueAt(values, i);
    // A rejected value counts as blank in the key, so the row still gets a key of full width and
    // the run goes on.
    if (!Accepts(value, cell.Target, false, true)) value.clear();
    long double number = 0;
    // Numbers are brought to the cell's decimals first, so that equal values give equal keys: with
    // two decimals, "1.5" and "1.50" both become "1.50". Text that does not parse as a number is
    // kept as it is.
    if (info.dataType == 'N' && !value.empty() && core::TryParseFloat(value, &number)) {
      value = core::FloatToFixedText(number, info.decLen);
    }
    key += model::FitToWidth(value, info.dataLen, ' ');
  }
  return key;
}

// Builds the key Apply seeks by: the unit's key, "0", then each unique-key cell's value fitted to
// its length, in the order of keyCells. Names are matched against Target without regard to case,
// and if several entries share a target the last one counts. A key cell that is blank or not among
// the copied cells raises an exception, which ends the run.
std::string TCopyCellsCalcFactory::D2Key(const std::vector<std::string>& keyCells,
                                         const std::vector<std::string>& values) {
  std::string key = Report->getTask()->MakeBbhKey(Period, UnitId, UnitType) + "0";
  for (const std::string& name : keyCells) {
    model::TRpDataCellInfo info;
    if (!Report->getDataCellInfoByName(name, &info)) throw core::Exception("没找到关键字");
    std::string value;
    for (size_t i = 0; i < Cells.size(); ++i)
      if (text::AnsiSameText(Cells[i].Target, name)) value = ValueAt(values, i);
    if (value.empty()) throw core::Exception("关键字表元的值不能为空!");
    key += model::FitToWidth(value, info.dataLen, ' ');
  }
  return key;
}

// Evaluates the expression of a "calc" value. The placeholders are filled from the current view
// first, and the result is then evaluated by the report that view shows. If no such report is
// found, the one from getXxb is used, and without a proxy the value is an empty string.
std::string TCopyCellsCalcFactory::CalcValue(const std::string& expression) {
  model::ITask& task = *Report->getTask();
  TCalcViewState view;
  const bool hasView = CalcViewProvider() && CalcViewProvider()(task, view);
  // A provider that answers false may already have filled part of the state, so it is reset to
  // blanks.
  if (!hasView) view = TCalcViewState();
  const std::string exp = model::FillPlaceholders(
      expression,
      {{"$CELLVALUE", view.CellValue}, {"$CELL", view.CellName}, {"$RPT", view.ReportName}},
      true);
  core::Ref<model::IReport> target = task.getReportByName(view.ReportName);
  if (!target) target = task.getXxb();
  model::TReportProxy* proxy = target ? target->GetReportProxy() : nullptr;
  return proxy ? proxy->EvaluateExp(exp) : std::string();
}

// Turns the source grid into report rows and returns how many were appended. The settings that
// hold for the whole report, its unique-key cells and its code dictionary, are looked up once
// before the loop.
int TCopyCellsCalcFactory::Apply() {
  const core::Ref<model::IReportData2> data = Report->getData2();
  if (!data) return 0;
  // An empty list switches the duplicate check off. It is filled only for a report where isReport2
  // holds and D2KeyUnique is "TRUE" in any letter case.
  std::vector<std::string> keyCells;
  if (Report->isReport2() && text::AnsiUpperCase(Report->getProperty("D2KeyUnique")) == "TRUE")
    core::CutStrToList(Report->getProperty("D2KeyCells"), ",", &keyCells);
  std::string codeCell;
  const model::TCode* group = nullptr;
  if (Report->isReport2()) {
    codeCell = Report->getProperty("CodeCell");
    const core::Ref<model::IContextCell> cell =
        codeCell.empty() ? nullptr : Report->getICellByName(codeCell);
    model::TCodeDictionary* dictionary = Report->getTask()->getCodeMgr();
    // The group stays null when the code cell, the dictionary or the code is not found, and then
    // no row is marked.
    if (cell && dictionary) group = dictionary->findCode(cell->getProperty("code"));
  }
  int count = 0;
  for (int row = 0; row < SourceRows_->RowCount(); ++row) {
    const std::vector<std::string> values = RowValues(*SourceRows_, row);
    // Built for its checks and messages: rows are always appended, never merged by this key.
    RowKey(values);
    // A source row whose unique key is already in the data is skipped: nothing is appended,
    // counted or notified for it.
    if (!keyCells.empty() && data->Seek(D2Key(keyCells, values))) continue;
    data->addBbh(Period, UnitId, UnitType, UnitName);
    bool written = false;
    for (size_t i = 0; i < Cells.size(); ++i) {
      const TCopyCellinfo& cell = Cells[i];
      std::string value = ValueAt(values, i);
      // A blank value is not stored, so it leaves the new row's cell as addBbh set it up.
      if (value.empty()) continue;
      // A key cell's rejection was listed when its key was built.
      if (!Accepts(value, cell.Target, true, !cell.Key)) {
        // After a rejection, a cell of type 'I' or 'N' gets "0", while a cell of another type or
        // an unknown one is left unwritten.
        model::TRpDataCellInfo info;
        if (!Report->getDataCellInfoByName(cell.Target, &info) ||
            (info.dataType != 'I' && info.dataType != 'N'))
          continue;
        value = "0";
      }
      // Only the first word decides: "calc A+B" evaluates "A+B" and a bare "calc" evaluates an
      // empty expression, while "calculate" is stored as text. The check follows the hook, so a
      // value the hook rewrote to "calc ..." is evaluated too.
      const size_t blank = value.find(' ');
      if (value.substr(0, blank) == "calc")
        value = CalcValue(blank == std::string::npos ? "" : model::TrimText(value.substr(blank)));
      data->setStringByName(cell.Target, value);
      written = true;
      // Only a code the group holds with children marks its row: an unknown code is no
      // summary code.
      if (group && text::AnsiSameText(cell.Target, codeCell) &&
          group->FindCodeIndex(ValueAt(values, i)) >= 0 && !group->IsLeafNode(ValueAt(values, i)))
        data->setOption("1");
    }
    if (written) data->post(true);
    ++count;
    // Comes after the post, so a RowAdded handler runs once the row's values have been handed
    // over.
    if (Plan_) Plan_->NotifyRowAdded();
  }
  return count;
}

// Runs the copier once and synchronously, so what fill captures has to live only until this call
// returns. Exceptions from Run pass through to the caller.
int CopyRowsForPlan(TinitplaDataPlan& plan, const std::vector<std::string>& cells,
                    TCopyCellsCalcFactory::TGridFiller fill, const std::string& period,
                    const std::string& unitId, const std::string& unitName,
                    const std::string& unitType) {
  TCopyCellsCalcFactory copier(&plan, false);
  copier.Report = plan.Report();
  copier.FillSource = std::move(fill);
  copier.Period = period;
  copier.UnitId = unitId;
  copier.UnitType = unitType;
  copier.UnitName = unitName;
  copier.Reset();
  for (const std::string& cell : cells) copier.Cells.push_back(ReadCopyCellinfo(cell));
  const int count = copier.Run();
  // Rejected values are listed for the plan.
  plan.Messages.insert(plan.Messages.end(), copier.GetMessages().begin(), copier.GetMessages().end());
  return count;
}

}  // namespace tw::server
