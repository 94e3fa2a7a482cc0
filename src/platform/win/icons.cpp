/*
 * Keeps icons and cursors in a mutex-guarded table that owns them, and draws them through a
 * temporary memory DC. Bitmaps are copied on the way in and on the way out, so an icon never
 * shares pixels with its callers. The mutex covers the table alone: an object found there is used
 * after the lock is released, so an icon must not be destroyed while another call is still working
 * with it.
 */
#include <map>
#include <memory>
#include <mutex>

#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_state.h"

namespace win {
namespace detail {
namespace {

std::mutex& IconMutex() {
  static std::mutex m;
  return m;
}
// Keyed by the object's address, which is also the handle: an unknown handle is just compared with
// the keys and not dereferenced.
std::map<IconObject*, std::unique_ptr<IconObject>>& Icons() {
  static std::map<IconObject*, std::unique_ptr<IconObject>> icons;
  return icons;
}

// Gives a new bitmap of the same size and kind, or null when the source has no pixels to read.
HBITMAP CopyBitmap(HBITMAP source) {
  BitmapPixels s = GetBitmapPixels(source);
  if (!s.data) return nullptr;
  HBITMAP copy = MakeBitmap(s.width, s.height, s.monochrome, s.alpha);
  BitmapPixels d = GetBitmapPixels(copy);
  // Rows are addressed through each bitmap's own stride, as the two need not be equal.
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) d.data[y * d.stride + x] = s.data[y * s.stride + x];
  MarkBitmapChanged(copy);
  return copy;
}

}  // namespace

IconObject* FindIcon(HICON icon) {
  std::lock_guard lock(IconMutex());
  auto it = Icons().find(static_cast<IconObject*>(icon));
  return it == Icons().end() ? nullptr : it->second.get();
}

}  // namespace detail

using namespace detail;

HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info || (!info->hbmColor && !info->hbmMask)) return nullptr;
  auto icon = std::make_unique<IconObject>();
  SIZE size{};
  if (!GetBitmapDimensionEx(info->hbmColor ? info->hbmColor : info->hbmMask, &size)) return nullptr;
  icon->width = size.cx;
  icon->height = size.cy;
  icon->isIcon = info->fIcon != 0;
  // A monochrome picture without colour holds its mask over its image: half the height shows.
  const int shownHeight = info->hbmColor ? size.cy : size.cy / 2;
  // An icon's hot spot is its centre whatever the caller passed: 32 x 32 with colour gives (16,
  // 16), and so does a lone 32 x 64 mask, whose shown height is 32.
  icon->hotX = icon->isIcon ? size.cx / 2 : static_cast<int>(info->xHotspot);
  icon->hotY = icon->isIcon ? shownHeight / 2 : static_cast<int>(info->yHotspot);
  if (info->hbmColor) icon->color = CopyBitmap(info->hbmColor);
  if (info->hbmMask) icon->mask = CopyBitmap(info->hbmMask);
  IconObject* raw = icon.get();
  std::lock_guard lock(IconMutex());
  Icons()[raw] = std::move(icon);
  return raw;
}

BOOL DestroyIcon(HICON icon) {
  // Takes the object out of the table under the lock and outlives it, so the bitmaps are deleted
  // with the mutex free; a second call with the same handle finds nothing and answers FALSE.
  std::unique_ptr<IconObject> doomed;
  {
    std::lock_guard lock(IconMutex());
    auto it = Icons().find(static_cast<IconObject*>(icon));
    if (it == Icons().end()) return FALSE;
    doomed = std::move(it->second);
    Icons().erase(it);
  }
  if (doomed->color) DeleteObject(doomed->color);
  if (doomed->mask) DeleteObject(doomed->mask);
  return TRUE;
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  IconObject* o = FindIcon(icon);
  if (!o || !info) return FALSE;
  info->fIcon = o->isIcon ? TRUE : FALSE;
  info->xHotspot = static_cast<DWORD>(o->hotX);
  info->yHotspot = static_cast<DWORD>(o->hotY);
  // The caller gets fresh copies and has to delete them; the icon's own bitmaps stay private.
  info->hbmColor = o->color ? CopyBitmap(o->color) : nullptr;
  info->hbmMask = o->mask ? CopyBitmap(o->mask) : nullptr;
  return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  IconObject* o = FindIcon(icon);
  if (!o || !FindDc(dc)) return FALSE;
  // A width or height of zero or less means the icon's own size, which is how DrawIcon asks for
  // it.
  if (width <= 0) width = o->width;
  if (height <= 0) height = o->height;
  HDC mem = CreateCompatibleDC(dc);
  bool alpha = o->color && GetBitmapPixels(o->color).alpha;
  // An alpha picture already says how much of each pixel shows, so its mask is left out. Otherwise
  // the mask is ANDed first: white keeps the destination, black clears it to 0 for the image. With
  // DI_MASK alone the mask itself is copied.
  if (o->mask && (flags & DI_MASK) && !alpha) {
    HGDIOBJ old = SelectObject(mem, o->mask);
    StretchBlt(dc, x, y, width, height, mem, 0, 0, o->width, o->height,
               (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
    SelectObject(mem, old);
  }
  if (o->color && (flags & DI_IMAGE)) {
    HGDIOBJ old = SelectObject(mem, o->color);
    if (alpha) {
      BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      AlphaBlend(dc, x, y, width, height, mem, 0, 0, o->width, o->height, bf);
    } else {
      // XOR completes the masked draw: over a cleared pixel 0 ^ image gives the image, and where
      // the mask kept the destination a black image pixel leaves it unchanged. Without the mask
      // step the image is simply copied.
      StretchBlt(dc, x, y, width, height, mem, 0, 0, o->width, o->height,
                 (o->mask && (flags & DI_MASK)) ? SRCINVERT : SRCCOPY);
    }
    // The icon's bitmap is deselected before the DC goes, since it has to be free for the next
    // draw.
    SelectObject(mem, old);
  }
  DeleteDC(mem);
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

}  // namespace win
