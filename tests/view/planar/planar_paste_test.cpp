// Blocks pasted into BB's rows: overwriting from the current row and appending past the last
// one, numbers cleaned, empty keys, and a line whose key exists under each answer of the
// dialog, with and without "以后不再询问".
#include <gtest/gtest.h>

#include <deque>

#include "core/progress.h"
#include "core/string_map.h"
#include "support/raised_message.h"
#include "planar_fixture.h"
#include "platform/win/dialogs/dialogs.h"
#include "ui/window_utils.h"

namespace tw::view::testing {
namespace {

constexpr int kTickBox = 1000;  // the choice box's first check box

// A progress display whose user presses cancel once a number of rows were logged.
class CancelAfter : public core::TProxyProgress {
 public:
  // Cancel turns true once `rows` lines have been logged, so the count covers the rows whose
  // notice was already given: with 2, the paste stops after its second row.
  explicit CancelAfter(int rows) : rows_(rows) {}
  void AddLog(const std::string& line) override { lines.push_back(line); }
  bool IsCancelled() override { return static_cast<int>(lines.size()) >= rows_; }
  std::vector<std::string> lines;

 private:
  int rows_;
};

class PlanarPaste : public PlanarTest {
 protected:
  // The base SetUp installs its own answer provider, so this one has to be set after it to take
  // its place. Questions other than the paste dialog are still recorded in `shown` and get
  // `answer`.
  void SetUp() override {
    PlanarTest::SetUp();
    win::SetAnswerProvider([this](win::Question& q) {
      if (q.kind == "Dialog" && q.text == "8809") {
        // One dialog can ask several times, for instance for the tick box and then for a button.
        // Its handle is recorded only when it differs from the last one, so `asked` counts
        // dialogs, while `texts` gets an entry for each question.
        if (asked.empty() || asked.back() != q.dialog) asked.push_back(q.dialog);
        texts.push_back(ui::GetWindowTextString(win::GetDlgItem(q.dialog, 1008)));
        // Taking the front of an empty deque is undefined, so a dialog the test did not plan for
        // gets 0.
        if (presses.empty()) return 0;
        const int next = presses.front();
        presses.pop_front();
        return next;
      }
      shown.push_back(q.text);
      return answer;
    });
  }
  // Pastes with the grid on a new row: every line is appended.
  void PasteAppending(const std::string& text) {
    Grid().SetFocus();
    // Without the new row the first line would overwrite the current one. A row that is already
    // empty serves as the new row.
    if (!Grid().IsRowEmpty(Grid().GetCurRow())) Key(win::VK_INSERT);
    editor->Paste(text, nullptr, "", 0);
    Paint();
  }
  // Control ids handed to the dialogs in order, one for each question.
  std::deque<int> presses;
  std::vector<win::HWND> asked;
  std::vector<std::string> texts;
};

TEST_F(PlanarPaste, OverwritesFromTheCurrentRowAndAppendsPastTheLast) {
  AddRow("01", "1");
  AddRow("02", "2");
  AddRow("03", "3");
  ShowEditor();
  Grid().SetCurrentCell(RowOfCode("02"), 0);
  // The first two lines replace 02 and 03, and the third finds no row left and is appended. The
  // thousands comma goes, and 12% becomes 12, not 0.12.
  editor->Paste("04\t4\r\n05\t1,234\r\n06\t12%", nullptr, "", 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01|1|2", "04|4|8", "05|1234|2468", "06|12|24"}));
}

TEST_F(PlanarPaste, NumbersAreCleanedAndLettersDropped) {
  ShowEditor();
  PasteAppending("01\tabc\r\n02\t7");
  // An amount without digits stays empty rather than 0, while its formula cell still gives 0.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01||0", "02|7|14"}));
}

// A text longer than the field keeps (GBK bytes) is refused like a missing one, never pasted
// cut: the key field of a new row then gets the missing key's mark. A text at the limit goes in
// whole.
TEST_F(PlanarPaste, ATextLongerThanTheFieldKeepsIsNotPastedCut) {
  // In GBK the first code takes 11 x 2 = 22 bytes, over the limit of 20; the second takes 2 + 9 x
  // 2 = 20 and just fits.
  report->FindDataCell("A2")->SetDataLen(20);
  ShowEditor();
  PasteAppending("一二三四五六七八九十一\t5\r\nab一二三四五六七八九\t6");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"ab一二三四五六七八九|6|12", "err0|5|10"}));
}

TEST_F(PlanarPaste, AnEmptyKeyBecomesErrAndTheLastLineNeedsNoBreak) {
  ShowEditor();
  PasteAppending("\t3\r\n02\t4");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"02|4|8", "err0|3|6"}));
}

TEST_F(PlanarPaste, WithACodeGroupAnEmptyCodeRejectsTheLine) {
  UseCodeGroup(false);
  ShowEditor();
  PasteAppending("01\t3\r\n\t4\r\n");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01|3|6"}));
}

struct DuplicateCase {
  const char* name;
  std::deque<int> presses;
  bool unique;
  std::vector<std::string> rows;
  size_t dialogs;
};

TEST_F(PlanarPaste, DuplicateKeysFollowTheAnswer) {
  // The pasted block meets the existing 01 twice, with amounts 9 and 7. Overwriting therefore ends
  // at 7, and adding leaves three rows of 01. A ticked box settles the second duplicate without a
  // dialog, and cancelling at the first line means 02 is never reached.
  const DuplicateCase cases[] = {
      {"overwrite, asked each time", {1, 1}, false, {"01|7|14", "02|2|4"}, 2},
      {"ignore once for all", {kTickBox, 2}, false, {"01|1|2", "02|2|4"}, 1},
      {"add rows", {4, 4}, false, {"01|1|2", "01|7|14", "01|9|18", "02|2|4"}, 2},
      {"add rows with unique keys passes the lines over", {kTickBox, 4}, true, {"01|1|2", "02|2|4"}, 1},
      {"cancel stops the paste", {8}, false, {"01|1|2"}, 1},
      {"the close box cancels, as Escape does", {win::kAnswerCloseBox}, false, {"01|1|2"}, 1},
  };
  for (const DuplicateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one set of rows, so each case starts by emptying it.
    rows->Last();
    while (!rows->Bof() && rows->GetRecNo() > 0) {
      rows->Delete();
      rows->Last();
    }
    for (rows->First(); !rows->Eof(); rows->First()) rows->Delete();
    AddRow("01", "1");
    report->Properties().setValue("D2KeyUnique", c.unique ? "true" : "false");
    presses = c.presses;
    asked.clear();
    texts.clear();
    ShowEditor();
    PasteAppending("01\t9\r\n02\t2\r\n01\t7\r\n");
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(asked.size(), c.dialogs);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(),
              "您要粘贴的数据：\"01\"已存在，请选择如何处理这行数据？\r\n（如果变长表关键字不允许重复，新增一行选项无效)");
    // A press left over would mean that a dialog expected by the case never asked for it.
    EXPECT_TRUE(presses.empty());
  }
}

TEST_F(PlanarPaste, CancelEndsQuietlyAndKeepsTheRowsPasted) {
  AddRow("01", "1");
  ShowEditor();
  presses = {8};
  PasteAppending("02\t2\r\n01\t9\r\n03\t3");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01|1|2", "02|2|4"}));
  EXPECT_TRUE(shown.empty());
}

TEST_F(PlanarPaste, ProgressShowsEachRowAndACancelKeepsTheRowsPasted) {
  ShowEditor();
  core::Ref<CancelAfter> progress(new CancelAfter(2));
  Grid().SetFocus();
  editor->Paste("01\t1\r\n02\t2\r\n03\t3\r\n04\t4\r\n", progress.get(), "", 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01|1|2", "02|2|4"}));
  EXPECT_EQ(progress->lines, (std::vector<std::string>{"正在粘贴变长表:BB第1条记录!", "正在粘贴变长表:BB第2条记录!"}));
}

TEST_F(PlanarPaste, ARefusedValueEndsThePasteAndTotalsFollowTheStoredRowsOnly) {
  AddTotalRow();
  ShowEditor();
  editor->OnBeforeCellChange = [](TAbstractReportEditor*, model::TContextCell&, bool&, std::string& value) {
    if (value == "66") throw core::Exception("不能粘贴66");
  };
  Grid().SetFocus();
  EXPECT_EQ(tw::testing::RaisedMessage([&] { editor->Paste("01\t1\r\n02\t2\r\n03\t66\r\n04\t4", nullptr, "", 0); }),
            "不能粘贴66");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01|1|2", "02|2|4"}));
  EXPECT_EQ(Grid().Total(1), 3);
  EXPECT_EQ(TotalText(1), "3");
  ASSERT_TRUE(rows->SeekHjRow(false));
  // The default of -1 keeps an unreadable total from passing for a number; the refused 66 must not
  // count, so 1 + 2 = 3.
  EXPECT_EQ(core::ParseFloatDef(rows->GetStringByName("B2"), -1), 3);
}

TEST_F(PlanarPaste, ASingleValueGoesIntoTheCurrentCell) {
  AddRow("01", "1");
  ShowEditor();
  Grid().SetCurrentCell(0, 1);
  // With "+00" the 8 is added to the cell's 1 instead of replacing it, and the formula follows
  // with 18.
  editor->Paste("8", nullptr, "+00", 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01|9|18"}));
}

}  // namespace
}  // namespace tw::view::testing
