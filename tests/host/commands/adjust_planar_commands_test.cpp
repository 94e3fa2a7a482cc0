// Magnitude adjustment and batch values on the road's list BB (code A2 of 4 characters, amount
// B2, C2 = B2*2) shown as the current view: the value form answered headlessly, a block of the
// grid selected, the rows read back from the record set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/commands/planar_list_fixture.h"
#include "output/tools/adjust_cell_form.h"
#include "platform/win/win.h"

namespace tw::host::testing {
namespace {

using namespace win;

class AdjustPlanarTest : public PlanarListTest {
 protected:
  // The adjustment form answered with a formula, the value form with a value; message boxes
  // as the fixture.
  void AnswerForm(const std::string& text, bool ok = true) {
    SetAnswerProvider([this, text, ok](Question& q) {
      if (q.kind == "MessageBox") {
        boxes.push_back(q.text);
        int a = answers.empty() ? 0 : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return a;
      }
      if (q.text != output::kAdjustCellTemplate) return IDCANCEL;
      SetDlgItemText(q.dialog, output::kAdjustFormula, text.c_str());
      SetDlgItemText(q.dialog, output::kAdjustValue, text.c_str());
      return ok ? IDOK : IDCANCEL;
    });
  }
  // The first two rows selected with every column (A2, B2 and C2).
  void SelectFirstTwoRows() {
    editor->Grid().SetCurrentRow(0);
    editor->Grid().SelectRecord(recNos[0]);
    editor->Grid().SelectRecord(recNos[1]);
  }
  // "code|amount|double" of each row in record order, blanks trimmed off the code.
  std::vector<std::string> Table() {
    std::vector<std::string> out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      std::string code = rows->GetStringByName("A2");
      code.erase(code.find_last_not_of(' ') + 1);
      out.push_back(code + "|" + rows->GetStringByName("B2") + "|" + rows->GetStringByName("C2"));
    }
    return out;
  }
};

using Table_ = std::vector<std::string>;

TEST_F(AdjustPlanarTest, AdjustsTheSelectedNumberCellsOfTheChosenRows) {
  rows->SetRecNo(recNos[1]);
  rows->SetStringByName("B2", "");
  rows->Post();
  Paint();
  SelectFirstTwoRows();  // the text cell A2 is no number: left alone
  AnswerForm("self()*10");
  EXPECT_EQ(Run("AdjustCellData"), "");
  EXPECT_EQ(rows->GetRecNo(), recNos[0]);  // back on the current record
  EXPECT_EQ(Table(), (Table_{"11|50|", "12||", "13|5|"}));  // empty stays empty
  EXPECT_TRUE(boxes.empty());

  // Only the current row without a selection; a cancelled form changes nothing.
  editor->Grid().ClearSelection();
  editor->Grid().SetCurrentCell(2, editor->Grid().ColumnOfName("B2"));
  AnswerForm("100");
  Run("AdjustCellData");
  EXPECT_EQ(Table(), (Table_{"11|50|", "12||", "13|0.05|"}));
  AnswerForm("100", false);
  Run("AdjustCellData");
  EXPECT_EQ(Table(), (Table_{"11|50|", "12||", "13|0.05|"}));
}

TEST_F(AdjustPlanarTest, BatchValueSetsEverySelectedCellOfTheSelectedRows) {
  SelectFirstTwoRows();
  AnswerForm("9");
  EXPECT_EQ(Run("BatchsetCellValue"), "");
  // Three cells in two rows (the list keeps its rows in code order).
  EXPECT_EQ(Table(), (Table_{"13|5|", "9|9|9", "9|9|9"}));
  EXPECT_TRUE(boxes.empty());

  // Refused values are listed and leave those cells as they were.
  SelectFirstTwoRows();
  answers = {IDNO};
  AnswerForm("abc");
  Run("BatchsetCellValue");
  EXPECT_EQ(boxes, std::vector<std::string>{"设置后，某些表元的值设置出现错误，是否查看详情?"});
  EXPECT_EQ(Table(), (Table_{"13|5|", "abc|9|9", "abc|9|9"}));

  // An empty value asks first: no keeps everything.
  SelectFirstTwoRows();
  boxes.clear();
  answers = {IDNO};
  AnswerForm("");
  Run("BatchsetCellValue");
  EXPECT_EQ(boxes, std::vector<std::string>{"确定要清空表元值吗?"});
  EXPECT_EQ(Table(), (Table_{"13|5|", "abc|9|9", "abc|9|9"}));

  boxes.clear();
  ws->SetReadOnly(true);
  Run("BatchsetCellValue");
  EXPECT_EQ(boxes, std::vector<std::string>{"只读数据无法操作!"});
}

// A restricted unit's locked amounts keep their values; the codes beside them take the batch.
TEST_F(AdjustPlanarTest, BatchValueLeavesLockedCellsAsTheyWere) {
  RestrictUnit();  // BB's B2 locked
  SelectFirstTwoRows();
  AnswerForm("9");
  EXPECT_EQ(Run("BatchsetCellValue"), "");
  EXPECT_EQ(Table(), (Table_{"13|5|", "9|5|9", "9|7|9"}));
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace tw::host::testing
