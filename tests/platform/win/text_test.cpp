#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "window_fixture.h"

namespace tw::testing {
namespace {

using namespace win;

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateImageBitmap(200, 100, false);
    SelectObject(dc, bitmap);
    RECT all{0, 0, 200, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    SelectObject(dc, font);
  }
  void TearDown() override {
    SelectObject(dc, GetStockObject(-1));
    DeleteDC(dc);
    DeleteObject(bitmap);
    DeleteObject(font);
    SetFixedFontMetrics(false);
  }
  // Pixels darker than the bound (the sum of red, green and blue); a lower bound finds the
  // grey of a thin anti-aliased line too.
  int DarkPixels(RECT r, unsigned bound = 384) {
    BitmapPixels p = GetBitmapPixels(bitmap);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        uint32_t v = p.data[y * p.stride + x];
        if (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < bound) ++n;
      }
    return n;
  }
  HDC dc;
  HBITMAP bitmap;
  HFONT font;
};

TEST_F(Text, FixedMetricsMakeLayoutExact) {
  SetFixedFontMetrics(true);
  struct Case {
    const char* text;
    int width;
  } cases[] = {{"", 0}, {"ab", 12}, {"啊", 12}, {"啊a", 18}, {"报表123", 42}};
  for (const auto& c : cases) {
    SIZE s;
    GetTextExtentPoint32(dc, c.text, -1, &s);
    EXPECT_EQ(s.cx, c.width) << c.text;
    EXPECT_EQ(s.cy, 12) << c.text;
  }
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  EXPECT_EQ(tm.tmHeight, 12);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, 12);
  EXPECT_EQ(tm.tmCharSet, GB2312_CHARSET);
}

TEST_F(Text, DrawTextMeasuresLinesAndBreaksWords) {
  SetFixedFontMetrics(true);
  RECT r{0, 0, 100, 0};
  EXPECT_EQ(DrawText(dc, "ab\r\n啊啊啊", -1, &r, DT_CALCRECT), 24);
  EXPECT_EQ(r, (RECT{0, 0, 36, 24}));
  RECT narrow{0, 0, 30, 0};
  // Five double-byte characters in a 30 pixel wide box: two per line.
  EXPECT_EQ(DrawText(dc, "数据已改变", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 36);
  RECT words{0, 0, 40, 0};
  DrawText(dc, "abc def", -1, &words, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(words.bottom, 24);  // broken at the space
  RECT prefix{0, 0, 100, 0};
  DrawText(dc, "&Save", -1, &prefix, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(prefix.right, 24);
  DrawText(dc, "&Save", -1, &prefix, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(prefix.right, 30);
}

// A line cut with dots keeps the longest start that fits, whole characters only, and finds it
// in a few measures: a long line of narrow or zero-width characters (a caption a server sent)
// is not measured once per character.
TEST(EllipsisLine, KeepsTheLongestStartThatFitsInAFewMeasures) {
  // Every byte 1 wide but the control character 0x1A, which is not seen; the dots are 3.
  int measures = 0;
  auto measure = [&measures](const std::string& text) {
    ++measures;
    int w = 0;
    for (char c : text) w += c == '\x1a' ? 0 : 1;
    return w;
  };
  struct Case {
    std::string line;
    int width;
    std::string cut;
  } cases[] = {
      {"abcdefgh", 6, "abc..."},
      {"abcdefgh", 2, "..."},
      {"\xd6\xd0\xce\xc4xyz", 6, "\xd6\xd0..."},  // a double-byte character is never split
      {"\xb1" + std::string(4000, '\x1a') + "tail", 5, "\xb1" + std::string(4000, '\x1a') + "t..."},
  };
  for (const Case& c : cases) {
    measures = 0;
    EXPECT_EQ(EllipsisLine(c.line, c.width, measure), c.cut) << c.line.size();
    EXPECT_LE(measures, 16) << c.line.size();
  }
}

TEST_F(Text, TextIsDrawnInsideItsRectangleOnly) {
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  RECT r{10, 10, 40, 30};
  DrawText(dc, "报表数据汇总报表数据汇总", -1, &r, DT_SINGLELINE | DT_VCENTER);
  EXPECT_GT(DarkPixels(r), 10);
  EXPECT_EQ(DarkPixels(RECT{40, 0, 200, 100}), 0);
  EXPECT_EQ(DarkPixels(RECT{0, 30, 200, 100}), 0);
}

TEST_F(Text, RealFontHasPlausibleMetricsAndOpaqueBackground) {
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  EXPECT_GE(tm.tmHeight, 12);
  EXPECT_LE(tm.tmHeight, 18);
  SIZE one, two;
  GetTextExtentPoint32(dc, "啊", -1, &one);
  GetTextExtentPoint32(dc, "啊啊", -1, &two);
  EXPECT_GE(one.cx, 10);
  EXPECT_EQ(two.cx, 2 * one.cx);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 0, 0));
  TextOut(dc, 100, 50, "a", 1);
  EXPECT_EQ(GetPixel(dc, 100, 50), RGB(255, 0, 0));
  char face[32];
  GetTextFace(dc, sizeof face, face);
  EXPECT_EQ(std::string(face), "宋体");
}

// Widths and metrics are kept per font; asking in any order gives each font its own.
TEST_F(Text, EachFontKeepsItsOwnWidthsAndHeights) {
  struct Case {
    int height, weight, underline;
    const char* face;
  };
  const Case cases[] = {{-12, FW_NORMAL, 0, "宋体"}, {-12, FW_BOLD, 0, "宋体"}, {-24, FW_NORMAL, 0, "宋体"},
                        {-12, FW_NORMAL, 1, "宋体"}, {-12, FW_NORMAL, 0, "新宋体"}};
  std::vector<HFONT> fonts;
  for (const Case& c : cases)
    fonts.push_back(CreateFont(c.height, 0, 0, 0, c.weight, 0, c.underline, 0, GB2312_CHARSET, 0, 0, 0, 0, c.face));
  auto measure = [&](size_t i) {
    SelectObject(dc, fonts[i]);
    SIZE s;
    GetTextExtentPoint32(dc, "Width 123 宽", -1, &s);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    return std::pair<int, int>(s.cx, tm.tmHeight);
  };
  std::vector<std::pair<int, int>> first;
  for (size_t i = 0; i < fonts.size(); ++i) first.push_back(measure(i));
  for (size_t round = 0; round < 2; ++round)
    for (size_t k = 0; k < fonts.size(); ++k) {
      const size_t i = round == 0 ? fonts.size() - 1 - k : (k * 3) % fonts.size();
      EXPECT_EQ(measure(i), first[i]) << i;
    }
  EXPECT_GT(first[2].first, first[0].first * 3 / 2);  // twice the size
  EXPECT_GT(first[2].second, first[0].second * 3 / 2);
  EXPECT_GE(first[1].first, first[0].first);  // bold is not narrower
  EXPECT_EQ(first[3], first[0]);              // underlining changes no width
  SelectObject(dc, font);
  for (HFONT f : fonts) DeleteObject(f);
}

// Widths are shared by a font with and without underline; the drawing of a plain text is not:
// measuring the underlined form first leaves the plain text drawn plain.
TEST_F(Text, APlainTextMeasuredUnderlinedBeforeIsDrawnPlain) {
  HFONT underlined = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 1, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  HFONT plain = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  SIZE s;
  SelectObject(dc, underlined);
  GetTextExtentPoint32(dc, "合计下划", -1, &s);
  SelectObject(dc, plain);
  GetTextExtentPoint32(dc, "其他", -1, &s);
  GetTextExtentPoint32(dc, "合计下划", -1, &s);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 10, 10, "合计下划", -1);
  SelectObject(dc, underlined);
  TextOut(dc, 10, 55, "合计下划", -1);
  SelectObject(dc, font);
  // The underline adds a line as long as the text.
  EXPECT_GT(DarkPixels(RECT{0, 45, 200, 90}, 700), DarkPixels(RECT{0, 0, 200, 45}, 700) + s.cx / 2);
  DeleteObject(underlined);
  DeleteObject(plain);
}

TEST_F(Text, AlignmentMovesTheReferencePoint) {
  SetFixedFontMetrics(true);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(0, 255, 0));
  SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
  TextOut(dc, 100, 50, "ab", 2);  // the cell is 12 x 12 ending at 100, 50
  EXPECT_EQ(GetPixel(dc, 99, 49), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 88, 38), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 100, 50), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 87, 37), RGB(255, 255, 255));
}

}  // namespace
}  // namespace tw::testing
