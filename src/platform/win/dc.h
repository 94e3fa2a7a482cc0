#pragma once
// Device contexts: window DCs, memory DCs over bitmaps, the screen DC; attributes, mapping
// modes and clipping. Coordinates are logical unless a name says device.
#include "platform/win/types.h"

namespace win {

HDC GetDC(HWND hwnd);  // hwnd 0: the screen
HDC GetWindowDC(HWND hwnd);  // the whole window, frame included
int ReleaseDC(HWND hwnd, HDC dc);
HDC CreateCompatibleDC(HDC dc);  // a memory DC with a 1x1 monochrome bitmap selected
BOOL DeleteDC(HDC dc);
HWND WindowFromDC(HDC dc);
int SaveDC(HDC dc);                // answers the saved level
BOOL RestoreDC(HDC dc, int level);  // -1: the last saved one

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // regions: like SelectClipRgn
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL GetCurrentPositionEx(HDC dc, POINT* point);

int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL GetWindowOrgEx(HDC dc, POINT* point);
BOOL GetWindowExtEx(HDC dc, SIZE* size);
BOOL GetViewportOrgEx(HDC dc, POINT* point);
BOOL GetViewportExtEx(HDC dc, SIZE* size);
BOOL DPtoLP(HDC dc, POINT* points, int count);
BOOL LPtoDP(HDC dc, POINT* points, int count);

// Clipping: regions are in device coordinates; the Rect forms take logical ones.
int SelectClipRgn(HDC dc, HRGN region);  // 0 removes the clip
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
int GetClipBox(HDC dc, RECT* rect);  // logical; the visible part when no clip is set
int GetClipRgn(HDC dc, HRGN region);  // 1 and a copy when set, 0 when none, -1 on error
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

// 96 pixels per inch; a screen of 1280 x 1024 pixels of 338 x 270 mm unless changed.
int GetDeviceCaps(HDC dc, int index);

COLORREF GetPixel(HDC dc, int x, int y);  // CLR_INVALID outside the visible area
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

}  // namespace win
