/*
 * Keeps images of one size as 32-bit pixel arrays and draws them with per-pixel alpha. A handle is
 * the address of a list owned by a process-wide map, and the public functions look it up there
 * before touching the list. Bitmaps and icons are turned into pixels when added; drawing copies
 * the stored pixels, recolours the copy if asked and hands it to one blending helper. The mutex
 * covers the map alone, so callers must not change or destroy a list while another thread uses it.
 */
#include "platform/win/controls/image_list.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/system.h"

namespace win {
namespace {

// Derives from the empty tag so that a plain pointer to it converts to an HIMAGELIST without
// exposing these fields.
struct ImageList : ImageListTag {
  int cx = 0, cy = 0;
  UINT flags = 0;
  COLORREF background = CLR_NONE;
  std::vector<std::vector<uint32_t>> images;  // premultiplied ARGB, cx * cy each
};

std::mutex& ListMutex() {
  static std::mutex m;
  return m;
}
std::map<HIMAGELIST, std::unique_ptr<ImageList>>& Lists() {
  static std::map<HIMAGELIST, std::unique_ptr<ImageList>> m;
  return m;
}

// The handle serves only as a map key and is not dereferenced, so an unknown or null one gives
// nullptr. The lock ends on return; the pointer stays good until ImageList_Destroy erases the
// entry.
ImageList* Find(HIMAGELIST h) {
  std::lock_guard lock(ListMutex());
  auto it = Lists().find(h);
  return it == Lists().end() ? nullptr : it->second.get();
}

// Swaps red and blue, as a COLORREF is 0x00BBGGRR and pixels are ARGB: 0x000080FF becomes
// 0x00FF8000. The alpha byte of the result is 0.
uint32_t ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Cuts a strip into images; keep(x, y) says whether the strip's pixel stays visible.
template <typename Keep>
int AddStrip(ImageList* l, HBITMAP image, Keep keep) {
  BitmapPixels src = GetBitmapPixels(image);
  if (!src.data || src.width < l->cx) return -1;
  int first = static_cast<int>(l->images.size());
  // Only whole images are cut: a strip 70 wide with cx 16 gives four, and its last 6 columns are
  // dropped.
  for (int left = 0; left + l->cx <= src.width; left += l->cx) {
    // Zero is fully transparent, so pixels refused by keep and rows below a bitmap shorter than cy
    // need no further work.
    std::vector<uint32_t> pixels(static_cast<size_t>(l->cx) * l->cy, 0);
    for (int y = 0; y < l->cy && y < src.height; ++y)
      for (int x = 0; x < l->cx; ++x) {
        uint32_t p = src.data[y * src.stride + left + x];
        if (!keep(left + x, y, p)) continue;
        // A bitmap without alpha has no meaningful top byte, so kept pixels are made opaque:
        // 0x00123456 is stored as 0xFF123456. Pixels with alpha are taken as they are and must
        // already be premultiplied.
        pixels[static_cast<size_t>(y) * l->cx + x] = src.alpha ? p : (0xFF000000u | (p & 0xFFFFFF));
      }
    l->images.push_back(std::move(pixels));
  }
  return first;
}

// Blends the image's pixels onto the DC through a temporary alpha bitmap.
BOOL Blit(HDC dc, int x, int y, int cx, int cy, const std::vector<uint32_t>& pixels) {
  HBITMAP bm = CreateImageBitmap(cx, cy, true);
  BitmapPixels dst = GetBitmapPixels(bm);
  for (int r = 0; r < cy; ++r)
    for (int c = 0; c < cx; ++c) dst.data[r * dst.stride + c] = pixels[static_cast<size_t>(r) * cx + c];
  MarkBitmapChanged(bm);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bm);
  // AC_SRC_ALPHA uses each pixel's own alpha and expects premultiplied colours; the constant 255
  // adds no further fading.
  BOOL ok = AlphaBlend(dc, x, y, cx, cy, mem, 0, 0, cx, cy, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  return ok;
}

// Moves each channel towards the other colour by percent and keeps the alpha. That colour is first
// scaled by the alpha, so the result stays premultiplied: red 64 at alpha 128, mixed 50 percent
// with red 255, gives (64 * 50 + 128 * 50) / 100 = 96.
uint32_t Mix(uint32_t p, uint32_t with, int percent) {
  uint32_t a = p >> 24;
  if (!a) return 0;
  auto ch = [&](int shift) {
    int v = static_cast<int>((p >> shift) & 0xFF), w = static_cast<int>(((with >> shift) & 0xFF) * a / 255);
    return static_cast<uint32_t>((v * (100 - percent) + w * percent) / 100) << shift;
  };
  return (a << 24) | ch(16) | ch(8) | ch(0);
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return nullptr;
  auto l = std::make_unique<ImageList>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  // Taken before the move below, which leaves l empty.
  HIMAGELIST h = l.get();
  std::lock_guard lock(ListMutex());
  Lists()[h] = std::move(l);
  return h;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  std::lock_guard lock(ListMutex());
  return Lists().erase(list) ? TRUE : FALSE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  ImageList* l = Find(list);
  if (!l) return -1;
  BitmapPixels m = mask ? GetBitmapPixels(mask) : BitmapPixels{};
  return AddStrip(l, image, [&](int x, int y, uint32_t) {
    // Mask coordinates run over the whole strip, not one image. Where the mask has no pixel, the
    // image's pixel is kept.
    if (!m.data || x >= m.width || y >= m.height) return true;
    return (m.data[y * m.stride + x] & 0xFFFFFF) != 0xFFFFFF;
  });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor) {
  ImageList* l = Find(list);
  if (!l) return -1;
  uint32_t key = ToPixel(maskColor);
  bool masked = l->flags & ILC_MASK;
  // The top byte is left out of the comparison because ToPixel leaves it 0 in the key.
  return AddStrip(l, image, [&](int, int, uint32_t p) { return !masked || (p & 0xFFFFFF) != key; });
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  ImageList* l = Find(list);
  // Index -1 passes as the request to append; other indexes must name an existing image.
  if (!l || !icon || index < -1 || index >= static_cast<int>(l->images.size())) return -1;
  HBITMAP canvas = CreateImageBitmap(l->cx, l->cy, true);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, canvas);
  DrawIconEx(mem, 0, 0, icon, l->cx, l->cy, 0, nullptr, DI_NORMAL);
  SelectObject(mem, old);
  DeleteDC(mem);
  BitmapPixels p = GetBitmapPixels(canvas);
  std::vector<uint32_t> pixels(static_cast<size_t>(l->cx) * l->cy);
  // Copied pixel by pixel because a bitmap row may be longer than cx, while the stored rows are
  // packed.
  for (int y = 0; y < l->cy; ++y)
    for (int x = 0; x < l->cx; ++x) pixels[static_cast<size_t>(y) * l->cx + x] = p.data[y * p.stride + x];
  DeleteObject(canvas);
  if (index == -1) {
    l->images.push_back(std::move(pixels));
    return static_cast<int>(l->images.size()) - 1;
  }
  l->images[index] = std::move(pixels);
  return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  ImageList* l = Find(list);
  if (!l) return FALSE;
  if (index == -1) {
    l->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
  // Later images move down by one, so indexes that callers hold beyond this one change their
  // meaning.
  l->images.erase(l->images.begin() + index);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  ImageList* l = Find(list);
  return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  ImageList* l = Find(list);
  if (!l) return FALSE;
  if (cx) *cx = l->cx;
  if (cy) *cy = l->cy;
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
  ImageList* l = Find(list);
  // The same value is the answer for a list that had no background colour.
  if (!l) return CLR_NONE;
  COLORREF old = l->background;
  l->background = color;
  return old;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  ImageList* l = Find(list);
  if (!l || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
  if (l->background != CLR_NONE && !(style & ILD_TRANSPARENT)) {
    HBRUSH b = CreateSolidBrush(l->background);
    RECT r{x, y, x + l->cx, y + l->cy};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // Works on a copy, so the effects below don't alter the stored image.
  std::vector<uint32_t> pixels = l->images[index];
  if (style & ILD_MASK) {
    // Partly transparent pixels become solid black too. The mask style takes precedence over
    // blending.
    for (uint32_t& p : pixels) p = (p >> 24) ? 0xFF000000u : 0;
  } else if (style & (ILD_BLEND50 | ILD_BLEND25)) {
    uint32_t hi = ToPixel(GetSysColor(COLOR_HIGHLIGHT));
    int percent = (style & ILD_BLEND50) ? 50 : 25;
    for (uint32_t& p : pixels) p = Mix(p, hi, percent);
  }
  return Blit(dc, x, y, l->cx, l->cy, pixels);
}

BOOL ImageList_DrawDisabled(HIMAGELIST list, int index, HDC dc, int x, int y) {
  ImageList* l = Find(list);
  if (!l || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
  std::vector<uint32_t> pixels = l->images[index];
  for (uint32_t& p : pixels) {
    uint32_t a = p >> 24;
    if (!a) continue;
    uint32_t grey = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
    // One third own brightness and two thirds 0xC0, scaled by alpha to stay premultiplied. Opaque
    // black becomes (0 + 384) / 3 = 128 and opaque white (255 + 384) / 3 = 213.
    grey = (grey + 2 * 0xC0 * a / 255) / 3;  // lighter
    p = (a << 24) | (grey << 16) | (grey << 8) | grey;
  }
  return Blit(dc, x, y, l->cx, l->cy, pixels);
}

}  // namespace win
