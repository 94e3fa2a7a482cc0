// The magnitude adjustment driven through the control as the page sends it, over the road task
// with unit U1 open and JB shown: the form answered headlessly, values read back from the cells.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/rp_property.h"
#include "host/commands/open_task_fixture.h"
#include "output/tools/adjust_cell_form.h"
#include "platform/win/win.h"
#include "ui/dialogs/shell_open.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/script_workspace.h"

namespace tw::host::testing {
namespace {

using namespace win;

class AdjustCommandsTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    OpenTaskTest::SetUp();
    Run("SetCellValue rpt=JB;cell=A1;value=20000");
    ws->PostChanges(false, false);
    sheet = ws->GetWorkSpaceIntf().getSheet("JB");
    ASSERT_TRUE(sheet);
  }
  void TearDown() override {
    sheet = nullptr;
    OpenTaskTest::TearDown();
  }
  // The form answered with the formula typed into its combo box; message boxes as the fixture.
  void AnswerFormula(const std::string& formula) {
    SetAnswerProvider([this, formula](Question& q) {
      if (q.kind == "MessageBox") {
        boxes.push_back(q.text);
        int a = answers.empty() ? 0 : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return a;
      }
      forms.push_back(q.text);
      if (q.kind == "ShellOpen") return IDOK;
      if (q.text != output::kAdjustCellTemplate) return IDCANCEL;
      SetDlgItemText(q.dialog, output::kAdjustFormula, formula.c_str());
      return formula.empty() ? IDCANCEL : IDOK;
    });
  }
  void Select(const std::vector<std::string>& names) {
    sheet->clearSelectList();
    for (const std::string& name : names) sheet->selectCell(name);
  }

  core::Ref<view::IReportSheet> sheet;
  std::vector<std::string> forms;
};

TEST_F(AdjustCommandsTest, DividingKeepsEmptyCellsEmptyAndStoresTheFormula) {
  Select({"A1", "B1", "D1"});
  AnswerFormula("10000");
  EXPECT_EQ(Run("AdjustCellData"), "");
  EXPECT_EQ(forms, std::vector<std::string>{output::kAdjustCellTemplate});
  EXPECT_EQ(sheet->getCellValue("A1"), "2");
  EXPECT_EQ(sheet->getCellValue("B1"), "");  // empty, adjusted to 0: stays empty
  EXPECT_TRUE(boxes.empty());
  EXPECT_NE(core::GetRpProperty().getValueDef("adjustcelldata", "").find("10000"), std::string::npos);
}

TEST_F(AdjustCommandsTest, AnEmptyCellWhoseFormulaGivesANumberTakesIt) {
  Select({"B1"});
  AnswerFormula("self()+5");
  Run("AdjustCellData");
  EXPECT_EQ(sheet->getCellValue("B1"), "5");
}

TEST_F(AdjustCommandsTest, ValuesTheCellRefusesAreListedAndLeftAsTheyWere) {
  Select({"A1", "B1"});
  Run("SetCellValue rpt=JB;cell=B1;value=3");
  ws->PostChanges(false, false);
  AnswerFormula("self()*1000000000000000000000000");
  answers = {IDNO};
  EXPECT_EQ(Run("AdjustCellData"), "");
  EXPECT_EQ(boxes, std::vector<std::string>{"调整后，某些表元的值超过设定的数据长度，是否查看详情?"});
  EXPECT_EQ(sheet->getCellValue("A1"), "20000");
  EXPECT_EQ(sheet->getCellValue("B1"), "3");

  // Yes: the list opens from a temporary text file, a header line and one line per cell.
  std::string opened;
  ui::TFileLauncher previous = ui::SetFileLauncher([&opened](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    opened = text.str();
    return true;
  });
  answers = {IDYES};
  Run("AdjustCellData");
  ui::SetFileLauncher(previous);
  EXPECT_TRUE(opened.starts_with("表元名\t调整后表元值\r\nA1\t")) << opened;
  EXPECT_NE(opened.find("\r\nB1\t"), std::string::npos) << opened;
}

TEST_F(AdjustCommandsTest, WithoutNumberCellsSelectedAFixedInplaceEditorInsideIsAdjusted) {
  view::TAbstractReportEditor* inner = ws->GetTaskBook().GetInplaceEditor(*ws->GetCurrentView(), "D1", "XXB");
  ASSERT_NE(inner, nullptr);
  core::Ref<view::IReportSheet> units = ws->GetWorkSpaceIntf().getSheet("XXB");
  units->setCellValue("B1", "300", false);
  Select({"D1"});  // no number cell in JB
  inner->SetFocusCell("B1");
  AnswerFormula("100");
  EXPECT_EQ(Run("AdjustCellData"), "");
  EXPECT_EQ(units->getCellValue("B1"), "3");
  EXPECT_EQ(sheet->getCellValue("A1"), "20000");
}

TEST_F(AdjustCommandsTest, RefusalsAndMissingSelections) {
  AnswerFormula("10000");
  ws->SetReadOnly(true);
  EXPECT_EQ(Run("AdjustCellData"), "");
  EXPECT_EQ(boxes, std::vector<std::string>{"数据只读不能进行数量级调整!"});
  ws->SetReadOnly(false);
  boxes.clear();
  Select({"D1"});  // a text cell only
  EXPECT_EQ(Run("AdjustCellData"), "EXCEPTION 您没有选择数据表元!");
  EXPECT_TRUE(forms.empty());
  EXPECT_EQ(sheet->getCellValue("A1"), "20000");
  // A cancelled form changes nothing.
  Select({"A1"});
  AnswerFormula("");
  EXPECT_EQ(Run("AdjustCellData"), "");
  EXPECT_EQ(sheet->getCellValue("A1"), "20000");
}

}  // namespace
}  // namespace tw::host::testing
