#include "engine/audit/planar_audit_mgr.h"

#include <gtest/gtest.h>

#include <map>

#include "core/string_map.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/audit_item.h"
#include "model/report/data_report.h"
#include "model/report/report_host.h"

namespace tw::engine {
namespace {

// The rows of one unit in memory; SHTAG and OPTION kept per row.
class Rows : public model::IRpData2 {
 public:
  struct Row {
    std::map<std::string, std::string> fields;
    bool option = false;
    bool shtag = true;
  };
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  std::string GetStringByName(std::string_view name) override {
    return rows[at].fields[std::string(name)];
  }
  void SetStringByName(std::string_view name, std::string_view value) override {
    rows[at].fields[std::string(name)] = value;
  }
  std::string GetStringByIndex(int) override { return {}; }
  void SetStringByIndex(int, std::string_view) override {}
  long double GetFloatByName(std::string_view) override { return 0; }
  void SetFloatByName(std::string_view, double) override {}
  long double GetFloatByIndex(int) override { return 0; }
  void SetFloatByIndex(int, double) override {}
  int GetFieldCount() override { return 0; }
  void ClearValues() override {}
  bool GetShTag() override { return rows[at].shtag; }
  void SetShTag(bool value) override { rows[at].shtag = value; }
  std::string GetOption() override { return {}; }
  void SetOption(std::string_view) override {}
  core::Ref<model::IDataset> SetDataset(core::Ref<model::IDataset>) override { return {}; }
  bool GetSorted() override { return false; }
  model::TSortDataset* SetSorted(bool) override { return nullptr; }
  int First() override { return at = 0; }
  int Last() override { return at = static_cast<int>(rows.size()) - 1; }
  int MoveBy(int n) override { at += n; return n; }
  void Next() override { ++at; }
  void Prior() override { --at; }
  bool Eof() override { return at >= static_cast<int>(rows.size()); }
  bool Bof() override { return at <= 0; }
  int GetRecNo() override { return at + 1; }
  bool SetRecNo(int recNo) override { at = recNo - 1; return true; }
  bool SeekHjRow(bool) override { return false; }
  bool SeekRow(std::string_view key) override {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].fields["A2"] == key) {
        at = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }
  bool IsOptionSet() override { return rows[at].option; }
  bool HasChildCodeRows() override { return false; }
  bool SeekCode(std::string_view, bool) override { return false; }
  void Delete() override {}
  void AppendRow() override {}
  void InsertRow() override {}
  void Cancel() override {}
  void Post() override {}
  void Resort() override {}
  void ForwardOp33() override {}
  void ForwardOp34() override {}

  std::vector<Row> rows;
  int at = 0;
};

const std::string kRowCheck = "L\x01" "rowcheck";
const std::string kInterRow = "L\x01" "interrow";

class RowHost : public model::IReportHost, public IAuditTaskServices {
 public:
  explicit RowHost(Rows* rows) : rows_(rows) {}
  model::TReport* FindReport(const std::string& name) override {
    return name == "BB" ? report : nullptr;
  }
  // A row passes when B2 holds something; the inter-row check reads row K1 and fails.
  std::string EvaluateCompiled(model::TReport&, const std::string& compiled) override {
    if (compiled == kRowCheck) return rows_->GetStringByName("B2").empty() ? "F" : "T";
    if (compiled == kInterRow) {
      if (recording) recording->push_back("BB->K1");
      return "F";
    }
    return {};
  }
  bool IsAuditClosed() override { return false; }
  TAuditDetail* GetAuditDetail() override { return nullptr; }
  void CurrentUnit(std::string*, std::string*, std::string*) override {}
  std::string CalcItemCompiled(const std::string&) override { return {}; }
  void SetRowRecording(std::vector<std::string>* list) override { recording = list; }

  model::TReport* report = nullptr;
  std::vector<std::string>* recording = nullptr;

 private:
  Rows* rows_;
};

class Receiver : public IOutputAuditInfo {
 public:
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  void AddExpResult(model::TAuditItem* item, int, const std::string&, const std::string&,
                    const std::string&, const std::string&, const std::vector<std::string>&,
                    const core::TStringMap& info) override {
    exp.push_back(item->AuditTag() + "@" + info.getValueDef("bk", ""));
  }
  void AddNotNullResult(const std::string&, const std::vector<std::string>&,
                        const core::TStringMap&) override {}
  void AddPlanarResult(const std::string&, int, TAuditKindSet, const core::TStringMap&) override {}
  void AddRowResult(const std::string& report, int failed, TAuditKindSet,
                    const TPlanarAuditAllResultList& list, const core::TStringMap&) override {
    rowResults.push_back(report + ":" + std::to_string(failed) + ":" +
                         JoinRowResultTexts(list, ";"));
  }
  std::vector<std::string> exp, rowResults;
};

class PlanarAuditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.report = &report_;
    report_.Name = "BB";
    report_.SetHost(&host_);
    report_.SetRowCount(2);
    report_.SetColCount(2);
    for (const char* name : {"A2", "B2"}) {
      auto& cell = static_cast<model::TDataCell&>(
          report_.PlaceNewCell("C", 1, name[0] == 'A' ? 0 : 1));
      cell.SetDataType('C');
      cell.SetName(name);
      cell.SetFieldName(name);
      cell.SetDataLen(10);
    }
    report_.RebuildIndexes();
    report_.KeyCells = {"A2"};
    report_.SetPlanarData(&rows_);
    rows_.rows = {{{{"A2", "K1"}, {"B2", "1"}}, false, false},
                  {{{"A2", "K2"}, {"B2", ""}}, false, true},
                  {{{"A2", "K3"}, {"B2", ""}}, true, true}};
    Add("HL01", kRowCheck, false);
  }
  void Add(const std::string& tag, const std::string& hz, bool interrow) {
    auto item = std::make_unique<model::TAuditItem>();
    item->SetAuditTag(tag);
    item->hz = hz;
    item->interrow = interrow;
    report_.AuditItems().Add(std::move(item));
  }

  Rows rows_;
  RowHost host_{&rows_};
  model::TReport2 report_;
  Receiver receiver_;
};

TEST_F(PlanarAuditTest, EveryRowKeepsItsOwnResult) {
  TReportAuditMgr2 mgr(report_, &host_);
  EXPECT_FALSE(mgr.AuditByKinds(kAllAuditKinds, &receiver_, nullptr));
  EXPECT_TRUE(rows_.rows[0].shtag);
  EXPECT_FALSE(rows_.rows[1].shtag);
  EXPECT_TRUE(rows_.rows[2].shtag);  // OPTION rows are neither audited nor changed
  EXPECT_EQ(receiver_.rowResults, std::vector<std::string>{"BB:1:K2"});
  EXPECT_TRUE(receiver_.exp.empty());  // rows are audited without the receiver
  EXPECT_TRUE(report_.Modified());
}

TEST_F(PlanarAuditTest, CurrentRowAuditReportsWithItsRecordNumber) {
  TReportAuditMgr2 mgr(report_, &host_);
  rows_.at = 1;
  EXPECT_FALSE(mgr.AuditCurrentRowAll(&receiver_));
  EXPECT_EQ(receiver_.exp, std::vector<std::string>{"HL01@2"});
  EXPECT_EQ(mgr.RowKey(), "K2");
  EXPECT_EQ(mgr.RowKeyText(true, ","), "K2");
}

TEST_F(PlanarAuditTest, InterRowFailuresConcernTheRowsTheyRead) {
  report_.AuditItems().Clear();
  Add("JJ01", kInterRow, true);
  TReportAuditMgr2 mgr(report_, &host_);
  rows_.at = 1;
  EXPECT_EQ(mgr.InterRowAudit(kAllAuditKinds, nullptr, true, "K2"), 0);  // K1 was read
  EXPECT_EQ(mgr.InterRowAudit(kAllAuditKinds, nullptr, true, "K1"), 1);
  EXPECT_EQ(host_.recording, nullptr);  // recording is off again
  rows_.rows[0].shtag = true;
  EXPECT_EQ(mgr.InterRowAudit(kAllAuditKinds, &receiver_, false, ""), 1);
  EXPECT_FALSE(rows_.rows[0].shtag);
  EXPECT_EQ(rows_.at, 1);  // the current row is restored
  EXPECT_EQ(receiver_.exp, std::vector<std::string>{"JJ01@2"});
  // Row mode audits the inter-row item only in the pass over all rows.
  EXPECT_TRUE(mgr.AuditCurrentRowByKinds(kAllAuditKinds, nullptr));
}

}  // namespace
}  // namespace tw::engine
