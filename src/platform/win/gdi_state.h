#pragma once
// Internal: the records behind GDI handles and device contexts.
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win/rect_set.h"
#include "platform/win/types.h"

namespace win::detail {

enum class GdiKind { Pen, Brush, Font, Bitmap, Region };

// Pixels of a bitmap: a cairo image surface (RGB24, or ARGB32 for pictures with alpha).
// A monochrome bitmap keeps only black and white pixels.
struct BitmapData {
  cairo_surface_t* surface = nullptr;
  bool monochrome = false;
  bool alpha = false;
  int selectedIn = 0;  // number of DCs that have it selected
  ~BitmapData();
};

struct GdiObject {
  GdiKind kind;
  bool stock = false;
  LOGPEN pen;
  LOGBRUSH brush;
  LOGFONT font;
  std::shared_ptr<BitmapData> bitmap;  // bitmap kind, and pattern brushes keep their pattern
  RectSet region;
};

GdiObject* FindGdi(HGDIOBJ handle);
GdiObject* FindGdi(HGDIOBJ handle, GdiKind kind);
HGDIOBJ AddGdi(std::unique_ptr<GdiObject> object);
BitmapData* BitmapOf(HBITMAP bitmap);
HBITMAP MakeBitmap(int width, int height, bool monochrome, bool alpha);

// What a DC draws with and how it maps logical units to device pixels.
struct DcAttributes {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;  // memory DCs
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = 2;  // OPAQUE
  int rop2 = 13;   // R2_COPYPEN
  UINT textAlign = 0;
  int stretchMode = 1;
  POINT position;
  POINT brushOrigin;
  int mapMode = 1;  // MM_TEXT
  POINT windowOrg;
  SIZE windowExt{1, 1};
  POINT viewportOrg;
  SIZE viewportExt{1, 1};
  bool hasClip = false;
  RectSet clip;  // user clip, device coordinates
};

struct PrinterJob;  // print_dc.cpp: the document and page of a printer DC

struct DeviceContext {
  HWND window = nullptr;      // window DCs
  std::shared_ptr<PrinterJob> printer;  // printer DCs draw into their document's page
  bool memory = false;        // memory DCs draw into their selected bitmap
  bool paint = false;         // made by BeginPaint
  bool ownDc = false;         // the class DC of a CS_OWNDC window, kept until the window dies
  bool whole = false;         // GetWindowDC: the frame included
  RectSet paintClip;          // BeginPaint: the update region, device coordinates
  bool hasPaintClip = false;
  DcAttributes a;
  std::vector<DcAttributes> saved;
};

DeviceContext* FindDc(HDC dc);

// The surface a DC draws on, where its device origin sits on that surface, and the pixels it
// may touch (device coordinates of the DC, already cut to the visible part and clip regions).
// A printer page has pixels only once something needs them (its surface is null until then).
struct DrawTarget {
  cairo_surface_t* surface = nullptr;
  int originX = 0;
  int originY = 0;
  RectSet visible;
  bool monochrome = false;
  RECT* touched = nullptr;  // printer pages: grown to every pixel written
};
// Without pixels a printer page's raster layer is not made: what draws into the document needs
// only the page's geometry (Painter makes the layer when a drawing falls back to pixels).
bool ResolveTarget(HDC dc, DrawTarget* out, bool pixels = true);

// Printer DCs (print_dc.cpp): the open page as the target, with its raster layer when pixels are
// asked for; the raster layer alone (made on first use, nullptr outside a page); a context on
// the page's document for text and plain shapes, in device units, after the pixels drawn so far
// and the boxes waiting under the drawing's device box (all of them without one) are laid down
// beneath it (nullptr for other DCs); device capabilities (false for other DCs).
bool ResolvePrinterTarget(DeviceContext* d, DrawTarget* out, bool pixels);
cairo_surface_t* PrinterLayer(DeviceContext* d);
cairo_t* BeginDocumentText(DeviceContext* d, const RECT* box);
// A solid box in dots on the open page's document, already cut to what is visible.
void QueuePrinterBox(DeviceContext* d, const RECT& box, uint32_t color);
bool PrinterDeviceCaps(DeviceContext* d, int index, int* value);

// Logical -> device mapping of a DC.
double MapX(const DcAttributes& a, double x);
double MapY(const DcAttributes& a, double y);
double ScaleX(const DcAttributes& a, double dx);
double ScaleY(const DcAttributes& a, double dy);

// 0x00BBGGRR -> the surface's 0x00RRGGBB pixel.
inline uint32_t ToPixel(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF FromPixel(uint32_t p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

}  // namespace win::detail

namespace win::detail {
// A DC for BeginPaint, clipped to the given update area (client coordinates); EndPaintDC
// gives it back (the class DC of a CS_OWNDC window is kept, only its paint clip is dropped).
HDC GetDCForPaint(HWND hwnd, const RectSet& area);
void EndPaintDC(HWND hwnd, HDC dc);
}  // namespace win::detail

namespace win::detail {
// An icon or cursor: colour bitmap (alpha when it has it) and optional mask; system cursors
// carry their shape number instead.
struct IconObject : IconTag {
  int cursorId = 0;
  HBITMAP color = nullptr;
  HBITMAP mask = nullptr;
  int width = 0;
  int height = 0;
  bool isIcon = true;
  int hotX = 0;  // the point of a cursor (an icon points at its centre)
  int hotY = 0;
};
IconObject* FindIcon(HICON icon);
}  // namespace win::detail
