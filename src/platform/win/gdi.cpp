/*
 * Implements pens, brushes, fonts and bitmaps as records in one process-wide table, with invented
 * handle values as keys and cairo image surfaces as bitmap storage. The create functions build a
 * record, give its ownership to AddGdi and return the new handle. Later calls turn the handle back
 * into a borrowed pointer through FindGdi or BitmapOf, and DeleteObject ends the record's life. A
 * mutex guards access to the table, not the records reached through it. Code that touches pixels
 * directly must take them from GetBitmapPixels and call MarkBitmapChanged after writing.
 */
#include "platform/win/gdi.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/win/constants.h"
#include "platform/win/gdi_state.h"

namespace win {
namespace detail {
namespace {

std::recursive_mutex& GdiMutex() {
  static std::recursive_mutex m;
  return m;
}
std::map<uintptr_t, std::unique_ptr<GdiObject>>& GdiTable() {
  static std::map<uintptr_t, std::unique_ptr<GdiObject>> t;
  return t;
}
// Advanced before use, so the first handle is 0x80000010 and later ones follow in steps of 16.
// Deleting an object does not give its value back for reuse.
uintptr_t g_nextGdi = 0x80000000;

}  // namespace

// Runs when the last shared_ptr to the data goes, which may be later than the erasing of the table
// entry.
BitmapData::~BitmapData() {
  if (surface) cairo_surface_destroy(surface);
}

// The table keeps ownership and the lock ends on return. The pointer survives later insertions,
// since the map holds unique_ptrs, but it dangles once DeleteObject erases the entry.
GdiObject* FindGdi(HGDIOBJ handle) {
  if (!handle) return nullptr;
  std::lock_guard lock(GdiMutex());
  auto it = GdiTable().find(reinterpret_cast<uintptr_t>(handle));
  return it == GdiTable().end() ? nullptr : it->second.get();
}

// A live handle of the wrong kind gives null just like an unknown one, so callers need a single
// check.
GdiObject* FindGdi(HGDIOBJ handle, GdiKind kind) {
  GdiObject* o = FindGdi(handle);
  return o && o->kind == kind ? o : nullptr;
}

HGDIOBJ AddGdi(std::unique_ptr<GdiObject> object) {
  std::lock_guard lock(GdiMutex());
  g_nextGdi += 0x10;
  GdiTable()[g_nextGdi] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(g_nextGdi);
}

BitmapData* BitmapOf(HBITMAP bitmap) {
  GdiObject* o = FindGdi(bitmap, GdiKind::Bitmap);
  return o ? o->bitmap.get() : nullptr;
}

// Each side must be 1 to 32767. Monochrome is only a flag on the record: such a bitmap still gets
// a surface with 32 bits per pixel.
HBITMAP MakeBitmap(int width, int height, bool monochrome, bool alpha) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiKind::Bitmap;
  o->bitmap = std::make_shared<BitmapData>();
  o->bitmap->surface =
      cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  // Returning here drops the unique_ptr, and the BitmapData destructor then releases the failed
  // surface.
  if (cairo_surface_status(o->bitmap->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  o->bitmap->monochrome = monochrome;
  o->bitmap->alpha = alpha;
  // New bitmaps are black (transparent for alpha bitmaps), as the platform makes them.
  cairo_surface_flush(o->bitmap->surface);
  // The cast widens the product before it can overflow an int: 32767 by 32767 pixels with a stride
  // of 131068 needs 4294705156 bytes. Writing behind cairo's back also requires the flush before
  // and the dirty mark after.
  std::memset(cairo_image_surface_get_data(o->bitmap->surface), 0,
              static_cast<size_t>(cairo_image_surface_get_stride(o->bitmap->surface)) * height);
  cairo_surface_mark_dirty(o->bitmap->surface);
  return static_cast<HBITMAP>(AddGdi(std::move(o)));
}

}  // namespace detail

using namespace detail;

namespace {

// The flag makes DeleteObject report success without erasing, so shared stock handles stay valid.
HGDIOBJ MakeStock(std::unique_ptr<GdiObject> o) {
  o->stock = true;
  return AddGdi(std::move(o));
}

std::unique_ptr<GdiObject> PenObject(UINT style, int width, COLORREF color) {
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiKind::Pen;
  o->pen.lopnStyle = style;
  // A negative width becomes 0, and the mask on the next line keeps only the 24 colour bits, so
  // 0x02FF8040 is stored as 0xFF8040.
  o->pen.lopnWidth.x = width < 0 ? 0 : width;
  o->pen.lopnColor = color & 0xFFFFFF;
  return o;
}

std::unique_ptr<GdiObject> BrushObject(UINT style, COLORREF color, uintptr_t hatch) {
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiKind::Brush;
  o->brush.lbStyle = style;
  o->brush.lbColor = color & 0xFFFFFF;
  o->brush.lbHatch = hatch;
  return o;
}

std::unique_ptr<GdiObject> FontObject(LONG height, const char* face, LONG weight) {
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiKind::Font;
  o->font.lfHeight = height;
  o->font.lfWeight = weight;
  o->font.lfCharSet = GB2312_CHARSET;
  std::strncpy(o->font.lfFaceName, face, sizeof(o->font.lfFaceName) - 1);
  return o;
}

}  // namespace

HPEN CreatePen(int style, int width, COLORREF color) {
  return static_cast<HPEN>(AddGdi(PenObject(static_cast<UINT>(style), width, color)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return nullptr;
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return static_cast<HBRUSH>(AddGdi(BrushObject(BS_SOLID, color, 0)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // A hatch number outside the known range fails here, before any object is registered.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  return static_cast<HBRUSH>(AddGdi(BrushObject(BS_HATCHED, color, static_cast<uintptr_t>(hatch))));
}

// The brush gets its own copy of the pixels, so the source bitmap can be redrawn or deleted
// afterwards without changing the brush.
HBRUSH CreatePatternBrush(HBITMAP pattern) {
  BitmapData* source = BitmapOf(pattern);
  if (!source) return nullptr;
  auto o = BrushObject(BS_PATTERN, 0, 0);
  int w = cairo_image_surface_get_width(source->surface);
  int h = cairo_image_surface_get_height(source->surface);
  o->bitmap = std::make_shared<BitmapData>();
  o->bitmap->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  o->bitmap->monochrome = source->monochrome;
  cairo_t* cr = cairo_create(o->bitmap->surface);
  cairo_set_source_surface(cr, source->surface, 0, 0);
  // Replaces the destination pixels instead of blending over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(o->bitmap->surface);
  return static_cast<HBRUSH>(AddGdi(std::move(o)));
}

// The meaning of lbHatch depends on the style: a hatch number for BS_HATCHED, a bitmap handle for
// BS_PATTERN. BS_NULL returns the shared stock brush, which a caller may still pass to
// DeleteObject.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    default: return nullptr;
  }
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return nullptr;
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiKind::Font;
  o->font = *font;
  // The caller's face name may fill the whole array, so the copy is always terminated here.
  o->font.lfFaceName[sizeof(o->font.lfFaceName) - 1] = 0;
  return static_cast<HFONT>(AddGdi(std::move(o)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                 DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                 DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                 const char* face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (face) std::strncpy(lf.lfFaceName, face, sizeof(lf.lfFaceName) - 1);
  return CreateFontIndirect(&lf);
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
  bool mono = bitsPerPixel == 1;
  HBITMAP bitmap = MakeBitmap(width, height, mono, false);
  if (!bitmap) return nullptr;
  BitmapPixels px = GetBitmapPixels(bitmap);
  if (mono) {
    // Monochrome input rows are padded to 16 bits: a width of 17 gives (17 + 15) / 16 = 2 words,
    // or 4 bytes.
    int rowBytes = ((width + 15) / 16) * 2;
    const auto* src = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel is the highest bit, so x = 9 tests mask 0x40 of byte 1. Null bits
        // make every pixel black.
        bool white = src && (src[y * rowBytes + x / 8] & (0x80 >> (x % 8)));
        px.data[y * px.stride + x] = white ? 0xFFFFFF : 0;
      }
  } else if (bits) {
    // Colour input is read as 32-bit pixels with no row padding, and the top byte is dropped. With
    // null bits the bitmap keeps the zeroes from MakeBitmap.
    const auto* src = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) px.data[y * px.stride + x] = src[y * width + x] & 0xFFFFFF;
  }
  MarkBitmapChanged(bitmap);
  return bitmap;
}

// The result is monochrome only for a memory DC that holds a monochrome bitmap. A fresh memory DC
// holds the 1 by 1 stock one, so callers wanting colour must pass another DC or select a colour
// bitmap first.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  bool mono = false;
  if (DeviceContext* d = FindDc(dc); d && d->memory) {
    BitmapData* b = BitmapOf(d->a.bitmap);
    mono = b && b->monochrome;
  }
  return MakeBitmap(width, height, mono, false);
}

HBITMAP CreateImageBitmap(int width, int height, bool alpha) {
  return MakeBitmap(width, height, false, alpha);
}

HGDIOBJ GetStockObject(int which) {
  // The initializer runs once, on the first call, so repeated requests return the same handles.
  // Nothing inside it may call GetStockObject, because re-entering a static's initialization is
  // undefined.
  static std::map<int, HGDIOBJ> stock = [] {
    std::map<int, HGDIOBJ> s;
    s[WHITE_BRUSH] = MakeStock(BrushObject(BS_SOLID, RGB(255, 255, 255), 0));
    s[LTGRAY_BRUSH] = MakeStock(BrushObject(BS_SOLID, RGB(192, 192, 192), 0));
    s[GRAY_BRUSH] = MakeStock(BrushObject(BS_SOLID, RGB(128, 128, 128), 0));
    s[DKGRAY_BRUSH] = MakeStock(BrushObject(BS_SOLID, RGB(64, 64, 64), 0));
    s[BLACK_BRUSH] = MakeStock(BrushObject(BS_SOLID, 0, 0));
    s[NULL_BRUSH] = MakeStock(BrushObject(BS_NULL, 0, 0));
    s[DC_BRUSH] = MakeStock(BrushObject(BS_SOLID, RGB(255, 255, 255), 0));
    s[WHITE_PEN] = MakeStock(PenObject(PS_SOLID, 0, RGB(255, 255, 255)));
    s[BLACK_PEN] = MakeStock(PenObject(PS_SOLID, 0, 0));
    s[NULL_PEN] = MakeStock(PenObject(PS_NULL, 0, 0));
    s[DC_PEN] = MakeStock(PenObject(PS_SOLID, 0, 0));
    // A negative height asks for a character height, a positive one for a cell height that
    // includes internal leading.
    s[DEFAULT_GUI_FONT] = MakeStock(FontObject(-12, "宋体", FW_NORMAL));
    s[ANSI_VAR_FONT] = MakeStock(FontObject(-12, "宋体", FW_NORMAL));
    s[SYSTEM_FONT] = MakeStock(FontObject(16, "宋体", FW_BOLD));
    s[ANSI_FIXED_FONT] = MakeStock(FontObject(-12, "新宋体", FW_NORMAL));
    s[OEM_FIXED_FONT] = MakeStock(FontObject(-12, "新宋体", FW_NORMAL));
    auto monoBitmap = MakeBitmap(1, 1, true, false);
    // MakeBitmap has already registered the object, so the flag is set through the table instead
    // of by MakeStock.
    FindGdi(monoBitmap)->stock = true;
    s[-1] = monoBitmap;  // the bitmap of a fresh memory DC
    return s;
  }();
  auto it = stock.find(which);
  return it == stock.end() ? nullptr : it->second;
}

// A null or unknown handle returns FALSE. The stock test comes before the selection test, so a
// stock bitmap reports success even while selected.
BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard lock(GdiMutex());
  auto it = GdiTable().find(reinterpret_cast<uintptr_t>(object));
  if (it == GdiTable().end()) return FALSE;
  if (it->second->stock) return TRUE;
  // A bitmap still selected into a DC cannot be deleted, as on the platform.
  if (it->second->kind == GdiKind::Bitmap && it->second->bitmap->selectedIn > 0) return FALSE;
  GdiTable().erase(it);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) {
  GdiObject* o = FindGdi(object);
  if (!o) return 0;
  switch (o->kind) {
    case GdiKind::Pen: return OBJ_PEN;
    case GdiKind::Brush: return OBJ_BRUSH;
    case GdiKind::Font: return OBJ_FONT;
    case GdiKind::Bitmap: return OBJ_BITMAP;
    case GdiKind::Region: return OBJ_REGION;
  }
  return 0;
}

int GetObject(HGDIOBJ object, int size, void* out) {
  GdiObject* o = FindGdi(object);
  if (!o) return 0;
  // A null buffer asks for the size needed. A buffer that is too small receives nothing and yields
  // 0, while a larger one has only its first n bytes written.
  auto copy = [&](const void* src, int n) {
    if (!out) return n;
    if (size < n) return 0;
    std::memcpy(out, src, n);
    return n;
  };
  switch (o->kind) {
    case GdiKind::Pen: return copy(&o->pen, sizeof(LOGPEN));
    case GdiKind::Brush: return copy(&o->brush, sizeof(LOGBRUSH));
    case GdiKind::Font: return copy(&o->font, sizeof(LOGFONT));
    case GdiKind::Bitmap: {
      BITMAP bm;
      bm.bmWidth = cairo_image_surface_get_width(o->bitmap->surface);
      bm.bmHeight = cairo_image_surface_get_height(o->bitmap->surface);
      bm.bmBitsPixel = o->bitmap->monochrome ? 1 : 32;
      // Monochrome bitmaps report the packed row size that CreateBitmap reads, not the surface's
      // real stride: a width of 20 gives 4 bytes, against 80 for colour.
      bm.bmWidthBytes = o->bitmap->monochrome ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
      bm.bmPlanes = 1;
      return copy(&bm, sizeof(BITMAP));
    }
    case GdiKind::Region: return 0;
  }
  return 0;
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size) {
  BitmapData* b = BitmapOf(bitmap);
  if (!b || !size) return FALSE;
  size->cx = cairo_image_surface_get_width(b->surface);
  size->cy = cairo_image_surface_get_height(b->surface);
  return TRUE;
}

// An unknown handle returns a default BitmapPixels. The data pointer is borrowed from the surface
// and must not outlive the bitmap.
BitmapPixels GetBitmapPixels(HBITMAP bitmap) {
  BitmapPixels px;
  BitmapData* b = BitmapOf(bitmap);
  if (!b) return px;
  // Completes pending cairo drawing, so the memory read through the pointer is current.
  cairo_surface_flush(b->surface);
  px.data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(b->surface));
  px.width = cairo_image_surface_get_width(b->surface);
  px.height = cairo_image_surface_get_height(b->surface);
  // Cairo counts the stride in bytes, but callers index 32-bit pixels, so 400 bytes become 100.
  px.stride = cairo_image_surface_get_stride(b->surface) / 4;
  px.alpha = b->alpha;
  px.monochrome = b->monochrome;
  return px;
}

// Tells cairo to drop anything it cached about the surface; without it, direct writes might not
// show in later drawing.
void MarkBitmapChanged(HBITMAP bitmap) {
  if (BitmapData* b = BitmapOf(bitmap)) cairo_surface_mark_dirty(b->surface);
}

}  // namespace win
