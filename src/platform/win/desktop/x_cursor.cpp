/*
 * Turns one of the program's cursor or icon pictures into an X cursor. MakeXCursor looks the
 * handle up and flattens the picture and its mask into one array of ARGB words. It then clamps the
 * hot spot and tries RenderCursor when the display has RENDER. A None from there, like a display
 * without the extension, leads on to TwoColourCursor, which works from the same pixels. No state
 * is kept between calls, and the cursor made belongs to the caller.
 */
#include "platform/win/desktop/x_cursor.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/gdi_state.h"

namespace win::detail {
namespace {

// An empty argb is the sign that there is no picture; the sizes may still be set then.
struct CursorPixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // premultiplied, rows of width
};

// Outside the mask, or without one, the answer is not set, so a colour picture with a smaller mask
// stays opaque there. Only the right and lower edges are checked: x and y must not be negative.
bool MaskSet(const BitmapPixels& mask, int x, int y) {
  return mask.data && x < mask.width && y < mask.height && (mask.data[y * mask.stride + x] & 0xFFFFFF) != 0;
}

// The icon's pixels as premultiplied ARGB: an alpha picture as it is; otherwise the mask
// (set = transparent) cuts the colour picture, or a monochrome cursor's mask over image.
CursorPixels ReadPixels(const IconObject& icon) {
  CursorPixels out;
  const BitmapPixels color = icon.color ? GetBitmapPixels(icon.color) : BitmapPixels{};
  const BitmapPixels mask = icon.mask ? GetBitmapPixels(icon.mask) : BitmapPixels{};
  out.width = icon.width;
  // Without a colour picture the mask holds two halves, one above the other. A mask 64 rows high
  // gives a cursor of 32 rows: row 5 takes its first bit from row 5 and its second from row 37.
  out.height = color.data ? icon.height : icon.height / 2;
  if (out.width <= 0 || out.height <= 0 || (!color.data && !mask.data)) return out;
  out.argb.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      uint32_t& p = out.argb[static_cast<size_t>(y) * out.width + x];
      if (color.data) {
        const uint32_t c = color.data[y * color.stride + x];
        if (color.alpha) p = c;
        else if (!MaskSet(mask, x, y)) p = 0xFF000000u | (c & 0xFFFFFF);
      } else {
        // The two bits give four cases: neither set is black, only the lower one white, only the
        // upper one transparent (p keeps its 0), both black.
        const bool keep = MaskSet(mask, x, y), invert = MaskSet(mask, x, y + out.height);
        // Inverting pixels show black: a display cursor cannot invert what lies under it.
        if (!keep) p = invert ? 0xFFFFFFFFu : 0xFF000000u;
        else if (invert) p = 0xFF000000u;
      }
    }
  }
  return out;
}

Cursor RenderCursor(Display* display, const CursorPixels& px, int hotX, int hotY) {
  XRenderPictFormat* format = XRenderFindStandardFormat(display, PictStandardARGB32);
  if (!format) return None;
  ::Window root = DefaultRootWindow(display);
  Pixmap pixmap = XCreatePixmap(display, root, static_cast<unsigned>(px.width), static_cast<unsigned>(px.height), 32);
  // A GC fits only drawables of the depth it was made for, so it is made on the 32-bit pixmap, not
  // on the root window.
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  std::vector<uint32_t> copy = px.argb;
  XImage* image = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)), 32, ZPixmap, 0,
                               reinterpret_cast<char*>(copy.data()), static_cast<unsigned>(px.width),
                               static_cast<unsigned>(px.height), 32, px.width * 4);
  Cursor cursor = None;
  if (image) {
    // The pixels are words in this machine's own order.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(px.width), static_cast<unsigned>(px.height));
    // XDestroyImage frees the data it still points to, so the pointer must be cleared before that
    // call.
    image->data = nullptr;  // the pixels belong to the vector
    XDestroyImage(image);
    Picture picture = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
    cursor = XRenderCreateCursor(display, picture, static_cast<unsigned>(hotX), static_cast<unsigned>(hotY));
    XRenderFreePicture(display, picture);
  }
  // The server keeps what the cursor needs, so the picture, GC and pixmap can go while the cursor
  // lives on.
  XFreeGC(display, gc);
  XFreePixmap(display, pixmap);
  return cursor;
}

// Without RENDER: dark pixels black, light ones white, transparent ones left out.
Cursor TwoColourCursor(Display* display, const CursorPixels& px, int hotX, int hotY) {
  // Bitmap rows are padded to whole bytes, so 17 pixels take 3. The lowest bit is the leftmost
  // pixel: x = 10 is bit 2 of byte 1.
  const int rowBytes = (px.width + 7) / 8;
  std::vector<char> source(static_cast<size_t>(rowBytes) * px.height, 0), mask(source.size(), 0);
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x) {
      const uint32_t p = px.argb[static_cast<size_t>(y) * px.width + x];
      // Less than half opaque counts as transparent; both bits stay 0.
      if ((p >> 24) < 0x80) continue;
      const size_t at = static_cast<size_t>(y) * rowBytes + x / 8;
      mask[at] = static_cast<char>(mask[at] | (1 << (x % 8)));
      const int light = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
      // A set source bit shows the foreground, passed as black below. The limit is an average of
      // 128 per channel: 200, 100, 50 sum to 350, under 384, and turn black.
      if (light < 3 * 128) source[at] = static_cast<char>(source[at] | (1 << (x % 8)));
    }
  ::Window root = DefaultRootWindow(display);
  Pixmap src = XCreateBitmapFromData(display, root, source.data(), static_cast<unsigned>(px.width), static_cast<unsigned>(px.height));
  Pixmap msk = XCreateBitmapFromData(display, root, mask.data(), static_cast<unsigned>(px.width), static_cast<unsigned>(px.height));
  XColor black{}, white{};
  white.red = white.green = white.blue = 0xFFFF;
  Cursor cursor = XCreatePixmapCursor(display, src, msk, &black, &white, static_cast<unsigned>(hotX), static_cast<unsigned>(hotY));
  XFreePixmap(display, src);
  XFreePixmap(display, msk);
  return cursor;
}

}  // namespace

Cursor MakeXCursor(Display* display, HCURSOR handle) {
  IconObject* icon = FindIcon(handle);
  if (!icon) return None;
  const CursorPixels px = ReadPixels(*icon);
  if (px.argb.empty()) return None;
  // X refuses a hot spot outside the picture. The check for empty pixels has to come first, as it
  // ensures that width and height are at least 1 and the clamp ranges are valid.
  const int hotX = std::clamp(icon->hotX, 0, px.width - 1), hotY = std::clamp(icon->hotY, 0, px.height - 1);
  int eventBase = 0, errorBase = 0;
  if (XRenderQueryExtension(display, &eventBase, &errorBase)) {
    if (Cursor c = RenderCursor(display, px, hotX, hotY)) return c;
  }
  return TwoColourCursor(display, px, hotX, hotY);
}

}  // namespace win::detail
