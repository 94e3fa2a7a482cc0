// Page selection of a print run: scopes, page lists and their items.
#include "output/print/page_select.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::output {
namespace {

// The pages of a six-page report the selection prints, as "1 3 4".
std::string Printed(const TPrintSelectInfo& selection) {
  std::string pages;
  for (int page = 1; page <= 6; ++page)
    if (PageSelected(selection, page)) pages += (pages.empty() ? "" : " ") + std::to_string(page);
  return pages;
}

TEST(PageSelection, DefaultsPrintEverythingOnce) {
  TPrintSelectInfo s;
  s.Copies = 4;
  s.Scope = "x";
  InitPrintSelectInfo(s);
  EXPECT_TRUE(s.Collate);
  EXPECT_EQ(s.Copies, 1);
  EXPECT_EQ(s.Scope, "pageAll");
  EXPECT_EQ(s.PrinterName, "");
  EXPECT_EQ(s.CurrentPage, 0);
  EXPECT_EQ(Printed(s), "1 2 3 4 5 6");
}

TEST(PageSelection, ScopesAndListsChooseThePages) {
  struct Case {
    const char* scope;
    const char* pages;
    int current;
    const char* printed;
  } cases[] = {
      {"pageRange", "1,3-5", 0, "1 3 4 5"},
      {"pageRange", "1, 3", 0, "1"},          // the blank belongs to the item
      {"pageRange", "5-3", 0, ""},            // backwards holds nothing
      {"pageRange", "3-", 0, ""},
      {"pageRange", "-3", 0, ""},
      {"pageRange", " 2- 4 ", 0, "2 3 4"},    // whole numbers: blanks before them skipped
      {"pageRange", "2-3-4", 0, ""},          // "3-4" is no number
      {"pageRange", "4-9", 0, "4 5 6"},
      {"pageRange", "6,,2", 0, "2 6"},
      {"pageRange", "", 0, ""},
      {"pageRange", "x,2", 0, "2"},
      {"PAGERANGE", "2", 0, "2"},
      {"pageCurrent", "", 2, "2"},
      {"pagecurrent", "1-6", 7, ""},
      {"pageall", "1", 0, "1 2 3 4 5 6"},
      {"somethingElse", "1", 1, "1 2 3 4 5 6"},
  };
  for (const Case& c : cases) {
    TPrintSelectInfo s;
    s.Scope = c.scope;
    s.Pages = c.pages;
    s.CurrentPage = c.current;
    EXPECT_EQ(Printed(s), c.printed) << c.scope << " [" << c.pages << "]";
  }
}

TEST(PageSelection, ItemsReadWholeNumbers) {
  EXPECT_TRUE(PageInItem("3", 3));
  EXPECT_FALSE(PageInItem(" 3", 3));  // a single number must match exactly
  EXPECT_FALSE(PageInItem("03", 3));
  EXPECT_TRUE(PageInItem("$2-$4", 3));  // the whole-number reading takes hexadecimal too
  EXPECT_TRUE(PageInList("7,1-2", 2));
  EXPECT_FALSE(PageInList("7,1-2", 3));
}

}  // namespace
}  // namespace tw::output
