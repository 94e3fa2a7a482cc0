// The magnitude adjuster: expressions per cell, evaluation over JB of the road fixture, the
// formula form with its history and the one-value form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "engine/calc/task_calc_engine.h"
#include "model/api/task_interfaces.h"
#include "model/task/calc/task_engine.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "output/tools/adjust_cell_data.h"
#include "output/tools/adjust_cell_form.h"
#include "platform/win/win.h"
#include "support/dialog_keys.h"
#include "support/temp_root.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

TEST(AdjustCellDataTest, ExpressionPerCell) {
  struct Case {
    const char* cell;
    const char* formula;
    const char* expected;
  };
  // A bare number is taken as a divisor, so 1000 at A1 becomes A1/1000. Otherwise self(), whatever
  // its case here, becomes the cell's own name, a $ before digits its column and a $ after letters
  // its row: at AB12, Self()+$3+X$ gives AB12+AB3+X12. A $ with no such neighbour stays as written
  // ($A+1, 1$, $$), and an empty formula gives an empty expression, not a division.
  const Case cases[] = {
      {"A1", "1000", "A1/1000"},       {"B2", "1000", "B2/1000"},
      {"C3", "SELF()*2", "C3*2"},      {"C3", "C$-@-1D$", "C3-@-1D3"},
      {"C8", "self()-@-1D$", "C8-@-1D8"}, {"D7", "$5+self()", "D5+D7"},
      {"B2", "0.001", "B2/0.001"},     {"A1", "", ""},
      {"C3", "$A+1", "$A+1"},          {"C3", "1$", "1$"},
      {"AB12", "Self()+$3+X$", "AB12+AB3+X12"},
      {"C3", "$$", "$$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cell) + " " + c.formula);
    EXPECT_EQ(TAdjustCellData::BuildExpression(c.cell, c.formula), c.expected);
  }
}

// Results keeps one entry per cell name even when OnCalculate is unset, so a caller can still pair
// names and results by index.
TEST(AdjustCellDataTest, WithoutEventEveryCellGetsAnEmptyResult) {
  TAdjustCellData adjuster;
  adjuster.SetCellNamesText("A1\r\nB1\r\nC1");
  adjuster.SetFormula("10000");
  adjuster.Execute();
  EXPECT_EQ(adjuster.Results(), (std::vector<std::string>{"", "", ""}));
}

class AdjustRoadTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    engine::RegisterCalcEngine();
    TempRootTest::SetUp();
    // TW_FIXTURES must be set, since getenv's result goes straight into a std::string. A failed
    // copy is fatal here, and gtest then skips the test body, which could not run without the
    // task.
    ASSERT_TRUE(core::ShellCopyOrMove(std::string(std::getenv("TW_FIXTURES")) + "/road", "C:\\tasks\\road", false));
    task.LoadFromFolder("C:\\tasks\\road", nullptr, true, true);
    // The key triple added here is the one selected next; both come before JB's cells are filled
    // and saved.
    task.AddBbhFields("202405--", "U1", "0", "一号单位", "");
    task.SelectBbh("202405--", "U1", "0");
    jb = task.FindReportProxy("JB")->GetReport();
    jb->FindDataCell("A1")->SetValue("1234500");
    jb->FindDataCell("B1")->SetValue("30");
    task.FindReportProxy("JB")->SaveCurrentData();
    report = task.GetITask(false)->getReportByName("JB");
    ASSERT_TRUE(report);
    adjuster.OnCalculate = [this](TAdjustCellData&, const std::string& expression, std::string& result) {
      // Recorded before the evaluation, so an expression that throws is still in the list.
      expressions.push_back(expression);
      result = report->calcHzExp(report->ZzToHz(expression));
    };
  }

  void TearDown() override {
    // Undoes the engine registration of SetUp, so that later tests in the same process do not
    // start with this engine.
    model::SetTaskEngineCreator(nullptr);
    TempRootTest::TearDown();
  }

  model::TTask task;
  // Obtained through the task's JB proxy and not deleted here; use it only while task lives.
  model::TReport* jb = nullptr;
  // Declared after task, so this reference is released before the task is destroyed.
  core::Ref<model::IReport> report;
  TAdjustCellData adjuster;
  // Grows over all Execute calls of a test and is not cleared between them, which is why a second
  // run is checked through back().
  std::vector<std::string> expressions;
};

TEST_F(AdjustRoadTest, DividesTheSelectedCells) {
  adjuster.SetCellNamesText("A1\r\nB1");
  adjuster.SetFormula("self()/10000");
  adjuster.Execute();
  EXPECT_EQ(expressions, (std::vector<std::string>{"A1/10000", "B1/10000"}));
  // Fatal, because the lines below index the results. With A1 = 1234500 and B1 = 30, dividing by
  // 10000 gives 123.45 and 0.003.
  ASSERT_EQ(adjuster.Results().size(), 2u);
  EXPECT_DOUBLE_EQ(std::stod(adjuster.Results()[0]), 123.45);
  EXPECT_DOUBLE_EQ(std::stod(adjuster.Results()[1]), 0.003);

  // The cell names stay set from the first run, while Results is replaced, not extended. The bare
  // 0.001 divides and so enlarges: 30/0.001 = 30000.
  adjuster.SetFormula("0.001");
  adjuster.Execute();
  EXPECT_EQ(expressions.back(), "B1/0.001");
  EXPECT_DOUBLE_EQ(std::stod(adjuster.Results()[0]), 1234500000.0);
  EXPECT_DOUBLE_EQ(std::stod(adjuster.Results()[1]), 30000.0);
  // The cells themselves are untouched: writing the results is the caller's decision.
  EXPECT_EQ(jb->FindDataCell("A1")->GetValue(), "1234500");
}

// Execute lets the exception through instead of turning it into an empty result, so callers must
// be ready to catch it.
TEST_F(AdjustRoadTest, AFormulaThatDoesNotCompileReachesTheCaller) {
  adjuster.SetCellNamesText("A1");
  adjuster.SetFormula("self()/(");
  EXPECT_THROW(adjuster.Execute(), core::Exception);
  EXPECT_EQ(jb->FindDataCell("A1")->GetValue(), "1234500");
}

class AdjustFormTest : public ui::UiTest {
 protected:
  // Each round sets up the form and answers the control to press.
  void Script(std::vector<std::function<int(HWND)>> rounds) {
    // The rounds are captured by value because the provider outlives this call. The callbacks
    // themselves may hold references to a test's locals, so the dialog has to run before those go
    // out of scope.
    SetAnswerProvider([this, rounds](Question& q) {
      if (q.kind == "MessageBox" || q.kind != "Dialog") {
        messages.push_back(q.text);
        return IDOK;
      }
      // A dialog of another template is cancelled without using up a round.
      if (q.text != kAdjustCellTemplate) return IDCANCEL;
      // Checked once, before the first callback changes any control.
      if (round == 0) {
        EXPECT_EQ(tw::testing::DialogKeyFaults(q.dialog), std::vector<std::string>{}) << "by the keys alone";
      }
      // Once the rounds are used up the form is cancelled, so an unexpected extra prompt ends the
      // dialog instead of looping.
      return round < rounds.size() ? rounds[round++](q.dialog) : IDCANCEL;
    });
  }
  static std::vector<std::string> ComboItems(HWND dialog) {
    std::vector<std::string> items;
    HWND combo = GetDlgItem(dialog, kAdjustFormula);
    const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // CB_GETLBTEXT is given no buffer size, so the items read here must stay below 256 bytes.
      char buffer[256] = {};
      SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer));
      items.push_back(buffer);
    }
    return items;
  }
  // Index of the next round to play. Script does not reset it, so a test that scripts a second
  // dialog sets it to 0 first.
  size_t round = 0;
  std::vector<std::string> messages;
};

TEST_F(AdjustFormTest, HistoryKeepsTheNewestFormulaOnTopOnce) {
  std::vector<std::string> seen;
  Script({[&](HWND d) {
    seen = ComboItems(d);
    EXPECT_EQ(ui::GetWindowTextString(d), "数量级调整");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, kAdjustHelp)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, kAdjustValue)));
    // 1000 is already the second of the default entries, so confirming it must move it to the top,
    // not add it twice.
    SetDlgItemText(d, kAdjustFormula, "1000");
    return IDOK;
  }});
  // An empty history makes the form offer its three defaults. The incoming formula "old" does not
  // join the list and is overwritten by the confirmed one.
  std::string history, formula = "old";
  ShowAdjustCellDataDialog(history, formula);
  EXPECT_EQ(seen, (std::vector<std::string>{"10000", "1000", "0.001"}));
  EXPECT_EQ(formula, "1000");
  EXPECT_EQ(history, "1000\r\n10000\r\n0.001");

  // 100 is not in the list yet, so this time the history grows from three entries to four, with
  // the older ones keeping their order.
  round = 0;
  Script({[&](HWND d) {
    seen = ComboItems(d);
    SetDlgItemText(d, kAdjustFormula, "100");
    return IDOK;
  }});
  ShowAdjustCellDataDialog(history, formula);
  EXPECT_EQ(seen, (std::vector<std::string>{"1000", "10000", "0.001"}));
  EXPECT_EQ(history, "100\r\n1000\r\n10000\r\n0.001");
}

TEST_F(AdjustFormTest, HistoryIsCapped) {
  std::string history;
  // Five entries more than the cap. The new formula takes the top place, leaving room for the
  // first kAdjustHistoryMax - 1 old ones: with a cap of 10, entries 0 to 14 would shrink to the
  // new formula and 0 to 8.
  for (int i = 0; i < kAdjustHistoryMax + 5; ++i) history += std::to_string(i) + "\r\n";
  Script({[](HWND d) {
    SetDlgItemText(d, kAdjustFormula, "self()*3");
    return IDOK;
  }});
  std::string formula;
  ShowAdjustCellDataDialog(history, formula);
  std::vector<std::string> lines;
  core::CutStrToList(history, "\r\n", &lines);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kAdjustHistoryMax));
  EXPECT_EQ(lines.front(), "self()*3");
  EXPECT_EQ(lines.back(), std::to_string(kAdjustHistoryMax - 2));
}

TEST_F(AdjustFormTest, EmptyFormulaIsRefusedAndCancelChangesNothing) {
  Script({[](HWND d) {
            SetDlgItemText(d, kAdjustFormula, "");
            return IDOK;
          },
          [](HWND d) {
            // The refused OK leaves the form open, and the provider is asked again for the same
            // live window.
            EXPECT_TRUE(IsWindow(d));
            return IDCANCEL;
          }});
  std::string history = "5\r\n6", formula = "x";
  ShowAdjustCellDataDialog(history, formula);
  EXPECT_EQ(messages, (std::vector<std::string>{"请填写或者选择数量级次调整的公式"}));
  EXPECT_EQ(round, 2u);
  // After Cancel the formula comes back empty, not as the "x" passed in. As an empty formula
  // cannot be confirmed, the caller can read it as "nothing chosen"; only the history is left as
  // it was.
  EXPECT_EQ(formula, "");
  EXPECT_EQ(history, "5\r\n6");
}

TEST_F(AdjustFormTest, ValueMode) {
  // A pixel height is compared below, so the text metrics are fixed before the form is built.
  SetFixedFontMetrics(true);
  bool painted = false;
  Script({[&](HWND d) {
    EXPECT_EQ(ui::GetWindowTextString(d), "设置表元值");
    EXPECT_EQ(ui::GetWindowTextString(GetDlgItem(d, kAdjustLabel)), "数据值(&V)：");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, kAdjustFormula)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, kAdjustHelp)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, kAdjustValue)));
    // The value edit takes the place of the hidden formula combo, which still has bounds to
    // compare with.
    const RECT combo = ui::GetWindowBoundsRect(GetDlgItem(d, kAdjustFormula));
    const RECT edit = ui::GetWindowBoundsRect(GetDlgItem(d, kAdjustValue));
    EXPECT_EQ(edit.left, combo.left);
    EXPECT_EQ(edit.right, combo.right);
    const RECT form = ui::GetWindowBoundsRect(d);
    EXPECT_EQ(form.bottom - form.top, 126);
    // The OK button must not be cut off at the form's height in this mode.
    EXPECT_LE(ui::GetWindowBoundsRect(GetDlgItem(d, IDOK)).bottom, ui::GetWindowClientHeight(d));
    SetDlgItemText(d, kAdjustValue, "12.5");
    ui::SaveWindowPicture(d, "tw_input_cell_value.png");
    ui::ExpectTextsPainted(d);
    // Proves that the callback ran; were the form never shown, the checks inside would be skipped
    // without a failure.
    painted = true;
    return IDOK;
  }});
  std::string value;
  EXPECT_TRUE(InputCellValueDialog(value));
  EXPECT_EQ(value, "12.5");
  EXPECT_TRUE(painted);

  round = 0;
  Script({[](HWND d) {
    SetDlgItemText(d, kAdjustValue, "");
    return IDOK;
  }});
  // Unlike the formula, an empty value can be confirmed. The returned bool, not the text, is what
  // tells OK from Cancel.
  value = "x";
  EXPECT_TRUE(InputCellValueDialog(value));
  EXPECT_EQ(value, "");
  round = 0;
  Script({[](HWND) { return IDCANCEL; }});
  EXPECT_FALSE(InputCellValueDialog(value));
}

TEST_F(AdjustFormTest, FormulaPicture) {
  SetFixedFontMetrics(true);
  bool painted = false;
  Script({[&](HWND d) {
    ui::SaveWindowPicture(d, "tw_adjust_cell_data.png");
    ui::ExpectTextsPainted(d);
    painted = true;
    return IDCANCEL;
  }});
  std::string history, formula;
  ShowAdjustCellDataDialog(history, formula);
  EXPECT_TRUE(painted);
}

}  // namespace
}  // namespace tw::output
