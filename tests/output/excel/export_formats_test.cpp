/*
 * Checks how row and column sizes, cell text, colours and fonts are turned into what a workbook
 * stores. The first test needs no workbook. The second adds fonts to one book step by step, so its
 * later index and count checks rest on the fonts added before them.
 */
#include "output/excel/export_formats.h"

#include <gtest/gtest.h>

#include "platform/xls/workbook.h"

namespace tw::output {
namespace {

TEST(ExportFormats, UnitsAndNumbers) {
  EXPECT_EQ(RowHeightTwips(25), 375);
  // Both widths fit size * 256 / 7 rounded to the nearest: 80 gives 2925.7, so 2926.
  EXPECT_EQ(ColWidthUnits(70), 2560);
  EXPECT_EQ(ColWidthUnits(80), 2926);
  // Commas and outer spaces are dropped, but an inner space, hex, "inf" and a value too large for
  // a double are refused, though strtod would take some of these.
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"1,234,567.89", true, 1234567.89}, {"-3", true, -3}, {" 12 ", true, 12},
               {"1e3", true, 1000}, {"abc", false, 0}, {"", false, 0}, {",", false, 0},
               {"12元", false, 0}, {"0x10", false, 0}, {"inf", false, 0}, {"1e999", false, 0},
               {"-", false, 0}, {"1.", true, 1}, {".5", true, 0.5}, {"-0.25", true, -0.25},
               {"+7", true, 7}, {"1..2", false, 0}, {"--1", false, 0}, {"1-2", false, 0},
               {"1 2", false, 0}, {"0.1", true, 0.1}};
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(ParseNumberText(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

TEST(ExportFormats, ColoursGoToThePaletteAndFontsAreShared) {
  EXPECT_EQ(PaletteRgb(0x0000FF), 0xFF0000u);  // the system's red is 0x00BBGGRR
  EXPECT_EQ(PaletteRgb(0x00FEFF), 0xFFFF00u);
  EXPECT_EQ(PaletteRgb(0x123456), 0x333300u);  // RGB 0x563412
  xls::Workbook book;
  model::TFontRec font;
  font.name = "宋体";
  font.size = 12;
  font.style = model::kFontBold | model::kFontUnderline;
  font.color = 0x0000FE;
  const int first = FontIndexFor(book, font);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(book.GetFont(first).color, 0xFF0000u);
  EXPECT_TRUE(book.GetFont(first).bold);
  EXPECT_TRUE(book.GetFont(first).underline);
  EXPECT_EQ(book.GetFont(first).charset, 134);
  model::TFontRec same = font;
  same.color = 0x0000FF;  // the same palette colour
  EXPECT_EQ(FontIndexFor(book, same), first);
  model::TFontRec plain = font;
  plain.style = model::kFontBold;
  EXPECT_NE(FontIndexFor(book, plain), first);
  // A new book's own font at index 0, then `first` and `plain`; `same` added none.
  EXPECT_EQ(book.FontCount(), 3);
}

}  // namespace
}  // namespace tw::output
