/*
 * Draws badge icons at run time and hands out one shared handle per number. LoadIcon looks in the
 * system or the program table and on a miss has the badge made: a glyph is rendered to a coverage
 * map, blended into a soft-edged disc and turned into an icon. RegisterIconResource puts ready
 * handles into the program table, ahead of or in place of the drawn ones. Both hold the table's
 * mutex for their whole run.
 */
#include "platform/win/icon_resources.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/text_draw.h"

namespace win {
namespace {

constexpr int kSize = 32;

uint8_t Channel(uint32_t pixel, int shift) { return static_cast<uint8_t>((pixel >> shift) & 0xFF); }

// How much of each pixel the glyph covers: the glyph drawn white on black, read back.
std::vector<uint8_t> GlyphCoverage(const char* glyph) {
  std::vector<uint8_t> cover(kSize * kSize, 0);
  HBITMAP canvas = CreateImageBitmap(kSize, kSize, false);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, canvas);
  RECT all{0, 0, kSize, kSize};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HFONT font = CreateFont(-22, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  // A DC starts opaque with a white background colour; without this the box behind the glyph would
  // be painted white too and read back as covered.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  DrawText(dc, glyph, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  BitmapPixels px = GetBitmapPixels(canvas);
  for (int y = 0; y < kSize && px.data; ++y)
    for (int x = 0; x < kSize; ++x) {
      uint32_t p = px.data[y * px.stride + x];
      cover[y * kSize + x] = std::max({Channel(p, 16), Channel(p, 8), Channel(p, 0)});
    }
  DeleteObject(canvas);
  return cover;
}

// A round badge of the colour with a white glyph, as a 32 x 32 icon with soft edges.
HICON MakeBadgeIcon(COLORREF fill, const char* glyph) {
  const std::vector<uint8_t> cover = GlyphCoverage(glyph);
  HBITMAP color = CreateImageBitmap(kSize, kSize, true);
  BitmapPixels px = GetBitmapPixels(color);
  const double centre = (kSize - 1) / 2.0, radius = kSize / 2.0 - 1;
  const int r = GetRValue(fill), g = GetGValue(fill), b = GetBValue(fill);
  for (int y = 0; y < kSize && px.data; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double d = std::hypot(x - centre, y - centre);
      // Coverage falls from 1 to 0 across one pixel around the radius of 15: up to distance 14.5
      // it is 1, at 15 it is 0.5, from 15.5 on it is 0, so the corners stay clear.
      const double alpha = std::clamp(radius + 0.5 - d, 0.0, 1.0);
      const double white = cover[y * kSize + x] / 255.0;
      // Alpha bitmaps hold premultiplied colour, so the mix towards white is scaled by alpha as
      // well: at alpha 0.5 a fully covered glyph pixel gets 128 in each channel and 128 as its
      // alpha.
      auto mix = [&](int c) { return static_cast<uint32_t>(std::lround((c * (1 - white) + 255 * white) * alpha)); };
      const auto a = static_cast<uint32_t>(std::lround(alpha * 255));
      px.data[y * px.stride + x] = (a << 24) | (mix(r) << 16) | (mix(g) << 8) | mix(b);
    }
  MarkBitmapChanged(color);
  HBITMAP mask = CreateBitmap(kSize, kSize, 1, 1, nullptr);
  ICONINFO info;
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = color;
  HICON icon = CreateIconIndirect(&info);
  // The icon holds its own copies of both bitmaps, so the originals end here.
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

struct IconTable {
  std::mutex mutex;
  std::map<int, HICON> system;
  std::map<int, HICON> program;
};

IconTable& Table() {
  static IconTable table;
  return table;
}

HICON SystemIcon(int id) {
  switch (id) {
    case IDI_APPLICATION: return MakeBadgeIcon(RGB(96, 110, 130), "■");
    case IDI_ERROR: return MakeBadgeIcon(RGB(200, 40, 40), "×");
    case IDI_QUESTION: return MakeBadgeIcon(RGB(40, 100, 200), "?");
    case IDI_WARNING: return MakeBadgeIcon(RGB(230, 160, 20), "!");
    case IDI_INFORMATION: return MakeBadgeIcon(RGB(40, 100, 200), "i");
    default: return nullptr;
  }
}

// The program's own icons: the choice box asks a question, the progress window informs.
HICON ProgramIcon(int id) {
  // These go to SystemIcon directly: LoadIcon already holds the mutex when it calls here, and
  // entering it again would lock that mutex twice.
  switch (id) {
    case 8802: return SystemIcon(IDI_QUESTION);
    case 8803: return SystemIcon(IDI_INFORMATION);
    default: return nullptr;
  }
}

}  // namespace

HICON LoadIcon(HINSTANCE instance, int id) {
  IconTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto& map = instance ? t.program : t.system;
  auto it = map.find(id);
  if (it != map.end()) return it->second;
  HICON icon = instance ? ProgramIcon(id) : SystemIcon(id);
  // Only a drawn icon is stored, so a number that gave nothing is tried afresh next time.
  if (icon) map[id] = icon;
  return icon;
}

void RegisterIconResource(int id, HICON icon) {
  IconTable& t = Table();
  std::lock_guard lock(t.mutex);
  HICON& slot = t.program[id];
  // Registering the same handle again must not destroy it; a different one ends the old handle,
  // including copies of it that LoadIcon gave out.
  if (slot && slot != icon) DestroyIcon(slot);
  slot = icon;
}

}  // namespace win
