#pragma once
// Device-context and GDI helpers: unit conversions, rectangles, text measuring, pictures,
// transparent bitmaps and icons.
#include <string>
#include <string_view>

#include "platform/win/types.h"
#include "ui/canvas.h"

namespace tw::ui {

// Characters as layouts count them: a byte from 0x81 on takes the next byte with it whatever
// that is; a lead byte at the end stands alone. DisplayCharLength is the length at i (inside s).
size_t DisplayCharLength(std::string_view s, size_t i);
int DisplayCharCount(std::string_view s);

win::HFONT DefaultGuiFont();
// One memory DC compatible with the screen, made on first use and kept.
win::HDC SharedMemoryDC();
int ScreenPixelsPerInch(bool horizontal);
win::RECT NormalizeRect(win::RECT r);
// Rounded to nearest, halves to even.
int MillimetresToPixels(double mm, bool horizontal);
win::RECT RectMillimetresToPixels(const win::RECT& mm);
int MillimetresToDevice(double mm, bool horizontal, win::HDC dc);
int DeviceToMillimetres(int units, bool horizontal, win::HDC dc);
win::POINT RectCentre(const win::RECT& r);
void ScaleRect(win::RECT& r, double xFactor, double yFactor);
bool RectsOverlapVertically(const win::RECT& a, const win::RECT& b);
win::RECT RectDeviceToLogical(win::HDC dc, const win::RECT& r);
win::RECT RectLogicalToDevice(win::HDC dc, const win::RECT& r);
win::POINT PointLogicalToDevice(win::HDC dc, win::POINT p);
win::POINT PointDeviceToLogical(win::HDC dc, win::POINT p);
// On the DC (or the shared memory DC) with the font (or DEFAULT_GUI_FONT): the widest line by
// character count, times the line count in height; a trailing CR LF adds an empty line.
win::SIZE MeasureMultilineText(win::HDC dc, const std::string& text, win::HFONT font);
// Rows of lines wrapped to a positive maximum width, each row line height + 2.
win::SIZE MeasureWrappedText(win::HDC dc, const std::string& text, int maxWidth);

// Pictures: a BMP or JPEG file (a system path, GBK) as a bitmap; 0 on any failure, including
// pictures that are not of the bitmap kind (icons, PNG).
win::HBITMAP LoadPictureAsBitmap(const std::string& fileName);
void StretchBitmapToRect(win::HDC dc, win::HBITMAP bitmap, const win::RECT& r);
// Draws the bitmap leaving out every pixel of the transparent colour; nothing for bitmap 0.
void DrawTransparentBitmap(win::HDC dc, win::HBITMAP bitmap, int x, int y, win::COLORREF transparent);
void DrawTransparentBitmapRect(win::HDC dc, win::HBITMAP bitmap, int x, int y, int width, int height,
                               win::COLORREF transparent);
win::COLORREF GetBitmapPixel(win::HBITMAP bitmap, int x, int y);  // 0 for bitmap 0
void GetBitmapSize(win::HBITMAP bitmap, int* width, int* height);
win::HBITMAP IconToBitmap(win::HICON icon, win::COLORREF background);
// Shell icons do not exist here: 0.
win::HICON GetFileIcon(const std::string& path, bool large, bool open);
// The icon stored in an .ico file (index 0); 0 for other files.
win::HICON ExtractFileIcon(const std::string& fileName, bool large, int index);
// Canvas fill with a brush style: nothing for a clear style.
void FillRectStyled(TCanvas& canvas, const win::RECT& r, TColor color, TBrushStyle brushStyle, TColor brushColor);
// One of "lock.bmp", "lockpart.bmp", "unlock.bmp", "unlockpart.bmp", "closebtn.bmp",
// "actclosebtn.bmp" by exact name; 0 for any other name.
win::HBITMAP GetSharedBitmap(const std::string& name);

}  // namespace tw::ui
