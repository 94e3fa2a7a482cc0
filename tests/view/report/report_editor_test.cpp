// The fixed report editor over a grid report: storing with undo and redo, events, clearing,
// the edit life cycle with its refusals and checks, and pasting with the paste-special options.
#include "view/report/report_editor.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "view/report/report_editor_fixture.h"
#include "view/report/paste_text.h"
#include "view/report/report_editors.h"

namespace tw::view::testing {
namespace {

class GridEditor : public ReportEditorTest {
 protected:
  void SetUp() override {
    ReportEditorTest::SetUp();
    RegisterReportEditors();
    report = Keep(MakeGridReport());
    ShowEditor(*report);
  }
  void TearDown() override {
    EditSilentMode = false;
    ReportEditorTest::TearDown();
  }
  std::string Values(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? " " : "") + Value(names[i]);
    return out;
  }
  model::TDataReport* report = nullptr;
};

TEST_F(GridEditor, StoresWithUndoRedoAndEvents) {
  std::vector<std::string> changed;
  editor->OnCellChanged = [&](TAbstractReportEditor*, model::TContextCell& cell, const std::string& v) {
    changed.push_back(cell.GetName() + "=" + v);
  };
  EXPECT_FALSE(editor->CanUndo());
  Set("B2", "5");
  EXPECT_EQ(Value("B2"), "5");
  EXPECT_TRUE(report->Modified());
  EXPECT_TRUE(editor->CanUndo());
  EXPECT_EQ(editor->UndoIndex(), 0);
  // The same text again records nothing and fires nothing.
  Set("B2", "5");
  EXPECT_EQ(editor->UndoCount(), 1);
  EXPECT_EQ(changed, (std::vector<std::string>{"B2=5"}));
  Set("C2", "7");
  editor->Undo();
  EXPECT_EQ(Values({"B2", "C2"}), "5 12");
  EXPECT_EQ(editor->FocusName(), "C2");
  editor->Undo();
  EXPECT_EQ(Values({"B2", "C2"}), "11 12");
  EXPECT_FALSE(editor->CanUndo());
  EXPECT_EQ(editor->UndoIndex(), -1);
  editor->Redo();
  EXPECT_EQ(Values({"B2", "C2"}), "5 12");
  // A new change drops the redo part.
  Set("D2", "9");
  EXPECT_FALSE(editor->CanRedo());
  EXPECT_EQ(editor->UndoCount(), 2);
  // A vetoing event keeps the value; a replacing one stores its value.
  editor->OnBeforeCellChange = [](TAbstractReportEditor*, model::TContextCell&, bool& ok, std::string& v) {
    if (v == "no") ok = false;
    if (v == "twice") v = "22";
  };
  Set("E2", "no");
  Set("F2", "twice");
  EXPECT_EQ(Values({"E2", "F2"}), "14 22");
}

TEST_F(GridEditor, DeleteClearsTheSelectionAsOneStep) {
  editor->SetFocusCell("B2");
  editor->AddToSelection("C2");
  editor->AddToSelection("B4");
  Key(win::VK_DELETE);
  EXPECT_EQ(Values({"B2", "C2", "B4"}), "  ");
  EXPECT_EQ(editor->UndoCount(), 1);
  editor->Undo();
  EXPECT_EQ(Values({"B2", "C2", "B4"}), "11 12 31");
  editor->ClearAllCells();
  EXPECT_EQ(Values({"B2", "F12"}), " ");
  editor->Undo();
  EXPECT_EQ(Values({"B2", "F12"}), "11 115");
}

TEST_F(GridEditor, TypingStoresAndChecksTheText) {
  editor->SetFocusCell("B2");
  Key(win::VK_F1 + 1);  // F2
  ASSERT_TRUE(editor->IsEditing());
  EXPECT_EQ(editor->EditingName(), "B2");
  EXPECT_TRUE(editor->GetCellDrawState(Cell("B2")) & kViewEditing);
  editor->InplaceEditor()->SetValue("42");
  Key(win::VK_RETURN);
  EXPECT_FALSE(editor->IsEditing());
  EXPECT_EQ(Value("B2"), "42");
  EXPECT_EQ(LastEditedCellText(), "JB.B2");
  EXPECT_EQ(LastEditedCellName(), "B2");
  EXPECT_EQ(log.Last("editcell"), "JB->B2");
  // A text the type refuses is reported and stored empty.
  editor->BeginEdit(&Cell("C2"));
  editor->InplaceEditor()->SetValue("12x");
  editor->EndEdit(false);
  EXPECT_EQ(shown, (std::vector<std::string>{"表元:C2的值:12x不是合法的浮点数!"}));
  EXPECT_EQ(Value("C2"), "");
  // Escape keeps the old value; query input stores unchecked.
  editor->BeginEdit(&Cell("D2"));
  editor->InplaceEditor()->SetValue("1");
  Key(win::VK_ESCAPE);
  EXPECT_EQ(Value("D2"), "13");
  TAbstractReportEditor::SetQueryMode(true);
  editor->BeginEdit(&Cell("D2"));
  editor->InplaceEditor()->SetValue(">10");
  editor->EndEdit(false);
  TAbstractReportEditor::SetQueryMode(false);
  EXPECT_EQ(Value("D2"), ">10");
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(GridEditor, RefusalsShowTheirReasons) {
  struct Case {
    const char* cell;
    bool readOnly, silent;
    const char* reason;  // from the owner's event, or nullptr
    const char* message;  // nullptr: nothing shown
  };
  const Case cases[] = {
      {"B2", true, false, nullptr, kCellReadOnlyMessage},
      {"B2", true, true, nullptr, nullptr},
      {"B2", false, false, "锁定状态不能编辑！", "锁定状态不能编辑！"},
      {"A2", false, false, nullptr, nullptr},  // a caption cell is no data cell: no message
  };
  for (const Case& c : cases) {
    shown.clear();
    editor->SetReadOnly(c.readOnly);
    EditSilentMode = c.silent;
    editor->OnCanChangeCell = [&](TAbstractReportEditor*, model::TContextCell&, std::string& reason, bool,
                                  bool& ok) {
      if (c.reason) {
        reason = c.reason;
        ok = false;
      }
    };
    editor->BeginEdit(&Cell(c.cell));
    EXPECT_FALSE(editor->IsEditing()) << c.cell;
    EXPECT_EQ(shown, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.cell;
  }
}

TEST_F(GridEditor, PastesBlocksAsOneStep) {
  editor->SetFocusCell("B2");
  editor->AddToSelection("B2");
  editor->Paste("1\t2\r\n3\t4\r\n", nullptr, "", 0);
  EXPECT_EQ(Values({"B2", "C2", "B3", "D3"}), "1 2 3 23");  // B3:C3 is merged
  EXPECT_EQ(editor->UndoCount(), 1);
  editor->Undo();
  EXPECT_EQ(Values({"B2", "C2", "B3"}), "11 12 21");
  editor->Redo();
  EXPECT_EQ(Values({"B2", "C2", "B3"}), "1 2 3");
  // A shorter line writes empty fields into the rest of the block.
  editor->Paste("5\t6\t7\r\n8", nullptr, "", 0);
  EXPECT_EQ(Values({"B2", "C2", "D2", "B3", "D3"}), "5 6 7 8 ");
  // A field the cell refuses keeps its old value; a hidden row is passed over.
  report->GetDraw().SetStoredRowHeight(2, 0);
  editor->Paste("x\r\n9", nullptr, "", 0);
  EXPECT_EQ(Values({"B2", "B4"}), "5 9");
}

TEST_F(GridEditor, PasteSpecialOptions) {
  struct Case {
    const char* options;
    const char* text;
    const char* before;  // B2 C2 D2
    const char* after;
  };
  const Case cases[] = {
      {"+10", "1\t\t2", "5 8 ", "6 8 "},  // skip blanks keeps C2; an empty D2 stays empty
      {"/00", "0\t2\t2", "8 8 ", "0 4 "},
      {"*00", "3\t2", "5 8 ", "15 16 "},
      {"-0", "1\t2", "5 8 ", "1 2 "},  // not 3 characters: plain
      {"001", "1\r\n2", "5 8 ", "1 8 "},  // transposed: one row of two fields
  };
  for (const Case& c : cases) {
    Set("B2", "5");
    Set("C2", "8");
    Set("D2", "");
    if (std::string(c.before) == "8 8 ") Set("B2", "8");
    editor->SetFocusCell("B2");
    editor->AddToSelection("B2");
    editor->Paste(c.text, nullptr, c.options, 0);
    std::string got = Values({"B2", "C2", "D2"});
    if (std::string(c.options) == "001") {
      EXPECT_EQ(Values({"B2", "C2"}), "1 2") << c.options;
      continue;
    }
    EXPECT_EQ(got, c.after) << c.options;
  }
}

TEST(PasteText, RecordsFieldsAndTransposition) {
  // A CR inside a quoted field stays; only the record's own CR goes.
  size_t cursor = 0;
  const std::string text = "\"a\r\nb\"\tc\r\nd";
  EXPECT_EQ(NextPasteRecord(text, &cursor), "\"a\r\nb\"\tc");
  EXPECT_EQ(SplitPasteRecord("\"a\r\nb\"\tc"), (std::vector<std::string>{"a\r\nb", "c"}));
  EXPECT_EQ(NextPasteRecord(text, &cursor), "d");
  EXPECT_EQ(MaxLineFields("1\t2\t3\r\n4\r\n"), 3);
  EXPECT_EQ(MaxLineFields("1\t\r\n"), 2);
  EXPECT_EQ(TransposeTableText("1\t2\r\n3\t4"), "1\t3\r\n2\t4");
  EXPECT_EQ(TransposeTableText("x\t\"a\tb\""), "x\r\n\"a\tb\"");
}

TEST(PasteValue, OperationsOnNumbers) {
  model::TDataReport report;
  report.SetRowCount(1);
  report.SetColCount(1);
  auto& cell = static_cast<model::TDataCell&>(report.PlaceNewCell("N", 0, 0));
  cell.SetDataType('N');
  cell.SetDecLen(2);
  struct Case {
    char type, op;
    bool skip;
    const char *current, *field, *result;
  };
  const Case cases[] = {
      {'N', '+', false, "5", "1.5", "6.50"}, {'N', '/', false, "8", "0", "0.00"},
      {'N', '-', false, "", "3", ""},         {'N', '0', true, "5", "", "5"},
      {'N', '0', true, "5", "7", "7.00"},     {'I', '*', false, "3", "0.5", "2"},
      {'I', '+', false, "2", "0.5", "2"},     {'C', '+', false, "ab", "cd", "cd"},
      {'N', '0', false, "5", "x", "x"},
  };
  for (const Case& c : cases) {
    cell.SetDataType(c.type);
    TPasteOptions options;
    options.Operation = c.op;
    options.SkipBlanks = c.skip;
    EXPECT_EQ(TReportEditor::ComputePasteValue(&cell, c.current, c.field, options), c.result)
        << c.type << c.op << c.current << c.field;
  }
  EXPECT_EQ(TPasteOptions::Parse("+11").Operation, '+');
  EXPECT_TRUE(TPasteOptions::Parse("+11").Transpose);
  EXPECT_EQ(TPasteOptions::Parse("+1").Operation, '0');
}

}  // namespace
}  // namespace tw::view::testing
