// The unit "Gui" as scripts use it: the control classes and their members, and every dialog
// function answered headless by the answer provider.
#include "script/units/gui/gui_unit.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "support/temp_root.h"
#include "ui/draw_helpers.h"
#include "../unit_script.h"

namespace tw::script {
namespace {

using testing::NotesOf;
using Notes = std::vector<std::string>;

// The answer provider is global to the process and the tests install lambdas that refer to their
// own locals, so every test in this fixture depends on TearDown to uninstall them.
class GuiUnitTest : public tw::testing::TempRootTest {
 protected:
  void TearDown() override {
    // Clearing comes first: the lambda still installed holds references to locals of the test
    // body, which are gone by now, so nothing pumped below may reach it.
    win::SetAnswerProvider({});
    // Messages that the scripts left queued are handled here instead of turning up in the next
    // test.
    win::PumpMessages();
    TempRootTest::TearDown();
  }
};

// Each body runs in a script of its own, and its notes are compared as a complete list, so an
// extra, lost or reordered note fails the case. Some expected values follow from the body: the
// progress bar at 20 steps by 15 to 35, inside its range of 10 to 50; checking the second of two
// radio buttons unchecks the first; index 5 in a check list of two items raises an exception whose
// message is noted.
TEST_F(GuiUnitTest, ControlClassMembers) {
  struct Case {
    // Pascal statements only: the variables and the form f come from the frame that the loop below
    // puts around them.
    const char* body;
    Notes notes;
  } cases[] = {
      {"e := TEdit.create(f); Note(e.password); e.password := ''; Note(e.password);", {"False", "True"}},
      {"c := TCombobox.create(f); Note(IntToStr(c.itemIndex)); c.itmes.Add('x'); c.itmes.Add('y');\n"
       "c.itemIndex := 1; c.style := csDropDownList; Note(IntToStr(Ord(c.style)) + ' ' + IntToStr(c.itemIndex) + ' ' + c.text);",
       {"-1", "2 1 y"}},
      {"l := TListBox.create(f); l.ItemHeight := 100; Note(IntToStr(l.height) + ' ' + IntToStr(l.ItemHeight));\n"
       "l.Items.Add('a'); l.Items.Add('b'); l.Items.Add('c'); l.MultiSelect := True; l.Selected[0] := True;\n"
       "l.Selected[2] := True; Note(BoolToStr(l.Selected[0], True) + BoolToStr(l.Selected[1], True) + BoolToStr(l.Selected[2], True));",
       {"100 100", "TrueFalseTrue"}},
      {"p := TPanel.create(f); if p.canvas = nil then Note('panel: nil'); if f.canvas <> nil then Note('form: canvas');",
       {"panel: nil", "form: canvas"}},
      {"i := TImage.create(f); i.width := 30; if i.handle <> 0 then Note('picture control ' + IntToStr(i.width));",
       {"picture control 30"}},
      {"b := TProgressBar.create(f); b.min := 10; b.max := 50; b.step := 15; b.position := 20; b.StepIt;\n"
       "Note(Format('%d %d %d %d', [b.min, b.max, b.step, b.position]));",
       {"10 50 15 35"}},
      {"m := TMemo.create(f); m.lines.Add('one'); m.lines.Add('two'); Note(m.text);\n"
       "m.text := 'a'#13#10'b'#13#10'c'; Note(IntToStr(m.lines.Count) + m.lines[2]);",
       {"one\r\ntwo", "3c"}},
      {"k := TCheckListBox.create(f); k.Items.Add('a'); k.Items.Add('b'); k.Checked[1] := True;\n"
       "Note(BoolToStr(k.Checked[0], True) + BoolToStr(k.Checked[1], True));\n"
       "try k.Checked[5] := True; except on E: Exception do Note(E.Message); end;",
       {"FalseTrue", "List index out of bounds (5)"}},
      {"r := TRadioButton.create(f); r2 := TRadioButton.create(f); r.checked := True; r2.checked := True;\n"
       "Note(BoolToStr(r.checked, True) + BoolToStr(r2.checked, True));",
       {"FalseTrue"}},
      {"x := TCheckBox.create(f); x.checked := True; x.enabled := False; x.visible := False;\n"
       "Note(BoolToStr(x.checked, True) + BoolToStr(x.enabled, True) + BoolToStr(x.visible, True));",
       {"TrueFalseFalse"}},
      {"t := TLabel.create(f); t.left := 7; t.top := 8; t.width := 9; t.height := 10; t.text := '标签';\n"
       "Note(Format('%d %d %d %d %s', [t.left, t.top, t.width, t.height, t.text]));",
       {"7 8 9 10 标签"}},
      {"o := TButton.create(nil); o.parent := f.handle; if o.parent = f.handle then Note('parent window');\n"
       "o.Free; if TButton.create(f).parent = 0 then Note('no parent window');",
       {"parent window", "no parent window"}},
      {"e := TEdit.create(f); f.show; f.activeControl := e; if f.activeControl.handle = e.handle then Note('active');",
       {"active"}},
  };
  for (const Case& c : cases) {
    // One variable is declared for each control class used, so a new case needs a declaration here
    // only when it uses a new name. The form is created before the body and freed after it,
    // because the bodies use f as owner or parent.
    const std::string script =
        "var f: TForm; e: TEdit; c: TCombobox; l: TListBox; p: TPanel; i: TImage; b: TProgressBar; m: TMemo;\n"
        "k: TCheckListBox; r, r2: TRadioButton; x: TCheckBox; t: TLabel; o: TButton;\n"
        "begin f := TForm.create;\n" +
        std::string(c.body) + "\nf.Free; end.";
    EXPECT_EQ(NotesOf(script), c.notes) << c.body;
  }
}

// The provider stands in for the user: it records each question as caption and text, then returns
// the current answer. The second script checks that IDNO turns into False.
TEST_F(GuiUnitTest, MessageBoxesAndQuestions) {
  std::vector<std::string> asked;
  int answer = win::IDYES;
  // Both locals are captured by reference, so the provider sees later changes to the answer and
  // the test can read the list after the script has ended.
  win::SetAnswerProvider([&](win::Question& q) {
    asked.push_back(q.caption + ":" + q.text);
    return answer;
  });
  EXPECT_EQ(NotesOf("begin showInfo('i'); showWarning('w'); showError('e'); showError('cancel'); showError('');\n"
                    "Note(BoolToStr(areyouSure('sure?'), True)); end."),
            Notes{"True"});
  // The list shows which calls opened a box and in what order. showError('cancel') has no entry,
  // so that text is swallowed without asking the user.
  EXPECT_EQ(asked, (std::vector<std::string>{"信息:i", "警告:w", "错误:e", "请确定:sure?"}));
  // No new provider is needed, since the installed one reads this variable at each question.
  answer = win::IDNO;
  EXPECT_EQ(NotesOf("begin Note(BoolToStr(areyouSure('again?'), True)); end."), Notes{"False"});
}

// One provider serves two kinds of question in the same script, and each pass of the loop gives
// both the same answer. On cancel the two functions differ: InputQuery leaves v at 'start', while
// SelectDir does not keep the 'before' that d held.
TEST_F(GuiUnitTest, InputQueryAndFolderChoice) {
  struct Case {
    int answer;
    Notes notes;
  } cases[] = {{win::IDOK, {"True typed", "True c:\\data"}}, {win::IDCANCEL, {"False start", "False "}}};
  for (const Case& c : cases) {
    // The provider fills in the typed text and the folder on cancel too, which proves that the
    // script's results depend on the answer and not just on what was entered.
    win::SetAnswerProvider([&](win::Question& q) {
      // An input query comes as a real dialog window, so the text is put into its control 100
      // before the answer is returned; InputQuery then hands it back in v.
      if (q.kind == "Dialog") win::SetWindowText(win::GetDlgItem(q.dialog, 100), "typed");
      if (q.kind == "BrowseFolder") q.input = "c:\\data";
      return c.answer;
    });
    EXPECT_EQ(NotesOf("var v, d: string; ok: Boolean; begin v := 'start'; ok := InputQuery('Cap', 'Prompt', v);\n"
                      "Note(BoolToStr(ok, True) + ' ' + v); d := 'before'; ok := SelectDir('Pick', '', d, 'c:\\');\n"
                      "Note(BoolToStr(ok, True) + ' ' + d); end."),
              c.notes);
  }
}

// A filter may be written with bars, 'Text|*.txt', or with #0 between the parts and two at the
// end. Both forms must reach the dialog as the same list of names and patterns.
TEST_F(GuiUnitTest, FileDialogsTakeBothFilterForms) {
  std::vector<std::vector<std::string>> filters;
  std::vector<std::string> kinds;
  win::SetAnswerProvider([&](win::Question& q) {
    filters.push_back(q.filters);
    // The input field works both ways: on entry it holds the proposed file name, on return the
    // chosen path. It has to be recorded before the next line overwrites it.
    kinds.push_back(q.kind + " " + q.text + " " + q.input);
    q.input = "c:\\out\\chosen.txt";
    return static_cast<int>(win::IDOK);
  });
  EXPECT_EQ(NotesOf("begin Note(getOpenFileName('c:\\in', 'Text|*.txt|All|*.*'));\n"
                    "Note(getOpenFileName('c:\\in', ''));\n"
                    "Note(getSaveFileName('c:\\out', 'Text|*.txt', 'txt', 'a:b.txt'));\n"
                    "Note(getSaveFileName('c:\\out', 'Text'#0'*.txt'#0#0, 'txt', 'x.txt')); end."),
            (Notes{"c:\\out\\chosen.txt", "c:\\out\\chosen.txt", "c:\\out\\chosen.txt", "c:\\out\\chosen.txt"}));
  using Pairs = std::vector<std::string>;
  EXPECT_EQ(filters, (std::vector<Pairs>{{"Text", "*.txt", "All", "*.*"}, {}, {"Text", "*.txt"}, {"Text", "*.txt"}}));
  // The proposed name 'a:b.txt' arrives as 'ab.txt': the colon, which a Windows file name cannot
  // hold, is dropped before the dialog opens.
  EXPECT_EQ(kinds, (std::vector<std::string>{"OpenFile c:\\in ", "OpenFile c:\\in ", "SaveFile c:\\out ab.txt",
                                             "SaveFile c:\\out x.txt"}));
  win::SetAnswerProvider([](win::Question&) { return static_cast<int>(win::IDCANCEL); });
  // The brackets make it visible that both functions give back no text at all after a cancel.
  EXPECT_EQ(NotesOf("begin Note('[' + getOpenFileName('', 'A|*') + getSaveFileName('', 'A|*', '', '') + ']'); end."),
            Notes{"[]"});
}

// The expected numbers come from the drawing helper itself, so the test holds at any screen
// resolution; it checks that HmToXs passes on both the length and the flag.
TEST_F(GuiUnitTest, MillimetresAndMessages) {
  EXPECT_EQ(NotesOf("begin ProcessMessages; Note(IntToStr(HmToXs(10, True)) + ' ' + IntToStr(HmToXs(10, False))); end."),
            Notes{std::to_string(ui::MillimetresToPixels(10, true)) + " " + std::to_string(ui::MillimetresToPixels(10, false))});
}

}  // namespace
}  // namespace tw::script
