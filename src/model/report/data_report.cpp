/*
 * Answers reads and writes of report values by name or index, and works out the special rows and
 * cells of a planar report. Named access tries the report's own cells first, then the cell they
 * link to, and turns to the host's record set when there is no such cell; the float methods
 * convert and pass through the text methods. Formulas read through the bound data, which BindData
 * swaps while keeping the expression manager informed. The planar report finds its data row, code
 * cell and sort settings on demand and keeps them.
 */
#include "model/report/data_report.h"

#include "core/number_text.h"
#include "core/string_map.h"
#include "formula/calc_provider.h"
#include "model/cell.h"
#include "model/report/report_draw2.h"
#include "model/report/report_host.h"
#include "model/report/report_managers.h"
#include "platform/text/gbk.h"

namespace tw::model {

// ---- TDataReport

TDataReport::TDataReport(std::string type) : TReport(std::move(type)) {
  BoundData_ = this;
  if (IReportExpMgr* mgr = GetExpMgr()) mgr->SetReportData(this);
}

TDataReport::~TDataReport() = default;

// A cell that is no data cell stands for the one it links to. If that link leads to no data cell,
// the answer is empty text, and the record set is not asked.
std::string TDataReport::GetStringByName(std::string_view name) {
  TCell* cell = FindCell(std::string(name));
  if (!cell) {
    IDataset* dataset = Host().ReportDataset(Name);
    return dataset ? dataset->GetStringByName(name) : std::string();
  }
  if (!dynamic_cast<TDataCell*>(cell)) cell = GetLinkedCell(*cell);
  auto* data = dynamic_cast<TDataCell*>(cell);
  return data ? data->GetValue() : std::string();
}

void TDataReport::SetStringByName(std::string_view name, std::string_view value) {
  std::string cellName(name);
  const std::string xxb = Host().XxbName();
  // In the report whose name matches the host's XxbName, a write to USERNAME goes to the cell the
  // host gives for it.
  if (!xxb.empty() && text::AnsiSameText(xxb, Name) && text::AnsiSameText(cellName, "USERNAME"))
    cellName = Host().UserNameCell();
  TCell* found = FindCell(cellName);
  TCell* cell = found;
  TReport* owner = this;
  if (cell && !dynamic_cast<TDataCell*>(cell)) {
    // The linked cell may belong to another report; that owner, not this report, is then marked as
    // modified.
    owner = GetLinkedReport(*cell);
    cell = GetLinkedCell(*cell);
  }
  if (auto* data = dynamic_cast<TDataCell*>(cell)) {
    // Writing an equal value neither touches the cell nor marks the report.
    if (data->GetValue() != value) {
      data->SetValue(std::string(value));
      if (auto* target = dynamic_cast<TDataReport*>(owner)) target->SetModified(true);
    }
    return;
  }
  if (IDataset* dataset = Host().ReportDataset(Name)) dataset->SetStringByName(name, value);
}

std::string TDataReport::GetStringByIndex(int index) {
  TDataCell* cell = getDataICell(index);
  return cell ? cell->GetValue() : std::string();
}

void TDataReport::SetStringByIndex(int index, std::string_view value) {
  TDataCell* cell = getDataICell(index);
  if (!cell) return;
  cell->SetValue(std::string(value));
  // Unlike the write by name, this marks the report even when the value is the same.
  Modified_ = true;
}

long double TDataReport::GetFloatByName(std::string_view name) {
  // The default 0 is the answer for text that does not parse as a number.
  return core::ParseFloatDef(GetStringByName(name), 0);
}

void TDataReport::SetFloatByName(std::string_view name, double value) {
  SetStringByName(name, core::FloatToPlainText(18, value));
}

long double TDataReport::GetFloatByIndex(int index) {
  return core::ParseFloatDef(GetStringByIndex(index), 0);
}

void TDataReport::SetFloatByIndex(int index, double value) {
  SetStringByIndex(index, core::FloatToPlainText(18, value));
}

void TDataReport::ClearValues() {
  // BindData accepts null, which leaves nothing to empty. Otherwise the writes go to whatever data
  // is bound, which need not be this report's cells.
  if (!BoundData_) return;
  const int count = BoundData_->GetFieldCount();
  for (int i = 0; i < count; ++i) BoundData_->SetStringByIndex(i, "");
}

void TDataReport::SetShTag(bool value) {
  // Compared before the store below, or a change would go unnoticed. An earlier mark is kept when
  // the value is equal.
  Modified_ = Modified_ || value != ShTag_;
  ShTag_ = value;
}

void TDataReport::SetOption(std::string_view value) {
  Modified_ = Modified_ || value != Option_;
  Option_ = std::string(value);
}

core::Ref<IDataset> TDataReport::SetDataset(core::Ref<IDataset> /*dataset*/) { return {}; }

void TDataReport::BindData(IRpData* data) {
  // Bindings made through the old data must be dropped when the pointer changes; binding the same
  // data again keeps them.
  if (data != BoundData_) engine::InvalidateCellBindings();  // reads bound through the data
  BoundData_ = data;
  if (IReportExpMgr* mgr = GetExpMgr()) mgr->SetReportData(data);
}

// ---- TReport2

TReport2::TReport2() : TDataReport("planar") {}

TReport2::~TReport2() = default;

bool TReport2::IsAuditDetailReport() const {
  // The alias must contain the first word; the second may stand in either the alias or the
  // caption.
  const bool audit = Alias.find("审核") != std::string::npos;
  const bool detail = Alias.find("明细") != std::string::npos ||
                      Caption.find("明细") != std::string::npos;
  return audit && detail;
}

int TReport2::GetDataRow() {
  // -1 also means "not found yet", so a report without a data row is searched again on each call.
  if (DataRow_ < 0) {
    for (int row = 0; row < RowCount(); ++row) {
      if (dynamic_cast<TDataCell*>(GetOriginCell(row, 0))) {
        DataRow_ = row;
        break;
      }
    }
  }
  return DataRow_;
}

int TReport2::GetDataRowCellCount() {
  if (DataRowCellCount_ < 0) {
    const int row = GetDataRow();
    int count = 0;
    for (int col = 0; col < ColCount(); ++col)
      if (GetOriginCell(row, col)) ++count;
    DataRowCellCount_ = count;
  }
  return DataRowCellCount_;
}

int TReport2::GetHjRow() {
  // An option of 5 is stored as 4: a ten-row report answers row 4, a four-row report has no total
  // row. With the default -1, six rows and data row 2 give row 5, but data row 5 leaves none.
  // Other negative settings switch the total row off.
  if (HjRowSetting_ >= RowCount()) return -1;
  if (HjRowSetting_ >= 0) return HjRowSetting_;
  if (HjRowSetting_ == -1 && GetDataRow() < RowCount() - 1) return RowCount() - 1;
  return -1;
}

TDataCell* TReport2::GetCodeCell() {
  // The name must match exactly, including case. Cell and index are kept together, so
  // GetCodeCellIndex can rely on this search to fill its value.
  if (!CodeCell_ && !CodeCellName.empty()) {
    for (int i = 0; i < getDataCellCount(); ++i) {
      if (getDataICell(i)->GetName() == CodeCellName) {
        CodeCell_ = getDataICell(i);
        CodeCellIndex_ = i;
        break;
      }
    }
  }
  return CodeCell_;
}

int TReport2::GetCodeCellIndex() {
  if (CodeCellIndex_ == -1) GetCodeCell();
  return CodeCellIndex_;
}

ICodeGroup* TReport2::GetCodeCellCodeGroup() {
  auto* cell = dynamic_cast<TDataCell*>(FindCell(CodeCellName));
  if (!cell) return nullptr;
  TCellInput input;
  cell->GetInput(input);
  return FindCodeGroup(input.CodeName);
}

bool TReport2::IsKeyCell(const std::string& name) const {
  for (const std::string& key : KeyCells)
    if (text::AnsiSameText(key, name)) return true;
  return false;
}

std::string TReport2::GetKeyCellsText() const {
  std::string joined;
  for (size_t i = 0; i < KeyCells.size(); ++i) joined += (i ? "," : "") + KeyCells[i];
  return joined;
}

bool TReport2::IsKeyUnique() const {
  // "True" and "TRUE" count as well; a missing property means not unique.
  return text::AnsiLowerCase(Properties().getValueDef("D2KeyUnique", "")) == "true";
}

bool TReport2::IsFocusRowShown() const {
  return ShowFocusRow || !Properties().getValueDef("masterdetail", "").empty();
}

const TReport2SortInfo& TReport2::SortInfo() {
  if (!SortInfoRead_) {
    // The reader gets a local copy of the option text, so the properties themselves stay as they
    // are.
    std::string options = Properties().tostring();
    ReadSortInfo(&options, SortInfo_, false);
    SortInfoRead_ = true;
  }
  return SortInfo_;
}

void TReport2::SetSortInfo(const TReport2SortInfo& info) {
  SortInfo_ = info;
  // Marks the settings as read, or the next SortInfo call would replace them with those from the
  // options.
  SortInfoRead_ = true;
}

void TReport2::SetPlanarData(IRpData2* data) {
  // Kept apart from the bound data because callers need the IRpData2 type; a later BindData alone
  // does not change it.
  PlanarData_ = data;
  BindData(data);
}

std::unique_ptr<TReportDraw> TReport2::CreateDraw() {
  return std::make_unique<TReportDraw2>(*this);
}

}  // namespace tw::model
