/*
 * Audits the rows of a small in-memory report through TReportAuditMgr2. The fixture builds report
 * BB with key cell A2 and value cell B2 over three rows, and RowHost stands in for formula
 * evaluation by answering "T" or "F" to two known compiled texts. Results come out in two ways: as
 * the shtag of each row and as strings collected by Receiver. The host reads whatever row is
 * current, so the position in rows_ links the manager, the data and the formulas.
 */
#include "engine/audit/planar_audit_mgr.h"

#include <gtest/gtest.h>

#include <map>

#include "core/string_map.h"
#include "engine/calc/report_exp_mgr.h"
#include "formula/calc_exp.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/audit_item.h"
#include "model/report/data_report.h"
#include "model/report/report_host.h"
#include "model/report/report_managers.h"
#include "model/task/audit/audit_task_services.h"
#include "model/test_report.h"
#include "support/memory_rows.h"

namespace tw::engine {
namespace {

using Rows = tw::testing::MemoryRows;

const std::string kRowCheck = "L\x01" "rowcheck";
const std::string kInterRow = "L\x01" "interrow";

// The evaluator of the report's formula manager, which records the rows formulas read.
TCalcExp* Evaluator(model::TReport* report) {
  // Yields null if the report has no manager or one of another type, which is why the host tests
  // the result before using it.
  auto* mgr = dynamic_cast<TReportExpMgr*>(report->GetExpMgr());
  return mgr ? &mgr->Evaluator() : nullptr;
}

class RowHost : public model::IReportHost, public model::IAuditTaskServices {
 public:
  explicit RowHost(Rows* rows) : rows_(rows) {}
  model::TReport* FindReport(const std::string& name) override {
    return name == "BB" ? report : nullptr;
  }
  // A row passes when B2 holds something; the inter-row check reads row K1 and fails.
  std::string EvaluateCompiled(model::TReport&, const std::string& compiled) override {
    // Reads B2 from the current row, so the manager must have moved to the row it is auditing.
    if (compiled == kRowCheck) return rows_->GetStringByName("B2").empty() ? "F" : "T";
    if (compiled == kInterRow) {
      // Notes the row as read just while recording is on, in the form report name, arrow, row key.
      // This is what lets the manager tie the failure to K1.
      if (TCalcExp* evaluator = Evaluator(report); evaluator && evaluator->CollectReferences)
        evaluator->References.insert("BB->K1");
      return "F";
    }
    return {};
  }
  model::ICodeGroup* FindCodeGroup(const std::string& name) override {
    return name == "km" ? codes : nullptr;
  }
  bool IsAuditClosed() override { return false; }
  model::TAuditDetail* GetAuditDetail() override { return nullptr; }
  void CurrentUnit(std::string*, std::string*, std::string*) override {}
  std::string CalcItemCompiled(const std::string&) override { return {}; }

  model::TReport* report = nullptr;
  model::ICodeGroup* codes = nullptr;

 private:
  Rows* rows_;
};

class Receiver : public IOutputAuditInfo {
 public:
  // The fixture owns the receiver, so nothing is counted and the answer is a constant.
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  void AddExpResult(model::TAuditItem* item, int, const std::string&, const std::string&,
                    const std::string&, const std::string&, const std::vector<std::string>&,
                    const core::TStringMap& info) override {
    // Keeps the item's tag and the record number from "bk", as in "HL01@2".
    exp.push_back(item->AuditTag() + "@" + info.getValueDef("bk", ""));
  }
  void AddNotNullResult(const std::string&, const std::vector<std::string>&,
                        const core::TStringMap&) override {}
  void AddPlanarResult(const std::string&, int, TAuditKindSet, const core::TStringMap&) override {}
  void AddRowResult(const std::string& report, int failed, TAuditKindSet,
                    const TPlanarAuditAllResultList& list, const core::TStringMap&) override {
    // Joins report, number of failed rows and their keys, as in "BB:1:K2".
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
    // K1 starts without the audit tag and K2 with it, the opposite of what the audit gives them,
    // so both changes can be seen. K3 is the OPTION row, and its empty B2 would fail if it were
    // audited.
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

  // Reports made while it stands get the engine's managers (the evaluator records rows).
  struct EngineManagers {
    // This member has to stand before report_: members are built in order, so the creators are
    // registered by the time the report is made, and they are withdrawn after it is destroyed.
    EngineManagers() { RegisterReportManagers(); }
    ~EngineManagers() { model::SetReportManagerCreators(nullptr, nullptr); }
  } managers_;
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
  // One failure and not two, because K3 is left out of the count as well.
  EXPECT_EQ(receiver_.rowResults, std::vector<std::string>{"BB:1:K2"});
  EXPECT_TRUE(receiver_.exp.empty());  // rows are audited without the receiver
  EXPECT_TRUE(report_.Modified());
}

TEST_F(PlanarAuditTest, CurrentRowAuditReportsWithItsRecordNumber) {
  TReportAuditMgr2 mgr(report_, &host_);
  // The position counts from 0 but the record number from 1, so row 1 is reported as "@2".
  rows_.at = 1;
  EXPECT_FALSE(mgr.AuditCurrentRowAll(&receiver_));
  EXPECT_EQ(receiver_.exp, std::vector<std::string>{"HL01@2"});
  EXPECT_EQ(mgr.RowKey(), "K2");
  EXPECT_EQ(mgr.RowKeyText(true, ","), "K2");
}

TEST_F(PlanarAuditTest, TheKeyOfAFailedRowShowsTheCodeAsTheCellShowsIt) {
  model::testing::FakeCodeGroup codes;
  codes.Entries = {{"K2", "存款"}};
  host_.codes = &codes;
  model::TDataCell& code = *report_.FindDataCell("A2");
  // Makes A2 a code cell on group "km", which the host resolves to the entries above. The display
  // format then turns K2 into "K2(存款)".
  code.SetPropText("input.type=code\r\ninput.CodeName=km\r\ninput.codeDisplayFormat=4");
  report_.CodeCellName = "A2";
  TReportAuditMgr2 mgr(report_, &host_);
  rows_.at = 1;
  EXPECT_EQ(mgr.RowKey(), "K2");  // the key itself stays the stored code
  EXPECT_EQ(mgr.RowKeyText(true, ","), "K2(存款)");
  mgr.AuditByKinds(kAllAuditKinds, &receiver_, nullptr);
  EXPECT_EQ(receiver_.rowResults, std::vector<std::string>{"BB:1:K2(存款)"});
}

TEST_F(PlanarAuditTest, InterRowFailuresConcernTheRowsTheyRead) {
  report_.AuditItems().Clear();
  Add("JJ01", kInterRow, true);
  TReportAuditMgr2 mgr(report_, &host_);
  rows_.at = 1;
  // The given key narrows the check to failures that concern that row. The formula read K1, so
  // nothing is counted for K2 although K2 is the current row.
  EXPECT_EQ(mgr.InterRowAudit(kAllAuditKinds, nullptr, true, "K2"), 0);  // K1 was read
  EXPECT_EQ(mgr.InterRowAudit(kAllAuditKinds, nullptr, true, "K1"), 1);
  EXPECT_FALSE(Evaluator(&report_)->CollectReferences);  // recording is off again
  // Set beforehand so that the next pass can be seen to clear it.
  rows_.rows[0].shtag = true;
  EXPECT_EQ(mgr.InterRowAudit(kAllAuditKinds, &receiver_, false, ""), 1);
  // The tag is taken from the row the formula read, not from the current one.
  EXPECT_FALSE(rows_.rows[0].shtag);
  EXPECT_EQ(rows_.at, 1);  // the current row is restored
  // The record number is still that of the current row, at position 1, although the failure
  // concerns K1.
  EXPECT_EQ(receiver_.exp, std::vector<std::string>{"JJ01@2"});
  // Row mode audits the inter-row item only in the pass over all rows.
  EXPECT_TRUE(mgr.AuditCurrentRowByKinds(kAllAuditKinds, nullptr));
}

}  // namespace
}  // namespace tw::engine
