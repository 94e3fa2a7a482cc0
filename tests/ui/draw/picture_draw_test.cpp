/*
 * Checks pictures, file icons and text by drawing on real memory bitmaps and reading pixels back.
 * Most picture tests build a small red and white source bitmap, draw it on a second surface and
 * probe points whose colour tells where the picture landed and how it was scaled. The TIFF tests
 * first write a file under the temporary root, so loading is covered as well. Colours are COLORREF
 * values with red in the low byte: 0x0000FF is red and 0xFF0000 blue.
 */
#include "ui/draw/picture_draw.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>

#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "support/temp_root.h"
#include "ui/canvas.h"
#include "ui/draw/file_type_icon.h"
#include "ui/draw/ui_canvas.h"

namespace tw::view {
namespace {

// A memory context with a white bitmap selected.
class Surface {
 public:
  Surface(int w, int h) {
    dc = win::CreateCompatibleDC(nullptr);
    bitmap = win::CreateImageBitmap(w, h, false);
    // The context's former bitmap is kept because it has to be selected again before this one can
    // be deleted.
    old = win::SelectObject(dc, bitmap);
    Fill({0, 0, w, h}, 0xFFFFFF);
  }
  ~Surface() {
    // The order matters: GDI does not delete a bitmap that is still selected into a context, so
    // the old one goes back in first.
    win::SelectObject(dc, old);
    win::DeleteObject(bitmap);
    win::DeleteDC(dc);
  }
  void Fill(const TRect& r, uint32_t color) {
    ui::TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Brush.Color = color;
    canvas.FillRect({r.Left, r.Top, r.Right, r.Bottom});
    // Detaches the short-lived canvas, so the context stays with the Surface that owns it.
    canvas.SetHandle(nullptr);
  }
  win::HDC dc;
  win::HBITMAP bitmap;
  win::HGDIOBJ old;
};

// A picture of w x h: white with a red square inside from (2, 2).
win::Picture RedPicture(Surface& surface, int w, int h) {
  // For 10 x 10 the red covers pixels 2 to 7 each way and leaves a white border two pixels wide.
  // Pixel (1, 1) is therefore white, which the transparency test relies on.
  surface.Fill({2, 2, w - 2, h - 2}, 0x0000FF);
  win::Picture p;
  p.kind = win::PictureKind::Bmp;
  // The bitmap is only borrowed: the surface must outlive the picture, and the picture must not be
  // freed with FreePicture.
  p.bitmap = surface.bitmap;
  p.width = w;
  p.height = h;
  return p;
}

TEST(PictureDraw, FittedPictureIsCentredAndNotEnlarged) {
  Surface source(10, 10);
  const win::Picture picture = RedPicture(source, 10, 10);
  // A bitmap can be selected into only one context at a time, so the source lets go of it before
  // the picture is drawn. It is selected again at the end of the test.
  win::SelectObject(source.dc, source.old);
  Surface target(100, 50);
  ui::TCanvas canvas;
  canvas.SetHandle(target.dc);
  // Mode 1 fits and centres: 10 x 10 in 100 x 50 lands at (45, 20, 55, 30), so x = 44 and x = 56
  // lie just outside.
  DrawPicture(&canvas, {0, 0, 100, 50}, &picture, 1);
  EXPECT_EQ(win::GetPixel(target.dc, 50, 25), 0x0000FFu);
  EXPECT_EQ(win::GetPixel(target.dc, 44, 25), 0xFFFFFFu);
  EXPECT_EQ(win::GetPixel(target.dc, 56, 25), 0xFFFFFFu);
  win::SelectObject(source.dc, source.bitmap);
}

TEST(PictureDraw, OwnSizeLeavesThePixelColourTransparent) {
  Surface source(10, 10);
  const win::Picture picture = RedPicture(source, 10, 10);
  win::SelectObject(source.dc, source.old);
  Surface target(40, 40);
  target.Fill({0, 0, 40, 40}, 0x00FF00);
  ui::TCanvas canvas;
  canvas.SetHandle(target.dc);
  // Mode 0 draws at the rectangle's top left corner in the picture's own size. Target (6, 6) is
  // source (1, 1), whose white is left out, and (10, 10) is source (5, 5), which is red; (20, 20)
  // is past the picture's end at 15.
  DrawPicture(&canvas, {5, 5, 40, 40}, &picture, 0);
  EXPECT_EQ(win::GetPixel(target.dc, 6, 6), 0x00FF00u);  // white of (1, 1) left out
  EXPECT_EQ(win::GetPixel(target.dc, 10, 10), 0x0000FFu);
  EXPECT_EQ(win::GetPixel(target.dc, 20, 20), 0x00FF00u);
  DrawPicture(&canvas, {0, 0, 40, 40}, nullptr, 0);  // nothing, no failure
  DrawPicture(nullptr, {0, 0, 40, 40}, &picture, 0);
  win::SelectObject(source.dc, source.bitmap);
}

TEST(PictureDraw, SizesAndExtensions) {
  win::Picture none;
  EXPECT_EQ(GetPictureSize(none), (TSize{0, 0}));
  EXPECT_TRUE(IsPngFile("a.PNG"));
  EXPECT_FALSE(IsPngFile(""));
  EXPECT_TRUE(IsTiffFile("scan.Tiff"));
  EXPECT_TRUE(IsTiffFile("scan.tif"));
  EXPECT_TRUE(IsIcoFile("x.ico"));
  // The ending needs its dot; a name that is just the letters does not count.
  EXPECT_FALSE(IsIcoFile("ico"));
}

TEST(PictureDraw, BackgroundTilesFromTheCanvasOrigin) {
  Surface source(10, 10);
  const win::Picture picture = RedPicture(source, 10, 10);
  win::SelectObject(source.dc, source.old);
  Surface target(40, 40);
  ui::TCanvas canvas;
  canvas.SetHandle(target.dc);
  // Tiles start at (0, 0), not at the rectangle's corner (15, 15). Pixel (25, 25) is therefore (5,
  // 5) of the third tile and red, while (35, 35) would belong to a fourth, which is not drawn
  // although the rectangle reaches that far.
  DrawBackgroundPicture(canvas, {15, 15, 40, 40}, 3, picture);
  EXPECT_EQ(win::GetPixel(target.dc, 5, 5), 0x0000FFu);   // a tile at the origin
  EXPECT_EQ(win::GetPixel(target.dc, 25, 25), 0x0000FFu);
  EXPECT_EQ(win::GetPixel(target.dc, 35, 35), 0xFFFFFFu);  // beyond the last tile drawn
  win::SelectObject(source.dc, source.bitmap);
}

// Counts the pixels that are not pure white, with the right and bottom edges excluded. Callers
// compare text against a low bound, so the exact glyph shapes do not matter.
int InkIn(win::HDC dc, const TRect& r) {
  int ink = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (win::GetPixel(dc, x, y) != 0xFFFFFFu) ++ink;
  return ink;
}

TEST(FileIcon, NameBelowWhereTheIconWouldBe) {
  Surface target(120, 60);
  ui::TCanvas canvas;
  canvas.SetHandle(target.dc);
  DrawFileIcon(canvas, {0, 0, 120, 60}, "", false);  // "未命名文档"
  EXPECT_EQ(InkIn(target.dc, {0, 0, 120, 2}), 0);     // starts 2 pixels down, no icon
  EXPECT_GT(InkIn(target.dc, {0, 2, 120, 30}), 10);
  Surface missing(120, 60);
  ui::TCanvas other;
  other.SetHandle(missing.dc);
  DrawFileIcon(other, {0, 0, 120, 60}, "no-such-folder/x.ico", true);  // no icon: name only
  EXPECT_GT(InkIn(missing.dc, {0, 2, 120, 30}), 10);
}

// A named file without an icon of its own shows the page of its type: the band in the type's
// colour with the extension on it, and the name below the icon.
TEST(FileIcon, TypeChoosesTheIconsColour) {
  // Colours are in BGR order. The label is the extension in capitals, cut to four characters
  // ("weird" gives "WEIR"), and is empty without an extension or for one in Chinese characters. An
  // unknown type gets the grey 0x707070.
  struct Case {
    const char* name;
    uint32_t color;
    const char* label;
  } cases[] = {{"报告.docx", 0x9A572B, "DOCX"}, {"表.XLS", 0x467321, "XLS"}, {"a.pdf", 0x1E1EC0, "PDF"},
               {"p.jpeg", 0xA03F7B, "JPEG"}, {"b.7z", 0x1E6B8B, "7Z"}, {"c.weird", 0x707070, "WEIR"},
               {"noext", 0x707070, ""}, {"x.数据", 0x707070, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(FileTypeColor(c.name), c.color) << c.name;
    EXPECT_EQ(FileTypeLabel(c.name), c.label) << c.name;
    Surface target(120, 70);
    ui::TCanvas canvas;
    canvas.SetHandle(target.dc);
    DrawFileIcon(canvas, {0, 0, 120, 70}, c.name, false);
    // The probed area is 28 x 11 = 308 pixels; asking for more than 150 leaves room for the
    // label's letters.
    int band = 0;
    for (int y = 15; y < 26; ++y)
      for (int x = 2; x < 30; ++x) band += win::GetPixel(target.dc, x, y) == c.color;
    EXPECT_GT(band, 150) << c.name << ": the band in the type's colour";
    // The label writes white on the band; none without an extension.
    int white = 0;
    // One pixel further in than the band count, so that white from outside the band is not taken
    // for a label. The check works both ways: an empty label must leave no white at all.
    for (int y = 16; y < 25; ++y)
      for (int x = 3; x < 29; ++x) white += win::GetPixel(target.dc, x, y) == 0xFFFFFFu;
    EXPECT_EQ(white > 0, *c.label != 0) << c.name;
    EXPECT_GT(InkIn(target.dc, {0, 34, 120, 70}), 10) << c.name << ": the name below";
    canvas.SetHandle(nullptr);
  }
}

TEST(UiCanvas, StretchesAPictureOverTheRectangle) {
  Surface source(10, 10);
  const win::Picture picture = RedPicture(source, 10, 10);
  win::SelectObject(source.dc, source.old);
  Surface target(100, 50);
  ui::TCanvas ui;
  ui.SetHandle(target.dc);
  TUiCanvas canvas(ui);
  // Scaled by 10 across and 5 down, the red of source pixels 2 to 7 covers x 20 to 79 and y 10 to
  // 39.
  canvas.StretchPicture({0, 0, 100, 50}, picture);
  EXPECT_EQ(win::GetPixel(target.dc, 50, 25), 0x0000FFu);
  EXPECT_EQ(win::GetPixel(target.dc, 25, 12), 0x0000FFu);  // beyond the picture's own size
  EXPECT_EQ(win::GetPixel(target.dc, 2, 2), 0xFFFFFFu);     // its white border, stretched
  win::SelectObject(source.dc, source.bitmap);
}

TEST(UiCanvas, TextAndFontState) {
  Surface target(100, 30);
  ui::TCanvas ui;
  ui.SetHandle(target.dc);
  TUiCanvas canvas(ui);
  model::TFontRec font;
  font.size = 9;
  ApplyFontRecord(canvas, font);
  // Negative heights give the character height in pixels: 9 points at 96 dots per inch are 9 * 96
  // / 72 = 12.
  EXPECT_EQ(canvas.GetFontHeight(), -12);
  EXPECT_EQ(canvas.GetFont().size, 9);
  EXPECT_GT(canvas.TextExtent("啊").Width, 0);
  // With a clear brush no background is filled, so the ink counted below comes from the
  // characters.
  canvas.SetBrushStyle(TBrushStyle::Clear);
  canvas.TextRect({0, 0, 100, 30}, 2, 2, "合计");
  int ink = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x)
      if (win::GetPixel(target.dc, x, y) != 0xFFFFFFu) ++ink;
  EXPECT_GT(ink, 10);
  canvas.SetPenMode(TPenMode::NotXor);
  // Read from the wrapped canvas, to show that the setting is passed on and translated to its own
  // pen mode.
  EXPECT_EQ(ui.Pen.Mode, ui::TPenMode::pmNotXor);
  canvas.SetPenStyle(kPenDot);
  EXPECT_EQ(canvas.GetPenStyle(), kPenDot);
  canvas.SetFontStyle(model::kFontBold);
  EXPECT_EQ(ui.Font.Style, model::kFontBold);
}

TEST(SharedBitmaps, UnknownNameDrawsNothing) {
  Surface target(40, 40);
  ui::TCanvas canvas;
  canvas.SetHandle(target.dc);
  DrawSharedBitmap(canvas, {2, 2}, "nosuch.bmp");
  EXPECT_EQ(InkIn(target.dc, {0, 0, 40, 40}), 0);
}

// Writes an 8 x 8 RGB TIFF under the root: white with red rows 2 to 5 and a blue last row.
void WriteTiff(const std::string& localPath) {
  // TIFFOpen does not create missing folders.
  std::filesystem::create_directories(std::filesystem::path(localPath).parent_path());
  TIFF* t = TIFFOpen(localPath.c_str(), "w");
  // An ASSERT leaves only this helper, not the test that called it, and needs a function returning
  // void.
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The whole image is one strip of 8 rows, written from top to bottom.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
  for (int y = 0; y < 8; ++y) {
    // 8 pixels of 3 bytes each, in the order red, green, blue, as the contiguous layout expects.
    unsigned char row[24];
    for (int x = 0; x < 8; ++x) {
      const bool red = y >= 2 && y <= 5, blue = y == 7;
      row[3 * x] = blue ? 0 : 255;
      row[3 * x + 1] = red || blue ? 0 : 255;
      row[3 * x + 2] = red ? 0 : 255;
    }
    TIFFWriteScanline(t, row, y, 0);
  }
  TIFFClose(t);
}

using TiffPicture = testing::TempRootTest;

TEST_F(TiffPicture, LoadedAndDrawnInEveryMode) {
  WriteTiff(text::LocalPath("c:\\pics\\scan.tif"));
  win::Picture picture = LoadCellPicture("c:\\pics\\scan.tif");
  ASSERT_EQ(picture.kind, win::PictureKind::Tiff);
  EXPECT_EQ(GetPictureSize(picture), (TSize{8, 8}));

  // Own size: copied as it is, its white (the colour of pixel (1, 1)) included, cut to the
  // rectangle.
  Surface own(40, 40);
  own.Fill({0, 0, 40, 40}, 0x00FF00);
  ui::TCanvas canvas;
  canvas.SetHandle(own.dc);
  // The rectangle is 6 wide and the picture 8, so its last two columns are cut at x = 16. Unlike
  // the bitmap picture drawn in mode 0 above, white is copied here and covers the green.
  DrawPicture(&canvas, {10, 10, 16, 40}, &picture, 0);
  EXPECT_EQ(win::GetPixel(own.dc, 11, 11), 0xFFFFFFu);
  EXPECT_EQ(win::GetPixel(own.dc, 12, 13), 0x0000FFu);  // a red row (COLORREF is BGR)
  EXPECT_EQ(win::GetPixel(own.dc, 12, 17), 0xFF0000u);  // the blue last row
  EXPECT_EQ(win::GetPixel(own.dc, 16, 12), 0x00FF00u);  // cut at the rectangle's right side
  EXPECT_EQ(win::GetPixel(own.dc, 12, 18), 0x00FF00u);  // below the picture

  // Fitted: not enlarged, centred at (46, 16, 54, 24).
  Surface fit(100, 40);
  canvas.SetHandle(fit.dc);
  DrawPicture(&canvas, {0, 0, 100, 40}, &picture, 1);
  EXPECT_EQ(win::GetPixel(fit.dc, 50, 19), 0x0000FFu);  // row 3: red
  EXPECT_EQ(win::GetPixel(fit.dc, 50, 23), 0xFF0000u);
  EXPECT_EQ(win::GetPixel(fit.dc, 50, 25), 0xFFFFFFu);  // below it the surface's white
  EXPECT_EQ(win::GetPixel(fit.dc, 44, 19), 0xFFFFFFu);

  // Stretched: 8 rows over 32 pixels, each source row four pixels high.
  Surface stretched(32, 32);
  canvas.SetHandle(stretched.dc);
  // Dividing by 4 gives the source row: y = 2 is row 0 (white), 14 is row 3 (red) and 30 is row 7
  // (blue).
  DrawPicture(&canvas, {0, 0, 32, 32}, &picture, 2);
  EXPECT_EQ(win::GetPixel(stretched.dc, 16, 2), 0xFFFFFFu);
  EXPECT_EQ(win::GetPixel(stretched.dc, 16, 14), 0x0000FFu);
  EXPECT_EQ(win::GetPixel(stretched.dc, 16, 30), 0xFF0000u);
  // The canvas was declared before the last two surfaces and so outlives them; it must let go of
  // the context before that is deleted.
  canvas.SetHandle(nullptr);
  // A loaded picture belongs to the caller, who has to free it.
  win::FreePicture(picture);
}

TEST_F(TiffPicture, LoadingByTheNamesEnding) {
  WriteTiff(text::LocalPath("c:\\pics\\scan.tif"));
  WriteTiff(text::LocalPath("c:\\pics\\scan.png"));  // a TIFF under a PNG name
  WriteLocal("c/pics/empty.tiff", "");
  // The ending alone chooses the reader, so TIFF data under a PNG name is not recognised.
  // Unreadable, missing and empty names likewise give kind None instead of an error.
  EXPECT_EQ(LoadCellPicture("c:\\pics\\scan.png").kind, win::PictureKind::None);
  EXPECT_EQ(LoadCellPicture("c:\\pics\\empty.tiff").kind, win::PictureKind::None);
  EXPECT_EQ(LoadCellPicture("c:\\pics\\missing.tif").kind, win::PictureKind::None);
  EXPECT_EQ(LoadCellPicture("").kind, win::PictureKind::None);
  win::Picture upper = LoadCellPicture("C:\\PICS\\SCAN.TIF");  // names compare without case
  EXPECT_EQ(upper.kind, win::PictureKind::Tiff);
  win::FreePicture(upper);
}

}  // namespace
}  // namespace tw::view
