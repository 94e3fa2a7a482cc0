// The cell editor factory asks its creators in registration order and answers the first
// editor (or none); the code checks accept or refuse codes of a code cell's group.
#include "view/report/cell_editor_factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interfaced_object.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/test_report.h"

namespace tw::view {
namespace {

// Stands in for a real editor and does nothing, except that GetValue answers the name of its
// creator, which lets a test tell whose editor came back.
class FakeEditor : public core::TMyInterfacedObject, public IInplaceEditor {
 public:
  explicit FakeEditor(std::string maker) : TMyInterfacedObject(true), Maker(std::move(maker)) {}
  IInplaceEditor* SetOnValidate(TValidateEvent) override { return this; }
  void SetBounds(const TRect&) override {}
  void Show() override {}
  void SendFirstChar(char) override {}
  void Hide() override {}
  void HideWindow() override {}
  std::string GetValue() override { return Maker; }
  void SetValue(const std::string&) override {}
  void SetInputFlag(uint32_t) override {}
  IInplaceEditor* SetOnCodeLookup(TCodeLookupEvent) override { return this; }
  win::HWND GetHandle() override { return nullptr; }
  void SetFlag(bool) override {}

  std::string Maker;
};

// Answers an editor named after itself when Answers is set; records every question.
class FakeCreator : public core::TMyInterfacedObject, public ICellEditorCreator {
 public:
  // The list of questions is borrowed, not owned, so it must still exist whenever the creator is
  // asked for an editor.
  FakeCreator(std::string name, bool answers, std::vector<std::string>* asked)
      : TMyInterfacedObject(true), Name(std::move(name)), Answers(answers), Asked(asked) {}
  core::Ref<IInplaceEditor> CreateEditor(win::HWND, model::TContextCell&,
                                         model::TCellCodeMRUMgr*) override {
    // Recorded before the answer is decided, so creators that decline show up in the list too.
    Asked->push_back(Name);
    // An empty reference means "not mine" and sends the factory on to the next creator.
    if (!Answers) return nullptr;
    return core::MakeRef<FakeEditor>(Name);
  }

  std::string Name;
  bool Answers;
  std::vector<std::string>* Asked;
};

// Each case checks both the winner and who was asked. For {false, true, true}, c0 declines, c1
// answers and c2 is not asked, so the editor is "c1" and the list is c0, c1.
TEST(CellEditorFactoryTest, AsksCreatorsInOrderUntilOneAnswers) {
  struct Case {
    std::vector<bool> answers;  // one creator per entry, named c0, c1, ...
    std::string editor;         // '' for none
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {{}, "", {}},
      {{false, false}, "", {"c0", "c1"}},
      {{false, true, true}, "c1", {"c0", "c1"}},
      {{true, true}, "c0", {"c0"}},
  };
  for (const Case& c : cases) {
    // A new factory for each case, so the creators of earlier cases do not answer in later ones.
    TCellEditorFactory factory;
    std::vector<std::string> asked;
    for (size_t i = 0; i < c.answers.size(); ++i)
      factory.RegisterCreator(
          core::MakeRef<FakeCreator>("c" + std::to_string(i), c.answers[i], &asked));
    model::TContextCell cell;
    core::Ref<IInplaceEditor> editor = factory.CreateEditor(nullptr, cell, nullptr);
    // A missing editor is turned into an empty text, to compare with the '' of the table.
    EXPECT_EQ(editor ? editor->GetValue() : std::string(), c.editor);
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(CellEditorFactoryTest, KeepsCreatorsAliveAndIgnoresNone) {
  TCellEditorFactory factory;
  std::vector<std::string> asked;
  core::Ref<FakeCreator> creator = core::MakeRef<FakeCreator>("c", true, &asked);
  factory.RegisterCreator(creator);
  factory.RegisterCreator(nullptr);
  // The null creator is dropped at registration, not stored and skipped later.
  EXPECT_EQ(factory.CreatorCount(), 1u);
  // One reference is the test's own, the other the factory's.
  EXPECT_EQ(creator->RefCount(), 2);
  // From here the factory's reference alone keeps the creator alive, and the call below must still
  // reach it.
  creator = nullptr;
  model::TContextCell cell;
  EXPECT_TRUE(factory.CreateEditor(nullptr, cell, nullptr));
}

// Compares addresses: both calls must give the very same object, or creators registered through
// one call would be unknown to the other.
TEST(CellEditorFactoryTest, OneFactoryPerProcess) {
  EXPECT_EQ(&GetCellEditorFactory(), &GetCellEditorFactory());
}

class CodeCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { group.Entries = {{"01", "北京"}, {"0101", "东城"}, {"02", "天津"}}; }
  // Both switches are global and would reach into later tests, so they are put back here even if a
  // test ends early.
  void TearDown() override {
    CheckInputCodes = true;
    model::QueryInputMode = false;
  }
  model::testing::FakeCodeGroup group;
};

// The code is what counts: "北京" is the name of 01 and is refused. An empty value passes, and so
// does any code when there is no group to check against. The cast gives the null pointer its group
// type.
TEST_F(CodeCheckTest, OneCode) {
  EXPECT_TRUE(CheckCodeValue("0101", &group, false));
  EXPECT_FALSE(CheckCodeValue("03", &group, false));
  EXPECT_FALSE(CheckCodeValue("北京", &group, false));
  EXPECT_TRUE(CheckCodeValue("", &group, false));
  EXPECT_TRUE(CheckCodeValue("03", static_cast<const model::ICodeGroup*>(nullptr), false));
}

TEST_F(CodeCheckTest, SwitchesTurnTheCheckOff) {
  CheckInputCodes = false;
  EXPECT_TRUE(CheckCodeValue("03", &group, false));
  // Each switch is put back before the next is tried, so every acceptance has one cause; the
  // refusal at the end shows that the check is working again.
  CheckInputCodes = true;
  model::QueryInputMode = true;
  EXPECT_TRUE(CheckCodeValue("03", &group, false));
  model::QueryInputMode = false;
  // In a query form every code is accepted; in another report it is checked.
  EXPECT_TRUE(CheckCodeValue("03", &group, true));
  EXPECT_FALSE(CheckCodeValue("03", &group, false));
}

// Empty items are passed over, so "01,,02", a trailing comma and even a lone "," are accepted. One
// unknown code refuses the whole list wherever it stands, first or last.
TEST_F(CodeCheckTest, CodeLists) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"", true},          {"01,02", true},  {"01,,02", true}, {"01,02,", true},
      {"01,03", false},    {"03,01", false}, {",", true},      {"01,0101,02", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckCodeList(c.text, &group, false), c.accepted) << c.text;
}

}  // namespace
}  // namespace tw::view
