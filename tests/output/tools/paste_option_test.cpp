// The paste-special form's option codes and the transposition of pasted tables.
#include <gtest/gtest.h>

#include <deque>

#include "output/tools/paste_option_form.h"
#include "output/tools/transpose_table.h"
#include "platform/win/win.h"
#include "support/dialog_keys.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

class PasteOptionTest : public ui::UiTest {};

TEST_F(PasteOptionTest, CodesFollowTheChoices) {
  struct Case {
    const char* name;
    // Control ids answered one after another; the last one closes the form.
    std::deque<int> presses;
    const char* code;
  };
  // The code has three characters: the operation (0 for none), then 1 for skipping empty cells,
  // then 1 for transposing. Multiply with transpose is thus *01, and divide with skip /10. Cancel
  // and the close box give an empty string, which differs from the 000 of a plain OK.
  const Case cases[] = {
      {"defaults", {IDOK}, "000"},
      {"add", {kPasteOpNone + 1, IDOK}, "+00"},
      {"subtract", {kPasteOpNone + 2, IDOK}, "-00"},
      {"multiply and transpose", {kPasteOpNone + 3, kPasteTranspose, IDOK}, "*01"},
      {"divide and skip", {kPasteOpDivide, kPasteSkipEmpty, IDOK}, "/10"},
      {"one operation only", {kPasteOpDivide, kPasteOpNone + 1, IDOK}, "+00"},
      {"both boxes", {kPasteSkipEmpty, kPasteTranspose, IDOK}, "011"},
      {"tick and untick", {kPasteTranspose, kPasteTranspose, IDOK}, "000"},
      {"cancel", {kPasteOpNone + 3, kPasteTranspose, IDCANCEL}, ""},
      {"close box", {kAnswerCloseBox}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the provider pops from it and the case is const.
    std::deque<int> presses = c.presses;
    SetAnswerProvider([&presses](Question& q) {
      // The empty check comes before front(), which must not be called on an empty deque.
      if (q.kind != "Dialog" || q.text != kPasteOptionTemplate || presses.empty()) return IDCANCEL;
      const int next = presses.front();
      presses.pop_front();
      return next;
    });
    EXPECT_EQ(ShowPasteOptionDialog(), c.code);
    // A press left over would mean that the form closed too early.
    EXPECT_TRUE(presses.empty());
  }
}

TEST_F(PasteOptionTest, FormPicture) {
  SetFixedFontMetrics(true);
  bool painted = false;
  SetAnswerProvider([&](Question& q) {
    EXPECT_EQ(ui::GetWindowTextString(q.dialog), "选择性粘贴");
    EXPECT_EQ(IsDlgButtonChecked(q.dialog, kPasteOpNone), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(q.dialog, kPasteTranspose), static_cast<UINT>(BST_UNCHECKED));
    ui::SaveWindowPicture(q.dialog, "tw_paste_option.png");
    ui::ExpectTextsPainted(q.dialog);
    EXPECT_EQ(tw::testing::DialogKeyFaults(q.dialog), std::vector<std::string>{}) << "by the keys alone";
    painted = true;
    return IDCANCEL;
  });
  EXPECT_EQ(ShowPasteOptionDialog(), "");
  EXPECT_TRUE(painted);
}

TEST(TransposeTableTextTest, Tables) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"square", "a\tb\r\nc\td\r\n", "a\tc\r\nb\td\r\n"},
      {"ragged last row", "a\tb\tc\r\nd", "a\td\r\nb\r\nc\r\n"},
      {"no final break", "a\tb\r\nc\td", "a\tc\r\nb\td\r\n"},
      {"one row", "x\ty", "x\r\ny\r\n"},
      {"empty", "", ""},
      {"empty fields keep their columns", "\ta\t\r\n1\t\t2\r\n", "\t1\r\na\t\r\n\t2\r\n"},
      {"empty row adds to line 0 only", "a\tb\r\n\r\nc\td\r\n", "a\t\tc\r\nb\td\r\n"},
      {"full table of Chinese text", "路线\t里程\t等级\r\n国道\t12.5\t一级\r\n省道\t\t二级\r\n",
       "路线\t国道\t省道\r\n里程\t12.5\t\r\n等级\t一级\t二级\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row separator passed is "\r" although the rows end in "\r\n"; the "\n" must not turn up
    // in the fields.
    EXPECT_EQ(TransposeTableText(c.text, "\t", "\r"), c.expected);
  }
}

// A plain byte search for "|" would cut the two-byte character in half. The output is joined with
// tabs even though the input fields are separated by "|".
TEST(TransposeTableTextTest, GbkTrailBytesAreNoSeparators) {
  // 0x81 0x7C is one character whose trail byte is "|".
  EXPECT_EQ(TransposeTableText("\x81\x7c|a\r\nb|\x81\x7c\r\n", "|", "\r"), "\x81\x7c\tb\r\na\t\x81\x7c\r\n");
}

}  // namespace
}  // namespace tw::output
