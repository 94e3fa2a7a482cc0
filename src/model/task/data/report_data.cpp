#include "model/task/data/report_data.h"

#include "core/exception.h"
#include "model/cell.h"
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
  FieldOffset_ = ReportFieldOffset(report->Type);
  IsXxb_ = dynamic_cast<TXXb*>(report) != nullptr;
}

TReportDataImpl::~TReportDataImpl() = default;

void TReportDataImpl::BindUnit(const std::string& bbq, const TBbh& bbh) {
  BindPending_ = true;
  UnitKey_ = Task_->MakeBbhKey(bbq, bbh.id, bbh.type_);
  Bbq_ = bbq;
  Bbh_ = bbh;
}

// The row is checked on every access, not only after a bind: other readers of the record set
// (the proxy's loading and saving, walks over units) move its cursor in between.
bool TReportDataImpl::EnsureRow() {
  BindPending_ = false;
  if (!Dataset_ || Bbh_.id.empty()) return false;
  IDataset& dataset = *Dataset_;
  if (dataset.GetRecNo() > 0 && !dataset.Eof() &&
      Task_->MakeBbhKey(dataset.GetStringByName("BBQ"), dataset.GetStringByName("USERID"),
                        dataset.GetStringByName("BTYPE")) == UnitKey_)
    return true;
  if (dataset.Seek(UnitKey_)) return true;
  dataset.Append();
  dataset.SetStringByName("BBQ", Bbq_);
  dataset.SetStringByName("USERID", Bbh_.id);
  dataset.SetStringByName("BTYPE", Bbh_.type_);
  dataset.Post(true);
  return true;
}

std::string TReportDataImpl::FieldName(std::string_view name) const {
  if (IsXxb_) {
    const std::string& cell = static_cast<TXXb*>(Report_)->UserNameCell;
    if (!cell.empty() && text::AnsiSameText(cell, name)) return "USERNAME";
  }
  // Formulas and the calculation name a cell; the record set holds the cell's field, which its
  // "DBFieldName" may name differently.
  if (const TDataCell* cell = Report_->FindDataCell(std::string(name)))
    return cell->GetDbFieldName();
  return std::string(name);
}

void TReportDataImpl::RunFilter() { Task_->ReportFilter(*Report_); }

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
  RunFilter();
  WriteField(FieldName(name), value);
}

std::string TReportDataImpl::GetStringByIndex(int index) {
  if (!EnsureRow()) return {};
  return ReadField(index + FieldOffset_);
}

void TReportDataImpl::SetStringByIndex(int index, std::string_view value) {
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
  if (FieldCount_ < 0) FieldCount_ = Report_->getDataCellCount();
  return FieldCount_;
}

void TReportDataImpl::ClearValues() {
  const int count = GetFieldCount();
  for (int i = 0; i < count; ++i) SetStringByIndex(i, "");
}

bool TReportDataImpl::GetShTag() {
  if (!EnsureRow()) return false;
  return Dataset_->GetStringByName("SHTAG") != "0";
}

void TReportDataImpl::SetShTag(bool value) {
  if (!EnsureRow()) return;
  Dataset_->SetStringByName("SHTAG", value ? "1" : "0");
}

std::string TReportDataImpl::GetOption() {
  if (!EnsureRow()) return {};
  return Dataset_->GetStringByName("OPTION");
}

void TReportDataImpl::SetOption(std::string_view value) {
  if (!EnsureRow()) return;
  Dataset_->SetStringByName("OPTION", value);
}

core::Ref<IDataset> TReportDataImpl::SetDataset(core::Ref<IDataset> dataset) {
  core::Ref<IDataset> previous = Dataset_;
  if (dataset.get() != Dataset_.get()) {
    Dataset_ = std::move(dataset);
    BindPending_ = true;
  }
  return previous;
}

}  // namespace tw::model
