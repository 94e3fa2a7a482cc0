/*
 * Checks how the report audit manager judges a report's audit items and what it sends to the
 * receiver. No formula is calculated: the host looks up each compiled text in a table, so a test
 * chooses pass or fail by the compiled condition it gives an item. The fixture builds a one-row
 * report with a failing item, a passing item and an empty required cell. Each test changes the
 * items, options or services, runs a manager over them, and then reads the recorded results, the
 * report's mark or the note rows.
 */
#include "engine/audit/report_audit_mgr.h"

#include <gtest/gtest.h>

#include <map>

#include "core/exception.h"
#include "core/string_map.h"
#include "formula/zz2hz.h"
#include "model/cell.h"
#include "model/report/audit_item.h"
#include "model/report/data_report.h"
#include "model/report/report_host.h"
#include "model/task/audit/audit_detail.h"
#include "model/task/audit/audit_task_services.h"
#include "support/audit_detail_double.h"

namespace tw::engine {
namespace {

using namespace tw::testing;

// A compiled text is a type letter, \x01 and a body. The literal is split because a hex escape
// takes in every hex digit after it, and the c of cond1 is one.
const std::string kFail = "L\x01" "cond1";
const std::string kPass = "L\x01" "cond2";
const std::string kLeft = "N\x01" "left";
const std::string kRight = "N\x01" "right";
// Every name is a number cell.
class NumberNames : public Izz2hzCheck {
 public:
  char CheckCellRef(const std::string&, const std::string&) override { return 'N'; }
  void SetDefaultReport(const std::string&) override {}
  std::string GetDefaultReport() override { return {}; }
};

// A side as the converter compiles it.
std::string Compiled(const std::string& formula) {
  NumberNames names;
  TZz2Hz converter;
  converter.Checker = &names;
  return converter.Convert(formula);
}

// ROUND is the last step here, while in the next formula the addition is; the manager treats the
// two sides differently.
const std::string kRounded = Compiled("ROUND(A1, 1)");
const std::string kRoundedThenAdded = Compiled("ROUND(A1, 1) + B1");
const std::string kText = "C\x01" "text";

// Answers compiled formulas from a table: what a report's formula calculation would give.
class TableHost : public model::IReportHost {
 public:
  std::map<std::string, std::string> answers{{kFail, "F"},     {kPass, "T"},
                                             {kLeft, "5"},     {kRight, "7.5"},
                                             {kRounded, "1.2345"}, {kText, "abc"},
                                             {kRoundedThenAdded, "3.14159"},
                                             {"N\x01" "A1", "5"}};
  std::map<std::string, std::string> options{{"DefaultDec", "2"}};
  // A name not in the map reads as an empty text, so an option is off until a test sets it.
  std::string GetOption(const std::string& name) override { return options[name]; }
  std::string CompileExp(model::TReport&, const std::string& infix) override {
    // Only puts the number prefix in front: A1 becomes the N key listed in answers, which gives 5.
    return "N\x01" + infix;
  }
  std::string EvaluateCompiled(model::TReport&, const std::string& compiled) override {
    auto it = answers.find(compiled);
    // A formula missing from the table answers F, so an unlisted condition fails instead of
    // passing unnoticed.
    return it == answers.end() ? "F" : it->second;
  }
};

class Services : public model::IAuditTaskServices {
 public:
  bool closed = false;
  // Null unless a test supplies notes; the pointer is borrowed, not owned.
  model::TAuditDetail* detail = nullptr;
  bool IsAuditClosed() override { return closed; }
  model::TAuditDetail* GetAuditDetail() override { return detail; }
  // The same period, unit and type must be used when a test adds a note, or the audit will not
  // find it.
  void CurrentUnit(std::string* bbq, std::string* id, std::string* type) override {
    *bbq = "20240101";
    *id = "U1";
    *type = "0";
  }
  // Gives an empty text for a name that is no calculation item; ZJ leads to the compiled right
  // side, which the host answers with 7.5.
  std::string CalcItemCompiled(const std::string& name) override {
    return name == "ZJ" ? kRight : std::string();
  }
};

struct Result {
  std::string kind, report, left, right, diff, info;
  // Starts at a value that is neither -1, used for an item itself, nor the index of a sub-item.
  int subIndex = -2;
  std::vector<std::string> cells;
};

class Receiver : public IOutputAuditInfo {
 public:
  // The receiver is a member of the fixture, so the counting calls do nothing and never delete it.
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  void AddExpResult(model::TAuditItem* item, int subIndex, const std::string& report,
                    const std::string& left, const std::string& right,
                    const std::string& difference, const std::vector<std::string>& cells,
                    const core::TStringMap& info) override {
    // Joins the expanded note and the report's caption with a bar, so one comparison covers both.
    results.push_back({"exp:" + item->AuditTag(), report, left, right, difference,
                       info.getValueDef("infostr", "") + "|" + info.getValueDef("rptdetail", ""),
                       subIndex, cells});
  }
  void AddNotNullResult(const std::string& report, const std::vector<std::string>& cells,
                        const core::TStringMap&) override {
    results.push_back({"notnull", report, "", "", "", "", -1, cells});
  }
  void AddPlanarResult(const std::string&, int, TAuditKindSet, const core::TStringMap&) override {}
  void AddRowResult(const std::string&, int, TAuditKindSet, const TPlanarAuditAllResultList&,
                    const core::TStringMap&) override {}
  std::vector<Result> results;
};

class ReportAuditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_.Name = "JB";
    report_.Caption = "基本表";
    report_.SetHost(&host_);
    report_.SetRowCount(1);
    report_.SetColCount(3);
    Place(0, 'N', "A1", "id=1");
    Place(1, 'N', "B1", "id=2");
    // C1 may not be empty and gets no value, so the not-null check has one cell to report.
    Place(2, 'C', "C1", "id=3\r\nAllowNull=false");
    // Runs once all cells are placed and before a value is set by index, since the indexes depend
    // on the cells.
    report_.RebuildIndexes();
    report_.SetStringByIndex(0, "5");
    // LJ01 has kind 0 and fails; HL02 has kind 1 and passes. In a set of kinds, kind k is the bit
    // 1 << k, so 2 selects HL02 alone.
    AddItem("LJ01", 0, kFail, "差<#=A1#>元");
    AddItem("HL02", 1, kPass, "");
  }
  void Place(int col, char type, const std::string& name, const std::string& props) {
    auto& cell = static_cast<model::TDataCell&>(report_.PlaceNewCell(std::string(1, type), 0, col));
    cell.SetDataType(type);
    cell.SetName(name);
    cell.SetFieldName(name);
    cell.SetPropText(props);
    cell.SetDataLen(12);
    if (type == 'N') cell.SetDecLen(2);
  }
  // The condition and the two sides are separate table entries, so the verdict does not follow
  // from the side values. The source text, the tag followed by 式, is what the exception messages
  // quote.
  model::TAuditItem& AddItem(const std::string& tag, int kind, const std::string& hz,
                             const std::string& note) {
    auto item = std::make_unique<model::TAuditItem>();
    item->SetAuditTag(tag);
    item->kind = static_cast<uint8_t>(kind);
    item->zz = tag + "式";
    item->hz = hz;
    item->lzz = "A1";
    item->lhz = kLeft;
    item->rzz = "B1";
    item->rhz = kRight;
    item->note = note;
    model::TAuditItem& ref = *item;
    report_.AuditItems().Add(std::move(item));
    return ref;
  }

  // The host and services come before the report, so they are destroyed after it.
  TableHost host_;
  Services services_;
  model::TDataReport report_;
  Receiver receiver_;
};

// The empty C1 is reported first, then LJ01 with 5 and 7.5 shown to two decimals and 5 - 7.5 as
// -2.50; the passing HL02 sends nothing.
TEST_F(ReportAuditTest, FailuresCarryValuesDifferenceAndExpandedNote) {
  TReportAuditMgr mgr(report_, &services_);
  EXPECT_FALSE(mgr.Audit(&receiver_, nullptr));
  ASSERT_EQ(receiver_.results.size(), 2u);
  EXPECT_EQ(receiver_.results[0].kind, "notnull");
  EXPECT_EQ(receiver_.results[0].cells, std::vector<std::string>{"C1"});
  const Result& exp = receiver_.results[1];
  EXPECT_EQ(exp.kind, "exp:LJ01");
  EXPECT_EQ(exp.subIndex, -1);
  EXPECT_EQ(exp.left, "5.00");
  EXPECT_EQ(exp.right, "7.50");
  EXPECT_EQ(exp.diff, "-2.50");
  EXPECT_EQ(exp.info, "差5.00元|基本表");
  EXPECT_FALSE(report_.GetShTag());  // Audit leaves "SHTAG" alone
}

// A text side and a side whose last step is ROUND (as the converter compiles it) keep their
// values as evaluated; a ROUND inside a larger side is reformatted with the cell's decimals.
TEST_F(ReportAuditTest, SidesKeepTheirOwnFormWhenTextOrRounded) {
  // A text side leaves the difference empty. In the second case 3.14159 - 1.2345 and 3.14 - 1.2345
  // both round to 1.91, so the result does not tell which of them was subtracted.
  const struct {
    std::string lhz, rhz, left, right, diff;
  } cases[] = {{kText, kRounded, "abc", "1.2345", ""},
               {kRoundedThenAdded, kRounded, "3.14", "1.2345", "1.91"}};
  model::TAuditItem& item = *report_.AuditItems().GetItem(0);
  item.lzz = "A1";
  for (const auto& c : cases) {
    item.lhz = c.lhz;
    item.rhz = c.rhz;
    receiver_.results.clear();
    TReportAuditMgr mgr(report_, &services_);
    EXPECT_FALSE(mgr.AuditItem(item, &receiver_));
    ASSERT_EQ(receiver_.results.size(), 1u);
    EXPECT_EQ(receiver_.results[0].left, c.left);
    EXPECT_EQ(receiver_.results[0].right, c.right);
    EXPECT_EQ(receiver_.results[0].diff, c.diff) << c.left;
  }
}

TEST_F(ReportAuditTest, AuditByKindsStoresTheResult) {
  TReportAuditMgr mgr(report_, &services_);
  // Reasonableness only: no not-null check, the logical item is skipped.
  EXPECT_TRUE(mgr.AuditByKinds(2, &receiver_, nullptr));
  EXPECT_TRUE(receiver_.results.empty());
  EXPECT_TRUE(report_.GetShTag());
  EXPECT_TRUE(report_.Modified());
  // With all kinds the report fails, and the stored mark turns false even though there is no
  // receiver.
  EXPECT_FALSE(mgr.AuditByKinds(kAllAuditKinds, nullptr, nullptr));
  EXPECT_FALSE(report_.GetShTag());
}

// Neither the failing LJ01 nor the empty C1 counts or is reported while the audit is closed.
TEST_F(ReportAuditTest, ClosedAuditPassesEverything) {
  services_.closed = true;
  TReportAuditMgr mgr(report_, &services_);
  EXPECT_TRUE(mgr.AuditByKinds(kAllAuditKinds, &receiver_, nullptr));
  EXPECT_TRUE(receiver_.results.empty());
}

TEST_F(ReportAuditTest, RaisesOnRequestAndForMissingCompiledForm) {
  TReportAuditMgr mgr(report_, &services_);
  mgr.RaiseOnFailure = true;
  model::TAuditItem& item = *report_.AuditItems().GetItem(0);
  try {
    mgr.AuditItem(item, nullptr);
    // Reached only when nothing was thrown, which must fail the test.
    ADD_FAILURE();
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "LJ01式审核不通过");
  }
  // A blank compiled form counts as missing and raises its own message, not the one for a failed
  // audit.
  item.hz = " ";
  try {
    mgr.AuditItem(item, nullptr);
    ADD_FAILURE();
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "审核公式:LJ01式没有后缀形式");
  }
}

// The first sub-item passes and the second fails, so the single result carries index 1 and that
// sub-item's note. The item's own failing condition adds no result of its own.
TEST_F(ReportAuditTest, SubItemsReportUnderTheirIndex) {
  model::TAuditItem& item = *report_.AuditItems().GetItem(0);
  for (const std::string& hz : {kPass, kFail}) {
    auto sub = std::make_unique<model::TAuditItem>();
    sub->hz = hz;
    sub->exphash = "h" + std::to_string(item.SubItems().Count());
    sub->note = "子项";
    item.SubItems().Add(std::move(sub));
  }
  TReportAuditMgr mgr(report_, &services_);
  EXPECT_FALSE(mgr.AuditItem(item, &receiver_));
  ASSERT_EQ(receiver_.results.size(), 1u);
  EXPECT_EQ(receiver_.results[0].subIndex, 1);
  EXPECT_EQ(receiver_.results[0].info, "子项|基本表");
}

TEST_F(ReportAuditTest, NotedFailuresAreAcceptedAndPassesMarkTheRow) {
  DetailReport detailReport(FullFields());
  model::TAuditDetail detail{core::Ref<model::IReport>(&detailReport)};
  services_.detail = &detail;
  host_.options["ignoreAuditNoteExp"] = "true";
  detail.AddDetail("20240101", "U1", "0", "JB", "LJ01", "LJ01式", "", *Notes({"AUDITNOTE=ok"}));
  // Starts the note as passed, so the 0 read below must have been written by the audit.
  detail.SetAuditOk("1");
  TReportAuditMgr mgr(report_, &services_);
  model::TAuditItem& item = *report_.AuditItems().GetItem(0);
  // The noted failure counts as passed and is not reported, yet its row is marked 0 with an empty
  // time.
  EXPECT_TRUE(mgr.AuditItem(item, &receiver_));
  EXPECT_TRUE(receiver_.results.empty());
  EXPECT_EQ(detailReport.Data().rows[0]["AUDITOK"], "0");
  EXPECT_EQ(detailReport.Data().rows[0]["AUDITTIME"], "");

  item.hz = kPass;
  EXPECT_TRUE(mgr.AuditItem(item, &receiver_));
  EXPECT_EQ(detailReport.Data().rows[0]["AUDITOK"], "1");
  // A date and time to the second, such as 2024-01-01 00:00:00, has 19 characters.
  EXPECT_EQ(detailReport.Data().rows[0]["AUDITTIME"].size(), 19u);

  // Without the option the noted failure fails and is reported.
  host_.options["ignoreAuditNoteExp"] = "";
  item.hz = kFail;
  EXPECT_FALSE(mgr.AuditItem(item, &receiver_));
  EXPECT_EQ(receiver_.results.size(), 1u);
}

TEST_F(ReportAuditTest, ExpressionTexts) {
  TReportAuditMgr mgr(report_, &services_);
  EXPECT_EQ(mgr.EvaluateExpText("  "), "  ");
  EXPECT_EQ(mgr.EvaluateExpText("A1"), "5.00");
  // Compiled as a plain name, ZJ would miss the table and give F, so 7.50 shows that the services
  // were asked.
  EXPECT_EQ(mgr.EvaluateExpText("ZJ"), "7.50");  // the task's calculation item
  EXPECT_EQ(mgr.ExpandExpText(""), "");
  EXPECT_EQ(mgr.ExpandExpText("合计%A1%"), "合计5.00");
  // The tag is found whatever its case: the item was added as HL02.
  EXPECT_EQ(mgr.FindItem("hl02"), report_.AuditItems().GetItem(1));
  EXPECT_EQ(mgr.GetInfoMap().getValueDef("rptdetail", ""), "基本表");
  int seen = 0;
  mgr.ForEachItem([&seen](model::TReport&, model::TAuditItem&) { ++seen; });
  EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace tw::engine
