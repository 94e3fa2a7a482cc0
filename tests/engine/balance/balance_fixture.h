#pragma once
// A small task for balance tests: reports over real report models and in-memory record sets,
// concrete report and task balances whose task-bound hooks record what they were asked, and a
// host that answers data requests from a script.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/balance/balance_types.h"
#include "engine/balance/rpt_balance.h"
#include "engine/balance/task_balance.h"
#include "engine/balance/model_doubles.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/defs/mem_table.h"
#include "model/prop_text.h"
#include "model/report/data_report.h"
#include "model/report/unit_adjust.h"
#include "model/task/data/report_dataset_def.h"
#include "platform/text/gbk.h"

namespace tw::engine::testing {

// One cell of a test report: name, type letter and whether it is rounded ("IsUnitAdjust").
struct CellDef {
  CellDef(std::string n, char t = 'N', bool adjust = true, std::string f = {})
      : name(std::move(n)), type(t), unitAdjust(adjust), field(std::move(f)) {}
  std::string name;
  char type;
  bool unitAdjust;
  std::string field;  // the record-set field; the cell name when empty
};

class FakeReport : public ReportDouble {
 public:
  FakeReport(std::string name, std::string type, bool needAdjust, const std::vector<CellDef>& cells)
      : name_(std::move(name)), type_(std::move(type)) {
    model_.Name = name_;
    if (needAdjust) model_.Properties().setValue("NeedAdjust", "true");
    model_.SetRowCount(1);
    model_.SetColCount(static_cast<int>(cells.size()) + 1);
    data_ = NewMemTable();
    data_->AddField("BBQ", 'C', 8, 0, 0);
    data_->AddField("USERID", 'C', 18, 0, 0);
    for (size_t i = 0; i < cells.size(); ++i) {
      auto& cell = static_cast<TDataCell&>(model_.PlaceNewCell(std::string(1, cells[i].type), 0, static_cast<int>(i)));
      cell.SetDataType(cells[i].type);
      cell.SetName(cells[i].name);
      cell.SetFieldName(cells[i].field.empty() ? cells[i].name : cells[i].field);
      if (!cells[i].unitAdjust) cell.SetPropText("IsUnitAdjust=false");
      cell.SetDataLen(16);
      data_->AddField(cell.GetDbFieldName(), cells[i].type, 16, cells[i].type == 'N' ? 2 : 0, 0);
    }
    data_->AddIndexTag("MAININDEX", "BBQ+USERID", true, false);
    data_->setTag("MAININDEX");
  }

  // Appends one record: period, unit and the cell texts in cell order.
  void AddRow(const std::string& bbq, const std::string& userid, const std::vector<std::string>& values) {
    data_->Append();
    data_->SetStringByIndex(0, bbq);
    data_->SetStringByIndex(1, userid);
    for (size_t i = 0; i < values.size(); ++i) data_->SetStringByIndex(static_cast<int>(i) + 2, values[i]);
    data_->Post(true);
  }

  std::string getName() override { return name_; }
  std::string getType() override { return type_; }
  bool isReport2() override { return type_ == "planar"; }
  bool isXxb() override { return type_ == "xxb"; }
  bool isDataReport() override { return type_ == "xxb" || type_ == "basic" || type_ == "planar"; }
  bool NeedAdjust() override { return model_.NeedAdjust(); }
  core::Ref<ITask> getTask() override { return core::Ref<ITask>(task); }
  bool IsVisible() override { return visible; }
  core::Ref<IDataset> SwapData(const core::Ref<IDataset>& dataset) override {
    if (dataset == data_) return {};
    core::Ref<IDataset> old = data_;
    data_ = dataset;
    return old;
  }
  bool getDataCellInfoByName(const std::string& nm, TRpDataCellInfo* info) override {
    TDataCell* cell = model_.FindDataCell(nm);
    if (!cell) return false;
    if (info) {
      info->name = nm;
      info->cell = cell;
    }
    return true;
  }

  // The record set the report shows now.
  const core::Ref<IDataset>& Data() const { return data_; }
  TDataReport& Model() { return model_; }
  // Lays the record set out as the task lays out a report's (unit key and tag fields first).
  void UseTaskLayout() {
    data_ = TDefineRpDataset::CreateDataset();
    model_.RebuildIndexes();
    TDefineRpDataset().DefineFields(&model_, data_.get(), false, "");
    data_->setTag("MAININDEX");
  }
  bool visible = true;
  ITask* task = nullptr;

 private:
  std::string name_, type_;
  TDataReport model_;
  core::Ref<IDataset> data_;
};

class FakeTask : public TaskDouble {
 public:
  FakeReport& Add(const std::string& name, const std::string& type, bool needAdjust,
                  const std::vector<CellDef>& cells = {{"A1"}}) {
    reports.push_back(core::Ref<FakeReport>(new FakeReport(name, type, needAdjust, cells)));
    reports.back()->task = this;
    return *reports.back();
  }
  int getReportCount() override { return static_cast<int>(reports.size()); }
  core::Ref<IReport> getReportbyIndex(int i) override {
    return i >= 0 && i < getReportCount() ? core::Ref<IReport>(reports[i]) : nullptr;
  }
  core::Ref<IReport> getReportByName(const std::string& nm) override {
    for (auto& r : reports)
      if (text::AnsiSameText(r->getName(), nm)) return core::Ref<IReport>(r);
    return nullptr;
  }
  TReport* FindReportObject(const std::string& nm) override {
    FakeReport* report = Find(nm);
    return report ? &report->Model() : nullptr;
  }
  FakeReport* Find(const std::string& nm) {
    for (auto& r : reports)
      if (text::AnsiSameText(r->getName(), nm)) return r.get();
    return nullptr;
  }

  std::vector<core::Ref<FakeReport>> reports;
};

// Task-bound hooks that keep the balanced flag and the applied unit texts in the object.
class TestRptBalance : public TAbstractRptBalance {
 public:
  explicit TestRptBalance(FakeReport& report) : TAbstractRptBalance(core::Ref<IReport>(&report)), report_(report) {}
  void SetBalanced(bool flag) override { balanced = flag; }
  void ApplyUnitAdjust(const std::string& params) override { adjustTexts.push_back(params); }
  double GetUnitRate() override { return 1; }
  bool IsBalanced() override { return balanced; }
  bool NeedBalance() override { return report_.visible && report_.NeedAdjust(); }
  bool CellNeedBalance(TCell* cell) override {
    return NeedBalance() && dynamic_cast<TDataCell*>(cell) && cell->GetPropValue("IsUnitAdjust") != "false";
  }

  bool balanced = false;
  std::vector<std::string> adjustTexts;

 private:
  FakeReport& report_;
};

class TestTaskBalance : public TAbstractTaskBalance {
 public:
  explicit TestTaskBalance(FakeTask& task) : TAbstractTaskBalance(core::Ref<ITask>(&task)), task_(task) {}
  core::Ref<IRptBalance> CreateRptBalance(const std::string& name) override {
    FakeReport* report = task_.Find(name);
    return report ? core::Ref<IRptBalance>(new TestRptBalance(*report)) : nullptr;
  }
  void LoadOption(TRoundBalanceOption& option) override { option.AdjustRate = 1; }
  TestRptBalance* Report(const std::string& name) {
    return dynamic_cast<TestRptBalance*>(GetRptBalanceByName(name).get());
  }

 private:
  FakeTask& task_;
};

// Makes balance copies as in-memory tables with the fields of the report's record set.
class MemCopyFactory : public core::TMyInterfacedObject, public IRptBalanceDataFactory {
 public:
  MemCopyFactory() : TMyInterfacedObject(true) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  core::Ref<IDataset> CreateBalanceData(IReport* report) override {
    auto* fake = dynamic_cast<FakeReport*>(report);
    core::Ref<IDataset> copy = NewMemTable();
    core::Ref<IMetaData> meta = fake->Data()->GetMetaData();
    for (int i = 0; i < meta->getFieldCount(); ++i) {
      TFieldInfo f = meta->getFieldInfo(i);
      copy->AddField(f.name, f.type, f.size, f.decimals, f.flag);
    }
    copy->AddIndexTag("MAININDEX", "BBQ+USERID", true, false);
    copy->setTag("MAININDEX");
    return copy;
  }
};

// Every record of a record set as texts, record by record.
inline std::vector<std::vector<std::string>> Rows(IDataset& data) {
  std::vector<std::vector<std::string>> rows;
  const int fields = data.GetMetaData()->getFieldCount();
  for (data.First(); !data.Eof(); data.Next()) {
    rows.emplace_back();
    for (int i = 0; i < fields; ++i) rows.back().push_back(data.GetStringByIndex(i));
  }
  return rows;
}

// A field of the unit's record ("?" when the unit has none).
inline std::string UnitValue(IDataset& data, const std::string& unit, const std::string& field) {
  for (data.First(); !data.Eof(); data.Next())
    if (TrimText(data.GetStringByName("USERID")) == unit) return data.GetStringByName(field);
  return "?";
}

}  // namespace tw::engine::testing
