// The default cell editor: the control each cell gets, code values checked by GetValue, typed
// starts, the keys handed to the view, recent enumeration items first, and the code cell's
// dropped tree as a picture.
#include "view/report/def_rp_editor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/exception.h"
#include "platform/win/win.h"
#include "ui/controls/my_combobox.h"
#include "ui/controls/my_edit.h"
#include "ui/trees/tree_combobox.h"
#include "ui/ui_fixture.h"
#include "view/report/cell_editor_factory.h"
#include "view/report/editor_fixture.h"

namespace tw::view {
namespace {

using namespace win;
using testing::EditorTest;

TEST_F(EditorTest, EachCellGetsItsControl) {
  struct Case {
    const char* cell;
    bool query;
    TEditorControl control;
  };
  const Case cases[] = {
      {"C3", false, TEditorControl::Edit},     {"D3", false, TEditorControl::Date},
      {"D3", true, TEditorControl::Edit},      {"D4", false, TEditorControl::Time},
      {"D4", true, TEditorControl::Edit},      {"E3", false, TEditorControl::CodeTree},
      {"E4", false, TEditorControl::List},     {"E5", false, TEditorControl::Edit},
      {"C4", false, TEditorControl::Edit},
  };
  for (const Case& c : cases) {
    model::QueryInputMode = c.query;
    ASSERT_TRUE(Edit(c.cell)) << c.cell;
    EXPECT_EQ(Default().ControlKind(), c.control) << c.cell << " query " << c.query;
    EXPECT_EQ(editor->GetHandle(), Default().Control()->Handle());
    model::QueryInputMode = false;
  }
  // The memo is multi-line, the number cell is not.
  Edit("C4");
  EXPECT_TRUE(static_cast<ui::TMyEdit*>(Default().Control())->IsMultiLine());
  Edit("C3");
  EXPECT_FALSE(static_cast<ui::TMyEdit*>(Default().Control())->IsMultiLine());
  // Caption cells and code cells whose group cannot be found get none.
  EXPECT_FALSE(Edit("A1"));
  Props("E5", "input.type=code\r\ninput.CodeName=NOSUCH");
  std::string shown;
  SetAnswerProvider([&](Question& q) {
    shown = q.text;
    return 0;
  });
  EXPECT_FALSE(Edit("E5"));
  EXPECT_EQ(shown, "不能打开代码组!");
}

TEST_F(EditorTest, CodeValuesAreCheckedAgainstTheGroup) {
  struct Case {
    const char* props;  // added to the code cell's settings
    const char* text;
    const char* value;  // nullptr: refused with the message
    const char* message;
  };
  const char* const kHint = "\r\n请点击确定按钮后按Esc键返回";
  const Case cases[] = {
      {"", "1101 东城区", "1101", ""},
      {"", "", "", ""},
      {"", "14", nullptr, "\"14\"在代码组\"REGION\"中不存在!%s！"},
      {"input.allowOffCode=true", "14", "14", ""},
      {"input.onlyAcceptLeaf=true", "11 北京市", nullptr, "\"11\"对于代码组\"REGION\"不合法!%s!"},
      {"input.onlyAcceptLeaf=true", "1102", "1102", ""},
      {"input.mode=3", "1101 东城区,13 河北省", "1101,13", ""},
      {"input.mode=3", "1101,99", nullptr, "\"1101,99\"对于代码组\"REGION\"不合法!%s！"},
  };
  for (const Case& c : cases) {
    Props("E3", std::string("input.type=code\r\ninput.CodeName=REGION\r\n") + c.props);
    ASSERT_TRUE(Edit("E3"));
    editor->SetValue(c.text);
    if (c.value) {
      EXPECT_EQ(editor->GetValue(), c.value) << c.text;
      continue;
    }
    std::string message = c.message;
    message.replace(message.find("%s"), 2, kHint);
    try {
      editor->GetValue();
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const core::Exception& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  // Query input accepts any code.
  Props("E3", "input.type=code\r\ninput.CodeName=REGION");
  Edit("E3");
  editor->SetValue("99");
  model::QueryInputMode = true;
  EXPECT_EQ(editor->GetValue(), "99");
}

TEST_F(EditorTest, TypedCharactersStartTheText) {
  ASSERT_TRUE(Edit("E5"));
  std::vector<std::string> asked;
  editor->SetOnValidate([&](const std::string& text, bool& accept) {
    asked.push_back(text);
    accept = text != "x";
  });
  // The user typed on quickly: the rest waits in the view's queue.
  PostMessage(form->Handle(), WM_CHAR, '2', 1);
  PostMessage(form->Handle(), WM_CHAR, '3', 1);
  editor->SendFirstChar('1');
  EXPECT_EQ(Default().Control()->GetText(), "123");
  EXPECT_EQ(asked.front(), "123");
  EXPECT_TRUE(Default().Control()->GetVisible());
  EXPECT_EQ(editor->GetValue(), "123");
  // A refused start leaves the box as it was, shown all the same.
  Edit("E4");
  editor->SetOnValidate([](const std::string&, bool& accept) { accept = false; });
  editor->SendFirstChar('x');
  EXPECT_EQ(Default().Control()->GetText(), "");
  EXPECT_TRUE(Default().Control()->GetVisible());
}

TEST_F(EditorTest, KeysAtTheEdgesGoToTheView) {
  form->watched = {WM_KEYDOWN};
  ASSERT_TRUE(Edit("C4"));  // multi-line memo
  editor->SetValue("一\r\n二");
  editor->Show();
  PumpMessages();
  HWND box = editor->GetHandle();
  struct Case {
    int caret;
    int key;
    bool toView;
  };
  const Case cases[] = {
      {0, VK_DOWN, false}, {0, VK_UP, true},     {0, VK_LEFT, true}, {3, VK_LEFT, false},
      {6, VK_DOWN, true},  {6, VK_RIGHT, true},  {4, VK_RIGHT, false}, {4, VK_RETURN, false},
      {4, VK_TAB, true},   {4, VK_ESCAPE, true},
  };
  for (const Case& c : cases) {
    form->received.clear();
    SendMessage(box, EM_SETSEL, static_cast<WPARAM>(c.caret), c.caret);
    SendMessage(box, WM_KEYDOWN, static_cast<WPARAM>(c.key), 0);
    PumpMessages();
    EXPECT_EQ(form->received.size(), c.toView ? 1u : 0u) << "caret " << c.caret << " key " << c.key;
  }
  // Enter ends a single-line edit; a picker hands on Enter too.
  Edit("C3");
  form->received.clear();
  SendMessage(editor->GetHandle(), WM_KEYDOWN, VK_RETURN, 0);
  Edit("D3");
  SendMessage(editor->GetHandle(), WM_KEYDOWN, VK_RETURN, 0);
  PumpMessages();
  EXPECT_EQ(form->received.size(), 2u);
}

TEST_F(EditorTest, RecentEnumerationItemsComeFirst) {
  host.Recent = "丙,乙,丁";
  ASSERT_TRUE(Edit("E4"));
  auto* list = static_cast<ui::TMyCombobox*>(Default().Control());
  ASSERT_EQ(list->ItemCount(), 3);
  EXPECT_EQ(list->GetItemText(0), "丙");
  EXPECT_EQ(list->GetItemText(1), "乙");
  EXPECT_EQ(list->GetItemText(2), "甲");
  // A pure drop-down list selects the item of the value.
  editor->SetValue("乙");
  EXPECT_EQ(list->GetItemIndex(), 1);
  EXPECT_EQ(editor->GetValue(), "乙");
}

TEST_F(EditorTest, CodeCellDropsItsTreeUnderTheCell) {
  host.Recent = "1201,99";
  ASSERT_TRUE(Edit("E3"));
  auto* box = static_cast<ui::TTreeCombobox*>(Default().Control());
  editor->SetValue("1102");
  editor->Show();
  PumpMessages();
  ui::TTreeview* tree = box->GetTree();
  ASSERT_TRUE(box->TreeVisible());
  // The recent codes of the group sit on top.
  ui::HTreeItem first = tree->Root();
  EXPECT_EQ(tree->GetItemText(first), "* 常用");
  EXPECT_EQ(tree->GetItemText(tree->FirstChild(first)), "1201 和平区");
  EXPECT_EQ(tree->NextSibling(tree->FirstChild(first)), nullptr);
  EXPECT_EQ(ui::TreeItemKey(tree->GetItemText(tree->Selected())), "1102");
  // The tree lies right under the cell.
  RECT cell{}, dropped{};
  GetWindowRect(box->Handle(), &cell);
  GetWindowRect(tree->Handle(), &dropped);
  EXPECT_EQ(dropped.top, cell.bottom);
  EXPECT_EQ(dropped.left, cell.left);
  // The current code shows highlighted.
  RECT item{};
  const ui::HTreeItem selected = tree->Selected();
  std::memcpy(static_cast<void*>(&item), &selected, sizeof selected);
  ASSERT_TRUE(SendMessage(tree->Handle(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item)));
  POINT client{0, 0};  // the picture holds the frame too
  ClientToScreen(tree->Handle(), &client);
  const int x = item.left + 2 + client.x - dropped.left, y = (item.top + item.bottom) / 2 + client.y - dropped.top;
  EXPECT_EQ(ui::testing::WindowPixel(tree->Handle(), x, y), GetSysColor(COLOR_HIGHLIGHT));
  // An item that is not current is not.
  EXPECT_EQ(ui::testing::WindowPixel(tree->Handle(), x, y + item.bottom - item.top), GetSysColor(COLOR_WINDOW));
  ui::SaveWindowPicture(tree->Handle(), "code_cell_tree.png");  // to look at
  editor->Hide();
  EXPECT_FALSE(box->TreeVisible());
}

TEST_F(EditorTest, CodeBoxIsSharedWhileTheGroupMayBeCached) {
  struct Case {
    const char* options;
    bool shared;
  };
  const Case cases[] = {
      {"code.allowServerCodeCache=true", true},
      {"code.allowServerCodeCache=false", false},
      {"code.allowServerCodeCache=true\r\ncode.conditionhzexp=@code", false},
  };
  for (const Case& c : cases) {
    WriteLocal("c/codes/REGION.CO$", c.options);
    region.LoadFromFile("c:\\codes\\REGION.COD", false);
    creator->DropCodeBox();
    ASSERT_TRUE(Edit("E3"));
    HWND first = editor->GetHandle();  // window handles are never handed out twice
    editor = nullptr;
    ASSERT_TRUE(Edit("E3"));
    EXPECT_EQ(editor->GetHandle() == first, c.shared) << c.options;
  }
  // Another parent window never gets the box of the first.
  auto other = ui::testing::MakeHostForm(200, 100);
  editor = creator->CreateEditor(other->Handle(), Cell("E3"), nullptr);
  ASSERT_TRUE(editor);
  EXPECT_EQ(creator->CurrentCodeBox()->ParentHandle(), other->Handle());
  editor = nullptr;
  creator->DropCodeBox();
}

TEST_F(EditorTest, AnEditorStillHeldLeavesTheCodeBoxToTheNextOne) {
  // Whether the box is shared or made anew, the editor made first must neither touch the box
  // after the next one took it nor take it away when it goes.
  for (const char* options : {"code.allowServerCodeCache=true", "code.allowServerCodeCache=false"}) {
    WriteLocal("c/codes/REGION.CO$", options);
    region.LoadFromFile("c:\\codes\\REGION.COD", false);
    creator->DropCodeBox();
    ASSERT_TRUE(Edit("E3"));
    core::Ref<IInplaceEditor> first = editor;
    ASSERT_TRUE(Edit("E3"));
    editor->Show();
    EXPECT_EQ(static_cast<TDefRpEditor&>(*first).ControlKind(), TEditorControl::None) << options;
    EXPECT_EQ(first->GetHandle(), nullptr) << options;
    first = nullptr;
    auto* box = static_cast<ui::TTreeCombobox*>(Default().Control());
    ASSERT_EQ(box, creator->CurrentCodeBox()) << options;
    EXPECT_TRUE(box->GetVisible()) << options;
    EXPECT_TRUE(box->OnSelectCode && box->OnFilter && box->OnKeyDown) << options;
    editor->SetValue("1101 东城区");
    EXPECT_EQ(editor->GetValue(), "1101") << options;
  }
  // Freeing the box leaves its editor without a control rather than with a dangling one.
  creator->DropCodeBox();
  EXPECT_EQ(editor->GetHandle(), nullptr);
  editor = nullptr;
}

// Answers an editor of its own for the cells of one type letter.
class LetterCreator : public core::TMyInterfacedObject, public ICellEditorCreator {
 public:
  LetterCreator(char letter, core::Ref<IInplaceEditor> editor)
      : TMyInterfacedObject(true), Letter(letter), Editor(std::move(editor)) {}
  core::Ref<IInplaceEditor> CreateEditor(HWND, model::TContextCell& cell, model::TCellCodeMRUMgr*) override {
    return cell.IsDataCell() && cell.ShownData()->GetDataType() == Letter ? Editor : nullptr;
  }
  char Letter;
  core::Ref<IInplaceEditor> Editor;
};

TEST_F(EditorTest, SpecialCreatorsComeBeforeTheDefault) {
  TCellEditorFactory factory;
  core::Ref<IInplaceEditor> special = creator->CreateEditor(form->Handle(), Cell("C3"), nullptr);
  factory.RegisterCreator(core::MakeRef<LetterCreator>('M', special));
  factory.RegisterCreator(creator);
  EXPECT_EQ(factory.CreateEditor(form->Handle(), Cell("C4"), nullptr), special);  // the memo
  core::Ref<IInplaceEditor> plain = factory.CreateEditor(form->Handle(), Cell("E5"), nullptr);
  ASSERT_TRUE(plain);
  EXPECT_NE(plain, special);
  EXPECT_FALSE(factory.CreateEditor(form->Handle(), Cell("A1"), nullptr));
  // Registered once for the process, last.
  const size_t before = GetCellEditorFactory().CreatorCount();
  RegisterDefaultCellEditor();
  RegisterDefaultCellEditor();
  EXPECT_EQ(GetCellEditorFactory().CreatorCount(), before + (before == 0 ? 1 : 0));
}

}  // namespace
}  // namespace tw::view
