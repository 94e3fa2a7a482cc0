// Printer DCs: documents of pages at a printer's resolution written as PDF files, read back
// with poppler-utils.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "platform/text/encoding.h"
#include "platform/win/win.h"
#include "support/heap_settings.h"
#include "support/pdf_tools.h"
#include "support/temp_root.h"

namespace tw::testing {
namespace {

using namespace win;

PRINTERPAGE A4At(int dpi) { return PRINTERPAGE{static_cast<int>(std::lround(2100 * dpi / 254.0)),
                                                static_cast<int>(std::lround(2970 * dpi / 254.0)), dpi, dpi}; }

TEST(PrinterDcCaps, FollowThePageAndResolution) {
  struct Case {
    PRINTERPAGE page;
    int horzRes, vertRes, horzSize, vertSize, logPixels;
  } cases[] = {
      {A4At(300), 2480, 3508, 210, 297, 300},
      {A4At(600), 4961, 7016, 210, 297, 600},
      {PRINTERPAGE{3508, 2480, 300, 300}, 3508, 2480, 297, 210, 300},
  };
  for (const Case& c : cases) {
    HDC dc = CreatePrinterDC(c.page);
    ASSERT_TRUE(dc);
    EXPECT_TRUE(IsPrinterDC(dc));
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horzRes);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vertRes);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.horzRes);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), c.horzSize);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), c.vertSize);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.logPixels);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.logPixels);
    DeleteDC(dc);
  }
  EXPECT_FALSE(CreatePrinterDC(PRINTERPAGE{0, 100, 300, 300}));
  EXPECT_FALSE(CreatePrinterDC(PRINTERPAGE{100, 100, 0, 300}));
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(IsPrinterDC(memory));
  EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSX), 96);
  EXPECT_EQ(StartDoc(memory, nullptr), SP_ERROR);
  DeleteDC(memory);
}

class PrinterDc : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    file = root() + "/doc.pdf";
    dc = CreatePrinterDC(A4At(300));
    font = CreateFont(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    SelectObject(dc, font);
    info.lpszDocName = "月报";
    info.lpszOutput = file.c_str();
  }
  void TearDown() override {
    DeleteDC(dc);
    DeleteObject(font);
    TempRootTest::TearDown();
  }
  void Text(int x, int y, const std::string& gbk) { TextOut(dc, x, y, gbk.c_str(), static_cast<int>(gbk.size())); }

  std::string file;
  HDC dc = nullptr;
  HFONT font = nullptr;
  DOCINFO info;
};

// Heap settings are the program's: printing a document of pages changes none of them.
using PrinterHostHeap = PrinterDc;
TEST_F(PrinterHostHeap, NoHeapSettingIsChanged) {
  ASSERT_GT(StartDoc(dc, &info), 0);
  for (int page = 0; page < 3; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    Text(350, 400, "第一页 资产负债表");
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(tw::testing::HeapSettingsChanged(), 0);
}

TEST_F(PrinterDc, ThreePagesHoldTheirTextsAndShapes) {
  ASSERT_GT(StartDoc(dc, &info), 0);
  const char* pages[] = {"第一页 资产负债表", "第二页 利润表", "第三页 现金流量表"};
  HBRUSH gray = CreateSolidBrush(RGB(200, 200, 200));
  for (const char* text : pages) {
    ASSERT_GT(StartPage(dc), 0);
    // A framed grey box with the text drawn over it: the text must stay on top.
    HGDIOBJ old = SelectObject(dc, gray);
    Rectangle(dc, 300, 300, 1500, 600);
    SelectObject(dc, old);
    Text(350, 400, text);
    ASSERT_GT(EndPage(dc), 0);
  }
  DeleteObject(gray);
  EXPECT_EQ(PrinterPagesDone(dc), 3);
  ASSERT_GT(EndDoc(dc), 0);

  ASSERT_EQ(PdfPageCount(file), 3);
  for (int page = 1; page <= 3; ++page) {
    PdfPageSize size = PdfPageSizeOf(file, page);
    EXPECT_NEAR(size.width, 595.3, 0.5);
    EXPECT_NEAR(size.height, 841.9, 0.5);
  }
  EXPECT_NE(PdfText(file, 1).find(text::GbkToUtf8("资产负债表")), std::string::npos);
  EXPECT_NE(PdfText(file, 2).find(text::GbkToUtf8("利润表")), std::string::npos);
  EXPECT_EQ(PdfText(file, 2).find(text::GbkToUtf8("现金流量表")), std::string::npos);
  EXPECT_NE(PdfText(file, 3).find(text::GbkToUtf8("现金流量表")), std::string::npos);

  // Rendered at the printer's resolution: the frame's one-dot edges are dark, the box grey, the
  // text dark on the grey, and nothing is drawn below the box.
  PdfRaster r = RenderPdfPage(file, 1, 300);
  ASSERT_EQ(r.width, 2480);
  EXPECT_GT(r.DarkPixels(300, 299, 1500, 302), 1100);  // top edge
  EXPECT_GT(r.DarkPixels(299, 300, 302, 600), 280);    // left edge
  EXPECT_GT(r.DarkPixels(350, 400, 1480, 460), 400);   // the text over the grey
  EXPECT_EQ(r.DarkPixels(0, 620, 2480, 3508), 0);
  uint32_t inside = r.At(1400, 560);
  EXPECT_NEAR(static_cast<int>(inside & 0xFF), 200, 8);
}

// Solid and dashed shapes go into the document as shapes; what is drawn later lies on top.
TEST_F(PrinterDc, SolidShapesStayShapesAndEverythingKeepsItsOrder) {
  ASSERT_GT(StartDoc(dc, &info), 0);
  HBRUSH gray = CreateSolidBrush(RGB(200, 200, 200));
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
  HPEN wide = CreatePen(PS_SOLID, 9, RGB(0, 0, 0));

  ASSERT_GT(StartPage(dc), 0);  // page 1: solid shapes only
  RECT box{100, 100, 900, 500};
  FillRect(dc, &box, gray);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 100, 100, 900, 500);
  MoveToEx(dc, 100, 700, nullptr);
  LineTo(dc, 900, 1100);  // diagonal
  HGDIOBJ oldPen = SelectObject(dc, wide);
  MoveToEx(dc, 100, 1300, nullptr);
  LineTo(dc, 900, 1300);
  SelectObject(dc, oldPen);
  RECT clip{0, 0, 500, 3508};  // the clip cuts a line in half
  HRGN region = CreateRectRgnIndirect(&clip);
  SelectClipRgn(dc, region);
  MoveToEx(dc, 100, 1500, nullptr);
  LineTo(dc, 900, 1500);
  SelectClipRgn(dc, nullptr);
  DeleteObject(region);
  ASSERT_GT(EndPage(dc), 0);

  ASSERT_GT(StartPage(dc), 0);  // page 2: a dashed line between two solid boxes
  RECT under{100, 100, 900, 300};
  FillRect(dc, &under, gray);
  SelectObject(dc, dashed);
  MoveToEx(dc, 100, 200, nullptr);
  LineTo(dc, 900, 200);
  RECT over{500, 150, 900, 250};  // covers the right half of the dashes
  FillRect(dc, &over, white);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(gray), static_cast<HGDIOBJ>(white), static_cast<HGDIOBJ>(dashed),
                    static_cast<HGDIOBJ>(wide)})
    DeleteObject(o);

  EXPECT_EQ(PdfImageCount(file, 1), 0);
  EXPECT_EQ(PdfImageCount(file, 2), 0);
  PdfRaster r = RenderPdfPage(file, 1, 300);
  ASSERT_EQ(r.width, 2480);
  EXPECT_NEAR(static_cast<int>(r.At(500, 300) & 0xFF), 200, 8);  // the grey inside the frame
  EXPECT_GT(r.DarkPixels(100, 99, 900, 102), 780);               // the frame's top edge
  EXPECT_GT(r.DarkPixels(99, 100, 102, 500), 390);               // and its left edge
  EXPECT_GT(r.DarkPixels(490, 885, 510, 915), 0);                // the diagonal's middle
  EXPECT_GT(r.DarkPixels(100, 1295, 900, 1306), 8 * 790);        // the wide line
  EXPECT_GT(r.DarkPixels(100, 1499, 500, 1502), 390);            // the clipped line's left half
  EXPECT_EQ(r.DarkPixels(500, 1490, 2480, 1510), 0);             // and nothing of its right half
  EXPECT_EQ(r.DarkPixels(0, 1600, 2480, 3508), 0);

  PdfRaster q = RenderPdfPage(file, 2, 300);
  EXPECT_GT(q.DarkPixels(100, 199, 500, 202), 200);     // dashes on the grey
  EXPECT_EQ(q.DarkPixels(500, 150, 900, 250), 0);       // the white box covers them
}

// Dashed one-dot lines, frames and round shapes are paths of the document, dot for dot where the
// screen puts them; only a picture is laid down as an image, beneath what is drawn after it.
TEST_F(PrinterDc, DashedLinesAndRoundShapesAreShapesWhereTheScreenDrawsThem) {
  constexpr int kWidth = 1200, kHeight = 1200;
  const struct Pen {
    int style, bkMode;
  } pens[] = {{PS_DASH, TRANSPARENT}, {PS_DOT, TRANSPARENT}, {PS_DASHDOT, OPAQUE}, {PS_DASHDOTDOT, TRANSPARENT}};
  HBRUSH gray = CreateSolidBrush(RGB(200, 200, 200));
  // The same drawing on the printer page and on a screen bitmap of the page's size in dots.
  auto draw = [&](HDC target) {
    SetBkColor(target, RGB(0, 0, 255));
    for (int i = 0; i < 4; ++i) {
      HPEN pen = CreatePen(pens[i].style, 1, RGB(0, 0, 0));
      HGDIOBJ old = SelectObject(target, pen);
      SetBkMode(target, pens[i].bkMode);
      MoveToEx(target, 100, 100 + i * 40, nullptr);
      LineTo(target, 1000, 100 + i * 40);  // along a row
      MoveToEx(target, 100 + i * 40, 300, nullptr);
      LineTo(target, 100 + i * 40, 700);   // down a column
      SelectObject(target, GetStockObject(NULL_BRUSH));
      Rectangle(target, 400 + i * 150, 300, 501 + i * 150, 401);  // a dashed frame
      SelectObject(target, old);
      DeleteObject(pen);
    }
    SetBkMode(target, TRANSPARENT);
    HGDIOBJ oldBrush = SelectObject(target, gray);
    Ellipse(target, 400, 500, 800, 900);
    RoundRect(target, 850, 500, 1150, 700, 60, 60);
    SelectObject(target, oldBrush);
  };
  HDC desktop = GetDC(nullptr);
  HDC screen = CreateCompatibleDC(desktop);
  HBITMAP bitmap = CreateCompatibleBitmap(desktop, kWidth, kHeight);  // in colour
  ReleaseDC(nullptr, desktop);
  HGDIOBJ oldBitmap = SelectObject(screen, bitmap);
  RECT all{0, 0, kWidth, kHeight};
  FillRect(screen, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  draw(screen);

  ASSERT_GT(StartDoc(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  draw(dc);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);  // a picture, and a line over it
  BitBlt(dc, 100, 100, 400, 400, screen, 400, 500, SRCCOPY);
  MoveToEx(dc, 100, 300, nullptr);
  LineTo(dc, 500, 300);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);

  EXPECT_EQ(PdfImageCount(file, 1), 0);
  EXPECT_EQ(PdfImageCount(file, 2), 1);
  const PdfRaster page = RenderPdfPage(file, 1, 300);
  ASSERT_EQ(page.width, 2480);
  // Dark, blue (the background), white, or something between.
  auto kind = [](uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (r < 96 && g < 96) return b < 96 ? 'k' : b > 160 ? 'b' : '?';
    return r > 200 && g > 200 && b > 200 ? 'w' : '?';
  };
  auto screenKind = [&](int x, int y) {
    const COLORREF c = GetPixel(screen, x, y);
    return kind(static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c));
  };
  for (int i = 0; i < 4; ++i) {
    std::string row, rowOnScreen, column, columnOnScreen;
    for (int x = 90; x < 1010; ++x) {
      row += kind(page.At(x, 100 + i * 40) & 0xFFFFFF);
      rowOnScreen += screenKind(x, 100 + i * 40);
    }
    for (int y = 290; y < 710; ++y) {
      column += kind(page.At(100 + i * 40, y) & 0xFFFFFF);
      columnOnScreen += screenKind(100 + i * 40, y);
    }
    EXPECT_EQ(row, rowOnScreen) << "pen " << i;
    EXPECT_EQ(column, columnOnScreen) << "pen " << i;
    EXPECT_NE(row.find(pens[i].bkMode == OPAQUE ? "bk" : "wk"), std::string::npos) << "pen " << i;  // the gaps
    int frameDiffers = 0;
    for (int x = 400 + i * 150; x <= 500 + i * 150; ++x)
      for (int y : {300, 400}) frameDiffers += kind(page.At(x, y) & 0xFFFFFF) != screenKind(x, y);
    EXPECT_EQ(frameDiffers, 0) << "pen " << i;
  }
  // The round shapes: their outlines and grey insides where the screen has them, give or take
  // a dot at the curves.
  int outline = 0, outlineOnScreen = 0;
  for (int y = 500; y < 900; ++y)
    for (int x = 400; x < 1150; ++x) {
      outline += kind(page.At(x, y) & 0xFFFFFF) == 'k';
      outlineOnScreen += screenKind(x, y) == 'k';
    }
  EXPECT_NEAR(outline, outlineOnScreen, outlineOnScreen / 10);
  EXPECT_GT(outlineOnScreen, 1000);
  EXPECT_NEAR(static_cast<int>(page.At(600, 700) & 0xFF), 200, 8);   // inside the ellipse
  EXPECT_NEAR(static_cast<int>(page.At(1000, 600) & 0xFF), 200, 8);  // inside the round box
  EXPECT_EQ(page.At(860, 505) & 0xFFFFFF, 0xFFFFFFu);                // outside its round corner

  const PdfRaster picture = RenderPdfPage(file, 2, 300);
  EXPECT_NEAR(static_cast<int>(picture.At(300, 250) & 0xFF), 200, 8);  // the ellipse's grey
  EXPECT_GT(picture.DarkPixels(100, 299, 500, 302), 390);             // the line over it

  SelectObject(screen, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(screen);
  DeleteObject(gray);
}

// Boxes wait for more of their colour across the texts of a ruled table; where a later drawing
// meets a waiting box, the order in which they were drawn still decides what lies on top.
TEST_F(PrinterDc, WaitingBoxesKeepTheirOrderWhereLaterDrawingMeetsThem) {
  ASSERT_GT(StartDoc(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  HBRUSH gray = CreateSolidBrush(RGB(200, 200, 200));
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 3; ++col) {
      Rectangle(dc, 100 + col * 400, 100 + row * 100, 501 + col * 400, 201 + row * 100);
      Text(130 + col * 400, 120 + row * 100, "金额" + std::to_string(row * 3 + col));
    }
  RECT cover{110, 110, 490, 190};  // over the first cell's text, inside its frame
  FillRect(dc, &cover, white);
  RECT under{100, 1300, 900, 1500}, between{500, 1350, 1300, 1450}, over{700, 1380, 1100, 1420};
  FillRect(dc, &under, gray);
  FillRect(dc, &between, white);
  FillRect(dc, &over, gray);  // grey again, over the white
  Text(150, 1320, "在灰上");   // over the first grey box
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteObject(gray);
  DeleteObject(white);

  EXPECT_EQ(PdfImageCount(file, 1), 0);
  const std::string text = PdfText(file, 1);
  EXPECT_NE(text.find(text::GbkToUtf8("金额29")), std::string::npos);
  PdfRaster r = RenderPdfPage(file, 1, 300);
  EXPECT_EQ(r.DarkPixels(110, 110, 490, 190), 0);            // the white box hides the text
  EXPECT_GT(r.DarkPixels(510, 110, 890, 190), 100);          // the next cell keeps its text
  EXPECT_GT(r.DarkPixels(100, 1099, 1301, 1102), 1150);      // the table's bottom rule
  EXPECT_GT(r.DarkPixels(99, 100, 102, 1101), 990);          // and its left rule
  EXPECT_NEAR(static_cast<int>(r.At(300, 1480) & 0xFF), 200, 8);   // grey
  EXPECT_EQ(r.At(600, 1440) & 0xFFFFFF, 0xFFFFFFu);              // white over the grey
  EXPECT_NEAR(static_cast<int>(r.At(900, 1400) & 0xFF), 200, 8);   // grey over the white
  EXPECT_EQ(r.At(1200, 1400) & 0xFFFFFF, 0xFFFFFFu);             // white beyond the grey
  EXPECT_GT(r.DarkPixels(150, 1320, 500, 1380), 100);       // the text over the grey
}

TEST_F(PrinterDc, LandscapePagesAreWide) {
  HDC wide = CreatePrinterDC(PRINTERPAGE{3508, 2480, 300, 300});
  ASSERT_GT(StartDoc(wide, &info), 0);
  ASSERT_GT(StartPage(wide), 0);
  MoveToEx(wide, 100, 100, nullptr);
  LineTo(wide, 3400, 100);
  ASSERT_GT(EndDoc(wide), 0);  // ends the open page too
  DeleteDC(wide);
  ASSERT_EQ(PdfPageCount(file), 1);
  PdfPageSize size = PdfPageSizeOf(file, 1);
  EXPECT_NEAR(size.width, 841.9, 0.5);
  EXPECT_NEAR(size.height, 595.3, 0.5);
}

TEST_F(PrinterDc, WrongOrderIsRefusedAndDroppedDocumentsLeaveNoFile) {
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_EQ(AbortDoc(dc), SP_ERROR);
  Text(10, 10, "无页");  // outside a page: nothing happens
  ASSERT_GT(StartDoc(dc, &info), 0);
  EXPECT_EQ(StartDoc(dc, &info), SP_ERROR);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  Text(10, 10, "作废");
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_FALSE(std::filesystem::exists(file));

  HDC other = CreatePrinterDC(A4At(300));
  ASSERT_GT(StartDoc(other, &info), 0);
  ASSERT_GT(StartPage(other), 0);
  DeleteDC(other);  // abandoned with its document open
  EXPECT_FALSE(std::filesystem::exists(file));

  DOCINFO nowhere;
  nowhere.lpszOutput = "/nonexistent-folder/x.pdf";
  EXPECT_EQ(StartDoc(dc, &nowhere), SP_ERROR);
}

}  // namespace
}  // namespace tw::testing
