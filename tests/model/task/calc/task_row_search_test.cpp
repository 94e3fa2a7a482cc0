// The task's searches among a planar report's rows (WEXIST, WSAME): which rows are searched,
// the options that keep a search to the current unit, and what is put back afterwards. The
// report's formulas are a stand-in manager that reads a cell of the row it is pointed at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/defs/dataset.h"
#include "model/prop_text.h"
#include "model/report/report_managers.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

constexpr const char* kBbq = "202401--";

// A compiled formula that names one cell gives the cell's value in the data pointed at.
class CellReadingMgr : public IReportExpMgr {
 public:
  bool IsCellExpEnabled(const TDataCell&) override { return false; }
  void SetReportData(IRpData* data) override { Data_ = data; }
  IRpData* GetReportData() override { return Data_; }
  std::string CalcPostfix(const std::string& postfix) override {
    std::string name = postfix.size() > 2 ? postfix.substr(2) : std::string();
    while (!name.empty() && name.back() == '\x01') name.pop_back();
    return Data_ ? TrimText(Data_->GetStringByName(name)) : std::string();
  }

 private:
  IRpData* Data_ = nullptr;
};

class TaskRowSearchTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    SetReportManagerCreators([](TReport&, bool) { return std::make_unique<CellReadingMgr>(); },
                             {});
    WriteTaskFolder();
    task_ = std::make_unique<TTask>();
    task_->LoadFromFolder(kTaskDir, nullptr, true, true);
    task_->AddBbhFields(kBbq, "U1", "0", "一号单位", "");
    task_->SelectBbh(kBbq, "U1", "0");
    for (auto [code, amount] : {std::pair{"01", "10"}, {"02", "20"}, {"03", "20"}}) {
      Rows().AppendRow();
      Rows().SetStringByName("A2", code);
      Rows().SetStringByName("B2", amount);
      Rows().Post();
    }
  }
  void TearDown() override {
    task_.reset();
    SetReportManagerCreators({}, {});
    TempRootTest::TearDown();
  }
  TReportProxy& Bb() { return *task_->FindReportProxy("BB"); }
  IRpData2& Rows() { return *Bb().GetPlanarData(); }
  void GoToCode(const std::string& code) {
    for (Rows().First(); !Rows().Eof(); Rows().Next())
      if (TrimText(Rows().GetStringByName("A2")) == code) return;
    FAIL() << "no row " << code;
  }
  std::string SameValue(const std::string& options, const std::string& value,
                        const std::string& caption = "A2") {
    return task_->FindSameValueRow(Bb(), "B2", options, caption, value);
  }
  std::unique_ptr<TTask> task_;
};

TEST_F(TaskRowSearchTest, SameValueSearchesTheUnitsOtherOrdinaryRows) {
  GoToCode("01");
  IRpData* data = Bb().GetReport()->GetExpMgr()->GetReportData();
  struct Case {
    const char* options;
    const char* value;
    const char* found;
  } cases[] = {
      {"", "20", "02"},
      {"bbq=*;bbh=*;btype=*", "20", "02"},
      {"bbq=202401--;bbh=U1;btype=0", "20", "02"},
      {"bbq=;bbh=", "20", "02"},          // empty options are the current ones
      {"", "10", ""},                     // only the row being calculated has 10
      {"bbh=U2", "20", ""},               // another unit is left to the server
      {"bbq=202312--", "20", ""},
      {"btype=9", "20", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SameValue(c.options, c.value), c.found) << c.options;
  EXPECT_EQ(SameValue("", "20", ""), "TRUE");  // an empty caption
  EXPECT_EQ(task_->FindSameValueRow(Bb(), "NOSUCH(", "", "A2", ""), "");
  // The record and the formula data are put back.
  EXPECT_EQ(TrimText(Rows().GetStringByName("A2")), "01");
  EXPECT_EQ(Bb().GetReport()->GetExpMgr()->GetReportData(), data);

  GoToCode("02");
  EXPECT_EQ(SameValue("", "20"), "03");
  // A summary row is no duplicate.
  GoToCode("03");
  Rows().SetStringByName("OPTION", "1");
  Rows().Post();
  GoToCode("02");
  EXPECT_EQ(SameValue("", "20"), "");
  // Nor is a report that is not planar searched.
  EXPECT_EQ(task_->FindSameValueRow(*task_->FindReportProxy("JB"), "A1", "", "A1", ""), "");
}

TEST_F(TaskRowSearchTest, SameKeyRowsAndRowCells) {
  GoToCode("02");
  const std::vector<std::string> names = {"*B2", "A2"};
  EXPECT_EQ(task_->FindSameKeyRows(Bb(), names, {"20", "02"}, "A2", ""), "03");
  EXPECT_EQ(task_->FindSameKeyRows(Bb(), names, {"20", "02"}, "", ""), "FALSE");
  EXPECT_EQ(task_->FindSameKeyRows(Bb(), {"*B2"}, {"20"}, "A2", ""), "");
  EXPECT_EQ(task_->FindSameKeyRows(Bb(), names, {"20", "02"}, "A2", "bbh=U2"), "");

  std::vector<std::string> values;
  EXPECT_TRUE(task_->EvaluateRowCells(Bb(), {"*B2", " ", "", "A2"}, values));
  EXPECT_EQ(values, (std::vector<std::string>{"20", "", "", "02"}));
  EXPECT_FALSE(task_->EvaluateRowCells(Bb(), {"B2", "NOSUCH(", "A2"}, values));
  EXPECT_EQ(values, (std::vector<std::string>{"20", "", ""}));
}

}  // namespace
}  // namespace tw::model
