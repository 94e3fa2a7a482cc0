/*
 * Provides GDI helpers for units, text measurement, transparent drawing, icons and small shared
 * bitmaps. Text is split at CR LF and measured with a font selected into the given context or into
 * one shared memory context. Transparent drawing builds masks from one colour and restores the
 * source bitmap afterwards. Shared bitmaps are looked up in a cache, then in the program's folder,
 * and are otherwise drawn here. Helpers that select an object into a context put the previous one
 * back, which matters most for the shared context.
 */
#include "ui/draw_helpers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "core/number_text.h"
#include "core/system_functions.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "ui/canvas.h"

namespace tw::ui {

using namespace win;

namespace {

using core::RoundEven;

// Returns at least one line: empty text gives one empty line, and "a\r\n" gives "a" and an empty
// one. A lone line feed does not split.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t at = text.find("\r\n", start);
    if (at == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
}

}  // namespace

// A byte from 0x81 up starts a two-byte character if another byte follows; as the last byte it
// counts alone, so a walk never steps past the end. The index must lie inside the text.
size_t DisplayCharLength(std::string_view s, size_t i) {
  return static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size() ? 2 : 1;
}

int DisplayCharCount(std::string_view s) {
  int n = 0;
  for (size_t i = 0; i < s.size(); i += DisplayCharLength(s, i)) ++n;
  return n;
}

HFONT DefaultGuiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Created on the first call and kept. Users must restore whatever they select into it, as later
// callers get the same context.
HDC SharedMemoryDC() {
  static HDC dc = CreateCompatibleDC(nullptr);
  return dc;
}

int ScreenPixelsPerInch(bool horizontal) {
  HDC dc = GetDC(nullptr);
  int v = GetDeviceCaps(dc, horizontal ? LOGPIXELSX : LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return v;
}

RECT NormalizeRect(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Uses the screen's physical size: 1920 pixels across 480 mm make 10 mm equal 40 pixels. The
// values are held as doubles so that the division keeps its fraction.
int MillimetresToPixels(double mm, bool horizontal) {
  HDC dc = GetDC(nullptr);
  double pixels = horizontal ? GetDeviceCaps(dc, HORZRES) : GetDeviceCaps(dc, VERTRES);
  double size = horizontal ? GetDeviceCaps(dc, HORZSIZE) : GetDeviceCaps(dc, VERTSIZE);
  ReleaseDC(nullptr, dc);
  return RoundEven(mm * pixels / size);
}

RECT RectMillimetresToPixels(const RECT& mm) {
  return RECT{MillimetresToPixels(mm.left, true), MillimetresToPixels(mm.top, false),
              MillimetresToPixels(mm.right, true), MillimetresToPixels(mm.bottom, false)};
}

// Uses the context's logical pixels per inch, not its physical size as MillimetresToPixels does,
// so the two can differ. At 96 per inch, 25.4 mm gives 96.
int MillimetresToDevice(double mm, bool horizontal, HDC dc) {
  return RoundEven(mm * GetDeviceCaps(dc, horizontal ? LOGPIXELSX : LOGPIXELSY) / 25.4);
}

int DeviceToMillimetres(int units, bool horizontal, HDC dc) {
  // Without the cast, 48 units at 96 per inch would divide to 0; with it, 0.5 inch gives 12.7 and
  // rounds to 13.
  return RoundEven(static_cast<double>(units) / GetDeviceCaps(dc, horizontal ? LOGPIXELSX : LOGPIXELSY) * 25.4);
}

POINT RectCentre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Each edge is rounded by itself, so rectangles that share an edge still share it after scaling by
// the same factors.
void ScaleRect(RECT& r, double xFactor, double yFactor) {
  r.left = RoundEven(r.left * xFactor);
  r.right = RoundEven(r.right * xFactor);
  r.top = RoundEven(r.top * yFactor);
  r.bottom = RoundEven(r.bottom * yFactor);
}

bool RectsOverlapVertically(const RECT& a, const RECT& b) {
  auto in = [&](int y) { return y >= a.top && y <= a.bottom; };
  // The last test catches a lying wholly inside b: with a from 10 to 20 and b from 0 to 30,
  // neither edge of b falls within a. Touching edges count as overlap; both rectangles need top <=
  // bottom.
  return in(b.top) || in(b.bottom) || (a.top >= b.top && a.bottom <= b.bottom);
}

// Converts the two corners separately. In a mapping mode whose y axis points up, top may come out
// greater than bottom; NormalizeRect puts them in order.
RECT RectDeviceToLogical(HDC dc, const RECT& r) {
  POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  DPtoLP(dc, p, 2);
  return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

RECT RectLogicalToDevice(HDC dc, const RECT& r) {
  POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  LPtoDP(dc, p, 2);
  return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

POINT PointLogicalToDevice(HDC dc, POINT p) {
  LPtoDP(dc, &p, 1);
  return p;
}

POINT PointDeviceToLogical(HDC dc, POINT p) {
  DPtoLP(dc, &p, 1);
  return p;
}

// Measures one line, the first with the most characters (a two-byte character counts once), and
// multiplies its height by the number of lines. For "AB\r\nABC\r\n" that is the width of "ABC" and
// three line heights. Without a context the shared one serves, and without a font the default GUI
// font.
SIZE MeasureMultilineText(HDC dc, const std::string& text, HFONT font) {
  HDC target = dc ? dc : SharedMemoryDC();
  HGDIOBJ old = SelectObject(target, font ? font : DefaultGuiFont());
  std::vector<std::string> lines = SplitCrLf(text);
  size_t widest = 0;
  for (size_t i = 1; i < lines.size(); ++i)
    if (DisplayCharCount(lines[i]) > DisplayCharCount(lines[widest])) widest = i;
  SIZE s{};
  GetTextExtentPoint32(target, lines[widest].c_str(), static_cast<int>(lines[widest].size()), &s);
  // The longest line is empty only if all are, so the height is taken from a sample letter.
  if (lines[widest].empty()) {
    SIZE probe{};
    GetTextExtentPoint32(target, "A", 1, &probe);
    s.cy = probe.cy;  // an empty line still has a line height
  }
  SelectObject(target, old);
  return SIZE{s.cx, s.cy * static_cast<LONG>(lines.size())};
}

// Estimates rows from the width alone, without looking at word breaks. The default GUI font is
// used, not the one selected in the context.
SIZE MeasureWrappedText(HDC dc, const std::string& text, int maxWidth) {
  SIZE out{0, 0};
  if (maxWidth <= 0) return out;  // the maximum must be positive
  for (const std::string& line : SplitCrLf(text)) {
    SIZE s = MeasureMultilineText(dc, line, nullptr);
    int rowHeight = s.cy + 2;
    if (s.cx > maxWidth) {
      out.cx = maxWidth;
      // Rounds up: a width of 250 in 100 gives 349 / 100 = 3 rows, while exactly 200 gives 299 /
      // 100 = 2.
      out.cy += rowHeight * ((s.cx + maxWidth - 1) / maxWidth);  // a full last row is no extra row
    } else {
      out.cy += rowHeight;
      out.cx = std::max<LONG>(out.cx, s.cx);
    }
  }
  return out;
}

// Accepts just bitmap and JPEG content; other kinds are freed and give null. A returned bitmap
// belongs to the caller.
HBITMAP LoadPictureAsBitmap(const std::string& fileName) {
  Picture pic = LoadPictureFile(text::LocalPath(fileName));
  if (pic.kind != PictureKind::Bmp && pic.kind != PictureKind::Jpeg) {
    FreePicture(pic);
    return nullptr;
  }
  return pic.bitmap;
}

void StretchBitmapToRect(HDC dc, HBITMAP bitmap, const RECT& r) {
  BITMAP bm;
  if (!GetObject(bitmap, sizeof bm, &bm)) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  POINT size{bm.bmWidth, bm.bmHeight};
  DPtoLP(dc, &size, 1);
  StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, size.x, size.y, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// Masks in the classic way: white where the source has the transparent colour.
void DrawTransparentBitmapRect(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, COLORREF transparent) {
  BITMAP bm;
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return;
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ oldSrc = SelectObject(src, bitmap);
  SetMapMode(src, GetMapMode(dc));
  POINT size{bm.bmWidth, bm.bmHeight};
  DPtoLP(src, &size, 1);
  int w = size.x, h = size.y;
  HDC mask = CreateCompatibleDC(dc), inverse = CreateCompatibleDC(dc), work = CreateCompatibleDC(dc);
  HBITMAP maskBm = CreateBitmap(w, h, 1, 1, nullptr), inverseBm = CreateBitmap(w, h, 1, 1, nullptr);
  HBITMAP workBm = CreateImageBitmap(w, h, false);
  HGDIOBJ o1 = SelectObject(mask, maskBm), o2 = SelectObject(inverse, inverseBm);
  HGDIOBJ o3 = SelectObject(work, workBm);
  // The source is masked in place below; its own pixels (alpha included) are kept aside and
  // put back exactly afterwards, which a copy through an opaque bitmap would not do.
  const BitmapPixels pixels = GetBitmapPixels(bitmap);
  const size_t pixelCount = static_cast<size_t>(pixels.stride) * pixels.height;
  // Without access to the pixels this stays empty, and the restore step at the end is skipped.
  std::vector<uint32_t> saved(pixels.data, pixels.data + (pixels.data ? pixelCount : 0));
  // A blit from colour to monochrome makes pixels of the background colour white and the rest
  // black, so this colour determines the mask.
  COLORREF oldBk = SetBkColor(src, transparent);
  BitBlt(mask, 0, 0, w, h, src, 0, 0, SRCCOPY);
  // Must be undone before the inverse mask is blitted into src: going from monochrome to colour,
  // white bits take the target's background colour.
  SetBkColor(src, oldBk);
  BitBlt(inverse, 0, 0, w, h, mask, 0, 0, NOTSRCCOPY);
  // The work bitmap starts as what is on screen; the AND with the mask blackens it where the
  // picture will be.
  BitBlt(work, 0, 0, w, h, dc, x, y, SRCCOPY);
  BitBlt(work, 0, 0, w, h, mask, 0, 0, SRCAND);
  // The opposite step: the source keeps its visible pixels and turns black where it is
  // transparent. OR then merges the two without either disturbing the other.
  BitBlt(src, 0, 0, w, h, inverse, 0, 0, SRCAND);
  BitBlt(work, 0, 0, w, h, src, 0, 0, SRCPAINT);
  // The composition covers the whole bitmap, but only width x height of it is copied out, which
  // lets callers cut the picture without scaling.
  BitBlt(dc, x, y, width, height, work, 0, 0, SRCCOPY);
  // Bitmaps leave their contexts before deletion, since GDI does not delete a bitmap that is still
  // selected.
  SelectObject(mask, o1);
  SelectObject(inverse, o2);
  SelectObject(work, o3);
  SelectObject(src, oldSrc);
  if (!saved.empty()) {
    std::copy(saved.begin(), saved.end(), pixels.data);
    MarkBitmapChanged(bitmap);
  }
  for (HBITMAP b : {maskBm, inverseBm, workBm}) DeleteObject(b);
  for (HDC d : {mask, inverse, work, src}) DeleteDC(d);
}

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF transparent) {
  BITMAP bm;
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return;
  DrawTransparentBitmapRect(dc, bitmap, x, y, bm.bmWidth, bm.bmHeight, transparent);
}

// A missing bitmap answers 0, which is also black. The bitmap must not be selected into another
// context during the call.
COLORREF GetBitmapPixel(HBITMAP bitmap, int x, int y) {
  if (!bitmap) return 0;
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bitmap);
  COLORREF c = GetPixel(mem, x, y);
  SelectObject(mem, old);
  DeleteDC(mem);
  return c;
}

void GetBitmapSize(HBITMAP bitmap, int* width, int* height) {
  BITMAP bm;
  // If the query fails, both sizes become 0 instead of staying unset. Either output pointer may be
  // null.
  if (!GetObject(bitmap, sizeof bm, &bm)) bm = BITMAP{};
  if (width) *width = bm.bmWidth;
  if (height) *height = bm.bmHeight;
}

HBITMAP IconToBitmap(HICON icon, COLORREF background) {
  // GetIconInfo creates new colour and mask bitmaps for the caller, so both are deleted at the
  // end. An icon without a colour bitmap gives null; the icon itself stays the caller's.
  ICONINFO info;
  if (!GetIconInfo(icon, &info)) return nullptr;
  HBITMAP result = nullptr;
  if (info.hbmColor) {
    BITMAP bm;
    GetObject(info.hbmColor, sizeof bm, &bm);
    result = CreateImageBitmap(bm.bmWidth, bm.bmHeight, false);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, result);
    RECT all{0, 0, bm.bmWidth, bm.bmHeight};
    HBRUSH b = CreateSolidBrush(background);
    // The background must be painted first: drawing the icon leaves its transparent places
    // untouched, and they keep this colour for later masking.
    FillRect(mem, &all, b);
    DeleteObject(b);
    DrawIconEx(mem, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return result;
}

HICON GetFileIcon(const std::string&, bool, bool) { return nullptr; }

HICON ExtractFileIcon(const std::string& fileName, bool, int index) {
  // A file is treated as holding a single icon, so only index 0 can succeed.
  if (index != 0) return nullptr;
  Picture pic = LoadPictureFile(text::LocalPath(fileName));
  HICON icon = pic.kind == PictureKind::Icon ? pic.icon : nullptr;
  // Only the icon is handed out. The rest of the picture is released here, and the caller must
  // destroy the icon it receives.
  if (pic.bitmap) DeleteObject(pic.bitmap);
  if (!icon && pic.icon) DestroyIcon(pic.icon);
  return icon;
}

void FillRectStyled(TCanvas& canvas, const RECT& r, TColor color, TBrushStyle brushStyle, TColor brushColor) {
  // A clear brush returns before any setting is touched; otherwise the new brush and pen settings
  // remain on the canvas.
  if (brushStyle == TBrushStyle::bsClear) return;
  canvas.Brush.Style = brushStyle;
  canvas.Brush.Color = brushColor;
  canvas.Pen.Color = color;
  // GDI paints the gaps of a hatched brush in the background colour, so color shows between lines
  // drawn in brushColor.
  if (canvas.Handle()) SetBkColor(canvas.Handle(), ColorToRGB(color));
  canvas.FillRect(r);
}

namespace {

// Our own pictures of the shared bitmaps, used when the program's folder has no file of that
// name: 13 x 13 pixels on magenta (the colour of pixel 1,1 is the transparent one).
HBITMAP DrawSharedPicture(const std::string& name) {
  constexpr int kSize = 13;
  HBITMAP bm = CreateImageBitmap(kSize, kSize, false);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT all{0, 0, kSize, kSize};
  HBRUSH back = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(dc, &all, back);
  DeleteObject(back);
  // Names containing "closebtn" get a cross on a rounded face; the rest get a padlock.
  bool close = name.find("closebtn") != std::string::npos;
  if (close) {
    bool active = name == "actclosebtn.bmp";
    HBRUSH face = CreateSolidBrush(active ? RGB(200, 40, 40) : RGB(160, 160, 160));
    RECT box{2, 2, 12, 12};  // pixel 1,1 stays magenta: it names the transparent colour
    HPEN none = static_cast<HPEN>(GetStockObject(NULL_PEN));
    HGDIOBJ op = SelectObject(dc, none);
    HGDIOBJ ob = SelectObject(dc, face);
    // The extra pixel makes up for the border that the null pen leaves undrawn.
    RoundRect(dc, box.left, box.top, box.right + 1, box.bottom + 1, 4, 4);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(face);
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    op = SelectObject(dc, white);
    // Two passes one pixel apart thicken the strokes. LineTo leaves out its end point, so both
    // diagonals cover rows 4 to 9.
    for (int k = 0; k < 2; ++k) {
      MoveToEx(dc, 4 + k, 4, nullptr);
      LineTo(dc, 10 + k, 10);
      MoveToEx(dc, 9 + k, 4, nullptr);
      LineTo(dc, 3 + k, 10);
    }
    SelectObject(dc, op);
    DeleteObject(white);
  } else {
    // Only a match at position 0 counts, so "unlock.bmp" is not taken for locked although it
    // contains "lock".
    bool locked = name.rfind("lock", 0) == 0;
    bool part = name.find("part") != std::string::npos;
    // The partial colour takes precedence, so "lockpart.bmp" and "unlockpart.bmp" differ only in
    // the shackle.
    COLORREF body = part ? RGB(230, 160, 30) : (locked ? RGB(180, 120, 20) : RGB(60, 150, 60));
    // The shackle: closed over the body when locked, swung open otherwise.
    HPEN shackle = CreatePen(PS_SOLID, 2, RGB(90, 90, 90));
    HGDIOBJ op = SelectObject(dc, shackle);
    HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
    int left = locked ? 3 : 6;
    Ellipse(dc, left, 1, left + 7, 9);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(shackle);
    // Painted after the shackle so that the body hides the lower part of the ring, from row 6
    // down.
    RECT lower{1, 6, 12, 13};
    HBRUSH fill = CreateSolidBrush(body);
    FillRect(dc, &lower, fill);
    DeleteObject(fill);
    RECT hole{6, 8, 7, 11};
    FillRect(dc, &hole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  // Deselecting the bitmap leaves it free to be selected into a caller's context.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

}  // namespace

// Names must match exactly, including case; others give null without touching the disk. The
// returned bitmap belongs to the cache, so callers must not delete it.
HBITMAP GetSharedBitmap(const std::string& name) {
  static const char* names[] = {"lock.bmp", "lockpart.bmp", "unlock.bmp", "unlockpart.bmp", "closebtn.bmp",
                                "actclosebtn.bmp"};
  static std::mutex m;
  static std::map<std::string, HBITMAP> loaded;
  bool known = false;
  for (const char* n : names) known = known || name == n;
  if (!known) return nullptr;
  // Held through loading and storing, so two threads asking for the same name cannot each create a
  // bitmap.
  std::lock_guard lock(m);
  auto it = loaded.find(name);
  if (it != loaded.end()) return it->second;
  std::string dir, file;
  text::SplitPath(core::GetModuleFilePath(), &dir, &file);
  // A file in the program's folder takes precedence over the built-in drawing. It is read once;
  // later changes to it are not seen while the program runs.
  HBITMAP bm = LoadPictureAsBitmap(dir + name);
  if (!bm) bm = DrawSharedPicture(name);
  loaded[name] = bm;  // kept for the program's life
  return bm;
}

}  // namespace tw::ui
