// Code cells as check groups and logical cells as a check box or a radio pair: items, the value
// text in both directions, whole-item matching, leaf-only refusal, the 51-box limit and a
// picture of a code cell drawn as a check group.
#include "view/report/cell_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "model/cell.h"
#include "ui/ui_fixture.h"
#include "view/report/editor_fixture.h"

namespace tw::view {
namespace {

using namespace win;
using Texts = std::vector<std::string>;

// Builds boxes over two cells of one test report: E3 as a code cell on group REGION, D3 as a
// logical cell. Each helper changes the cell's settings in the report itself, so a second box made
// in the same test also alters the cell an earlier box is still bound to.
class CellBoxTest : public testing::EditorTest {
 protected:
  // The settings go in before SetCell, which reads them to choose the style and fill the boxes; a
  // box bound first would be built from the old ones.
  core::Ref<TCodeCheckGroupbox> CodeBox(const std::string& props) {
    Props("E3", "input.type=code\r\ninput.CodeName=REGION\r\n" + props);
    auto box = ui::TFormatedBox::New<TCodeCheckGroupbox>(form->Handle());
    box->SetCell(report->FindDataCell("E3")->Holder());
    Listen(*box);
    return box;
  }
  // Other tests of this fixture use D3 as a date cell, so its type is turned to logical before the
  // box is bound.
  core::Ref<TBoolCheckbox> BoolBox(const std::string& props) {
    model::TDataCell* cell = report->FindDataCell("D3");
    cell->SetDataType('L');
    cell->SetPropText(props);
    auto box = ui::TFormatedBox::New<TBoolCheckbox>(form->Handle());
    box->SetCell(cell->Holder());
    Listen(*box);
    return box;
  }
  // The handler captures the fixture, so a box must not report once the test object is gone. It
  // leaves the flag argument as it came.
  void Listen(ui::IFormatedBox& box) {
    box.SetOnTextChanged([this](ui::IFormatedBox&, std::string& text, bool&) { told.push_back(text); });
  }
  // Relies on Captions() running parallel to the buttons; the result is in button order, not in
  // the order of the text.
  static Texts Checked(const ui::TCheckGroupBox& box) {
    Texts out;
    for (int i = 0; i < box.ButtonCount(); ++i)
      if (box.GetChecked(i)) out.push_back(box.Captions()[static_cast<size_t>(i)]);
    return out;
  }

  // Grows through the whole test and is shared by every box made there. SetText adds nothing to
  // it, so comparing the whole list also proves that setting a text is silent.
  Texts told;  // texts the boxes reported
};

TEST_F(CellBoxTest, CodeBoxTicksWholeCodesAndReportsThemInGroupOrder) {
  auto box = CodeBox("input.mode=1\r\ninput.codeDisplayFormat=2");
  EXPECT_EQ(box->Captions(), (Texts{"11 北京市", "1101 东城区", "1102 西城区", "12 天津市", "1201 和平区", "13 河北省"}));
  EXPECT_FALSE(box->RadioStyle());
  // "1101" is no tick for "11" and "1" none for "11": whole items only.
  box->SetText("1101,13,1");
  EXPECT_EQ(Checked(*box), (Texts{"1101 东城区", "13 河北省"}));
  EXPECT_EQ(box->GetText(), "1101,13,1");  // only looked at: the stored text stays
  // A click rebuilds the text from the ticks: 12 lands between 1101 and 13 because that is its
  // place in the group, and the stray "1", which has no box, drops out.
  box->Button(3)->Click();                  // 12
  EXPECT_EQ(box->GetText(), "1101,12,13");
  EXPECT_EQ(told, Texts{"1101,12,13"});
  // 1101 was ticked, so this click takes it away.
  box->Button(1)->Click();
  EXPECT_EQ(box->GetText(), "12,13");
}

TEST_F(CellBoxTest, LeafOnlyCellsRefuseParentTicks) {
  auto box = CodeBox("input.mode=1\r\ninput.onlyAcceptLeaf=true");
  box->SetText("1101");
  // Caught by hand rather than with EXPECT_THROW, because the message is part of what is checked.
  try {
    box->Button(0)->Click();  // 11 has children
    ADD_FAILURE() << "a parent code was ticked";
  } catch (const core::Exception& e) {
    EXPECT_STREQ(e.what(), "无效表元不允许勾选");
  }
  // The refusal has to come before any change: no tick, the old text, and nothing reported.
  EXPECT_FALSE(box->GetChecked(0));
  EXPECT_EQ(box->GetText(), "1101");
  EXPECT_TRUE(told.empty());
}

TEST_F(CellBoxTest, OnlyCheckedCodesAndRadioButtons) {
  auto box = CodeBox("input.mode=1\r\ninput.onlyshowChecked=true");
  // With onlyshowChecked the boxes follow the text: two of the six codes of REGION are named, so
  // two boxes exist and both are ticked.
  box->SetText("11,13");
  EXPECT_EQ(box->Captions().size(), 2u);
  EXPECT_EQ(Checked(*box).size(), 2u);
  auto radio = CodeBox("input.mode=2");
  EXPECT_TRUE(radio->RadioStyle());
  radio->SetText("12");
  // Button 5 is the sixth code, 13. In radio style the new choice replaces "12" instead of joining
  // it as "12,13".
  radio->Button(5)->Click();
  EXPECT_EQ(radio->GetText(), "13");
  // Not a box cell, or a group that is missing.
  Props("E3", "input.type=code\r\ninput.CodeName=REGION");
  // Without input.mode the cell is an ordinary code cell: AcceptsCell answers false, and SetCell
  // on such a cell throws instead of showing an empty group.
  EXPECT_FALSE(TCodeCheckGroupbox::AcceptsCell(*report->FindDataCell("E3")->Holder()));
  auto plain = ui::TFormatedBox::New<TCodeCheckGroupbox>(form->Handle());
  EXPECT_THROW(plain->SetCell(report->FindDataCell("E3")->Holder()), core::Exception);
  Props("E3", "input.type=code\r\ninput.CodeName=NOSUCH\r\ninput.mode=1");
  try {
    // The same box is tried again after its failed SetCell. The mode is now right, so the missing
    // group is what stops it.
    plain->SetCell(report->FindDataCell("E3")->Holder());
    ADD_FAILURE();
  } catch (const core::Exception& e) {
    EXPECT_STREQ(e.what(), "没有找到代码组:NOSUCH");
  }
}

TEST_F(CellBoxTest, AtMostFiftyOneBoxes) {
  std::string codes = "2\r\n";
  // Codes 10 to 89 make 80 entries, well over the limit, so the count below can come out right
  // only if the list is cut.
  for (int i = 10; i < 90; ++i) codes += std::to_string(i) + "\t项" + std::to_string(i) + "\r\n";
  WriteLocal("c/codes/MANY.COD", codes);
  model::TCode many;
  many.LoadFromFile("c:\\codes\\MANY.COD", false);
  // The group must be known to the host before SetCell looks up the name MANY.
  host.Groups["MANY"] = std::make_unique<model::TTaskCodeGroup>(many);
  Props("E3", "input.type=code\r\ninput.CodeName=MANY\r\ninput.mode=1");
  auto box = ui::TFormatedBox::New<TCodeCheckGroupbox>(form->Handle());
  box->SetCell(report->FindDataCell("E3")->Holder());
  EXPECT_EQ(box->ButtonCount(), TCodeCheckGroupbox::kMaxItems);
  // The box goes before the group it was filled from.
  box.reset();
  host.Groups.erase("MANY");
}

TEST_F(CellBoxTest, LogicalCellAsRadioPairOrCheckBox) {
  auto pair = BoolBox("LogicFormat=是,否\r\ninput.mode=2");
  EXPECT_EQ(pair->Captions(), (Texts{"是", "否"}));
  struct Case {
    const char* text;
    Texts checked;
  };
  // The stored letters and the shown words tick the same button: "F" and "否" both tick the second.
  // An empty text ticks neither, so a cell without a value differs from one that says no.
  const Case cases[] = {{"F", {"否"}}, {"T", {"是"}}, {"", {}}, {"是", {"是"}}, {"否", {"否"}}};
  for (const Case& c : cases) {
    pair->SetText(c.text);
    EXPECT_EQ(Checked(*pair), c.checked) << c.text;
  }
  pair->SetText("F");
  pair->Button(0)->Click();
  // The click on 是 stores the letter T, not the caption, and also writes it into the cell of the
  // report.
  EXPECT_EQ(pair->GetText(), "T");
  EXPECT_EQ(report->FindDataCell("D3")->GetValue(), "T");
  EXPECT_EQ(told, Texts{"T"});
  // In mode 1 the format is not split: one box carries "是,否" whole as its caption, ticked for T
  // and unticked for F.
  auto single = BoolBox("LogicFormat=是,否\r\ninput.mode=1");
  EXPECT_EQ(single->Captions(), Texts{"是,否"});
  single->SetText("T");
  EXPECT_TRUE(single->GetChecked(0));
  single->Button(0)->Click();
  EXPECT_EQ(told.back(), "F");
}

// A press on a box asks the permission event, which receives the bound value holder: a refusal
// leaves the tick and the value as they were.
TEST_F(CellBoxTest, PermissionEventReceivesTheValueHolder) {
  auto pair = BoolBox("LogicFormat=是,否\r\ninput.mode=2");
  // The box needs a real size here, because the clicks below find their button by coordinates.
  pair->SetBounds(10, 10, 200, 24);
  pair->SetText("F");
  std::vector<model::TDataCellImpl*> asked;
  // Captured by reference, so setting it to true later changes the handler's answer without
  // installing a new one.
  bool allow = false;
  pair->SetOnCanEdit([&](ui::TWindow* sender, model::TDataCellImpl* holder, bool& ok) {
    EXPECT_EQ(sender, pair.get());
    asked.push_back(holder);
    ok = allow;
  });
  const RECT first = pair->Button(0)->Rect;
  const LPARAM at = MAKELPARAM(first.left + 3, (first.top + first.bottom) / 2);
  // Sends the mouse messages to the window, so the press takes the user's path through the
  // permission event.
  auto click = [&] {
    SendMessage(pair->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(pair->Handle(), WM_LBUTTONUP, 0, at);
  };
  click();
  ASSERT_FALSE(asked.empty());
  // Looks at the first question alone; how often one press may ask is left open.
  EXPECT_EQ(asked.front(), report->FindDataCell("D3")->Holder());
  EXPECT_EQ(pair->GetText(), "F");
  EXPECT_TRUE(told.empty());
  allow = true;
  click();
  EXPECT_EQ(pair->GetText(), "T");
  EXPECT_EQ(told, Texts{"T"});
}

TEST_F(CellBoxTest, CodeCellDrawsAsACheckGroup) {
  RegisterCellBoxes();
  // Registering again must do no harm: the cell still has to answer a check group below.
  RegisterCellBoxes();
  Props("E3", "input.type=code\r\ninput.CodeName=REGION\r\ninput.mode=1\r\ninput.onlyshowChecked=true");
  model::TDataCell* cell = report->FindDataCell("E3");
  cell->SetValue("1101,12");
  ui::IFormatedBox* box = cell->GetFormatedBox();
  ASSERT_NE(box, nullptr);
  EXPECT_NE(dynamic_cast<TCodeCheckGroupbox*>(box), nullptr);
  // The text has to be set before drawing, since with onlyshowChecked it decides which boxes
  // exist: "1101,12" gives two.
  box->SetText(cell->GetValue());
  // Drawn into a picture of its own: two boxes, both ticked (dark marks inside white squares).
  const testing::TDrawnPicture drawn = testing::DrawPicture(
      200, 40, "code_check_group.png",
      [&](ui::TCanvas& canvas, const RECT& all) { box->DrawContent(canvas, all, 1.0f, 1.0f, 0x20); });
  EXPECT_GT(drawn.Count([](uint32_t v) { return v < 0x404040; }), 40);
}

}  // namespace
}  // namespace tw::view
