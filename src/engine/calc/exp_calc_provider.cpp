#include "engine/calc/exp_calc_provider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/cell_code.h"
#include "core/number_text.h"
#include "engine/calc/cell_array_iterator.h"
#include "formula/data_rec.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/defs/mem_table.h"
#include "model/defs/stored_number.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "platform/text/gbk.h"

namespace tw::engine {

void CellTextToValue(char type, const std::string& text, int decimals, TDataRec* value) {
  if (text.empty()) {
    SetDataRecNull(value);
    return;
  }
  switch (type) {
    case 'A':
    case 'C':
    case 'G':
    case 'M':
    case 'T':
      SetDataRecString(value, text);
      break;
    case 'D':
      SetDataRecDate(value, text);
      break;
    case 'I':
      SetDataRecInt(value, core::ParseIntDef(text, 0));
      break;
    case 'L': {
      const std::string upper = text::AnsiUpperCase(text);
      SetDataRecBool(value, upper == "T" || upper == "TRUE");
      break;
    }
    case 'N': {
      const long double number = std::strtold(text.c_str(), nullptr);
      if (decimals >= 0) SetDataRecFloatDec(value, decimals, number);
      else SetDataRecFloat(value, number);
      break;
    }
    default:
      SetDataRecError(value);
      break;
  }
}

namespace {

// The name of a place as written for it ("AB12": letters in upper case, no leading zero);
// such a name reads back as the place (no more than three letters do).
bool IsPlaceName(std::string_view name, int row, int col) {
  constexpr int kColumns = 26 + 26 * 26 + 26 * 26 * 26;
  if (row < 0 || col < 0 || col >= kColumns) return false;
  char text[24];
  char* const end = text + sizeof text;
  char* at = end;
  for (unsigned number = static_cast<unsigned>(row) + 1; number != 0; number /= 10)
    *--at = static_cast<char>('0' + number % 10);
  for (int letters = col + 1; letters > 0; letters = (letters - 1) / 26)
    *--at = static_cast<char>('A' + (letters - 1) % 26);
  return name == std::string_view(at, static_cast<size_t>(end - at));
}

// An empty text reads as null, the text of a cell that holds no number as its type says; true
// when that settled the value (a number cell's text is the caller's).
bool ReadUnlessNumber(const std::string& text, char type, TDataRec* value) {
  if (text.empty()) {
    SetDataRecNull(value);
    return true;
  }
  if (type != 'N') {
    CellTextToValue(type, text, -1, value);
    return true;
  }
  return false;
}

}  // namespace

void TExpCalcProvider::SetReportData(model::IRpData* data) {
  if (data != Data_) InvalidateCellBindings();
  Data_ = data;
  ReportAsData_ = dynamic_cast<model::IRpData*>(&Report_);
}

void TExpCalcProvider::SetParent(ICalcExp* parent) {
  if (parent != Parent_) InvalidateCellBindings();
  Parent_ = parent;
}

void TExpCalcProvider::SetRecording(bool on) {
  // Reads bound before recording began would not be recorded.
  if (on && !Recording_) InvalidateCellBindings();
  Recording_ = on;
  Recorded_.clear();
}

std::string TExpCalcProvider::GetRecordedName(int index) const {
  return index >= 0 && index < GetRecordedCount() ? Recorded_[index] : std::string();
}

void TExpCalcProvider::Record(const std::string& name) {
  const auto listed = [this](const std::string& candidate) {
    return std::any_of(Recorded_.begin(), Recorded_.end(), [&](const std::string& known) {
      return text::AnsiSameText(known, candidate);
    });
  };
  if (listed(name)) return;
  std::string report, cell;
  model::SplitCellReference(name, report, cell);
  if (!report.empty() && text::AnsiSameText(report, Report_.Name) && listed(cell)) return;
  Recorded_.push_back(name);
}

void TExpCalcProvider::GetPeriodCellValue(int offset, const std::string& ref, TDataRec* value) {
  if (ICalcExp* parent = Parent()) parent->GetPeriodCellValue(offset, ref, value);
  else SetDataRecNull(value);
}

void TExpCalcProvider::GetCellValue(const std::string& ref, TDataRec* value) {
  if (Recording_) Record(ref);
  std::string report, cellName;
  model::SplitCellReference(ref, report, cellName);
  if (ref.find('>') != std::string::npos && !text::AnsiSameText(report, Report_.Name)) {
    if (ICalcExp* parent = Parent()) parent->GetCellValue(ref, value);
    return;
  }
  model::TDataCell* cell = Report_.FindDataCell(cellName);
  // A report that holds no data of its own (a view report) keeps its values in its cells; a
  // report reading its own data reads the cell just found (the same lookup the data makes).
  model::IRpData* data = Data_;
  if (cell && data && data == ReportAsData_) {
    ReadOwnCell(*cell, value);
    return;
  }
  const std::string text = data ? data->GetStringByName(cellName)
                                : (cell ? cell->GetValue() : std::string());
  if (text.empty()) {
    SetDataRecNull(value);
    return;
  }
  if (!cell) {
    SetDataRecError(value);
    return;
  }
  const char type = cell->GetDataType();
  if (type != 'N') {
    CellTextToValue(type, text, -1, value);
    return;
  }
  const long double number = data ? data->GetFloatByName(cellName) : cell->GetAsFloat();
  ReadShownNumber(number, std::clamp(Report_.GetCellDecimals(*cell), 0, 18), value);
}

void TExpCalcProvider::ReadOwnCell(const model::TDataCell& cell, TDataRec* value) {
  if (const model::TDataCellImpl* holder = cell.Holder(); holder && cell.GetDataType() == 'N') {
    // A text fixed at the cell's decimals reads as the number kept beside it (the same
    // number the text parses to).
    const int places = std::clamp(Report_.GetCellDecimals(cell), 0, 18);
    long double number = 0;
    if (holder->FixedNumber(places, &number)) {
      SetDataRecFloatDec(value, places, number);
      return;
    }
  }
  const std::string text = cell.GetValue();
  if (ReadUnlessNumber(text, cell.GetDataType(), value)) return;
  // The number as the cell shows it: read as a number, cut to the cell's decimals.
  const int places = std::clamp(Report_.GetCellDecimals(cell), 0, 18);
  long double number = 0;
  if (core::IsFixedNumberText(text, places)) {
    // Written with these decimals already: printing and reading back gives the same number.
    core::TryParseFloat(text, &number);
    SetDataRecFloatDec(value, places, number);
    return;
  }
  // What the report's data answers for the cell's name: the same cell's text.
  ReadShownNumber(core::ParseFloatDef(text, 0), places, value);
}

void TExpCalcProvider::ReadShownNumber(long double number, int places, TDataRec* value) {
  // A whole number below 10^18 prints exactly and reads back as itself at any decimals.
  // (Below 10^18 the whole part fits an int64: converting there and back is the truncation.)
  if (std::fabs(number) < 1e18L &&
      number == static_cast<long double>(static_cast<int64_t>(number))) {
    SetDataRecFloatDec(value, places, number);
    return;
  }
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.*Lf", places, number);
  CellTextToValue('N', buffer, places, value);
}

bool TExpCalcProvider::BindCellRead(const std::string& ref, TCellBinding* binding) {
  if (Recording_) return false;  // each read is recorded by name
  model::TDataCell* cell = nullptr;
  std::string_view cellName = ref;  // the name GetCellValue reads the data by
  const size_t gt = ref.find('>');
  if (gt == std::string::npos) {
    // A name of this report (most reads): without headers, the grid cell at the name's place.
    int row = -1, col = -1;
    if (Report_.GetHeaderCount() != 0) cell = Report_.FindDataCell(ref);
    else if (core::GetRowColByCellName(ref, &row, &col))
      cell = model::AsDataCell(Report_.SlotCell(row, col));
  } else {
    std::string_view report;
    SplitReferenceParts(ref, &report, &cellName);
    if (!text::AnsiSameText(report, Report_.Name)) {
      ICalcExp* parent = Parent();
      return parent && parent->BindCellRead(ref, binding);
    }
    cell = Report_.FindDataCell(std::string(cellName));
  }
  if (!cell || !Data_) return false;
  if (Data_ != ReportAsData_) {
    // Rows of data held elsewhere (a planar report's): read by the index of the field the
    // data finds for the name, when that name is the cell's own and finds the cell.
    if (cellName != cell->GetName() ||
        (gt == std::string::npos && Report_.GetHeaderCount() == 0 &&
         Report_.FindDataCell(ref) != cell))
      return false;
    TRowField& field = FindRowField(*cell);
    if (!field.Field) return false;
    binding->Reader = this;
    binding->Target = &field;
    return true;
  }
  binding->Reader = this;
  binding->Target = cell;
  return true;
}

TExpCalcProvider::TRowField& TExpCalcProvider::FindRowField(const model::TDataCell& cell) {
  TRowField& field = RowFields_[&cell];
  const uint64_t generation = CellBindingGeneration();
  const uint64_t names = model::FieldNamesCount();
  if (field.Cell == &cell && field.At == generation && field.Names == names) return field;
  field = {};
  field.Cell = &cell;
  if (Data_ && Data_ != ReportAsData_) field.Field = Data_->FieldIndexOf(cell.GetName());
  field.At = CellBindingGeneration() == generation ? generation : 0;
  field.Names = names;
  return field;
}

std::optional<int> TExpCalcProvider::RowField(const model::TDataCell& cell) {
  if (!Data_ || Data_ == ReportAsData_) return std::nullopt;
  return FindRowField(cell).Field;
}

void TExpCalcProvider::SetRowsPass(bool on) { RowsPass_ = on ? ++RowsPasses_ : 0; }

[[gnu::always_inline]] int TExpCalcProvider::RowFieldDecimals(TRowField& field) {
  if (RowsPass_ != 0 && field.DecimalsPass == RowsPass_) return field.Decimals;
  const int places = std::clamp(Report_.GetCellDecimals(*field.Cell), 0, 18);
  if (RowsPass_ != 0) {
    field.Decimals = places;
    field.DecimalsPass = RowsPass_;
  }
  return places;
}

[[gnu::always_inline]] const std::string* TExpCalcProvider::PassStoredText(TRowField& field,
                                                                          int index) {
  if (RowsPass_ == 0) return nullptr;
  // The table behind the data is found once a pass and its stored text read straight.
  if (field.TablePass != RowsPass_ || field.TableOf != Data_) {
    field.Table = Data_->DirectField(index, &field.TableField);
    field.TablePass = RowsPass_;
    field.TableOf = Data_;
  }
  return field.Table ? field.Table->VisibleStoredText(field.TableField) : nullptr;
}

void TExpCalcProvider::ReadRowField(TRowField& field, TDataRec* value) {
  const model::TDataCell& cell = *field.Cell;
  // A field name changed since the read was bound: the field is found again.
  const std::optional<int> index =
      field.Names == model::FieldNamesCount() ? field.Field : FindRowField(cell).Field;
  if (!index) {
    GetCellValue(cell.GetName(), value);
    return;
  }
  // What GetCellValue reads by the cell's name; a number's text is looked at, not copied.
  model::IRpData& data = *Data_;
  const char type = cell.GetDataType();
  if (type == 'N') {
    if (const std::string* stored = PassStoredText(field, *index)) {
      // A whole number shows as itself at any decimals (see ReadShownNumber).
      long double number = 0;
      if (model::StoredWholeNumber(*stored, &number))
        SetDataRecFloatDec(value, RowFieldDecimals(field), number);
      else
        ReadShownNumber(model::StoredNumber(*stored), RowFieldDecimals(field), value);
      return;
    }
    long double number = 0;
    if (data.GetFloatIfAnyByIndex(*index, &number))
      ReadShownNumber(number, RowFieldDecimals(field), value);
    else
      SetDataRecNull(value);
    return;
  }
  ReadUnlessNumber(data.GetStringByIndex(*index), type, value);
}

bool TExpCalcProvider::ReadBoundWhole(const TCellBinding& binding, long double* number,
                                      int* decimals) {
  if (binding.Reader != this || Data_ == ReportAsData_ || RowsPass_ == 0) return false;
  TRowField& field = *const_cast<TRowField*>(static_cast<const TRowField*>(binding.Target));
  // As ReadRowField goes: the field found for the current names, a number cell, the text stored.
  if (field.Names != model::FieldNamesCount() || !field.Field || field.Cell->GetDataType() != 'N')
    return false;
  const std::string* stored = PassStoredText(field, *field.Field);
  if (!stored || !model::StoredWholeNumber(*stored, number)) return false;
  *decimals = RowFieldDecimals(field);
  return true;
}

bool TExpCalcProvider::BindAreaReads(const std::string& area, std::vector<std::string>* names,
                                     std::vector<TCellBinding>* bindings) {
  if (ListAreaCells(Report_, area, &AreaCells_) != &Report_)
    return ICalcExp::BindAreaReads(area, names, bindings);  // read through the task by name
  const bool noHeaders = Report_.GetHeaderCount() == 0;
  for (TAreaCell& each : AreaCells_) {
    TCellBinding binding;
    // FindDataCell of the name would find this very cell: no header to take the name first,
    // and the name is its place's as written for it.
    if (noHeaders && !Recording_ && Data_ && Data_ == ReportAsData_ &&
        IsPlaceName(each.Name, each.Row, each.Col)) {
      binding.Reader = this;
      binding.Target = each.Cell;
    } else if (!BindCellRead(each.Name, &binding) || !binding.Reader) {
      return false;
    }
    names->push_back(std::move(each.Name));
    bindings->push_back(binding);
  }
  return true;
}

void TExpCalcProvider::ReadBoundCell(const TCellBinding& binding, TDataRec* value) {
  // Bindings are made again when the data switches: the kind bound is the data's kind now.
  // (A row field is the provider's own, given out as a constant target.)
  if (Data_ != ReportAsData_)
    ReadRowField(*const_cast<TRowField*>(static_cast<const TRowField*>(binding.Target)), value);
  else ReadOwnCell(*static_cast<const model::TDataCell*>(binding.Target), value);
}

bool TExpCalcProvider::GetCellIterator(const std::string& area, std::vector<std::string>* names) {
  std::vector<std::string> found = CellArrayNames(Report_, area);
  names->insert(names->end(), found.begin(), found.end());
  return true;
}

bool TExpCalcProvider::GetSelfCellName(std::string* name) {
  *name = CurrentCell_;
  return true;
}

void TExpCalcProvider::GetCellText(const std::string& a, const std::string& b,
                                   const std::string& c, std::string* text) {
  if (ICalcExp* parent = Parent()) parent->GetCellText(a, b, c, text);
  else *text = "NULL";
}

void TExpCalcProvider::CallFunction(int index, const TExpParams& args, TDataRec* result) {
  if (ICalcExp* parent = Parent()) parent->CallFunction(index, args, result);
}

bool TExpCalcProvider::HasCell(const std::string& name) {
  return Report_.FindCell(name) != nullptr;
}

void TExpCalcProvider::SetDefaultReportName(const std::string& report) {
  if (ICalcExp* parent = Parent()) parent->SetDefaultReportName(report);
}

int TExpCalcProvider::GetBalanceDecimals() {
  ICalcExp* parent = Parent();
  return parent ? parent->GetBalanceDecimals() : -1;
}

bool TExpCalcProvider::TranslateExp(const std::string& infix, std::string* compiled) {
  if (ICalcExp* parent = Parent()) return parent->TranslateExp(infix, compiled);
  compiled->clear();
  return false;
}

}  // namespace tw::engine
