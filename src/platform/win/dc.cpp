/*
 * Keeps device contexts in a table keyed by handle and implements the calls that create, change,
 * save and delete them. Most calls look the handle up with FindDc and then read or change its
 * DcAttributes. Logical coordinates pass through MapX and MapY into device coordinates, where clip
 * regions are kept. ResolveTarget turns a context into a cairo surface, an origin on it and a
 * visible area, which the pixel and visibility calls use. The table lock covers table access only,
 * not later use of a context, and bitmaps in memory contexts carry a count of the selections that
 * hold them.
 */
#include "platform/win/dc.h"

#include <cmath>
#include <map>
#include <mutex>

#include "platform/win/constants.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_state.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win {
namespace detail {
namespace {

// Not recursive, so code that holds it must not call FindDc, AddDc or DeleteDC, which each lock it
// again.
std::mutex& DcMutex() {
  static std::mutex m;
  return m;
}
// Owns the contexts. Because the map stores unique_ptr, a context keeps its address while other
// entries are added or removed.
std::map<uintptr_t, std::unique_ptr<DeviceContext>>& DcTable() {
  static std::map<uintptr_t, std::unique_ptr<DeviceContext>> t;
  return t;
}
uintptr_t g_nextDc = 0x40000000;

HDC AddDc(std::unique_ptr<DeviceContext> dc) {
  std::lock_guard lock(DcMutex());
  // The counter moves before use, so the first handle is 0x40000010 and the next 0x40000020.
  // Handles are not recycled after a delete, so a stale one finds no entry instead of someone
  // else's context.
  g_nextDc += 0x10;
  DcTable()[g_nextDc] = std::move(dc);
  return reinterpret_cast<HDC>(g_nextDc);
}

void InitAttributes(DcAttributes& a) {
  a.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  a.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  a.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Counts one more holder of the bitmap: either the current selection of a memory DC or a saved
// state. Pair each call with Release.
void Retain(HBITMAP b) {
  if (BitmapData* d = BitmapOf(b)) ++d->selectedIn;
}
void Release(HBITMAP b) {
  // The count stops at zero. CreateCompatibleDC places its first bitmap without Retain, so a
  // release can arrive when nothing was counted.
  if (BitmapData* d = BitmapOf(b); d && d->selectedIn > 0) --d->selectedIn;
}

cairo_surface_t* ScreenSurface() {
  // Built on the first call and then shared by all screen DCs, so its size stays at the metrics
  // read at that moment and drawings from one DC remain visible to the next.
  static cairo_surface_t* screen = [] {
    cairo_surface_t* s = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.23, 0.43, 0.65);
    cairo_paint(cr);
    // Only the drawing context goes; the surface itself is returned and lives on in the static.
    cairo_destroy(cr);
    return s;
  }();
  return screen;
}

// Everything a clip operation can reach, for "no clip set".
const RECT kEverything{-1000000, -1000000, 1000000, 1000000};

// Halves go toward positive infinity: 2.5 gives 3 and -2.5 gives -2. A plain cast would cut toward
// zero and shift negative coordinates differently from positive ones.
int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Region result code shared by the clip calls: no rectangles, exactly one, or several.
int Complexity(const RectSet& s) {
  if (s.Empty()) return NULLREGION;
  return s.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// Returns a borrowed pointer, or null for a null or unknown handle. The lock ends on return, so
// the pointer is good only until DeleteDC removes that context.
DeviceContext* FindDc(HDC dc) {
  if (!dc) return nullptr;
  std::lock_guard lock(DcMutex());
  auto it = DcTable().find(reinterpret_cast<uintptr_t>(dc));
  return it == DcTable().end() ? nullptr : it->second.get();
}

// Logical to device, left unrounded so that callers decide when to round. With a window extent of
// 100, a viewport extent of 96 and both origins 0, x = 50 gives 48.
double MapX(const DcAttributes& a, double x) {
  if (a.mapMode == MM_TEXT) return x - a.windowOrg.x + a.viewportOrg.x;
  return (x - a.windowOrg.x) * a.viewportExt.cx / a.windowExt.cx + a.viewportOrg.x;
}
double MapY(const DcAttributes& a, double y) {
  if (a.mapMode == MM_TEXT) return y - a.windowOrg.y + a.viewportOrg.y;
  // With a viewport extent of -96 and a window extent of 100, y = 50 gives -48: a negative extent
  // turns the axis over.
  return (y - a.windowOrg.y) * a.viewportExt.cy / a.windowExt.cy + a.viewportOrg.y;
}
// For distances rather than positions: the origins are left out, so a width does not change when
// an origin moves.
double ScaleX(const DcAttributes& a, double dx) {
  return a.mapMode == MM_TEXT ? dx : dx * a.viewportExt.cx / a.windowExt.cx;
}
double ScaleY(const DcAttributes& a, double dy) {
  return a.mapMode == MM_TEXT ? dy : dy * a.viewportExt.cy / a.windowExt.cy;
}

// Fills in where drawing goes. The visible area is in the DC's own device coordinates; originX and
// originY must be added to reach a surface pixel. On failure the target may already have been
// reset, so use it only after true.
bool ResolveTarget(HDC dc, DrawTarget* out, bool pixels) {
  DeviceContext* d = FindDc(dc);
  if (!d || !out) return false;
  *out = DrawTarget{};
  if (d->printer) {
    if (!ResolvePrinterTarget(d, out, pixels)) return false;
  } else if (d->memory) {
    // A memory DC draws straight on its selected bitmap, with the visible area spanning the whole
    // bitmap.
    BitmapData* b = BitmapOf(d->a.bitmap);
    if (!b) return false;
    out->surface = b->surface;
    out->monochrome = b->monochrome;
    out->visible = RectSet(RECT{0, 0, cairo_image_surface_get_width(b->surface),
                                cairo_image_surface_get_height(b->surface)});
  } else if (d->window) {
    Window* w = WindowOf(d->window);
    if (!w) return false;
    // Child windows have no surface of their own here: they draw on the top-level window's surface
    // at an offset.
    Window* top = TopLevelOf(w);
    out->surface = EnsureSurface(top);
    POINT o = ClientOffsetInRoot(w);
    if (d->whole) {
      // Moves the origin from the client corner to the window corner. A client offset of (104,
      // 130) with client.left 4 and client.top 30 gives (100, 100), and the visible area then
      // spans the full window size.
      o.x -= w->client.left;
      o.y -= w->client.top;
      out->visible = RectSet(RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top});
    } else {
      out->visible = VisibleClient(w);
    }
    out->originX = o.x;
    out->originY = o.y;
  } else {
    out->surface = ScreenSurface();
    out->visible = RectSet(RECT{0, 0, cairo_image_surface_get_width(out->surface),
                                cairo_image_surface_get_height(out->surface)});
  }
  // The paint area and the caller's clip are stored apart and both narrow the result, so selecting
  // or removing a clip during painting cannot widen drawing beyond the paint area.
  if (d->hasPaintClip) out->visible = RectSet::Combine(out->visible, d->paintClip, RGN_AND);
  if (d->a.hasClip) out->visible = RectSet::Combine(out->visible, d->a.clip, RGN_AND);
  return true;
}

HDC GetDCForPaint(HWND hwnd, const RectSet& area) {
  Window* w = WindowOf(hwnd);
  if (!w) return nullptr;
  HDC dc = GetDC(hwnd);
  if (DeviceContext* d = FindDc(dc)) {
    d->paint = true;
    // This limit lies outside the DcAttributes, so SaveDC and RestoreDC do not touch it.
    d->hasPaintClip = true;
    d->paintClip = area;
  }
  return dc;
}

void EndPaintDC(HWND hwnd, HDC dc) {
  if (DeviceContext* d = FindDc(dc)) {
    // The paint state must be cleared before the release, because a window's own DC survives
    // ReleaseDC and would otherwise stay limited to the old paint area.
    d->paint = false;
    d->hasPaintClip = false;
    d->paintClip.Clear();
  }
  ReleaseDC(hwnd, dc);
}

void FreeOwnDc(Window* w) {
  if (!w->ownDc) return;
  HDC dc = w->ownDc;
  w->ownDc = nullptr;
  // DeleteDC refuses a context still marked as owned, so the mark has to come off first.
  if (DeviceContext* d = FindDc(dc)) d->ownDc = false;
  DeleteDC(dc);
}

}  // namespace detail

using namespace detail;

HDC GetDC(HWND hwnd) {
  Window* w = nullptr;
  if (hwnd) {
    w = WindowOf(hwnd);
    if (!w) return nullptr;
    // An owned DC is handed out again as it is, with the attributes left from its last use. Other
    // calls get a new context with fresh defaults.
    if (w->ownDc) return w->ownDc;
  }
  auto d = std::make_unique<DeviceContext>();
  d->window = hwnd;
  InitAttributes(d->a);
  bool own = w && (w->cls->wc.style & CS_OWNDC);
  d->ownDc = own;
  // The context is moved into the table here, so d must not be used afterwards; this is why the
  // flag is kept in own.
  HDC dc = AddDc(std::move(d));
  if (own) w->ownDc = dc;
  return dc;
}

HDC GetWindowDC(HWND hwnd) {
  // When no window is found, a null handle gets the screen DC and any other handle fails.
  if (!WindowOf(hwnd)) return hwnd ? nullptr : GetDC(nullptr);
  auto d = std::make_unique<DeviceContext>();
  d->window = hwnd;
  d->whole = true;
  InitAttributes(d->a);
  return AddDc(std::move(d));
}

// The window argument plays no part; the context alone decides. For a DC that is not owned,
// releasing means deleting, so its handle is dead afterwards.
int ReleaseDC(HWND, HDC dc) {
  DeviceContext* d = FindDc(dc);
  if (!d) return 0;
  if (d->ownDc) return 1;  // kept for the window's life
  DeleteDC(dc);
  return 1;
}

HDC CreateCompatibleDC(HDC) {
  auto d = std::make_unique<DeviceContext>();
  d->memory = true;
  InitAttributes(d->a);
  // Set directly rather than through SelectObject, so this first selection is not counted by
  // Retain.
  d->a.bitmap = static_cast<HBITMAP>(GetStockObject(-1));
  return AddDc(std::move(d));
}

// Fails for an unknown handle, which includes one already deleted, and for a window's own DC,
// which goes through FreeOwnDc.
BOOL DeleteDC(HDC dc) {
  std::unique_ptr<DeviceContext> doomed;
  {
    std::lock_guard lock(DcMutex());
    auto it = DcTable().find(reinterpret_cast<uintptr_t>(dc));
    if (it == DcTable().end()) return FALSE;
    if (it->second->ownDc) return FALSE;
    // Ownership leaves the table under the lock, while the bitmap releases and the destruction of
    // the context happen after it is dropped.
    doomed = std::move(it->second);
    DcTable().erase(it);
  }
  if (doomed->memory) Release(doomed->a.bitmap);
  // Saved states that were never restored hold their bitmaps too, so their counts are given back
  // along with the current one.
  for (auto& s : doomed->saved)
    if (doomed->memory) Release(s.bitmap);
  return TRUE;
}

HWND WindowFromDC(HDC dc) {
  DeviceContext* d = FindDc(dc);
  return d ? d->window : nullptr;
}

int SaveDC(HDC dc) {
  DeviceContext* d = FindDc(dc);
  if (!d) return 0;
  // The whole attribute set is copied, including mapping and clip. The bitmap now has two holders,
  // the current state and the saved one, hence the extra Retain.
  d->saved.push_back(d->a);
  if (d->memory) Retain(d->a.bitmap);
  return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int level) {
  DeviceContext* d = FindDc(dc);
  if (!d || d->saved.empty()) return FALSE;
  int count = static_cast<int>(d->saved.size());
  // Negative levels count back from the newest. With 3 saved states, -1 gives 3 and undoes one
  // save, while -3 gives 1 and undoes all three. Level 0 falls outside the range and fails.
  int target = level < 0 ? count + level + 1 : level;
  if (target < 1 || target > count) return FALSE;
  while (static_cast<int>(d->saved.size()) >= target) {
    // Only the outgoing bitmap is released. The saved state's count passes to the current state
    // with the copy, so no Retain is needed.
    if (d->memory) Release(d->a.bitmap);
    d->a = d->saved.back();
    d->saved.pop_back();
  }
  return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* d = FindDc(dc);
  GdiObject* o = FindGdi(object);
  if (!d || !o) return nullptr;
  switch (o->kind) {
    case GdiKind::Pen: {
      HGDIOBJ old = d->a.pen;
      d->a.pen = static_cast<HPEN>(object);
      return old;
    }
    case GdiKind::Brush: {
      HGDIOBJ old = d->a.brush;
      d->a.brush = static_cast<HBRUSH>(object);
      return old;
    }
    case GdiKind::Font: {
      HGDIOBJ old = d->a.font;
      d->a.font = static_cast<HFONT>(object);
      return old;
    }
    case GdiKind::Bitmap: {
      // Only memory DCs take bitmaps; the others get their surface from a window, the screen or
      // the printer.
      if (!d->memory) return nullptr;
      HBITMAP old = d->a.bitmap;
      // Retain comes before Release so that selecting the bitmap already in place goes from 1 to 2
      // and back to 1, never through 0.
      Retain(static_cast<HBITMAP>(object));
      Release(old);
      d->a.bitmap = static_cast<HBITMAP>(object);
      return old;
    }
    case GdiKind::Region:
      // Regions answer with the complexity code cast to a handle, not with a previous object, so
      // the result must not be selected back.
      return reinterpret_cast<HGDIOBJ>(
          static_cast<uintptr_t>(SelectClipRgn(dc, static_cast<HRGN>(object))));
  }
  return nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
  DeviceContext* d = FindDc(dc);
  if (!d) return nullptr;
  switch (kind) {
    case OBJ_PEN: return d->a.pen;
    case OBJ_BRUSH: return d->a.brush;
    case OBJ_FONT: return d->a.font;
    case OBJ_BITMAP: return d->a.bitmap;
    default: return nullptr;
  }
}

// Generates a setter that returns the old value and its getter. Both return bad for an unknown
// handle, and the setter stores the value without checking it.
#define TW_DC_ATTRIBUTE(Setter, Getter, Type, field, bad)     \
  Type Setter(HDC dc, Type value) {                           \
    DeviceContext* d = FindDc(dc);                            \
    if (!d) return bad;                                       \
    Type old = d->a.field;                                    \
    d->a.field = value;                                       \
    return old;                                               \
  }                                                           \
  Type Getter(HDC dc) {                                       \
    DeviceContext* d = FindDc(dc);                            \
    return d ? d->a.field : bad;                              \
  }

// The failure value varies by attribute: text alignment uses all bits set because 0 is a valid
// alignment.
TW_DC_ATTRIBUTE(SetTextColor, GetTextColor, COLORREF, textColor, CLR_INVALID)
TW_DC_ATTRIBUTE(SetBkColor, GetBkColor, COLORREF, bkColor, CLR_INVALID)
TW_DC_ATTRIBUTE(SetBkMode, GetBkMode, int, bkMode, 0)
TW_DC_ATTRIBUTE(SetROP2, GetROP2, int, rop2, 0)
TW_DC_ATTRIBUTE(SetTextAlign, GetTextAlign, UINT, textAlign, 0xFFFFFFFF)
#undef TW_DC_ATTRIBUTE

int SetStretchBltMode(HDC dc, int mode) {
  DeviceContext* d = FindDc(dc);
  if (!d) return 0;
  int old = d->a.stretchMode;
  d->a.stretchMode = mode;
  return old;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  if (old) *old = d->a.brushOrigin;
  d->a.brushOrigin = POINT{x, y};
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  if (old) *old = d->a.position;
  d->a.position = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* point) {
  DeviceContext* d = FindDc(dc);
  if (!d || !point) return FALSE;
  *point = d->a.position;
  return TRUE;
}

int SetMapMode(HDC dc, int mode) {
  DeviceContext* d = FindDc(dc);
  // Relies on the mode constants being consecutive from MM_TEXT to MM_ANISOTROPIC. Since 0 is not
  // a mode, it can signal failure.
  if (!d || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = d->a.mapMode;
  d->a.mapMode = mode;
  // Fixed modes: logical units per inch against 96 device pixels per inch, y growing upward.
  int perInch = 0;
  switch (mode) {
    case MM_TEXT:
      // MapX ignores extents in this mode, but a later switch to isotropic or anisotropic keeps
      // them and so starts at one unit per pixel.
      d->a.windowExt = SIZE{1, 1};
      d->a.viewportExt = SIZE{1, 1};
      break;
    case MM_LOMETRIC: perInch = 254; break;
    case MM_HIMETRIC: perInch = 2540; break;
    case MM_LOENGLISH: perInch = 100; break;
    case MM_HIENGLISH: perInch = 1000; break;
    case MM_TWIPS: perInch = 1440; break;
    default: break;  // isotropic and anisotropic keep the extents
  }
  if (perInch) {
    // For MM_LOMETRIC this makes 254 units cover 96 pixels. Origins are left alone, so with both
    // at zero, positive y lies above the top edge.
    d->a.windowExt = SIZE{perInch, perInch};
    d->a.viewportExt = SIZE{96, -96};
  }
  return old;
}

int GetMapMode(HDC dc) {
  DeviceContext* d = FindDc(dc);
  return d ? d->a.mapMode : 0;
}

// Isotropic mode keeps one scale for both axes: the smaller one wins.
static void AdjustIsotropic(DcAttributes& a) {
  if (a.mapMode != MM_ISOTROPIC) return;
  double sx = std::fabs(static_cast<double>(a.viewportExt.cx) / a.windowExt.cx);
  double sy = std::fabs(static_cast<double>(a.viewportExt.cy) / a.windowExt.cy);
  // Only the viewport is changed, and it keeps its sign. A window of 100 x 100 with a viewport of
  // 200 x 50 has scales 2 and 0.5, so the viewport width becomes 100 * 0.5 = 50. The shrunken
  // value is stored, so set the window extent before the viewport extent.
  if (sx > sy) {
    int v = Round(std::fabs(static_cast<double>(a.windowExt.cx)) * sy);
    a.viewportExt.cx = a.viewportExt.cx < 0 ? -v : v;
  } else if (sy > sx) {
    int v = Round(std::fabs(static_cast<double>(a.windowExt.cy)) * sx);
    a.viewportExt.cy = a.viewportExt.cy < 0 ? -v : v;
  }
}

namespace {

// Window and viewport origins share one rule, as do their extents.
BOOL SetOrigin(HDC dc, POINT DcAttributes::*origin, int x, int y, POINT* old) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  if (old) *old = d->a.*origin;
  d->a.*origin = POINT{x, y};
  return TRUE;
}

// Extents change only in the isotropic and anisotropic modes; a zero extent is refused.
BOOL SetExtent(HDC dc, SIZE DcAttributes::*extent, int x, int y, SIZE* old) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  // Written before the checks, so the caller gets the current extent even when the mode makes the
  // call a no-op that still returns TRUE.
  if (old) *old = d->a.*extent;
  if (d->a.mapMode != MM_ISOTROPIC && d->a.mapMode != MM_ANISOTROPIC) return TRUE;
  // Zero must stay out because both extents serve as divisors: the window's in MapX and MapY, the
  // viewport's in DPtoLP.
  if (x == 0 || y == 0) return FALSE;
  d->a.*extent = SIZE{x, y};
  AdjustIsotropic(d->a);
  return TRUE;
}

}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) {
  return SetOrigin(dc, &DcAttributes::windowOrg, x, y, old);
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
  return SetOrigin(dc, &DcAttributes::viewportOrg, x, y, old);
}

BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old) {
  return SetExtent(dc, &DcAttributes::windowExt, x, y, old);
}

BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old) {
  return SetExtent(dc, &DcAttributes::viewportExt, x, y, old);
}

BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  // The setter reports the origin from before the move through old.
  return SetWindowOrgEx(dc, d->a.windowOrg.x + dx, d->a.windowOrg.y + dy, old);
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  return SetViewportOrgEx(dc, d->a.viewportOrg.x + dx, d->a.viewportOrg.y + dy, old);
}

BOOL GetWindowOrgEx(HDC dc, POINT* point) {
  DeviceContext* d = FindDc(dc);
  if (!d || !point) return FALSE;
  *point = d->a.windowOrg;
  return TRUE;
}

BOOL GetWindowExtEx(HDC dc, SIZE* size) {
  DeviceContext* d = FindDc(dc);
  if (!d || !size) return FALSE;
  *size = d->a.windowExt;
  return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* point) {
  DeviceContext* d = FindDc(dc);
  if (!d || !point) return FALSE;
  *point = d->a.viewportOrg;
  return TRUE;
}

BOOL GetViewportExtEx(HDC dc, SIZE* size) {
  DeviceContext* d = FindDc(dc);
  if (!d || !size) return FALSE;
  *size = d->a.viewportExt;
  return TRUE;
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
  DeviceContext* d = FindDc(dc);
  if (!d || !points) return FALSE;
  const DcAttributes& a = d->a;
  for (int i = 0; i < count; ++i) {
    if (a.mapMode == MM_TEXT) {
      points[i].x = points[i].x - a.viewportOrg.x + a.windowOrg.x;
      points[i].y = points[i].y - a.viewportOrg.y + a.windowOrg.y;
    } else {
      // Inverse of MapX: take off the viewport origin, scale back, then add the window origin.
      // With extents 100 and 96 and origins 0, device 48 gives 48 * 100 / 96 = 50. Going through
      // double avoids overflow and early truncation in the product.
      points[i].x = Round(static_cast<double>(points[i].x - a.viewportOrg.x) * a.windowExt.cx /
                          a.viewportExt.cx) + a.windowOrg.x;
      points[i].y = Round(static_cast<double>(points[i].y - a.viewportOrg.y) * a.windowExt.cy /
                          a.viewportExt.cy) + a.windowOrg.y;
    }
  }
  return TRUE;
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
  DeviceContext* d = FindDc(dc);
  if (!d || !points) return FALSE;
  for (int i = 0; i < count; ++i) {
    // Points are converted in place, so the originals are lost.
    points[i].x = Round(MapX(d->a, points[i].x));
    points[i].y = Round(MapY(d->a, points[i].y));
  }
  return TRUE;
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  DeviceContext* d = FindDc(dc);
  if (!d) return ERROR;
  if (!region) {
    // A null region means "remove the clip", which makes sense only as a copy; the combining modes
    // need a real region.
    if (mode != RGN_COPY) return ERROR;
    d->a.hasClip = false;
    d->a.clip.Clear();
    return SIMPLEREGION;
  }
  GdiObject* r = FindGdi(region, GdiKind::Region);
  if (!r) return ERROR;
  // With no clip set, combining starts from the huge rectangle, so RGN_DIFF leaves everything
  // except the region.
  RectSet current = d->a.hasClip ? d->a.clip : RectSet(kEverything);
  d->a.clip = mode == RGN_COPY ? r->region : RectSet::Combine(current, r->region, mode);
  d->a.hasClip = true;
  return Complexity(d->a.clip);
}

static RECT LogicalToDeviceRect(const DcAttributes& a, int left, int top, int right, int bottom) {
  int l = Round(MapX(a, left)), r = Round(MapX(a, right));
  int t = Round(MapY(a, top)), b = Round(MapY(a, bottom));
  // A negative extent can swap the edges, so they are put in order again: top 10 and bottom 50 at
  // scale -0.96 become -10 and -48, stored as top -48 and bottom -10.
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* d = FindDc(dc);
  if (!d) return ERROR;
  // Mapped once, now. The clip is kept in device coordinates, so later changes of origin or
  // mapping mode do not move it.
  RECT r = LogicalToDeviceRect(d->a, left, top, right, bottom);
  RectSet current = d->a.hasClip ? d->a.clip : RectSet(kEverything);
  d->a.clip = current.Intersected(r);
  d->a.hasClip = true;
  return Complexity(d->a.clip);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* d = FindDc(dc);
  if (!d) return ERROR;
  RECT r = LogicalToDeviceRect(d->a, left, top, right, bottom);
  // Subtracting needs something to cut from, so an unset clip first becomes the huge rectangle.
  if (!d->a.hasClip) d->a.clip = RectSet(kEverything);
  d->a.clip.Subtract(r);
  d->a.hasClip = true;
  return Complexity(d->a.clip);
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
  DeviceContext* d = FindDc(dc);
  if (!d) return ERROR;
  if (!d->a.hasClip) return SIMPLEREGION;
  // The offset is a distance, so it is scaled without origins. In MM_LOENGLISH, dy = 100 moves the
  // clip by -96 device pixels.
  d->a.clip.Offset(Round(ScaleX(d->a, dx)), Round(ScaleY(d->a, dy)));
  return Complexity(d->a.clip);
}

int GetClipBox(HDC dc, RECT* rect) {
  DrawTarget t;
  if (!ResolveTarget(dc, &t) || !rect) return ERROR;
  RECT box = t.visible.Box();
  POINT p[2] = {{box.left, box.top}, {box.right, box.bottom}};
  // Converting back to logical units can turn the box over when an axis is flipped, hence the min
  // and max below.
  DPtoLP(dc, p, 2);
  *rect = RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
               std::max(p[0].y, p[1].y)};
  return Complexity(t.visible);
}

int GetClipRgn(HDC dc, HRGN region) {
  DeviceContext* d = FindDc(dc);
  GdiObject* r = FindGdi(region, GdiKind::Region);
  if (!d || !r) return -1;
  // The caller's region is left untouched when there is no clip. Only the clip set on the DC
  // counts here, not the paint area or the window's visible part.
  if (!d->a.hasClip) return 0;
  r->region = d->a.clip;
  return 1;
}

BOOL PtVisible(HDC dc, int x, int y) {
  DrawTarget t;
  DeviceContext* d = FindDc(dc);
  if (!d || !ResolveTarget(dc, &t)) return FALSE;
  // The visible area is in DC device coordinates, so the point is mapped but the surface origin is
  // not added.
  return t.visible.Contains(Round(MapX(d->a, x)), Round(MapY(d->a, y)));
}

BOOL RectVisible(HDC dc, const RECT* rect) {
  DrawTarget t;
  DeviceContext* d = FindDc(dc);
  if (!d || !rect || !ResolveTarget(dc, &t)) return FALSE;
  return t.visible.Overlaps(LogicalToDeviceRect(d->a, rect->left, rect->top, rect->right,
                                                rect->bottom));
}

int GetDeviceCaps(HDC dc, int index) {
  int value = 0;
  // A printer's answer takes precedence; otherwise the screen values below apply to window and
  // memory DCs alike.
  if (PrinterDeviceCaps(FindDc(dc), index, &value)) return value;
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  switch (index) {
    case HORZRES: return cx;
    case VERTRES: return cy;
    // Pixels to millimetres at 96 per inch: 960 pixels give 960 * 25.4 / 96 = 254.
    case HORZSIZE: return Round(cx * 25.4 / 96);
    case VERTSIZE: return Round(cy * 25.4 / 96);
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    default: return 0;
  }
}

COLORREF GetPixel(HDC dc, int x, int y) {
  DrawTarget t;
  DeviceContext* d = FindDc(dc);
  if (!d || !ResolveTarget(dc, &t)) return CLR_INVALID;
  int dx = Round(MapX(d->a, x)), dy = Round(MapY(d->a, y));
  if (!t.visible.Contains(dx, dy)) return CLR_INVALID;
  // Visibility is tested before the origin is added, and the surface bounds after it, because each
  // check works in its own coordinates. The second keeps the direct memory access below inside the
  // image.
  int sx = dx + t.originX, sy = dy + t.originY;
  if (sx < 0 || sy < 0 || sx >= cairo_image_surface_get_width(t.surface) ||
      sy >= cairo_image_surface_get_height(t.surface))
    return CLR_INVALID;
  // Cairo requires a flush before its pixel memory is accessed directly, so that pending drawing
  // is included.
  cairo_surface_flush(t.surface);
  // The stride is in bytes, so the row offset is added before the cast to 32-bit pixels.
  auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(t.surface) +
                                          sy * cairo_image_surface_get_stride(t.surface));
  return FromPixel(row[sx] & 0xFFFFFF);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  DrawTarget t;
  DeviceContext* d = FindDc(dc);
  if (!d || !ResolveTarget(dc, &t)) return CLR_INVALID;
  int dx = Round(MapX(d->a, x)), dy = Round(MapY(d->a, y));
  if (!t.visible.Contains(dx, dy)) return CLR_INVALID;
  int sx = dx + t.originX, sy = dy + t.originY;
  if (sx < 0 || sy < 0 || sx >= cairo_image_surface_get_width(t.surface) ||
      sy >= cairo_image_surface_get_height(t.surface))
    return CLR_INVALID;
  cairo_surface_flush(t.surface);
  auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(t.surface) +
                                          sy * cairo_image_surface_get_stride(t.surface));
  uint32_t px = ToPixel(color);
  // Monochrome targets hold only black and white. Grey 128 sums to 384 and becomes white; grey 127
  // sums to 381 and becomes black.
  if (t.monochrome) px = (GetRValue(color) + GetGValue(color) + GetBValue(color)) >= 384 ? 0xFFFFFF : 0;
  // The top byte of the stored pixel is kept; only the 24 colour bits are replaced.
  row[sx] = (row[sx] & 0xFF000000) | px;
  // Tells cairo that the memory changed behind its back, so that it drops anything cached from the
  // old contents.
  cairo_surface_mark_dirty(t.surface);
  // Returns the colour actually stored, which on a monochrome target can differ from the one asked
  // for.
  return FromPixel(px);
}

}  // namespace win
