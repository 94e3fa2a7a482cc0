// Code trees: the depth asked, the start and top codes, codes hidden by their condition, loading
// one branch, recent codes on top and expanding to a code.
#include "view/dialogs/code_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "model/defs/codes/code.h"
#include "platform/win/win.h"
#include "support/temp_root.h"
#include "ui/controls/control_fixture.h"
#include "ui/trees/tree_view.h"

namespace tw::view {
namespace {

using namespace win;

constexpr const char* kCodes =
    "2\t2\r\n11\t北京市\r\n1101\t东城区\r\n1102\t西城区\r\n12\t天津市\r\n1201\t和平区\r\n13\t河北省\r\n";

class CodeTreeTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    form = ui::testing::MakeHostForm(300, 300);
    tree = ui::TWindow::Make<ui::TTreeview>(form->Handle(), 0, WS_CHILD | WS_VISIBLE | 0x7);
    tree->SetBounds(0, 0, 300, 300);
  }
  void TearDown() override {
    tree.reset();
    form.reset();
    PumpMessages();
    TempRootTest::TearDown();
  }
  // Loads REGION with the options text; the evaluator answers "F" for the formula "@code" of
  // the hidden code and "12" for the top-code formula "top".
  void Load(const std::string& options, const std::string& hidden = "") {
    WriteLocal("c/codes/REGION.COD", kCodes);
    WriteLocal("c/codes/REGION.CO$", options);
    group.LoadFromFile("c:\\codes\\REGION.COD", false);
    group.SetEvaluator([hidden](const std::string&, const std::string& exp, std::string& result) {
      result = exp == "top" ? "12" : exp == hidden ? "F" : "T";
    });
  }
  // The tree as "text" lines, children indented by two blanks; "+" marks an unloaded branch.
  std::string Shape(ui::HTreeItem item = nullptr, int depth = 0) {
    std::string out;
    for (ui::HTreeItem at = item ? tree->FirstChild(item) : tree->Root(); at; at = tree->NextSibling(at)) {
      out += std::string(depth * 2, ' ') + tree->GetItemText(at);
      if (ui::TreeItemHasChildren(tree->Handle(), at) && !tree->FirstChild(at)) out += "+";
      out += "\n";
      out += Shape(at, depth + 1);
    }
    return out;
  }

  model::TCode group;
  std::unique_ptr<ui::testing::THostForm> form;
  std::unique_ptr<ui::TTreeview> tree;
};

TEST_F(CodeTreeTest, LoadsToTheAskedDepthFromTheStartCode) {
  struct Case {
    const char* options;
    const char* hidden;
    const char* start;
    int depth;
    const char* shape;
  };
  const Case cases[] = {
      {"", "", "", kCodeTreeAllLevels,
       "11 北京市\n  1101 东城区\n  1102 西城区\n12 天津市\n  1201 和平区\n13 河北省\n"},
      {"", "", "", 1, "11 北京市+\n12 天津市+\n13 河北省\n"},
      // The roots are depth 1: the next level loads while its depth stays below the limit.
      {"", "", "", 2, "11 北京市+\n12 天津市+\n13 河北省\n"},
      {"", "", "", 3, "11 北京市\n  1101 东城区\n  1102 西城区\n12 天津市\n  1201 和平区\n13 河北省\n"},
      {"", "", "12", kCodeTreeAllLevels, "12 天津市\n  1201 和平区\n"},
      {"", "", "99", 1, "11 北京市+\n12 天津市+\n13 河北省\n"},
      {"code.notshowtopcode=true", "", "11", kCodeTreeAllLevels, "1101 东城区\n1102 西城区\n"},
      // A start code without children shows nothing, never codes outside its subtree.
      {"code.notshowtopcode=true", "", "13", kCodeTreeAllLevels, ""},
      {"code.notshowtopcode=true", "", "1102", kCodeTreeAllLevels, ""},
      // The top code of the group's formula when no start code is given.
      {"code.topcodehzexp=top\r\ncode.notshowtopcode=true", "", "", kCodeTreeAllLevels, "1201 和平区\n"},
      // A code failing its condition hides its subtree.
      {"code.conditionhzexp=@code", "11", "", kCodeTreeAllLevels, "12 天津市\n  1201 和平区\n13 河北省\n"},
  };
  for (const Case& c : cases) {
    Load(c.options, c.hidden);
    LoadCodeTreeView(tree->Handle(), group, c.start, "E3", "R1", c.depth, 0);
    EXPECT_EQ(Shape(), c.shape) << c.options << " start " << c.start << " depth " << c.depth;
  }
}

TEST_F(CodeTreeTest, OneLevelGroupIsAFlatList) {
  WriteLocal("c/codes/FLAT.COD", "2\r\n01\t甲\r\n02\t\r\n03\t丙\r\n");
  group.LoadFromFile("c:\\codes\\FLAT.COD", false);
  LoadCodeTreeView(tree->Handle(), group, "02", "", "R1", kCodeTreeAllLevels, 0);
  EXPECT_EQ(Shape(), "01 甲\n02\n03 丙\n");
}

TEST_F(CodeTreeTest, BranchesLoadWhenAsked) {
  Load("");
  TCodeTreeLoad loader(group, "E3", "R1", 1, 0);
  loader.LoadTree(tree->Handle());
  ui::HTreeItem beijing = tree->Root();
  loader.LoadChildren(tree->Handle(), beijing);
  loader.LoadChildren(tree->Handle(), beijing);  // loaded once only
  EXPECT_EQ(Shape(), "11 北京市\n  1101 东城区\n  1102 西城区\n12 天津市+\n13 河北省\n");
}

TEST_F(CodeTreeTest, RecentCodesOnTop) {
  Load("code.conditionhzexp=@code", "13");
  LoadCodeTreeView(tree->Handle(), group, "", "E3", "R1", 1, 0);
  ui::HTreeItem favourites = nullptr;
  AddFavouriteCodes(tree->Handle(), favourites, group, "1201,99,13,11", "R1", 0);
  ASSERT_NE(favourites, nullptr);
  EXPECT_EQ(Shape(), "* 常用\n  1201 和平区\n  11 北京市\n11 北京市+\n12 天津市+\n");
  // Again with nothing left to show: the item goes.
  AddFavouriteCodes(tree->Handle(), favourites, group, "99,13", "R1", 0);
  EXPECT_EQ(favourites, nullptr);
  EXPECT_EQ(Shape(), "11 北京市+\n12 天津市+\n");
}

TEST_F(CodeTreeTest, ExpandsToACode) {
  Load("");
  LoadCodeTreeView(tree->Handle(), group, "", "", "R1", kCodeTreeAllLevels, 0);
  ui::HTreeItem item = ExpandToCode(tree->Handle(), "1201", &group);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(tree->Selected(), item);
  EXPECT_EQ(tree->GetItemText(item), "1201 和平区");
  EXPECT_EQ(ExpandToCode(tree->Handle(), "14", &group), nullptr);
  EXPECT_THROW(ExpandToCode(tree->Handle(), "11", nullptr), core::Exception);
}

}  // namespace
}  // namespace tw::view
