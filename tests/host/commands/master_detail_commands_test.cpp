// Master/detail entry on the road task: the form JB (its D1 and B1 carry the list's fields A2
// and B2) is copied into the list BB, whose key cell is A2; JB is the current view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/commands/planar_list_fixture.h"
#include "host/commands/query_form_state.h"
#include "model/defs/dataset.h"
#include "model/defs/report_records.h"
#include "model/report/data_report.h"
#include "view/book/task_book.h"

namespace tw::host::testing {
namespace {

constexpr const char* kLink = "masterdetail=true;src=JB;dest=BB";

class MasterDetailEntryTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    OpenTaskTest::SetUp();
    list = dynamic_cast<model::TReport2*>(c->Task()->FindReportProxy("BB")->GetReport());
    rows = c->Task()->FindReportProxy("BB")->GetPlanarData();
    ASSERT_TRUE(list && rows);
    list->KeyCells = {"A2"};
    list->Properties().setValue("D2KeyUnique", "true");
    LinkForm("A2", "B2");
    rows->AppendRow();
    rows->SetStringByName("A2", "11");
    rows->SetStringByName("B2", "5");
    rows->Post();
  }
  void LinkForm(const std::string& codeField, const std::string& amountField) {
    LinkFormFields(*c->Task(), codeField, amountField);
  }
  void Fill(const std::string& code, const std::string& amount) {
    Cell("JB", "D1").SetValue(code);
    Cell("JB", "B1").SetValue(amount);
  }
  // The list's rows as "code|amount", blanks trimmed off the code.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      std::string code = rows->GetStringByName("A2");
      code.erase(code.find_last_not_of(' ') + 1);
      out.push_back(code + "|" + rows->GetStringByName("B2"));
    }
    return out;
  }
  // The calculated C2 of the record set's current row, as a number.
  std::string Doubled() { return std::to_string(static_cast<int>(std::stod("0" + rows->GetStringByName("C2")))); }
  int Link() { return ws->GetTaskBook().FormRow("JB"); }

  model::TReport2* list = nullptr;
  model::IRpData2* rows = nullptr;
};

using Rows_ = std::vector<std::string>;

TEST_F(MasterDetailEntryTest, AppendCopiesTheFormIntoANewLinkedRow) {
  Fill("21", "8");
  EXPECT_EQ(Run(std::string("appendrow ") + kLink), "");
  EXPECT_EQ(Rows(), (Rows_{"11|5", "21|8"}));
  rows->Last();
  EXPECT_EQ(Link(), rows->GetRecNo());
  EXPECT_EQ(Doubled(), "16");  // the list's formula C2 = B2*2 ran over the new row

  // The link now names that row: the next entry rewrites it.
  Fill("21", "9");
  EXPECT_EQ(Run(std::string("appendOrModifyRow ") + kLink), "");
  EXPECT_EQ(Rows(), (Rows_{"11|5", "21|9"}));
  rows->Last();
  EXPECT_EQ(Doubled(), "18");
}

TEST_F(MasterDetailEntryTest, UniqueKeyedRowsGetASerialAfterTheCurrentRow) {
  LinkForm("A2", "B1");  // the amount stays in the form: B2 holds the serial
  list->Properties().setValue("serialCell", "B2");
  for (rows->First(); !rows->Eof();) rows->Delete();
  std::vector<std::string> serials;
  for (const char* code : {"21", "22"}) {
    Fill(code, "1");
    Run(std::string("appendrow ") + kLink);
    rows->Last();
    serials.push_back(rows->GetStringByName("B2"));
  }
  EXPECT_EQ(serials[0], model::CapacityText());
  EXPECT_EQ(serials[1].size(), 16u);
  EXPECT_GT(serials[1], serials[0]);
  // Without unique keys no serial is set.
  list->Properties().setValue("D2KeyUnique", "false");
  Fill("23", "1");
  Run(std::string("appendrow ") + kLink);
  rows->Last();
  EXPECT_EQ(rows->GetStringByName("B2"), "");
}

TEST_F(MasterDetailEntryTest, KeysMustBeFilledAndUnique) {
  struct Case {
    std::string code;
    bool unique;
    std::string error;  // '' none
    Rows_ rows;
  };
  const std::vector<Case> cases = {
      {"", true, "(A2)不能为空!", {"11|5"}},
      {"11", true, "关键字冲突,增加数据失败!关键字表元为:\"", {"11|5"}},
      {"11", false, "", {"11|5", "11|6"}},
  };
  ws->SetAuditOnPost(true);
  for (const Case& k : cases) {
    list->Properties().setValue("D2KeyUnique", k.unique ? "true" : "false");
    Fill(k.code, "6");
    const std::string result = Run(std::string("appendrow ") + kLink);
    if (k.error.empty()) {
      EXPECT_EQ(result, "") << k.code;
    } else {
      EXPECT_EQ(result.rfind("EXCEPTION ", 0), 0u) << result;
      EXPECT_NE(result.find(k.error), std::string::npos) << result;
    }
    EXPECT_EQ(Rows(), k.rows) << k.code;
    EXPECT_TRUE(ws->AuditOnPost()) << k.code;  // off during the step only, also after an error
  }
}

TEST_F(MasterDetailEntryTest, UpdateRewritesTheLinkedRowAndKeepsKeysUnique) {
  Fill("21", "8");
  Run(std::string("appendrow ") + kLink);
  list->MasterRecNo = Link();
  Fill("11", "3");  // the key of the other row
  EXPECT_NE(Run(std::string("UpdatePlanarRow ") + kLink).find("关键字冲突"), std::string::npos);
  EXPECT_EQ(Rows(), (Rows_{"11|5", "21|8"}));
  Fill("22", "3");
  EXPECT_EQ(Run(std::string("UpdatePlanarRow ") + kLink), "");
  EXPECT_EQ(Rows(), (Rows_{"11|5", "22|3"}));
  EXPECT_EQ(Run("UpdatePlanarRow"), "");  // nothing without parameters
}

TEST_F(MasterDetailEntryTest, AFormUnderQueryInputStoresNothing) {
  SetQueryFormReport(*c->Task(), "jb");
  Fill("21", "8");
  Run(std::string("appendrow ") + kLink);
  Run(std::string("UpdatePlanarRow ") + kLink);
  SetQueryFormReport(*c->Task(), "");
  EXPECT_EQ(Rows(), (Rows_{"11|5"}));
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "正在进行查询条件输入,不能保存数据!"), 2);
  // Without "masterdetail=true" nothing happens either.
  Run("appendrow src=JB;dest=BB");
  EXPECT_EQ(Rows(), (Rows_{"11|5"}));
}

}  // namespace
}  // namespace tw::host::testing
