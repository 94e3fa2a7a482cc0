/*
 * Reads and writes the values of whichever grid row Row_ points at. Access by name turns the name
 * into an index through FieldIndex_ and goes on to the index version, which works on the grid's
 * cell text; numbers are converted to and from text on the way. RebuildIndex must run before names
 * resolve, and again when the report's data cells change, because the map holds plain positions.
 * The audit mark and the option are written to the row's Dataview record instead.
 */
#include "view/planar/rp_db_grid_data.h"

#include "core/number_text.h"
#include "model/cell.h"
#include "model/report/data_report.h"
#include "platform/text/gbk.h"
#include "view/planar/rp_db_grid.h"

namespace tw::view {

void TRpDbGridData::RebuildIndex() {
  FieldIndex_.clear();
  model::TReport2* report = Grid_.Report();
  if (!report) return;
  // emplace keeps an existing entry, so of two names that differ only in case the lower index
  // wins.
  for (int i = 0; i < report->getDataCellCount(); ++i)
    FieldIndex_.emplace(text::AnsiUpperCase(report->getDataICell(i)->GetName()), i);
}

int TRpDbGridData::IndexOf(std::string_view name) const {
  const auto found = FieldIndex_.find(text::AnsiUpperCase(name));
  return found == FieldIndex_.end() ? -1 : found->second;
}

std::string TRpDbGridData::GetStringByName(std::string_view name) {
  const int index = IndexOf(name);
  return index < 0 ? std::string() : GetStringByIndex(index);
}

void TRpDbGridData::SetStringByName(std::string_view name, std::string_view value) {
  const int index = IndexOf(name);
  if (index >= 0) SetStringByIndex(index, value);
}

std::string TRpDbGridData::GetStringByIndex(int index) { return Grid_.GetCellText(Row_, index); }

void TRpDbGridData::SetStringByIndex(int index, std::string_view value) {
  Grid_.SetCellText(Row_, index, std::string(value));
  Grid_.InvalidateCell(Row_, index);
}

long double TRpDbGridData::GetFloatByName(std::string_view name) {
  return core::ParseFloatDef(GetStringByName(name), 0);
}

void TRpDbGridData::SetFloatByName(std::string_view name, double value) {
  SetStringByName(name, core::FloatToPlainText(18, value));
}

long double TRpDbGridData::GetFloatByIndex(int index) {
  return core::ParseFloatDef(GetStringByIndex(index), 0);
}

void TRpDbGridData::SetFloatByIndex(int index, double value) {
  SetStringByIndex(index, core::FloatToPlainText(18, value));
}

int TRpDbGridData::GetFieldCount() {
  model::TReport2* report = Grid_.Report();
  return report ? report->getDataCellCount() : 0;
}

void TRpDbGridData::ClearValues() {
  // An empty text goes through the normal setter, so each cleared cell is also repainted; without
  // a report the count is 0 and nothing happens.
  for (int i = 0; i < GetFieldCount(); ++i) SetStringByIndex(i, "");
}

bool TRpDbGridData::GetShTag() {
  int recNo = -1;
  bool shTag = false;
  std::string option;
  return Grid_.GetRowKey(Row_, recNo, shTag, option) && recNo != -1 && shTag;
}

void TRpDbGridData::SetShTag(bool value) {
  if (Row_ < 0 || Row_ >= Grid_.Dataview().Filled()) return;
  TRecord& row = Grid_.Dataview().GetRecord(Row_);
  row.ShTag = value;
  model::IRpData2* rows = Grid_.GetDataSetIntf();
  // A row with no record yet keeps the mark in the grid only.
  if (!rows || row.RecNo == -1) return;
  const int stood = rows->GetRecNo();
  if (rows->SetRecNo(row.RecNo)) {
    rows->SetShTag(value);
    rows->Post();
  }
  // Runs even when the record was not found, so the caller's position is restored either way.
  rows->SetRecNo(stood);
}

std::string TRpDbGridData::GetOption() {
  if (Row_ < 0 || Row_ >= Grid_.Dataview().Filled()) return {};
  return Grid_.Dataview().GetRecord(Row_).Option;
}

void TRpDbGridData::SetOption(std::string_view value) {
  if (Row_ < 0 || Row_ >= Grid_.Dataview().Filled()) return;
  Grid_.Dataview().GetRecord(Row_).Option = std::string(value);
}

// The argument is ignored and the result is an empty reference.
core::Ref<model::IDataset> TRpDbGridData::SetDataset(core::Ref<model::IDataset>) { return {}; }

}  // namespace tw::view
