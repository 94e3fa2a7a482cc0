/*
 * Feeds the picture loader with BMP, PNG, JPEG, TIFF and icon data and checks the kind, the size
 * and single pixels of what comes back. The data is made by the program's own writers, by libjpeg
 * and libtiff, or byte by byte where a test needs a header that no writer would produce. Helpers
 * then patch sizes, densities and check sums at fixed offsets, which hold only for the layouts
 * these writers give. Refused data must yield PictureKind::None, and for oversized claims it must
 * do so without the memory use growing much. Loaded pictures are given back with FreePicture,
 * bitmaps made here with DeleteObject.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include "window_fixture.h"

// After our headers: the JPEG header defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace tw::testing {
namespace {

using namespace win;

// Pixels are 0xAARRGGBB: where x + y is even the pixel is blue, where it is odd it is red, so (0,
// 0) is blue and (1, 0) red. A reader that swaps channels, flips rows of an even height or slips
// by one pixel therefore shows up. The stride counts pixels here, not bytes, and direct writes
// have to be followed by MarkBitmapChanged. The caller owns the bitmap.
HBITMAP Checker(int w, int h) {
  HBITMAP bm = CreateImageBitmap(w, h, false);
  BitmapPixels p = GetBitmapPixels(bm);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.data[y * p.stride + x] = ((x + y) % 2) ? 0xFFFF0000 : 0xFF0000FF;
  MarkBitmapChanged(bm);
  return bm;
}

// Row 0 is the top row, whatever the row order in the file was; the value is 0xAARRGGBB.
uint32_t PixelOf(HBITMAP bm, int x, int y) {
  BitmapPixels p = GetBitmapPixels(bm);
  return p.data[y * p.stride + x];
}

// ctest runs the tests of this file in parallel processes: each process writes its own files.
std::string TempFile(const char* name) {
  return (std::filesystem::path(::testing::TempDir()) / (std::to_string(getpid()) + "_" + name)).string();
}

TEST(Picture, BmpRoundTripsThroughOurOwnWriterAndReader) {
  HBITMAP bm = Checker(5, 3);  // odd width: rows are padded
  std::string bytes = EncodeBmp(bm);
  Picture pic = LoadPicture(bytes);
  ASSERT_EQ(pic.kind, PictureKind::Bmp);
  EXPECT_EQ(pic.width, 5);
  EXPECT_EQ(pic.height, 3);
  EXPECT_FALSE(pic.alpha);
  // The mask drops the top byte: the picture has no alpha, so only the colours have to survive the
  // round trip.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelOf(pic.bitmap, x, y) & 0xFFFFFF, PixelOf(bm, x, y) & 0xFFFFFF);
  FreePicture(pic);
  DeleteObject(bm);
}

TEST(Picture, PalettedBmpIsRead) {
  // 2 x 2, 8 bits per pixel, two palette entries, bottom-up rows padded to 4 bytes.
  std::string b = std::string("BM") + std::string(12, '\0');
  // The header fields are little-endian and each value here fits its lowest byte: size 40, width
  // 2, height 2, one plane, 8 bits per pixel, 2 palette entries. The remaining bytes stay zero,
  // which also means no compression.
  std::string header(40, '\0');
  header[0] = 40;
  header[4] = 2;
  header[8] = 2;
  header[12] = 1;
  header[14] = 8;
  header[32] = 2;
  // Palette entries are stored blue, green, red, unused: entry 0 is red and entry 1 blue. The
  // explicit lengths are needed because the literals contain zero bytes, at which a plain
  // conversion to a string would stop.
  std::string palette = std::string("\x00\x00\xFF\x00", 4) + std::string("\xFF\x00\x00\x00", 4);
  std::string rows = std::string("\x00\x01\x00\x00", 4) + std::string("\x01\x00\x00\x00", 4);
  b += header + palette + rows;
  // The pixels start after the file header, the info header and two palette entries of 4 bytes:
  // 62.
  uint32_t offset = 14 + 40 + 8;
  b[10] = static_cast<char>(offset);
  Picture pic = LoadPicture(b);
  ASSERT_EQ(pic.kind, PictureKind::Bmp);
  EXPECT_EQ(PixelOf(pic.bitmap, 0, 1) & 0xFFFFFF, 0xFF0000u);  // bottom row first: red, blue
  EXPECT_EQ(PixelOf(pic.bitmap, 1, 1) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(PixelOf(pic.bitmap, 0, 0) & 0xFFFFFF, 0x0000FFu);
  FreePicture(pic);
}

TEST(Picture, PngKeepsPixelsAndAlpha) {
  HBITMAP bm = CreateImageBitmap(4, 4, true);
  BitmapPixels p = GetBitmapPixels(bm);
  // Indexes 0 to 7 fill the rows 0 and 1 with opaque green, 8 to 15 the rows 2 and 3 with fully
  // transparent pixels.
  for (int i = 0; i < 16; ++i) p.data[(i / 4) * p.stride + i % 4] = i < 8 ? 0xFF00FF00 : 0x00000000;
  MarkBitmapChanged(bm);
  std::string path = TempFile("tw_alpha.png");
  ASSERT_TRUE(SaveBitmapPng(bm, path));
  Picture pic = LoadPictureFile(path);
  ASSERT_EQ(pic.kind, PictureKind::Png);
  EXPECT_TRUE(pic.alpha);
  EXPECT_EQ(PixelOf(pic.bitmap, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(PixelOf(pic.bitmap, 0, 3) >> 24, 0u);
  // Drawn with alpha blending, the transparent half leaves the target alone.
  HDC target = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateImageBitmap(4, 4, false);
  SelectObject(target, canvas);
  RECT all{0, 0, 4, 4};
  FillRect(target, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HDC source = CreateCompatibleDC(nullptr);
  SelectObject(source, pic.bitmap);
  // The constant alpha of 255 leaves the weighting to the alpha of each pixel: green replaces the
  // white in the upper half, and the white stays in the lower one.
  AlphaBlend(target, 0, 0, 4, 4, source, 0, 0, 4, 4, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  EXPECT_EQ(GetPixel(target, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(target, 0, 3), RGB(255, 255, 255));
  SelectObject(source, GetStockObject(-1));
  SelectObject(target, GetStockObject(-1));
  DeleteDC(source);
  DeleteDC(target);
  DeleteObject(canvas);
  FreePicture(pic);
  DeleteObject(bm);
  std::remove(path.c_str());
}

// Compresses a picture of one colour to JPEG bytes in memory. The same row is written h times, so
// the memory needed for the input does not depend on the height. A uniform colour keeps the loss
// small enough for tests to compare decoded values with a tolerance.
std::string EncodeJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  // The error handler has to be in place before the compressor is created, since creating it can
  // already report an error.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null pointer and size zero libjpeg allocates the output buffer itself and enlarges it
  // as needed; the buffer then belongs to the caller.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(w * 3);
  for (int x = 0; x < w; ++x) {
    row[3 * x] = r;
    row[3 * x + 1] = g;
    row[3 * x + 2] = b;
  }
  // Each write moves next_scanline on, which is what ends the loop.
  while (info.next_scanline < info.image_height) {
    unsigned char* rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The pointer and the size are final only after jpeg_finish_compress. Destroying the compressor
  // does not release the buffer, so it is copied and then freed here.
  std::string bytes(reinterpret_cast<char*>(out), size);
  free(out);
  return bytes;
}

TEST(Picture, JpegIsDecoded) {
  Picture pic = LoadPicture(EncodeJpeg(16, 8, 200, 40, 40));
  ASSERT_EQ(pic.kind, PictureKind::Jpeg);
  EXPECT_EQ(pic.width, 16);
  EXPECT_EQ(pic.height, 8);
  uint32_t v = PixelOf(pic.bitmap, 8, 4);
  // JPEG is lossy: the conversion to luminance and chrominance and the rounding shift values
  // slightly, hence the margin of 6.
  EXPECT_NEAR(static_cast<int>((v >> 16) & 0xFF), 200, 6);
  EXPECT_NEAR(static_cast<int>(v & 0xFF), 40, 6);
  FreePicture(pic);
}

TEST(Picture, IconWithAlphaBecomesAnIconAndABitmap) {
  // One 2 x 2 image, 32 bits per pixel with alpha, then its AND mask.
  std::string dib(40, '\0');
  // An icon's image is a DIB without a file header. Its height counts the colour rows and the mask
  // rows together, so 4 stands for a picture 2 pixels high.
  dib[0] = 40;
  dib[4] = 2;
  dib[8] = 4;  // both images
  dib[12] = 1;
  dib[14] = 32;
  std::string pixels;
  // Pixels are stored blue, green, red, alpha: the first row stored is opaque red, the second
  // fully transparent.
  for (int i = 0; i < 4; ++i) pixels += i < 2 ? std::string("\x00\x00\xFF\xFF", 4) : std::string("\x00\x00\x00\x00", 4);
  // Each mask row is padded to 4 bytes, so two rows take 8.
  std::string mask(8, '\0');
  std::string body = dib + pixels + mask;
  // The icon directory: a reserved word, type 1 for icons, and one image. The entry below begins
  // with width 2, height 2, one plane and 32 bits per pixel.
  std::string ico("\x00\x00\x01\x00\x01\x00", 6);
  std::string entry("\x02\x02\x00\x00\x01\x00\x20\x00", 8);
  // The image follows the 6-byte directory and its single 16-byte entry, hence 22. The body is 40
  // + 16 + 8 = 64 bytes.
  uint32_t size = static_cast<uint32_t>(body.size()), offset = 22;
  for (int i = 0; i < 4; ++i) entry += static_cast<char>((size >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) entry += static_cast<char>((offset >> (8 * i)) & 0xFF);
  Picture pic = LoadPicture(ico + entry + body);
  ASSERT_EQ(pic.kind, PictureKind::Icon);
  ASSERT_NE(pic.icon, nullptr);
  EXPECT_TRUE(pic.alpha);
  EXPECT_EQ(PixelOf(pic.bitmap, 0, 1), 0xFFFF0000u);  // bottom-up: the red row is the last
  EXPECT_EQ(PixelOf(pic.bitmap, 0, 0) >> 24, 0u);
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(pic.icon, &info));
  EXPECT_NE(info.hbmColor, nullptr);
  DeleteObject(info.hbmColor);
  FreePicture(pic);
}

// Cuts valid files short at places where a reader has already recognised the format, and adds data
// of no known format and a missing file. Each must give None and a null bitmap, so a caller has
// nothing to free.
TEST(Picture, DamagedOrForeignDataGivesNoPicture) {
  HBITMAP bm = Checker(8, 8);
  std::string bmp = EncodeBmp(bm);
  std::string png;
  {
    std::string path = TempFile("tw_checker.png");
    SaveBitmapPng(bm, path);
    Picture ok = LoadPictureFile(path);
    EXPECT_EQ(ok.kind, PictureKind::Png);
    FreePicture(ok);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    char buf[4096];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    png.assign(buf, n);
    std::remove(path.c_str());
  }
  // The BMP ends inside its 40-byte info header, the PNG inside the check sum of its header chunk,
  // and the JPEG after its start marker and JFIF segment, before any frame header.
  for (const std::string& bad : {bmp.substr(0, 40), png.substr(0, 30), std::string("hello"), std::string(),
                                 EncodeJpeg(4, 4, 1, 2, 3).substr(0, 20)}) {
    Picture pic = LoadPicture(bad);
    EXPECT_EQ(pic.kind, PictureKind::None);
    EXPECT_EQ(pic.bitmap, nullptr);
  }
  EXPECT_EQ(LoadPictureFile("/no/such/file.bmp").kind, PictureKind::None);
  DeleteObject(bm);
}

}  // namespace
}  // namespace tw::testing

#include <tiffio.h>

namespace tw::testing {
namespace {

// Writes a 3 x 2 RGB picture through libtiff and reads it back. The nine values of each row are
// all different in the second one, so a wrong channel order or column shows.
TEST(Picture, TiffIsDecoded) {
  std::string path = TempFile("tw_small.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 3);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
  unsigned char rows[2][9] = {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {10, 20, 30, 40, 50, 60, 70, 80, 90}};
  for (int y = 0; y < 2; ++y) TIFFWriteScanline(t, rows[y], y, 0);
  TIFFClose(t);
  win::Picture pic = win::LoadPictureFile(path);
  ASSERT_EQ(pic.kind, win::PictureKind::Tiff);
  EXPECT_EQ(pic.width, 3);
  EXPECT_EQ(pic.height, 2);
  EXPECT_EQ(PixelOf(pic.bitmap, 0, 0) & 0xFFFFFF, 0xFF0000u);
  // The last pixel of the second row is 70, 80, 90, in hex 46, 50, 5A.
  EXPECT_EQ(PixelOf(pic.bitmap, 2, 1) & 0xFFFFFF, 0x46505Au);
  win::FreePicture(pic);
  std::remove(path.c_str());
  // Only the 8-byte header is there: its directory offset of 8 points exactly at the end of the
  // data.
  EXPECT_EQ(win::LoadPicture(std::string("II*\0\x08\0\0\0", 8)).kind, win::PictureKind::None);  // damaged
}

// A little-endian TIFF of one strip, written field by field: width x height, 8-bit grey, the
// given compression, and a strip of stripBytes at stripAt (the file carries dataBytes bytes
// after its directory).
std::string HandMadeTiff(uint32_t width, uint32_t height, uint16_t compression, uint32_t stripAt,
                         uint32_t stripBytes, size_t dataBytes) {
  // Little-endian mark and version, followed by the offset of the directory, which starts right
  // after this 8-byte header.
  std::string b("II*\0", 4);
  auto u16 = [&b](uint16_t v) { b.append({static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}); };
  auto u32 = [&](uint32_t v) {
    u16(static_cast<uint16_t>(v & 0xFFFF));
    u16(static_cast<uint16_t>(v >> 16));
  };
  u32(8);
  // Each pair is a tag and its field type: 3 is a 16-bit value, 4 a 32-bit one. The tags have to
  // ascend, and values[] below runs in the same order.
  const uint16_t tags[][2] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3},
                              {273, 4}, {277, 3}, {278, 4}, {279, 4}};
  const uint32_t values[] = {width, height, 8, compression, 1, stripAt, 1, height, stripBytes};
  u16(9);
  for (int i = 0; i < 9; ++i) {
    u16(tags[i][0]);
    u16(tags[i][1]);
    u32(1);
    // The value field is always 4 bytes wide; a 16-bit value sits in its first two bytes and the
    // rest is filled up.
    if (tags[i][1] == 3) {
      u16(static_cast<uint16_t>(values[i]));
      u16(0);
    } else {
      u32(values[i]);
    }
  }
  // A next-directory offset of zero: this is the only picture in the file.
  u32(0);
  b.append(dataBytes, '\x7F');
  return b;
}

TEST(Picture, TiffDeclaringMoreThanItCarriesIsRefused) {
  // Header, entry count, nine entries of 12 bytes and the next-directory offset: 122, the first
  // byte after the directory.
  const uint32_t dataAt = 8 + 2 + 9 * 12 + 4;
  // A well-formed 4 x 2 picture reads; the same header claiming 16384 x 16384 does not.
  win::Picture small = win::LoadPicture(HandMadeTiff(4, 2, 1, dataAt, 8, 8));
  ASSERT_EQ(small.kind, win::PictureKind::Tiff);
  EXPECT_EQ(small.width, 4);
  EXPECT_EQ(PixelOf(small.bitmap, 3, 1) & 0xFFFFFF, 0x7F7F7Fu);
  win::FreePicture(small);
  struct Case {
    uint32_t width, height;
    uint16_t compression;
    uint32_t stripAt, stripBytes;
    size_t dataBytes;
  } cases[] = {
      {16384, 16384, 1, dataAt, 56, 56},      // 178 bytes for a gigabyte of pixels
      {16384, 16384, 8, dataAt, 56, 56},      // compressed, still far too little
      {16384, 16384, 32773, dataAt, 56, 56},  // run-length coded
      {4, 2, 1, dataAt, 8, 4},                // the strip runs past the end of the file
      {4, 2, 1, 5000, 8, 8},                  // the strip starts outside the file
  };
  // In the last two cases the picture size is modest and only the strip is wrong: one needs bytes
  // 122 to 129 of a file of 126 bytes, the other starts at 5000 in a file of 130.
  for (const Case& c : cases) {
    std::string bytes = HandMadeTiff(c.width, c.height, c.compression, c.stripAt, c.stripBytes,
                                     c.dataBytes);
    win::Picture pic = win::LoadPicture(bytes);
    EXPECT_EQ(pic.kind, win::PictureKind::None) << c.width << " x " << c.height << " " << bytes.size();
    EXPECT_EQ(pic.bitmap, nullptr);
  }
}

// A negative height means rows stored from the top down, so a reader has to turn it positive. This
// one is -2147483648, which has no positive counterpart in 32 bits, and must be refused.
TEST(Picture, BmpWithTheSmallestHeightIsRefused) {
  std::string b = std::string("BM") + std::string(12, '\0');
  std::string header(40, '\0');
  header[0] = 40;
  header[4] = 2;
  header[11] = static_cast<char>(0x80);  // height 0x80000000
  header[12] = 1;
  header[14] = 24;
  b += header + std::string(64, '\0');
  b[10] = 54;
  EXPECT_EQ(win::LoadPicture(b).kind, win::PictureKind::None);
}

// A JPEG whose error comes only after its rows were read (an unknown marker in place of its
// end): the load fails and, under the leak checker, leaves nothing behind.
TEST(Picture, JpegFailingAfterItsRowsIsRefused) {
  std::string jpeg = EncodeJpeg(16, 16, 9, 99, 199);
  // Makes sure that the byte replaced below really belongs to the end marker and not to the
  // picture data.
  ASSERT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
  jpeg[jpeg.size() - 1] = '\x4F';
  EXPECT_EQ(win::LoadPicture(jpeg).kind, win::PictureKind::None);
}

// ---- pictures that declare more than they carry

// How much the peak resident size grows (KiB) while fn runs, measured in a child process so that
// no earlier peak of this process hides the growth.
long PeakGrowthKb(const std::function<void()>& fn) {
  // The child measures itself and sends the growth through the pipe. The result is -1 if the pipe
  // cannot be made or the child ends without writing, so callers have to check for a negative
  // value before they trust a small one.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    fn();
    getrusage(RUSAGE_SELF, &after);
    const long growth = after.ru_maxrss - before.ru_maxrss;
    (void)!write(fds[1], &growth, sizeof growth);
    // Leaves without exit handlers and without flushing buffers copied from the parent, which
    // would otherwise be written twice.
    _exit(0);
  }
  // The parent drops its writing end first: otherwise the read below would wait for ever when the
  // child ends without writing.
  close(fds[1]);
  long growth = -1;
  if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return growth;
}

// The check sum PNG chunks carry, worked out bit by bit without a table. The term in brackets is
// all ones when the lowest bit is set and zero otherwise, so the polynomial is mixed in only for a
// set bit. Starting from all ones and inverting at the end are part of the definition.
uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Overwrites existing bytes, so the string must already reach at + bytes. The highest byte goes
// first: 16384 in 4 bytes gives 00 00 40 00, and in 2 bytes 40 00. Bits above the given width are
// dropped.
void PutBigEndian(std::string* b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    (*b)[at + i] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
}

// A uniform picture saved by our own writer.
std::string UniformPng(int w, int h) {
  HBITMAP bm = CreateImageBitmap(w, h, true);
  BitmapPixels p = GetBitmapPixels(bm);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.data[y * p.stride + x] = 0xFF336699;
  MarkBitmapChanged(bm);
  const std::string path = TempFile("tw_uniform.png");
  // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function with a
  // result cannot do.
  EXPECT_TRUE(SaveBitmapPng(bm, path));
  DeleteObject(bm);
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::remove(path.c_str());
  return s.str();
}

// The PNG with its header claiming another size (the header's check sum made right).
std::string PngClaiming(std::string png, uint32_t w, uint32_t h) {
  // After the 8-byte signature come the chunk's length and type, so the width lies at 16 and the
  // height at 20. The check sum at 29 covers the type and 13 data bytes, 17 in all from 12. It has
  // to be renewed last, or the reader would refuse the file for the sum and not for its size.
  PutBigEndian(&png, 16, w, 4);
  PutBigEndian(&png, 20, h, 4);
  PutBigEndian(&png, 29, Crc32(std::string_view(png).substr(12, 17)), 4);
  return png;
}

// The JPEG with its frame header claiming another size.
std::string JpegClaiming(std::string jpeg, uint16_t w, uint16_t h) {
  // After the two marker bytes come the segment length (2 bytes) and the sample precision (1
  // byte), so the height is at 5 and the width at 7, height first.
  const size_t sof = jpeg.find("\xFF\xC0");
  EXPECT_NE(sof, std::string::npos);
  PutBigEndian(&jpeg, sof + 5, h, 2);
  PutBigEndian(&jpeg, sof + 7, w, 2);
  return jpeg;
}

// The headers claim 16384 x 16384 pixels, which at 4 bytes each would take 1 GiB, while the files
// hold an 8 x 8 picture. Besides the refusal the test bounds the growth of the peak memory to 64
// MiB, so a loader that fills the whole bitmap before it notices is caught.
TEST(Picture, PngAndJpegDeclaringMoreThanTheyCarryAreRefusedBeforeAllocating) {
  const std::string png = UniformPng(8, 8);
  const std::string jpeg = EncodeJpeg(8, 8, 10, 20, 30);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"png", PngClaiming(png, 16384, 16384)},
               {"jpeg", JpegClaiming(jpeg, 16384, 16384)}};
  for (const Case& c : cases) {
    const long growth = PeakGrowthKb([&] {
      win::Picture pic = win::LoadPicture(c.bytes);
      // A picture that loads after all ends the child before it reports, so the growth comes back
      // as -1 and the check below fails.
      if (pic.kind != win::PictureKind::None) _exit(1);
    });
    EXPECT_GE(growth, 0) << c.what;
    EXPECT_LT(growth, 64 * 1024) << c.what << " (" << c.bytes.size() << " bytes)";
    EXPECT_EQ(win::LoadPicture(c.bytes).kind, win::PictureKind::None) << c.what;
  }
}

// The counterpart to the refusals above: a limit on pixels per byte that is set too tight fails
// here.
TEST(Picture, LargeWellCompressedPicturesStillLoad) {
  // A uniform picture is the best any coder can do: the bounds leave room for it.
  for (const std::string& bytes : {UniformPng(1024, 1024), EncodeJpeg(1024, 1024, 7, 7, 7)}) {
    win::Picture pic = win::LoadPicture(bytes);
    EXPECT_NE(pic.kind, win::PictureKind::None) << bytes.size();
    EXPECT_EQ(pic.width, 1024);
    win::FreePicture(pic);
  }
}

// The PNG with a pHYs chunk of ppm pixels per metre (unit 1) or per nothing (unit 0).
std::string PngWithDensity(std::string png, uint32_t ppm, uint8_t unit) {
  // The chunk is built as length 9, type, 9 data bytes and 4 bytes for the check sum. The sum lies
  // at 4 + 4 + 9 = 17 and covers the type and the data, 13 bytes from 4.
  std::string chunk(4, '\0');
  PutBigEndian(&chunk, 0, 9, 4);
  chunk += "pHYs";
  std::string body(9, '\0');
  PutBigEndian(&body, 0, ppm, 4);
  PutBigEndian(&body, 4, ppm, 4);
  body[8] = static_cast<char>(unit);
  chunk += body + std::string(4, '\0');
  PutBigEndian(&chunk, 17, Crc32(std::string_view(chunk).substr(4, 13)), 4);
  // The signature (8) and the header chunk (25) end at 33. The density must come before the image
  // data, and here it does.
  return png.insert(33, chunk);  // after the header chunk
}

// The JPEG with its JFIF density in the given units.
std::string JpegWithDensity(std::string jpeg, uint8_t units, uint16_t x, uint16_t y) {
  // The name follows the start marker, the segment marker and its length. With its closing zero
  // and two version bytes it reaches to 12, so the units are at 13 and the densities at 14 and 16.
  EXPECT_EQ(jpeg.substr(6, 4), "JFIF");
  jpeg[13] = static_cast<char>(units);
  PutBigEndian(&jpeg, 14, x, 2);
  PutBigEndian(&jpeg, 16, y, 2);
  return jpeg;
}

std::string BmpWithDensity(int32_t ppmX, int32_t ppmY) {
  HBITMAP bm = CreateImageBitmap(4, 4, false);
  std::string bmp = EncodeBmp(bm);
  DeleteObject(bm);
  // The densities are in pixels per metre at offsets 38 and 42, lowest byte first: 3780 becomes C4
  // 0E 00 00. Going through an unsigned type keeps the shifts well defined for negative values
  // too.
  for (int i = 0; i < 4; ++i) {
    bmp[38 + i] = static_cast<char>((static_cast<uint32_t>(ppmX) >> (8 * i)) & 0xFF);
    bmp[42 + i] = static_cast<char>((static_cast<uint32_t>(ppmY) >> (8 * i)) & 0xFF);
  }
  return bmp;
}

std::string TiffWithDensity(float x, float y, uint16_t unit) {
  std::string path = TempFile("tw_dense.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, x);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, y);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, unit);
  unsigned char row[1] = {0};
  TIFFWriteScanline(t, row, 0, 0);
  // Closing writes the directory with the resolution tags, so the file may be read only after
  // this.
  TIFFClose(t);
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::remove(path.c_str());
  return s.str();
}

// Densities are expected in dots per inch, whatever unit the file uses: 11811 per metre times
// 0.0254 is 299.9994, and 118 per centimetre times 2.54 is 299.72. A density without a unit gives
// only the shape of a pixel, so it counts as not found, and so does a density of zero in a BMP.
TEST(Picture, TheResolutionComesFromThePictureFile) {
  const std::string png = UniformPng(4, 4), jpeg = EncodeJpeg(4, 4, 1, 2, 3);
  struct Case {
    const char* what;
    std::string bytes;
    bool found;
    double x, y;
  } cases[] = {
      {"png 300 dpi", PngWithDensity(png, 11811, 1), true, 299.9994, 299.9994},
      {"png aspect only", PngWithDensity(png, 11811, 0), false, 0, 0},
      {"png without", png, false, 0, 0},
      {"jpeg per inch", JpegWithDensity(jpeg, 1, 200, 150), true, 200, 150},
      {"jpeg per cm", JpegWithDensity(jpeg, 2, 118, 118), true, 299.72, 299.72},
      {"jpeg aspect only", JpegWithDensity(jpeg, 0, 1, 1), false, 0, 0},
      {"bmp", BmpWithDensity(3780, 7559), true, 96.012, 191.9986},
      {"bmp without", BmpWithDensity(0, 0), false, 0, 0},
      {"tiff per inch", TiffWithDensity(300, 600, RESUNIT_INCH), true, 300, 600},
      {"tiff per cm", TiffWithDensity(100, 100, RESUNIT_CENTIMETER), true, 254, 254},
      {"tiff unitless", TiffWithDensity(300, 300, RESUNIT_NONE), false, 0, 0},
      {"not a picture", "hello", false, 0, 0},
  };
  for (const Case& c : cases) {
    // The -1 shows whether the outputs are touched: when no resolution is found both have to keep
    // it.
    double x = -1, y = -1;
    EXPECT_EQ(win::PictureResolution(c.bytes, &x, &y), c.found) << c.what;
    EXPECT_NEAR(x, c.found ? c.x : -1, 0.001) << c.what;
    EXPECT_NEAR(y, c.found ? c.y : -1, 0.001) << c.what;
  }
  // The files still load as pictures.
  win::Picture pic = win::LoadPicture(PngWithDensity(png, 11811, 1));
  EXPECT_EQ(pic.kind, win::PictureKind::Png);
  win::FreePicture(pic);
}

}  // namespace
}  // namespace tw::testing
