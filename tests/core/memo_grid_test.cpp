/*
 * Checks the memo grid, which turns "name=value,value" lines into named rows of fields and back
 * into text, and the texts that list image extensions. Loading, adding and assigning all end in
 * the same rows, which are then read by index or name.
 */
#include "core/memo_grid.h"

#include <gtest/gtest.h>

#include "platform/vcl/string_list.h"

namespace tw::core {
namespace {

// Gives name and fields as one text, such as "a:1,2,3".
std::string Row(const TMemoGrid& g, int i) {
  return g.GetRowName(i) + ":" + g.GetRow(i)->Fields().CommaText();
}

TEST(MemoGrid, LoadsRowsAndWritesThemBack) {
  TMemoGrid g;
  g.LoadFromText("a=1,2,3\r\nb=", false);
  ASSERT_EQ(g.RowCount(), 2);
  EXPECT_EQ(Row(g, 0), "a:1,2,3");
  EXPECT_EQ(g.GetRow(1)->Fields().Count(), 0);
  EXPECT_EQ(g.GetRow(0)->Grid(), &g);
  EXPECT_EQ(g.GetText(), "a=1,2,3\r\nb=");
}

TEST(MemoGrid, OrderRepeatsAndEmptyPieces) {
  TMemoGrid g;
  g.LoadFromText("z=1\r\nA=2\r\nm=3", false);
  EXPECT_EQ(g.GetRowName(0), "z");
  // The flag asks for rows sorted by name; with false they keep the order of the text.
  g.LoadFromText("z=1\r\nA=2\r\nm=3", true);
  EXPECT_EQ(g.GetRowName(0), "A");
  EXPECT_EQ(g.GetRowName(2), "z");
  g.LoadFromText("k=1\r\nK=2,,3,", false);  // the last line of a name wins
  ASSERT_EQ(g.RowCount(), 1);
  EXPECT_EQ(g.GetRow(0)->Fields().Count(), 3);  // inner empty piece counts, trailing does not
  EXPECT_EQ(g.GetRow(0)->Fields()[1], "");
  EXPECT_EQ(g.IndexOfRow("K"), 0);
  EXPECT_EQ(g.IndexOfRow("x"), -1);
}

TEST(MemoGrid, AddRowAssignAndQuotedValues) {
  TMemoGrid g;
  g.SetSorted(true);
  EXPECT_EQ(g.AddRow("b"), 0);
  // Sorted insertion: "a" goes in front of "b" and takes index 0.
  EXPECT_EQ(g.AddRow("a"), 0);
  EXPECT_EQ(g.AddRow("B"), 1);  // an existing name keeps its row
  EXPECT_EQ(g.RowCount(), 2);
  g.GetRow(1)->Fields().Add("x=y");
  TMemoGrid copy;
  copy.Assign(g);
  EXPECT_EQ(copy.RowCount(), 2);
  EXPECT_EQ(copy.GetRow(1)->Fields()[0], "x=y");
  // Assign makes rows of its own, so the copy can be cleared without touching the source.
  EXPECT_NE(copy.GetRow(1), g.GetRow(1));
  // A field containing "=" is written in quotes, and loading takes them off again.
  EXPECT_EQ(copy.GetText(), "a=\r\nb=\"x=y\"");
  TMemoGrid back;
  back.LoadFromText(copy.GetText(), false);
  EXPECT_EQ(back.GetRow(1)->Fields()[0], "x=y");
  copy.Clear();
  EXPECT_EQ(copy.RowCount(), 0);
}

TEST(ImageTypes, FilterTextAndExtensionList) {
  EXPECT_EQ(ImageFilterText(true, ";"),
            "*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff;*.ico;*.dib;*.jpe;*.jfif");
  EXPECT_EQ(ImageFilterText(false, ","), ".bmp,.jpg,.jpeg,.gif,.png,.tif,.tiff,.ico,.dib,.jpe,.jfif");
  std::string all = ImageExtensionList();
  EXPECT_EQ(all.rfind(".bmp,.dib,.jpg,", 0), 0u);
  EXPECT_EQ(all.substr(all.size() - 10), ".raw,.exif");
  // 19 commas stand for 20 extensions.
  EXPECT_EQ(std::count(all.begin(), all.end(), ','), 19);
}

}  // namespace
}  // namespace tw::core
