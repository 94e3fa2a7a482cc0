/*
 * Gives access to one report's values for one unit, on top of a record set that other code shares
 * and moves. BindUnit only notes the unit; each access then goes through EnsureRow, which puts the
 * cursor on that unit's row or adds the row. Names are translated from cells to fields by
 * FieldName, and indexes are shifted by the report's field offset. The two marks, SHTAG and
 * OPTION, have their field indexes cached per record set and a direct path for the plain in-memory
 * table.
 */
#include "model/task/data/report_data.h"

#include <typeinfo>

#include "core/exception.h"
#include "formula/calc_provider.h"
#include "model/cell.h"
#include "model/defs/mem_table.h"
#include "model/defs/row_marks.h"
#include "model/report/data_report.h"
#include "model/task/data/report_data_task.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/data/xxb.h"
#include "platform/text/gbk.h"

namespace tw::model {

TReportDataImpl::TReportDataImpl(IReportDataTask& task, TDataReport* report,
                                 core::Ref<IDataset> dataset)
    : TMyInterfacedObject(true), Task_(&task), Report_(report), Dataset_(std::move(dataset)) {
  if (!report) throw core::Exception("unknown rpt");
  // Callers count from the first data field; the offset is the number of fields that come before
  // it for this type of report.
  FieldOffset_ = ReportFieldOffset(report->Type);
  // Tested once here; FieldName relies on it for its static_cast.
  IsXxb_ = dynamic_cast<TXXb*>(report) != nullptr;
}

TReportDataImpl::~TReportDataImpl() = default;

void TReportDataImpl::BindUnit(const std::string& bbq, const TBbh& bbh) {
  BindPending_ = true;
  // The key is built once, so that EnsureRow can compare it with the current row and seek by it.
  // No row is looked for or added yet.
  UnitKey_ = Task_->MakeBbhKey(bbq, bbh.id, bbh.type_);
  Bbq_ = bbq;
  Bbh_ = bbh;
}

// The row is checked on every access, not only after a bind: other readers of the record set
// (the proxy's loading and saving, walks over units) move its cursor in between.
bool TReportDataImpl::EnsureRow() {
  BindPending_ = false;
  // Without a record set or a unit id there is no row: getters then return an empty or zero value
  // and setters do nothing.
  if (!Dataset_ || Bbh_.id.empty()) return false;
  IDataset& dataset = *Dataset_;
  // The cheap case first: when the cursor already stands on a row with this unit's key, no seek is
  // needed.
  if (dataset.GetRecNo() > 0 && !dataset.Eof() &&
      Task_->MakeBbhKey(dataset.GetStringByName("BBQ"), dataset.GetStringByName("USERID"),
                        dataset.GetStringByName("BTYPE")) == UnitKey_)
    return true;
  if (dataset.Seek(UnitKey_)) return true;
  // A unit without a row gets one, even when the access is a read. The three key fields are filled
  // before Post, so the next Seek with the same key can find it.
  dataset.Append();
  dataset.SetStringByName("BBQ", Bbq_);
  dataset.SetStringByName("USERID", Bbh_.id);
  dataset.SetStringByName("BTYPE", Bbh_.type_);
  dataset.Post(true);
  return true;
}

std::string TReportDataImpl::FieldName(std::string_view name) const {
  // The order matters: the cell that holds the unit's name goes to USERNAME before its own field
  // name is considered.
  if (IsXxb_) {
    const std::string& cell = static_cast<TXXb*>(Report_)->UserNameCell;
    if (!cell.empty() && text::AnsiSameText(cell, name)) return "USERNAME";
  }
  // Formulas and the calculation name a cell; the record set holds the cell's field, which its
  // "DBFieldName" may name differently.
  if (const TDataCell* cell = Report_->FindDataCell(std::string(name)))
    return cell->GetDbFieldName();
  // Not a cell: taken as a field name, which is how "BBQ" and the like get through.
  return std::string(name);
}

void TReportDataImpl::RunFilter() { Task_->ReportFilter(*Report_); }

std::optional<int> TReportDataImpl::RecordSetField(std::string_view field) const {
  if (!Dataset_) return std::nullopt;
  const core::Ref<IMetaData> meta = Dataset_->GetMetaData();
  TFieldInfo info;
  // A missing record set, missing metadata and an unknown field all give the same answer, no
  // index.
  if (!meta || !meta->getFieldInfoByName(field, &info)) return std::nullopt;
  return info.index;
}

std::optional<int> TReportDataImpl::FieldIndexOf(std::string_view name) {
  const std::optional<int> field = RecordSetField(FieldName(name));
  if (!field) return std::nullopt;
  // The inverse of the shift in the index accessors: with an offset of 3, field 5 is index 2, and
  // GetStringByIndex(2) reads field 5 again. Fields before the offset come out negative.
  return *field - FieldOffset_;
}

namespace {
// The positions must agree with kShTag and kOption, which index this array and MarkFields_.
constexpr const char* kMarkFieldNames[] = {"SHTAG", "OPTION"};
}  // namespace

void TReportDataImpl::ResolveRecordSet() {
  // Fields are only ever added to a record set: an index found stays its field's.
  MarksOf_ = Dataset_.get();
  // -1 stands for a field the record set lacks; the mark accessors then go by name.
  for (int i = 0; i < 2; ++i) MarkFields_[i] = RecordSetField(kMarkFieldNames[i]).value_or(-1);
  // A kind of the table may read or write otherwise: it keeps the calls through the interface.
  IDataset* dataset = Dataset_.get();
  Store_ = dataset && typeid(*dataset) == typeid(TMemTabDataSet)
               ? dynamic_cast<TMemTabDataSet*>(dataset)
               : nullptr;
}

int TReportDataImpl::MarkField(int which) {
  // Comparing pointers notices a replaced record set, so SetDataset need not reset the cached
  // indexes itself.
  if (MarksOf_ != Dataset_.get()) ResolveRecordSet();
  return MarkFields_[which];
}

TMemTabDataSet* TReportDataImpl::Store() {
  if (MarksOf_ != Dataset_.get()) ResolveRecordSet();
  return Store_;
}

std::string TReportDataImpl::ReadField(const std::string& name) {
  return Dataset_->GetStringByName(name);
}

void TReportDataImpl::WriteField(const std::string& name, std::string_view value) {
  Dataset_->SetStringByName(name, value);
}

std::string TReportDataImpl::ReadField(int field) { return Dataset_->GetStringByIndex(field); }

void TReportDataImpl::WriteField(int field, std::string_view value) {
  Dataset_->SetStringByIndex(field, value);
}

std::string TReportDataImpl::GetStringByName(std::string_view name) {
  if (!EnsureRow()) return {};
  return ReadField(FieldName(name));
}

void TReportDataImpl::SetStringByName(std::string_view name, std::string_view value) {
  if (!EnsureRow()) return;
  // The filter runs after the row is known to exist and before the value changes; the other value
  // setters keep the same order.
  RunFilter();
  WriteField(FieldName(name), value);
}

std::string TReportDataImpl::GetStringByIndex(int index) {
  if (!EnsureRow()) return {};
  return ReadField(index + FieldOffset_);
}

void TReportDataImpl::SetStringByIndex(int index, std::string_view value) {
  // Beyond the row check, nothing is written while the record set reports no records.
  if (!EnsureRow() || Dataset_->RecordCount() == 0) return;
  RunFilter();
  WriteField(index + FieldOffset_, value);
}

long double TReportDataImpl::GetFloatByName(std::string_view name) {
  if (!EnsureRow()) return 0;
  return Dataset_->GetFloatByName(FieldName(name));
}

void TReportDataImpl::SetFloatByName(std::string_view name, double value) {
  if (!EnsureRow()) return;
  RunFilter();
  Dataset_->SetFloatByName(FieldName(name), value);
  NoteWritten();
}

long double TReportDataImpl::GetFloatByIndex(int index) {
  if (!EnsureRow()) return 0;
  return Dataset_->GetFloatByIndex(index + FieldOffset_);
}

void TReportDataImpl::SetFloatByIndex(int index, double value) {
  if (!EnsureRow()) return;
  RunFilter();
  Dataset_->SetFloatByIndex(index + FieldOffset_, value);
  NoteWritten();
}

int TReportDataImpl::GetFieldCount() {
  // Negative means not counted yet; the count is then kept for the life of the object.
  if (FieldCount_ < 0) FieldCount_ = Report_->getDataCellCount();
  return FieldCount_;
}

void TReportDataImpl::ClearValues() {
  const int count = GetFieldCount();
  // Goes through the normal setter, so the offset applies and the fields in front of the data
  // fields are not touched.
  for (int i = 0; i < count; ++i) SetStringByIndex(i, "");
}

namespace {
constexpr int kShTag = 0, kOption = 1;
}  // namespace

std::string TReportDataImpl::ReadMark(int which) {
  // Callers have run EnsureRow before this, as the read takes whatever row the cursor is on.
  const int field = MarkField(which);
  return field >= 0 ? Dataset_->GetStringByIndex(field) : Dataset_->GetStringByName(kMarkFieldNames[which]);
}

bool TReportDataImpl::GetShTag() {
  if (!EnsureRow()) return false;
  // MarkField has to come before Store_ is looked at, because it is what refreshes Store_ after a
  // change of record set.
  const int field = MarkField(kShTag);
  if (field >= 0 && Store_) return StoredShTag(*Store_, field);
  // Any text but "0" counts as set, so an empty mark reads as true; without a row the answer is
  // false.
  return ReadMark(kShTag) != "0";
}

void TReportDataImpl::SetShTag(bool value) {
  if (!EnsureRow()) return;
  const char* text = value ? "1" : "0";
  const int field = MarkField(kShTag);
  if (field >= 0 && Store_) Store_->SetChangedString(field, text);
  else if (field >= 0) Dataset_->SetStringByIndex(field, text);
  else Dataset_->SetStringByName("SHTAG", text);
}

bool TReportDataImpl::ExchangeShTag(bool value) {
  if (!EnsureRow()) return false;
  const int field = MarkField(kShTag);
  // Without the plain table or the field, the base class does the exchange.
  if (field < 0 || !Store_) return IRpData::ExchangeShTag(value);
  return ExchangeStoredShTag(*Store_, field, value);
}

std::string TReportDataImpl::GetOption() {
  if (!EnsureRow()) return {};
  const int field = MarkField(kOption);
  if (field >= 0 && Store_) return std::string(Store_->CurrentText(field));
  return ReadMark(kOption);
}

// The two indexes are set only when there is a row, and either may be -1. The result is also null
// when the record set is not the plain table, so callers must test both the pointer and the
// indexes.
TMemTabDataSet* TReportDataImpl::MarksStore(int* shTag, int* option) {
  if (!EnsureRow()) return nullptr;
  *shTag = MarkField(kShTag);
  *option = MarkField(kOption);
  return Store_;
}

bool TReportDataImpl::OptionFlagged() {
  if (!EnsureRow()) return false;
  const int field = MarkField(kOption);
  if (field >= 0 && Store_) return StoredOptionSet(*Store_, field);
  // Only the first character decides: "10" is flagged, "01" and an empty text are not.
  return ReadMark(kOption).starts_with('1');
}

void TReportDataImpl::SetOption(std::string_view value) {
  if (!EnsureRow()) return;
  // The marks are written without running the report filter, unlike the cell values.
  Dataset_->SetStringByName("OPTION", value);
}

core::Ref<IDataset> TReportDataImpl::SetDataset(core::Ref<IDataset> dataset) {
  // Copied before the swap, so the caller gets the old record set and can put it back later.
  core::Ref<IDataset> previous = Dataset_;
  // Setting the same record set again keeps the bindings, which spares the engine from rebuilding
  // them.
  if (dataset.get() != Dataset_.get()) {
    Dataset_ = std::move(dataset);
    BindPending_ = true;
    engine::InvalidateCellBindings();  // reads bound to the old record set's field indexes
  }
  return previous;
}

}  // namespace tw::model
