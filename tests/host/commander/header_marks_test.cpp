// The focused cell or block marked in the task book's row and column headers.
#include <gtest/gtest.h>

#include <string>

#include "host/commander/test_commander.h"
#include "view/book/book_fixture.h"
#include "view/report/row_col_header.h"

namespace tw::host {
namespace {

// Feeds focus and block texts to the commander's header marking and reads the marks back as
// start+count. The derived commander supplies the book and makes the marking method callable; the
// fixture shows the headers and JB before handing the book over.
class THeaderCommander : public testing::TTestCommander {
 public:
  view::TRpTaskBook* TaskBook() override { return book; }
  using TRpBaseCommander::MarkFocusInHeaders;
  view::TRpTaskBook* book = nullptr;
};

class HeaderMarksTest : public view::testing::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    book->ShowHeaders(true);
    ASSERT_TRUE(book->ShowReport("JB"));
    c.book = book.get();
  }
  std::string Marks() {
    auto span = [](view::TRowColHeader* h) {
      return std::to_string(h->MarkedStart()) + "+" + std::to_string(h->MarkedCount());
    };
    return "cols " + span(book->ColHeader()) + " rows " + span(book->RowHeader());
  }
  THeaderCommander c;
};

// Positions count from zero: B1 is column 1 and row 0, and B1:D1 covers three columns, so 1+3. An
// empty mark reads -1+0.
TEST_F(HeaderMarksTest, FocusAndBlocksMarkTheirColumnsAndRows) {
  c.MarkFocusInHeaders("focuscell", "cell JB->B1");
  EXPECT_EQ(Marks(), "cols 1+1 rows 0+1");
  c.MarkFocusInHeaders("blockcell", "JB->B1:D1");
  EXPECT_EQ(Marks(), "cols 1+3 rows 0+1");
  c.MarkFocusInHeaders("focuscell", "cell BB->B1");  // another report: nothing changes
  EXPECT_EQ(Marks(), "cols 1+3 rows 0+1");
  c.MarkFocusInHeaders("focusrpf", "");
  EXPECT_EQ(Marks(), "cols -1+0 rows -1+0");
}

}  // namespace
}  // namespace tw::host
