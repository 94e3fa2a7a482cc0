#pragma once
// GDI objects: pens, brushes, fonts, bitmaps (regions are in region.h). A selected object stays
// alive until it is deselected; deleting a stock object does nothing.
#include <cstdint>

#include "platform/win/types.h"

namespace win {

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The pattern is copied: the bitmap may be deleted afterwards.
HBRUSH CreatePatternBrush(HBITMAP pattern);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// Face names are GBK; every face maps to the installed CJK font when drawn.
HFONT CreateFontIndirect(const LOGFONT* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                 DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                 DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                 const char* face);
// bitsPerPixel 1 makes a monochrome bitmap; bits (may be 0) are rows of the given depth, top
// row first, each row padded to 16 bits for depth 1 and given as 32-bit pixels otherwise.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A bitmap of the DC's kind (monochrome for a fresh memory DC, colour otherwise).
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A colour bitmap; with alpha its pixels carry transparency (pictures with an alpha channel).
HBITMAP CreateImageBitmap(int width, int height, bool alpha);

HGDIOBJ GetStockObject(int which);
BOOL DeleteObject(HGDIOBJ object);
DWORD GetObjectType(HGDIOBJ object);
// Fills LOGPEN, LOGBRUSH, LOGFONT or BITMAP by the object's kind; answers the bytes written.
int GetObject(HGDIOBJ object, int size, void* out);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size);

// Direct pixel access (32-bit 0x00RRGGBB, or premultiplied ARGB for alpha bitmaps); the
// pointer stays valid while the bitmap lives. Call MarkBitmapChanged after writing.
struct BitmapPixels {
  uint32_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // in pixels
  bool alpha = false;
  bool monochrome = false;
};
BitmapPixels GetBitmapPixels(HBITMAP bitmap);
void MarkBitmapChanged(HBITMAP bitmap);

}  // namespace win
