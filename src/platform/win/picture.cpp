/*
 * Decodes PNG, JPEG, BMP, TIFF and icon bytes into bitmaps, reads their resolution, and writes
 * bitmaps and window or screen captures back out. LoadPicture picks a decoder by the leading
 * bytes; each decoder fills a top-down array of straight-alpha 0xAARRGGBB pixels, which FromPixels
 * turns into a bitmap, premultiplied where alpha is needed. The decoders check the declared size
 * against the data before allocating the raster, so that order has to stay. Captures first run
 * pending painting through PaintNow where a window is concerned, then copy through a memory
 * context. Returned bitmaps belong to the caller.
 */
#include "platform/win/picture.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/text/reach_gate.h"
#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_state.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win {

using namespace detail;

namespace {

// Longest side accepted from a file. It also bounds the arithmetic: 16384 * 16384 pixels are 2^28,
// so pixel counts fit an int and a raster takes at most 1 GiB.
constexpr int kMaxSide = 16384;

// Reads little-endian and checks no bounds: the caller must know that at + 4 lies within the data.
// The casts to uint8_t keep bytes of 0x80 and above from being sign-extended over the other bytes.
uint32_t U32(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8) |
         (static_cast<uint8_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}
uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

uint32_t Premultiply(uint32_t argb) {
  uint32_t a = argb >> 24;
  if (a == 255) return argb;
  // Scales each channel by alpha and drops the fraction: red 255 at alpha 128 becomes 128, red 100
  // becomes 50.
  uint32_t r = ((argb >> 16) & 0xFF) * a / 255, g = ((argb >> 8) & 0xFF) * a / 255, b = (argb & 0xFF) * a / 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Makes a bitmap from 0xAARRGGBB pixels (straight alpha); alpha only when some pixel needs it.
HBITMAP FromPixels(const std::vector<uint32_t>& px, int w, int h, bool* hasAlpha) {
  bool alpha = false;
  // Alpha is a property of the whole bitmap, so the pixels are scanned before it is created; one
  // pixel that is not opaque is enough.
  for (uint32_t p : px)
    if ((p >> 24) != 255) {
      alpha = true;
      break;
    }
  HBITMAP bm = CreateImageBitmap(w, h, alpha);
  if (!bm) return nullptr;
  BitmapPixels d = GetBitmapPixels(bm);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = px[static_cast<size_t>(y) * w + x];
      d.data[y * d.stride + x] = alpha ? Premultiply(p) : (0xFF000000 | p);
    }
  // The pixels were written directly, so the bitmap has to be told that they changed.
  MarkBitmapChanged(bm);
  if (hasAlpha) *hasAlpha = alpha;
  return bm;
}

// A device-independent bitmap body (header at 0). For icons the height counts both images
// and an AND mask follows the colours.
bool DecodeDib(std::string_view b, size_t pixelOffset, bool icon, std::vector<uint32_t>* out,
               int* width, int* height) {
  // Sixteen bytes cover the fields of the short 12-byte header; the longer header has its own
  // check for 40.
  if (b.size() < 16) return false;
  uint32_t headerSize = U32(b, 0);
  int w, h, bpp, compression = 0, colorsUsed = 0;
  size_t paletteAt;
  int paletteEntry = 4;
  // The short header has 16-bit sides and three-byte palette entries, and no compression or colour
  // count fields.
  if (headerSize == 12) {
    w = U16(b, 4);
    h = static_cast<int16_t>(U16(b, 6));
    bpp = U16(b, 10);
    paletteEntry = 3;
  } else if (headerSize >= 40 && b.size() >= 40) {
    w = static_cast<int32_t>(U32(b, 4));
    h = static_cast<int32_t>(U32(b, 8));
    bpp = U16(b, 14);
    compression = static_cast<int>(U32(b, 16));
    colorsUsed = static_cast<int>(U32(b, 32));
  } else {
    return false;
  }
  paletteAt = headerSize;
  if (h == INT32_MIN) return false;  // its negation would overflow
  // A negative height means that the first row stored is the top one; otherwise rows run from the
  // bottom up.
  bool topDown = h < 0;
  if (topDown) h = -h;
  // An icon of 32 x 32 declares a height of 64, colours and mask together.
  if (icon) h /= 2;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  // Default channel masks: five bits per channel for 16-bit pixels, and eight for 32-bit ones just
  // below. Bit fields in the file replace them.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bpp == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  if (compression == 3) {  // bit fields follow the header (or sit inside a larger one)
    size_t at = headerSize == 40 ? 40 : 40;
    if (b.size() < at + 12) return false;
    for (int i = 0; i < 3; ++i) masks[i] = U32(b, at + 4 * i);
    // Only behind a 40-byte header do the masks take room of their own, which moves the palette or
    // pixels on by 12 bytes; a larger header already counts them in its size.
    if (headerSize == 40) paletteAt += 12;
  } else if (compression != 0) {
    return false;  // run-length and embedded formats are not read
  }
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    // A colour count of 0, or one too large for the depth, means a full palette: 16 entries at 4
    // bits.
    int n = colorsUsed > 0 && colorsUsed <= (1 << bpp) ? colorsUsed : (1 << bpp);
    if (paletteAt + static_cast<size_t>(n) * paletteEntry > b.size()) return false;
    for (int i = 0; i < n; ++i) {
      size_t at = paletteAt + static_cast<size_t>(i) * paletteEntry;
      // Palette entries are stored blue, green, red.
      palette.push_back(0xFF000000 | (static_cast<uint8_t>(b[at + 2]) << 16) |
                        (static_cast<uint8_t>(b[at + 1]) << 8) | static_cast<uint8_t>(b[at]));
    }
    // An offset of 0 stands for pixels that follow the palette directly, as in icons.
    if (!pixelOffset) pixelOffset = paletteAt + static_cast<size_t>(n) * paletteEntry;
  } else if (!pixelOffset) {
    pixelOffset = paletteAt;
  }
  // Rows are padded to whole 32-bit words: 10 pixels of 24 bits need 30 bytes and take (240 + 31)
  // / 32 * 4 = 32.
  size_t rowBytes = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  // This one check covers the colour reads in the loop below, which go no further than rowBytes *
  // h.
  if (pixelOffset + rowBytes * h > b.size()) return false;
  // Extracts the masked bits and stretches them to 0 to 255. With mask 0x7C00 the value 0x4000
  // gives 16 of 31, so 16 * 255 / 31 = 131. A zero mask returns 0 first, as the shift loop would
  // never end on it.
  auto channel = [](uint32_t v, uint32_t mask) -> uint32_t {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t bits = mask >> shift;
    uint32_t c = (v & mask) >> shift;
    return bits == 0xFF ? c : c * 255 / bits;
  };
  out->assign(static_cast<size_t>(w) * h, 0);
  bool anyAlpha = false;
  for (int row = 0; row < h; ++row) {
    int y = topDown ? row : h - 1 - row;
    const auto* src = reinterpret_cast<const uint8_t*>(b.data() + pixelOffset + rowBytes * row);
    for (int x = 0; x < w; ++x) {
      uint32_t p = 0xFF000000;
      switch (bpp) {
        case 1: {
          // The leftmost pixel sits in the highest bit. An index past a shortened palette comes
          // out black.
          size_t i = (src[x / 8] >> (7 - x % 8)) & 1;
          p = i < palette.size() ? palette[i] : 0xFF000000;
          break;
        }
        case 4: {
          // The high half of the byte is the left pixel of the pair.
          size_t i = (src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
          p = i < palette.size() ? palette[i] : 0xFF000000;
          break;
        }
        case 8: p = src[x] < palette.size() ? palette[src[x]] : 0xFF000000; break;
        case 16: {
          uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
          p = 0xFF000000 | (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2]);
          break;
        }
        case 24: p = 0xFF000000 | (src[3 * x + 2] << 16) | (src[3 * x + 1] << 8) | src[3 * x]; break;
        case 32: {
          uint32_t v = src[4 * x] | (src[4 * x + 1] << 8) | (src[4 * x + 2] << 16) | (static_cast<uint32_t>(src[4 * x + 3]) << 24);
          // Only icons take the fourth byte as alpha; in other bitmaps it is ignored and the pixel
          // is opaque.
          uint32_t a = icon ? (v >> 24) : 255;
          if (a) anyAlpha = true;
          p = (a << 24) | (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2]);
          break;
        }
      }
      (*out)[static_cast<size_t>(y) * w + x] = p;
    }
  }
  if (icon) {
    // The AND mask marks transparent pixels; 32-bit icons with alpha already carry them.
    size_t maskRow = ((static_cast<size_t>(w) + 31) / 32) * 4;
    size_t maskAt = pixelOffset + rowBytes * h;
    // An icon whose data ends before the mask is still accepted; its pixels then count as opaque
    // unless it carries alpha.
    bool haveMask = maskAt + maskRow * h <= b.size();
    for (int row = 0; row < h; ++row) {
      int y = topDown ? row : h - 1 - row;
      for (int x = 0; x < w; ++x) {
        uint32_t& p = (*out)[static_cast<size_t>(y) * w + x];
        // If all the alpha bytes are 0 the channel is taken as unused, and the mask decides
        // instead; otherwise the icon would be wholly invisible.
        if (bpp == 32 && anyAlpha) continue;
        bool transparent = haveMask && ((static_cast<uint8_t>(b[maskAt + maskRow * row + x / 8]) >> (7 - x % 8)) & 1);
        p = transparent ? 0 : (p | 0xFF000000);
      }
    }
  }
  *width = w;
  *height = h;
  return true;
}

// The most pixel bytes one byte of deflate data can give (a run of one repeated byte).
constexpr uint64_t kMaxDeflateRatio = 1032;

// True when the file holds enough bytes for the picture its header declares: the rows it
// declares, at the header's bit depth and channels, cannot inflate from fewer bytes than this.
// A small file then cannot make us allocate a huge raster.
bool PngDataCoversImage(std::string_view b, uint32_t width, uint32_t height) {
  // The bit depth is at byte 24 and the colour type at byte 25, behind the signature, the chunk
  // head and the two sides.
  if (b.size() < 26) return false;
  const uint32_t depth = static_cast<uint8_t>(b[24]);
  uint32_t channels = 1;
  switch (static_cast<uint8_t>(b[25])) {
    case 2: channels = 3; break;  // RGB
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // RGBA
    default: break;               // grey, palette
  }
  const uint64_t rowBytes = (uint64_t{width} * channels * depth + 7) / 8;
  // A 1000 x 1000 RGBA picture of 8 bits needs 4,000,000 bytes, so a file under 3876 bytes is
  // refused. The 64-bit arithmetic keeps the products from wrapping.
  return uint64_t{b.size()} * kMaxDeflateRatio >= rowBytes * height;
}

bool DecodePng(std::string_view b, std::vector<uint32_t>* out, int* w, int* h) {
  png_image image;
  // The simplified libpng interface requires a zeroed structure with the version set before its
  // first call.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, b.data(), b.size())) return false;
  // Only the header has been read at this point, so an unsuitable size is refused before the
  // raster is allocated. The early return has to free libpng's state.
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide ||
      !PngDataCoversImage(b, image.width, image.height)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;  // in memory: 0xAARRGGBB words on little-endian machines
  out->assign(static_cast<size_t>(image.width) * image.height, 0);
  // The zero row stride means packed rows, matching the array; without a background colour the
  // alpha is kept. A successful read releases libpng's state itself.
  if (!png_image_finish_read(&image, nullptr, out->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  return true;
}

// The manager must stay the first member: libjpeg hands back a pointer to it, and JpegFail casts
// that to the whole structure to find the jump buffer.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// Replaces the library's default handler, which ends the process. An error handler may not return
// to libjpeg, so it jumps back into DecodeJpeg.
void JpegFail(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(e->jump, 1);
}

// True when the file holds enough bytes for the picture its header declares: every 8 x 8 block
// of the image takes at least one bit of Huffman-coded data (its DC step cannot be coded in
// less, sequential or progressive), so the file must hold a byte for every 64 blocks. Files
// coded arithmetically are held to the same bound.
bool JpegDataCoversImage(size_t fileBytes, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  // Partial blocks at the edges count as whole ones: 1000 x 800 gives 125 * 100 = 12500 blocks, so
  // at least 1563 bytes.
  const uint64_t blocks = ((uint64_t{width} + 7) / 8) * ((uint64_t{height} + 7) / 8);
  return uint64_t{fileBytes} * 8 >= blocks;
}

bool DecodeJpeg(std::string_view b, std::vector<uint32_t>* out, int* w, int* h) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  // A libjpeg error after this point comes back here with a nonzero result; the library's memory
  // is released and the decoder answers false.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(b.data()), b.size());
  jpeg_read_header(&info, TRUE);
  // Checked before decompressing starts: a progressive file has its whole coefficient buffer
  // made there.
  if (!JpegDataCoversImage(b.size(), info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Asks for three bytes per pixel however the file stores its colours. A colour space the library
  // cannot convert ends in the error jump.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_width == 0 || info.output_height == 0 || info.output_width > kMaxSide ||
      info.output_height > kMaxSide || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  *w = static_cast<int>(info.output_width);
  *h = static_cast<int>(info.output_height);
  out->assign(static_cast<size_t>(*w) * *h, 0);
  // Nothing with a destructor may live across libjpeg's error jump: the row buffer comes from
  // libjpeg's own pool, freed by jpeg_destroy_decompress, and *out belongs to the caller.
  JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                              info.output_width * 3, 1);
  while (info.output_scanline < info.output_height) {
    const unsigned char* row = rows[0];
    // The row number is taken before the read, because jpeg_read_scanlines advances
    // output_scanline.
    int y = static_cast<int>(info.output_scanline);
    jpeg_read_scanlines(&info, rows, 1);
    for (int x = 0; x < *w; ++x)
      (*out)[static_cast<size_t>(y) * *w + x] =
          0xFF000000 | (row[3 * x] << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2];
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// libtiff reads through these from memory.
struct TiffSource {
  // A view only: the bytes and this structure must outlive the TIFF handle opened on them.
  std::string_view bytes;
  toff_t at = 0;
};
tmsize_t TiffRead(thandle_t h, void* buffer, tmsize_t size) {
  auto* s = static_cast<TiffSource*>(h);
  // Reading at or past the end gives 0 bytes. The test comes first because the subtraction below
  // is unsigned and would wrap.
  if (s->at >= s->bytes.size() || size <= 0) return 0;
  size_t n = std::min<size_t>(static_cast<size_t>(size), s->bytes.size() - s->at);
  std::memcpy(buffer, s->bytes.data() + s->at, n);
  s->at += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return 0; }
// The position may land past the end, where TiffRead finds nothing. A negative step works through
// unsigned wrap-around: position 10 plus the wrapped -4 is 6.
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<TiffSource*>(h);
  toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->bytes.size() : 0;
  s->at = base + offset;
  return s->at;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffSource*>(h)->bytes.size(); }
// Answering 0 says that the data cannot be mapped, so libtiff goes through TiffRead.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// Highest ratio of pixel bytes to stored bytes that a TIFF compression can reach.
uint64_t MaxTiffRatio(uint16_t compression) {
  // PackBits turns two bytes into at most 128, hence 64. For fax data, a row of 16384 one-bit
  // pixels is 2048 bytes, and held in a single bit that is 2048 * 8 = 16384 to one. Too low a
  // ratio would refuse valid files.
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_CCITTRLEW: return 16384;  // a blank fax row can take a single bit
    default: return 4096;
  }
}

// True when every strip or tile lies inside the file and together they hold enough bytes for
// the picture the header declares: a small file cannot make us allocate a huge raster.
bool TiffDataCoversImage(TIFF* tif, uint64_t fileSize) {
  uint32_t width = 0, height = 0;
  uint16_t samples = 1, bits = 1, compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  // Strips and tiles share one numbering in the calls below; only their count is asked for
  // differently.
  const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (count == 0) return false;
  uint64_t stored = 0;
  for (uint32_t i = 0; i < count; ++i) {
    int err = 0;
    const uint64_t at = TIFFGetStrileOffsetWithErr(tif, i, &err);
    const uint64_t n = TIFFGetStrileByteCountWithErr(tif, i, &err);
    // The offset is tested first, so that fileSize - at cannot wrap below zero.
    if (err || at > fileSize || n > fileSize - at) return false;
    stored += n;
  }
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * samples * bits + 7) / 8;
  const uint64_t ratio = MaxTiffRatio(compression);
  // Rounds the quotient up. A 1000 x 1000 RGB picture of 8 bits in PackBits has 3,000,000 bytes
  // and needs 3,000,000 / 64 = 46875 stored ones.
  return stored >= (rowBytes * height + ratio - 1) / ratio;
}

bool DecodeTiff(std::string_view b, std::vector<uint32_t>* out, int* w, int* h) {
  // Runs once, on the first call. The handlers are global to libtiff, so this also silences other
  // users of the library in the process.
  static const bool quiet = [] {
    TIFFSetErrorHandler(nullptr);  // damaged files answer "no picture" without printing
    TIFFSetWarningHandler(nullptr);
    return true;
  }();
  (void)quiet;
  TiffSource source{b, 0};
  TIFF* tif = TIFFClientOpen("memory", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                             TiffUnmap);
  if (!tif) return false;
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  // The side limits come first in the chain, so the sizes multiplied in the data check and in the
  // allocation are already bounded.
  bool ok = width > 0 && height > 0 && width <= static_cast<uint32_t>(kMaxSide) &&
            height <= static_cast<uint32_t>(kMaxSide) && TiffDataCoversImage(tif, b.size());
  if (ok) {
    // libtiff's ABGR words are decoded into *out and turned into ARGB in place; a decoding
    // error stops the read.
    out->assign(static_cast<size_t>(width) * height, 0);
    ok = TIFFReadRGBAImageOriented(tif, width, height, out->data(), ORIENTATION_TOPLEFT, 1) != 0;
  }
  TIFFClose(tif);
  if (!ok) {
    out->clear();
    return false;
  }
  // libtiff keeps red in the lowest byte and blue in the third; the other decoders deliver them
  // the other way round.
  for (uint32_t& v : *out)
    v = (static_cast<uint32_t>(TIFFGetA(v)) << 24) | (TIFFGetR(v) << 16) | (TIFFGetG(v) << 8) | TIFFGetB(v);
  *w = static_cast<int>(width);
  *h = static_cast<int>(height);
  return true;
}

bool DecodeIco(std::string_view b, std::vector<uint32_t>* out, int* w, int* h) {
  // Type 1 is an icon; a cursor file, type 2, is refused.
  if (b.size() < 6 || U16(b, 0) != 0 || U16(b, 2) != 1) return false;
  int count = U16(b, 4);
  // The directory follows the 6-byte head with 16 bytes per image; it must be whole before the
  // loop reads it.
  if (count <= 0 || b.size() < 6 + static_cast<size_t>(count) * 16) return false;
  // The largest image, the deepest of equal sizes.
  int best = -1, bestArea = -1, bestBpp = -1;
  for (int i = 0; i < count; ++i) {
    size_t e = 6 + static_cast<size_t>(i) * 16;
    // A side is stored in one byte, where 0 stands for 256.
    int ew = static_cast<uint8_t>(b[e]) ? static_cast<uint8_t>(b[e]) : 256;
    int eh = static_cast<uint8_t>(b[e + 1]) ? static_cast<uint8_t>(b[e + 1]) : 256;
    int bpp = U16(b, e + 6);
    // Area decides and depth breaks a tie: a 32 x 32 image of 32 bits replaces one of 8 bits, but
    // not one of 48 x 48. Of full equals the first stays.
    if (ew * eh > bestArea || (ew * eh == bestArea && bpp > bestBpp)) {
      best = i;
      bestArea = ew * eh;
      bestBpp = bpp;
    }
  }
  size_t e = 6 + static_cast<size_t>(best) * 16;
  uint32_t size = U32(b, e + 8), offset = U32(b, e + 12);
  // Comparing the size with what is left behind the offset avoids a sum that could wrap.
  if (offset >= b.size() || size > b.size() - offset) return false;
  std::string_view body = b.substr(offset, size);
  // An icon entry holds either a complete PNG file or a bitmap without a file header.
  if (body.size() >= 8 && body.substr(0, 8) == "\x89PNG\r\n\x1a\n") return DecodePng(body, out, w, h);
  return DecodeDib(body, 0, true, out, w, h);
}

}  // namespace

Picture LoadPicture(std::string_view bytes) {
  Picture pic;
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  PictureKind kind = PictureKind::None;
  // The content alone decides the format. Once a signature matches, a failed decode gives an empty
  // picture and no other decoder is tried. Icons come last because they have no distinctive
  // signature.
  if (bytes.size() >= 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n") {
    if (DecodePng(bytes, &px, &w, &h)) kind = PictureKind::Png;
  } else if (bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
             static_cast<uint8_t>(bytes[1]) == 0xD8 && static_cast<uint8_t>(bytes[2]) == 0xFF) {
    if (DecodeJpeg(bytes, &px, &w, &h)) kind = PictureKind::Jpeg;
  } else if (bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M') {
    // The stored offset counts from the start of the file, but DecodeDib sees the data without the
    // 14-byte file header: 54 becomes 40. An offset below 14 is passed as 0 and worked out from
    // the header.
    size_t offset = U32(bytes, 10);
    if (offset < bytes.size() && DecodeDib(bytes.substr(14), offset >= 14 ? offset - 14 : 0, false, &px, &w, &h))
      kind = PictureKind::Bmp;
  } else if (bytes.size() >= 4 && (bytes.substr(0, 4) == std::string_view("II*\0", 4) ||
                                    bytes.substr(0, 4) == std::string_view("MM\0*", 4))) {
    if (DecodeTiff(bytes, &px, &w, &h)) kind = PictureKind::Tiff;
  } else if (DecodeIco(bytes, &px, &w, &h)) {
    kind = PictureKind::Icon;
  }
  if (kind == PictureKind::None) return pic;
  pic.bitmap = FromPixels(px, w, h, &pic.alpha);
  if (!pic.bitmap) return Picture{};
  pic.kind = kind;
  pic.width = w;
  pic.height = h;
  // An icon file yields two handles, the bitmap and an icon made from it; FreePicture releases
  // both.
  if (kind == PictureKind::Icon) {
    ICONINFO info;
    info.hbmColor = pic.bitmap;
    pic.icon = CreateIconIndirect(&info);
  }
  return pic;
}

Picture LoadPictureFile(const std::string& localPath) {
  // Permission is asked before the file is opened. A refusal, a missing file and an unreadable
  // picture all give the same empty result.
  if (!reach::MayRead(localPath)) return Picture{};
  std::ifstream in(localPath, std::ios::binary);
  if (!in) return Picture{};
  std::ostringstream s;
  s << in.rdbuf();
  // The temporary string lives until LoadPicture returns, which is as long as the view on it is
  // needed.
  return LoadPicture(s.str());
}

namespace {

// PNG and JPEG store numbers with the high byte first, unlike the BMP and icon fields read by U32.
// Here too the caller checks the bounds.
uint32_t BigU32(std::string_view b, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) | (static_cast<uint8_t>(b[at + 1]) << 16) |
         (static_cast<uint8_t>(b[at + 2]) << 8) | static_cast<uint8_t>(b[at + 3]);
}
uint16_t BigU16(std::string_view b, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]));
}

// Multiplying pixels per metre by this gives pixels per inch: 3780 * 0.0254 = 96.012.
constexpr double kInchesPerMetre = 0.0254;

// The pHYs chunk (pixels per metre) before the image data.
bool PngResolution(std::string_view b, double* x, double* y) {
  // Starts behind the signature. A chunk is 4 bytes of length, 4 of type, the data and a 4-byte
  // checksum, so the next one is 12 + length further on. The loop condition also keeps the
  // subtraction in the length check from wrapping.
  for (size_t at = 8; at + 12 <= b.size();) {
    const uint32_t length = BigU32(b, at);
    const std::string_view type = b.substr(at + 4, 4);
    if (type == "IDAT" || type == "IEND" || length > b.size() - at - 12) return false;
    // The ninth data byte is the unit, and 1 means the metre; with another unit the numbers give
    // only the shape of a pixel.
    if (type == "pHYs" && length >= 9 && b[at + 16] == 1) {
      *x = BigU32(b, at + 8) * kInchesPerMetre;
      *y = BigU32(b, at + 12) * kInchesPerMetre;
      return *x > 0 && *y > 0;
    }
    at += 12 + length;
  }
  return false;
}

// The JFIF density of the APP0 segment, in dots per inch or per centimetre.
bool JpegResolution(std::string_view b, double* x, double* y) {
  for (size_t at = 2; at + 4 <= b.size();) {
    if (static_cast<uint8_t>(b[at]) != 0xFF) return false;
    const uint8_t marker = static_cast<uint8_t>(b[at + 1]);
    // Start of scan or end of image: no more header segments follow.
    if (marker == 0xDA || marker == 0xD9) return false;
    const uint16_t length = BigU16(b, at + 2);
    // The length includes its own two bytes but not the marker, so less than 2 is invalid and the
    // step to the next segment is 2 + length.
    if (length < 2 || at + 2 + length > b.size()) return false;
    if (marker == 0xE0 && length >= 14 && b.substr(at + 4, 5) == std::string_view("JFIF\0", 5)) {
      const uint8_t units = static_cast<uint8_t>(b[at + 11]);
      // Unit 2 counts per centimetre, so 100 becomes 254 dpi. Unit 0 states only an aspect ratio;
      // the factor 0 makes the final test fail.
      const double per = units == 1 ? 1.0 : units == 2 ? 2.54 : 0.0;
      *x = BigU16(b, at + 12) * per;
      *y = BigU16(b, at + 14) * per;
      return *x > 0 && *y > 0;
    }
    at += 2 + length;
  }
  return false;
}

// Pixels per metre of the info header.
bool BmpResolution(std::string_view b, double* x, double* y) {
  // Offsets count from the start of the file: the info header begins at 14 and its two resolution
  // fields at 38 and 42, which the short 12-byte header lacks.
  if (b.size() < 46 || U32(b, 14) < 40) return false;
  const auto px = static_cast<int32_t>(U32(b, 38)), py = static_cast<int32_t>(U32(b, 42));
  if (px <= 0 || py <= 0) return false;
  *x = px * kInchesPerMetre;
  *y = py * kInchesPerMetre;
  return true;
}

bool TiffResolution(std::string_view b, double* x, double* y) {
  TiffSource source{b, 0};
  TIFF* tif = TIFFClientOpen("memory", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                             TiffUnmap);
  if (!tif) return false;
  float rx = 0, ry = 0;
  uint16_t unit = RESUNIT_INCH;
  const bool has = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &rx) == 1 && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &ry) == 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFClose(tif);
  // A file without an absolute unit gets the factor 0 and so answers false. If the tag is missing,
  // libtiff supplies the inch.
  const double per = unit == RESUNIT_INCH ? 1.0 : unit == RESUNIT_CENTIMETER ? 2.54 : 0.0;
  *x = rx * per;
  *y = ry * per;
  return has && *x > 0 && *y > 0;
}

}  // namespace

bool PictureResolution(std::string_view b, double* dpiX, double* dpiY) {
  // Works on locals and copies them out only on success, so the caller's values survive a false
  // answer. No pixels are decoded, and icons answer false.
  double x = 0, y = 0;
  bool found = false;
  if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) found = PngResolution(b, &x, &y);
  else if (b.size() >= 4 && static_cast<uint8_t>(b[0]) == 0xFF && static_cast<uint8_t>(b[1]) == 0xD8) found = JpegResolution(b, &x, &y);
  else if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') found = BmpResolution(b, &x, &y);
  else if (b.size() >= 4 && (b.substr(0, 4) == "II*" + std::string(1, '\0') || b.substr(0, 4) == std::string("MM\0*", 4)))
    found = TiffResolution(b, &x, &y);
  if (!found) return false;
  *dpiX = x;
  *dpiY = y;
  return true;
}

void FreePicture(Picture& picture) {
  if (picture.bitmap) DeleteObject(picture.bitmap);
  if (picture.icon) DestroyIcon(picture.icon);
  // Drops the released handles, so the structure does not keep pointing at deleted objects.
  picture = Picture{};
}

bool SaveBitmapPng(HBITMAP bitmap, const std::string& localPath) {
  BitmapPixels px = GetBitmapPixels(bitmap);
  if (!px.data) return false;
  std::vector<uint32_t> straight(static_cast<size_t>(px.width) * px.height);
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x) {
      uint32_t p = px.data[y * px.stride + x];
      uint32_t a = px.alpha ? (p >> 24) : 255;
      // Undoes the premultiplication, since PNG stores straight alpha: red 64 at alpha 128 becomes
      // 64 * 255 / 128 = 127. Alpha 0 is left out because it would divide by zero.
      if (a && a != 255) {
        uint32_t r = ((p >> 16) & 0xFF) * 255 / a, g = ((p >> 8) & 0xFF) * 255 / a, b = (p & 0xFF) * 255 / a;
        p = (r << 16) | (g << 8) | b;
      }
      straight[static_cast<size_t>(y) * px.width + x] = (a << 24) | (p & 0xFFFFFF);
    }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(px.width);
  image.height = static_cast<png_uint_32>(px.height);
  image.format = PNG_FORMAT_BGRA;
  bool ok = png_image_write_to_file(&image, localPath.c_str(), 0, straight.data(), 0, nullptr);
  return ok;
}

std::string EncodeBmp(HBITMAP bitmap) {
  BitmapPixels px = GetBitmapPixels(bitmap);
  if (!px.data) return {};
  // Pads each row to a multiple of four bytes: 10 pixels are 30 bytes and take 32.
  size_t rowBytes = ((static_cast<size_t>(px.width) * 3 + 3) / 4) * 4;
  size_t dataSize = rowBytes * px.height;
  // The 14-byte file header and the 40-byte info header make 54. Everything starts as zero, so the
  // row padding and the fields not set below, compression among them, are already right.
  std::string out(54 + dataSize, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(px.width));
  put32(22, static_cast<uint32_t>(px.height));
  // One plane and 24 bits per pixel; both are 16-bit fields whose high byte stays zero.
  out[26] = 1;
  out[28] = 24;
  put32(34, static_cast<uint32_t>(dataSize));
  put32(38, 3780);  // 96 dpi
  put32(42, 3780);
  for (int row = 0; row < px.height; ++row) {
    // The positive height written above announces rows from the bottom up, so the last bitmap row
    // goes out first.
    int y = px.height - 1 - row;
    size_t at = 54 + rowBytes * row;
    for (int x = 0; x < px.width; ++x) {
      uint32_t p = px.data[y * px.stride + x];
      out[at + 3 * x] = static_cast<char>(p & 0xFF);
      out[at + 3 * x + 1] = static_cast<char>((p >> 8) & 0xFF);
      out[at + 3 * x + 2] = static_cast<char>((p >> 16) & 0xFF);
    }
  }
  return out;
}

bool SaveBitmapBmp(HBITMAP bitmap, const std::string& localPath) {
  std::string bytes = EncodeBmp(bitmap);
  // Both tests come before the stream is opened, because opening it empties an existing file.
  if (bytes.empty() || !reach::MayWrite(localPath)) return false;
  std::ofstream out(localPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void PaintNow(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  if (!w) return;
  // The frame is painted first, then the client area, then the children, so a parent does not
  // paint over what its children have just drawn.
  PaintFrameIfDirty(w);
  UpdateWindow(hwnd);
  // Painting runs window procedures, which may destroy the window; it is looked up again and the
  // old pointer is not used any more.
  if (Window* still = WindowOf(hwnd)) {
    // Works on a copy, since a child's handler may change the list while it is being walked. For
    // the same reason each child is looked up again before its turn.
    std::vector<HWND> kids(still->children.rbegin(), still->children.rend());  // bottom first
    for (HWND c : kids)
      if (WindowOf(c) && (WindowOf(c)->style & WS_VISIBLE)) PaintNow(c);
  }
}

HBITMAP CaptureWindow(HWND hwnd) {
  Window* w = WindowOf(hwnd);
  if (!w) return nullptr;
  PaintNow(hwnd);
  RECT r;
  GetWindowRect(hwnd, &r);
  // At least one pixel each way, so a window of no size still asks for a valid bitmap.
  HBITMAP bm = CreateImageBitmap(std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top), false);
  // The window DC covers the frame too, in line with the window rectangle used for the size.
  HDC from = GetWindowDC(hwnd);
  HDC to = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(to, bm);
  BitBlt(to, 0, 0, r.right - r.left, r.bottom - r.top, from, 0, 0, SRCCOPY);
  // The bitmap must be out of the memory context before that is deleted, and before the caller
  // uses or deletes it.
  SelectObject(to, old);
  DeleteDC(to);
  ReleaseDC(hwnd, from);
  return bm;
}

bool WriteWindowPng(HWND hwnd, const std::string& localPath) {
  HBITMAP bm = CaptureWindow(hwnd);
  if (!bm) return false;
  bool ok = SaveBitmapPng(bm, localPath);
  // The capture belongs to this function and is deleted whether or not saving worked.
  DeleteObject(bm);
  return ok;
}

// Copies the screen as it stands; unlike CaptureWindow it does not run pending painting first. The
// caller deletes the bitmap.
HBITMAP CaptureScreen() {
  int w = GetDeviceCaps(nullptr, HORZRES), h = GetDeviceCaps(nullptr, VERTRES);
  HBITMAP bm = CreateImageBitmap(w, h, false);
  HDC screen = GetDC(nullptr);
  HDC to = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(to, bm);
  BitBlt(to, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  SelectObject(to, old);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  return bm;
}

}  // namespace win
