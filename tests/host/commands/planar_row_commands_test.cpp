// The row commands on the road's list report BB shown as the current view.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/commands/planar_list_fixture.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "platform/win/constants.h"
#include "platform/win/win.h"
#include "ui/trees/tree_fixture.h"
#include "ui/trees/tree_functions.h"
#include "ui/trees/tree_view.h"
#include "view/dialogs/select_code_dlg.h"

namespace tw::host::testing {
namespace {

using PlanarRowTest = PlanarListTest;
using namespace win;

// The code group's tree item of a code (depth first).
ui::HTreeItem CodeItem(HWND tree, const std::string& code) {
  // Stays null if no item's key equals the code. walk shares it by reference, so a match deep in
  // the tree also ends the loops of its callers.
  ui::HTreeItem found = nullptr;
  std::function<void(ui::HTreeItem)> walk = [&](ui::HTreeItem at) {
    for (; at && !found; at = ui::GetNextTreeItem(tree, at, TVGN_NEXT)) {
      if (ui::TreeItemKey(ui::GetTreeItemText(tree, at)) == code) found = at;
      walk(ui::GetNextTreeItem(tree, at, TVGN_CHILD));
    }
  };
  walk(ui::GetNextTreeItem(tree, nullptr, TVGN_ROOT));
  return found;
}


// The amounts are 5, 7, 5 in record order. With A2=x added, rows 0 and 2 meet the amount but their
// codes 11 and 13 fail, so nothing is found.
TEST_F(PlanarRowTest, FindsTheFirstRowMeetingEveryCondition) {
  struct Case {
    std::string params;
    int found;  // index of the row, -1 none
  };
  const std::vector<Case> cases = {
      {"rpt=BB;B2=5", 0},
      {"rpt=BB;B2=7", 1},
      {"B2=5", 0},                        // the current report
      {"rpt=BB;B2=5;k=nothing", 0},       // "k" occurs in "rpt,bk": no condition
      {"rpt=BB;bk=" + Bk(1) + ";B2=5", 2},  // from that record on
      {"rpt=BB;B2=9", -1},
      {"rpt=BB;B2=5;A2=x", -1},
  };
  for (const Case& k : cases) {
    // Every case starts on the middle row. A hit on row 0 thus shows that the search begins at the
    // first row unless bk names another, and a miss must leave the record set here.
    rows->SetRecNo(recNos[1]);
    EXPECT_EQ(Run("FindPlanarRowByCellValues " + k.params), k.found < 0 ? "" : Bk(k.found)) << k.params;
    EXPECT_EQ(rows->GetRecNo(), k.found < 0 ? recNos[1] : recNos[k.found]) << k.params;
  }
}

// The values of a row that its cells take are written; the others are named in the error: a
// text for a number cell (even forced), a locked cell (unless forced).
TEST_F(PlanarRowTest, SetReportCellValuesWritesWhatTheRowTakesAndNamesTheRest) {
  const auto amount = [&](int index) {
    rows->SetRecNo(recNos[index]);
    return rows->GetStringByName("B2");
  };
  // The write is partial: A2 takes its text although B2=abc is refused, and only the refused pair
  // is named.
  EXPECT_EQ(Run("setReportCellValues rpt=BB;bk=" + Bk(1) + ";A2=丙;Force=true;B2=abc"),
            "EXCEPTION 以下表元的值没有写入:B2=abc");
  EXPECT_EQ(Code(recNos[1]), "丙");
  EXPECT_EQ(amount(1), "7");

  RestrictUnit();  // BB's B2 locked
  EXPECT_EQ(Run("setReportCellValues rpt=BB;bk=" + Bk(2) + ";B2=9;A2=丁"), "EXCEPTION 以下表元的值没有写入:B2=9");
  EXPECT_EQ(Code(recNos[2]), "丁");
  EXPECT_EQ(amount(2), "5");
  EXPECT_EQ(Run("setReportCellValues rpt=BB;bk=" + Bk(2) + ";B2=9;force=true"), "");
  EXPECT_EQ(amount(2), "9");
}

TEST_F(PlanarRowTest, KeyLinesOfTheCurrentOrSelectedRows) {
  const std::string first = Code(recNos[0]), third = Code(recNos[2]);
  // Nothing is selected yet, and the grid's current row is still row 0 from SetUp. Putting the
  // record set on row 1 shows that the key line comes from the grid's row and not from this
  // position.
  rows->SetRecNo(recNos[1]);
  EXPECT_EQ(Run("GetSelectPlanarRowKeyValue"), "A2=" + first + ";bk=" + Bk(0));
  editor->Grid().SelectRow(editor->Grid().FindRowOfRecord(recNos[0]), true);
  editor->Grid().SelectRow(editor->Grid().FindRowOfRecord(recNos[2]), true);
  EXPECT_EQ(Run("GetSelectPlanarRowKeyValue"),
            "A2=" + first + ";bk=" + Bk(0) + "\r\nA2=" + third + ";bk=" + Bk(2) + "\r\n");
  EXPECT_EQ(rows->GetRecNo(), recNos[1]);  // the position comes back
  list->KeyCells.clear();
  EXPECT_EQ(Run("GetSelectPlanarRowKeyValue"), "");
}

TEST_F(PlanarRowTest, DeleteByKeyChecksTheWholeListFirst) {
  struct Case {
    std::string params;
    std::vector<std::string> left;
    bool error;
  };
  // The cases share one set of rows, so the one that deletes stands last: it takes records 0 and 1
  // and leaves the 5 of record 2. In the first case x2 is no record number, and the valid number
  // before it must not be deleted either.
  const std::vector<Case> cases = {
      {"bklist=" + Bk(0) + ";x2", {"5", "7", "5"}, true},
      {"rpt=BB\r\nbklist=" + Bk(0), {"5", "7", "5"}, false},
      {"bklist=", {"5", "7", "5"}, false},
      {"rpt=\r\nbklist=" + Bk(0) + ";" + Bk(1), {"5"}, false},
  };
  for (const Case& k : cases) {
    const std::string result = Run("deletePlanarRowByKey " + k.params);
    EXPECT_EQ(result.rfind("EXCEPTION ", 0) == 0, k.error) << result;
    EXPECT_EQ(Amounts(), k.left) << k.params;
  }
  const auto& changed = ws->GetChangedReports();
  EXPECT_NE(std::find(changed.begin(), changed.end(), "BB"), changed.end());
}

TEST_F(PlanarRowTest, DeletesTheSelectedRowsOfTheNamedOrFocusedEditor) {
  answers = {win::IDYES, win::IDYES};
  editor->Grid().SelectRow(editor->Grid().FindRowOfRecord(recNos[1]), true);
  EXPECT_EQ(Run("DeletePlanarRow rpt=BB"), "");
  EXPECT_EQ(Amounts(), (std::vector<std::string>{"5", "5"}));
  // The grid has to reread its rows before FindRowOfRecord can place a record among those left.
  Paint();
  editor->Grid().SetCurrentRow(editor->Grid().FindRowOfRecord(recNos[2]));
  EXPECT_EQ(Run("DeletePlanarRow"), "");
  EXPECT_EQ(Amounts(), (std::vector<std::string>{"5"}));
}

TEST_F(PlanarRowTest, MarksTheRowsAuditTags) {
  EXPECT_EQ(Run("SetCusShtag NOFIELD"), "false");
  // Only the middle row gets the tag, so the command must write true there and false on both
  // neighbours.
  for (int i = 0; i < 3; ++i) {
    rows->SetRecNo(recNos[i]);
    rows->SetShTag(i == 1);
    rows->Post();
  }
  EXPECT_EQ(Run("SetCusShtag A2"), "true");
  EXPECT_EQ(Code(recNos[0]).substr(0, 5), "false");
  EXPECT_EQ(Code(recNos[1]).substr(0, 4), "true");
  EXPECT_EQ(Code(recNos[2]).substr(0, 5), "false");
}

TEST_F(PlanarRowTest, AppendRowInsertsAnInputRowAndRefusesAReadOnlyWorkspace) {
  const int before = editor->Grid().RowCount();
  EXPECT_EQ(Run("appendrow"), "");
  Paint();
  EXPECT_EQ(editor->Grid().RowCount(), before + 1);
  ws->SetReadOnly(true);
  EXPECT_EQ(Run("appendrow").rfind("EXCEPTION ", 0), 0u);
}

TEST_F(PlanarRowTest, BatchAppendAddsARowForEachChosenCodeWithoutOne) {
  EXPECT_EQ(Run("appendrow batch"), "EXCEPTION 没有代码表元");  // the code cell has no group yet
  // The folder must exist before the code file is written, and the task must reload its dictionary
  // afterwards to know KM.
  core::ForceDir(std::string(kRoadNrp) + "\\_Resource");
  core::str2file("2\t2\r\n01\t一\r\n0101\t一一\r\n0102\t一二\r\n02\t二\r\n", std::string(kRoadNrp) + "\\_Resource\\KM.COD");
  c->Task()->ReloadCodeDictionary();
  list->FindDataCell("A2")->SetPropText("id=5\r\ninput.type=code\r\ninput.CodeName=KM");
  list->FindDataCell("A2")->SetDataLen(4);
  // Gives 02 a row before the dialog offers it, so that choosing it must add nothing.
  AddRow("02", "1");
  SetAnswerProvider([](Question& q) {
    if (q.kind != "Dialog") return 0;
    HWND tree = GetDlgItem(q.dialog, view::kSelectCodeTree);
    for (const char* code : {"0101", "02"}) {
      // The press lands on the item's state icon, so it ticks the code instead of merely selecting
      // the item.
      SendMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, ui::testing::StateIconPoint(tree, CodeItem(tree, code)));
      SendMessage(tree, WM_LBUTTONUP, 0, 0);
    }
    return IDOK;
  });
  EXPECT_EQ(Run("appendrow batch"), "");
  std::vector<std::string> codes;
  for (rows->First(); !rows->Eof(); rows->Next()) codes.push_back(rows->GetStringByName("A2"));
  // Five rows: the four there before (02, 11, 12, 13) and one for 0101, read in code order.
  EXPECT_EQ(codes, (std::vector<std::string>{"0101", "02", "11", "12", "13"}));  // "02" had a row
}

// The page's message loop runs between its commands: values set after appendrow fill the new
// row, also once it has sorted after the others.
TEST_F(PlanarRowTest, ValuesAfterAppendRowFillTheNewRowAcrossPaints) {
  const int before = editor->Grid().RowCount();
  EXPECT_EQ(Run("appendrow"), "");
  Paint();
  EXPECT_EQ(Run("SetCellValue rpt=BB;cell=A2;value=21"), "");
  Paint();
  // The row may have moved when its code became 21; the amount must follow the record and not its
  // old place in the grid.
  EXPECT_EQ(Run("SetCellValue rpt=BB;cell=B2;value=9"), "");
  Paint();
  EXPECT_EQ(editor->Grid().RowCount(), before + 1);
  EXPECT_EQ(Amounts(), (std::vector<std::string>{"5", "7", "5", "9"}));
  EXPECT_EQ(Code(recNos[0]), "11");
  // Code has just put the record set on row 0, whose code is 11, yet 21 comes back: the command
  // does not take its row from that position.
  EXPECT_EQ(Run("GetCellValue rpt=BB;cell=A2"), "21");
}

}  // namespace
}  // namespace tw::host::testing
