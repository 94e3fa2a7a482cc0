/*
 * Checks that sheet titles become unique names that fit a workbook's limit of 31 characters.
 * Titles are GBK text, so lengths count characters while substr counts bytes.
 */
#include "output/excel/sheet_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/gbk.h"

namespace tw::output {
namespace {

// One TSheetNames serves the whole list, so each name depends on the titles taken before it.
std::vector<std::string> Names(const std::vector<std::string>& titles) {
  TSheetNames names;
  std::vector<std::string> out;
  for (const std::string& title : titles) out.push_back(names.Take(title));
  return out;
}

TEST(SheetNames, HostileTitlesGiveSafeUniqueNames) {
  const std::string ascii30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  std::string chinese30;
  for (int i = 0; i < 30; ++i) chinese30 += "表";
  // 56 bytes are 28 two-byte characters, the length a long title is cut to even before it needs a
  // suffix.
  const std::string chinese28 = chinese30.substr(0, 56);
  struct Case {
    std::vector<std::string> titles;
    std::vector<std::string> names;
  } cases[] = {
      {{"a/b\\c?d*e[f]g:h"}, {"a_b_c_d_e_f_g_h"}},
      {{ascii30, ascii30, ascii30}, {ascii30.substr(0, 28), ascii30.substr(0, 28) + "_1", ascii30.substr(0, 28) + "_2"}},
      {{chinese30, chinese30}, {chinese28, chinese28 + "_1"}},
      {{"Data", "DATA", "data"}, {"Data", "DATA_1", "data_2"}},
      {{"A", "A_1", "A"}, {"A", "A_1", "A_2"}},
      {{"", ""}, {"Sheet", "Sheet_1"}},
      {{"报\x95\x5C表"}, {"报\x95\x5C表"}},  // a trail byte 0x5C is no separator
      {{"tab\there"}, {"tab_here"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.titles), c.names) << c.titles[0];
}

TEST(SheetNames, ASuffixKeepsTheNameWithinThirtyOneCharacters) {
  std::string chinese28;
  for (int i = 0; i < 28; ++i) chinese28 += "数";
  std::vector<std::string> titles(101, chinese28);
  const std::vector<std::string> names = Names(titles);
  // 28 characters and "_11" make exactly 31.
  EXPECT_EQ(names[11], chinese28 + "_11");
  // "_100" is one character longer, so the title gives up one more: 27 characters, 54 bytes.
  EXPECT_EQ(names[100], chinese28.substr(0, 54) + "_100");
  for (const std::string& name : names) EXPECT_LE(text::CharCount(name), 31u) << name;
}

}  // namespace
}  // namespace tw::output
