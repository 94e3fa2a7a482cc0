/*
 * Checks how cells share their looks and how they read link settings from property text. Equal
 * looks are held once, in counted entries, so a test compares entry pointers and reference counts
 * as well as the values read. Changing one cell moves it to another entry and leaves the others on
 * the old one. The link tests replace the formula calculation with a fixed answer, so no report is
 * needed.
 */
#include <gtest/gtest.h>

#include "model/cell.h"
#include "model/fixed_cells.h"
#include "support/gbk_print.h"

namespace tw::model {
namespace {

TEST(CellStyle, EqualLooksShareOneEntry) {
  TFixCell a, b;
  TFontRec font;
  font.size = 12;
  font.style = kFontBold;
  a.SetFontRec(font);
  b.SetFontRec(font);
  ASSERT_NE(a.GetStyle(), nullptr);
  EXPECT_EQ(a.GetStyle(), b.GetStyle());
  EXPECT_EQ(a.GetStyle()->refCount, 2);
  TResEntry* shared = a.GetStyle();
  // A new colour must not be written into the shared entry. The cell moves to another one, the
  // count of the old entry drops from 2 to 1, and the font set before is carried along.
  a.SetColor(0x00FF00);
  EXPECT_NE(a.GetStyle(), shared);
  EXPECT_EQ(b.GetStyle(), shared);
  EXPECT_EQ(shared->refCount, 1);
  EXPECT_EQ(b.GetColor(), 0xFF00000Fu);
  EXPECT_EQ(a.GetColor(), 0x00FF00u);
  EXPECT_EQ(a.GetFontRec(), font);
}

// Without a style the getters answer with fallback values that differ from the default style: the
// colour reads 0xFFFFFF here, but 0xFF00000F once a style exists. Writing back the very font just
// read is enough to make that style.
TEST(CellStyle, WithoutStyle) {
  TFixCell cell;
  EXPECT_EQ(cell.GetColor(), 0xFFFFFFu);
  const TFontRec font = cell.GetFontRec();
  EXPECT_EQ(font.color, 0u);
  EXPECT_EQ(font.size, 9);
  EXPECT_GBK_EQ(font.name, "宋体");
  TTextLayout layout;
  layout.horzAlign = 1;
  cell.GetTextFormat(layout);
  EXPECT_EQ(layout.horzAlign, 1);  // left as passed
  cell.SetFontRec(cell.GetFontRec());
  EXPECT_EQ(cell.GetColor(), 0xFF00000Fu);  // the default style came first
}

// A colour set on a cell without a style makes the default style first and keeps the colour;
// the rest of the style is the default one.
TEST(CellStyle, ColorOnACellWithoutStyleMakesTheStyleFirst) {
  TFixCell plain, colored;
  plain.EnsureStyle();
  colored.SetColor(0x123456);
  ASSERT_NE(colored.GetStyle(), nullptr);
  EXPECT_EQ(colored.GetColor(), 0x123456u);
  EXPECT_EQ(colored.GetFontRec(), plain.GetFontRec());
  TFixCell defaultColored;
  defaultColored.SetColor(plain.GetColor());
  EXPECT_EQ(defaultColored.GetStyle(), plain.GetStyle());  // the one default entry, shared
}

TEST(CellStyle, TextFormatPacksIntoTheStyle) {
  TFixCell cell;
  TTextLayout layout;
  cell.EnsureStyle();
  cell.GetTextFormat(layout);
  EXPECT_EQ(layout.wrap, 0);
  EXPECT_EQ(layout.noWrap, 1);
  EXPECT_EQ(layout.horizontal, 1);
  EXPECT_EQ(layout.vertAlign, 2);
  EXPECT_EQ(layout.horzAlign, 2);
  EXPECT_EQ(PackTextLayout(layout), 0x2F);
  TResEntry* before = cell.GetStyle();
  // Setting the layout that was just read must find the same entry again, so the pointer stays
  // equal and not just the values.
  cell.SetTextFormat(layout);
  EXPECT_EQ(cell.GetStyle(), before);
  layout.wrap = 1;
  layout.noWrap = 0;
  layout.horzAlign = 0;
  cell.SetTextFormat(layout);
  TTextLayout read;
  cell.GetTextFormat(read);
  EXPECT_EQ(read, layout);
}

TEST(CellStyle, CloneSharesTheEntry) {
  TFixCell cell;
  cell.EnsureStyle();
  {
    // The copy holds a reference of its own, which its destruction at the end of this block gives
    // back.
    auto copy = cell.Clone();
    EXPECT_EQ(copy->GetStyle(), cell.GetStyle());
    EXPECT_EQ(cell.GetStyle()->refCount, 2);
  }
  EXPECT_EQ(cell.GetStyle()->refCount, 1);
}

// A cell whose link condition gives a fixed result.
class LinkCell : public TFixCell {
 public:
  std::string Result;
  // The formula text is ignored, so the tests pick the outcome of the condition through Result
  // alone.
  std::string CalcExp(const std::string&) override { return Result; }
};

TEST(CellLinks, UwordLinkDefaults) {
  LinkCell cell;
  cell.SetPropText("linkurl.value=http://h/a");
  EXPECT_TRUE(cell.HasLinkUrl());
  EXPECT_TRUE(cell.IsUwordLink());
  EXPECT_TRUE(cell.IsLinkCell());
  EXPECT_EQ(cell.GetMouseStyle(), "stl=U;cr=1");
  EXPECT_EQ(cell.GetLinkCursor(), 1);
  const TFontRec font = cell.GetLinkFontRec();
  EXPECT_EQ(font.color, 0xFF0000u);
  EXPECT_EQ(font.style & kFontUnderline, kFontUnderline);
  cell.SetPropText("linkurl.value=http://h/a\r\nlinkurl.exp=A1>0");
  cell.Result = "F";
  EXPECT_FALSE(cell.IsLinkCell());
  EXPECT_EQ(cell.GetLinkCursor(), 0);
  cell.Result = "true";
  EXPECT_TRUE(cell.IsLinkCell());
  // An empty result leaves the link on, unlike "F", which turned it off and its cursor back to 0.
  cell.Result = "";
  EXPECT_TRUE(cell.IsLinkCell());
}

TEST(CellLinks, UrlFormatsAndMouseStyle) {
  LinkCell cell;
  // The mouse style is one property whose value is itself a list: cr gives the cursor, bkcl the
  // background colour and lo the packed text layout.
  cell.SetPropText("url=  http://x  \r\nlinkurl.format=button\r\nlinkcell=R2->C4\r\n"
                   "mstl=cr=3;bkcl=255;lo=65");
  EXPECT_EQ(cell.GetUrl(), "http://x");
  EXPECT_FALSE(cell.IsUwordLink());
  EXPECT_TRUE(cell.IsLinkCell());
  EXPECT_TRUE(cell.HasLinkCell());
  EXPECT_EQ(cell.GetLinkCell(), "R2->C4");
  EXPECT_EQ(cell.GetLinkCursor(), 3);
  EXPECT_EQ(cell.GetLinkBkColor(), 255u);
  TTextLayout layout;
  layout = cell.ApplyLinkLayout(layout);
  EXPECT_EQ(layout.wrap, 1);
  EXPECT_EQ(layout.horzAlign, 0);
  cell.SetPropText("url=http://x\r\nmstl=bkcl=blue;lo=x");
  cell.EnsureStyle();
  EXPECT_EQ(cell.GetLinkBkColor(), 0xFF00000Fu);  // no integer: the style colour
  TTextLayout unchanged;
  unchanged.horzAlign = 1;
  EXPECT_EQ(cell.ApplyLinkLayout(unchanged).horzAlign, 2);  // the style's own format only
}

TEST(CellProps, DetailNameAndNote) {
  TFixCell cell;
  cell.SetPropText("DetailName=a\\u20b\r\nnote=line1\\r\\nline2");
  EXPECT_EQ(cell.GetDetailName(), "a b");
  EXPECT_EQ(cell.GetNote(), "line1\r\nline2");
  EXPECT_EQ(cell.GetPropValue("NOTE"), "line1\\r\\nline2");
}

}  // namespace
}  // namespace tw::model
