#pragma once
// Drawing on a DC: lines with the DC's pen and mix mode, shapes filled with its brush,
// rectangles, edges and frame controls, and block transfers with raster operations.
#include "platform/win/types.h"

namespace win {

// Lines paint their start point and not their end point. A pen of width 0 or 1 draws one
// pixel wide with its dash style; wider pens draw solid.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
// Elliptical arcs of the box, drawn counter-clockwise from the radial through the start point
// to the radial through the end point (the same radial: the whole ellipse). A chord closes the
// arc with a line, a pie with two lines to the centre; both are filled with the brush.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// Fills with the brush, from (x, y), the area bounded by pixels of the colour
// (FLOODFILLBORDER) or made of pixels of the colour (FLOODFILLSURFACE). FALSE when the start
// pixel is outside the visible area or not part of such an area.
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL DrawFocusRect(HDC dc, const RECT* rect);  // dotted, by inversion: twice restores
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy,
                int sw, int sh, DWORD rop);
// Copies the source leaving out every pixel of the transparent colour.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy,
                    int sw, int sh, COLORREF transparent);
// Blends the source over the destination (per-pixel alpha with AC_SRC_ALPHA).
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy,
                int sw, int sh, BLENDFUNCTION blend);

// Icons: a colour bitmap with alpha, or a colour bitmap and a mask.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL DestroyIcon(HICON icon);
BOOL GetIconInfo(HICON icon, ICONINFO* info);  // copies of the bitmaps; the caller deletes them
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                HBRUSH flicker, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

}  // namespace win
