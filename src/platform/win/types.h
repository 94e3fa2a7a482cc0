/*
 * Defines the vocabulary the windowing code shares: integer aliases of fixed width, handle types,
 * plain records and packing helpers. LONG and DWORD are 32 bits whatever the platform's own long
 * is, while WPARAM and LPARAM are as wide as a pointer, because messages carry handles and the
 * addresses of records in them. The records start from default values, so a caller fills in just
 * the fields it needs. The packing helpers cut each half to 16 bits, and the coordinate readers
 * extend the sign again.
 */
#pragma once
// Handles, records and small helpers of our window-system stand-in. Handles are opaque
// pointer-sized values handed out by this layer; they are never dereferenced by callers.
#include <cstdint>

namespace win {

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using UINT_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using ATOM = uint16_t;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// Tag types keep the handle kinds apart while letting every GDI kind pass as HGDIOBJ.
struct WindowTag {};
struct DcTag {};
// The GDI tags derive from this one, so their handles convert to HGDIOBJ implicitly; going back to
// the specific kind takes a cast.
struct GdiTag {};
struct PenTag : GdiTag {};
struct BrushTag : GdiTag {};
struct FontTag : GdiTag {};
struct BitmapTag : GdiTag {};
struct RegionTag : GdiTag {};
// Not a GDI tag, so an icon does not convert to HGDIOBJ. HICON and HCURSOR share it and are
// interchangeable.
struct IconTag {};
struct InstanceTag {};
struct MenuTag {};

using HWND = WindowTag*;
using HDC = DcTag*;
using HGDIOBJ = GdiTag*;
using HPEN = PenTag*;
using HBRUSH = BrushTag*;
using HFONT = FontTag*;
using HBITMAP = BitmapTag*;
using HRGN = RegionTag*;
using HICON = IconTag*;
using HCURSOR = IconTag*;
using HINSTANCE = InstanceTag*;
using HMENU = MenuTag*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

struct POINT {
  LONG x = 0;
  LONG y = 0;
};
struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};
// The right and bottom edges lie just outside, so the width is right - left and a rectangle with
// equal edges is empty.
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};
inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const SIZE& a, const SIZE& b) { return a.cx == b.cx && a.cy == b.cy; }
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt{};
};

// A message as one record (message, word parameter, long parameter, result), the form in which
// the toolkit's window objects handle their messages.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  const char* lpszMenuName = nullptr;
  // A borrowed pointer on the way in; RegisterClass points its stored record at its own copy of
  // the name.
  const char* lpszClassName = nullptr;
};

// CreateWindowEx builds this on its stack and sends its address with WM_NCCREATE and WM_CREATE, so
// a handler must copy what it wants to keep.
struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  // The style as requested, still with WS_VISIBLE, which the window's own style lacks while it is
  // being created.
  LONG style = 0;
  const char* lpszName = nullptr;
  const char* lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

// SetWindowPos reads this record back after WM_WINDOWPOSCHANGING, so a handler can change the
// position, size, order or flags before they take effect.
struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
};

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = 0;
  RECT rcPaint;
};

struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};

struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};

struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;
  RECT rcItem;
  uintptr_t itemData = 0;
};

struct MENUITEMINFO {
  UINT cbSize = sizeof(MENUITEMINFO);
  UINT fMask = 0;
  UINT fType = 0;
  UINT fState = 0;
  UINT wID = 0;
  HMENU hSubMenu = nullptr;
  HBITMAP hbmpChecked = nullptr;
  HBITMAP hbmpUnchecked = nullptr;
  uintptr_t dwItemData = 0;
  char* dwTypeData = nullptr;  // GBK caption
  UINT cch = 0;                // buffer size when reading, caption length when written back
  HBITMAP hbmpItem = nullptr;
};

struct LOGPEN {
  UINT lopnStyle = 0;
  // Only x holds the pen's width; the y of this record is ignored in the Windows API.
  POINT lopnWidth;
  COLORREF lopnColor = 0;
};

struct LOGBRUSH {
  UINT lbStyle = 0;
  COLORREF lbColor = 0;
  uintptr_t lbHatch = 0;  // hatch style, or the HBITMAP of a pattern brush
};

struct LOGFONT {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  // The terminating zero takes one of the 32 bytes, which leaves room for 15 double-byte
  // characters.
  char lfFaceName[32] = {};  // GBK
};

struct TEXTMETRIC {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmCharSet = 0;
};

struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 32;
  void* bmBits = nullptr;
};

struct ICONINFO {
  BOOL fIcon = 1;
  DWORD xHotspot = 0;
  DWORD yHotspot = 0;
  HBITMAP hbmMask = nullptr;
  HBITMAP hbmColor = nullptr;
};

struct BLENDFUNCTION {
  BYTE BlendOp = 0;
  BYTE BlendFlags = 0;
  BYTE SourceConstantAlpha = 255;
  BYTE AlphaFormat = 0;
};

// Red sits in the lowest byte: RGB(0x12, 0x34, 0x56) is 0x563412. Each part is masked, so 256
// becomes 0 instead of spilling into the next colour.
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Bits above the low 32 are dropped: for 0x123456789 the high word is 0x2345 and the low word
// 0x6789.
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// The halves are made unsigned before shifting, so a negative low part cannot spread into the high
// one: MAKELONG(-1, 2) is 0x0002FFFF.
constexpr LONG MAKELONG(int low, int high) {
  return static_cast<LONG>((static_cast<uint32_t>(low) & 0xFFFF) |
                           ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}
// Signed coordinates packed into an LPARAM (mouse messages).
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
// The cast to int16_t restores the sign, so a half of 0xFFFE reads as -2, as happens for points
// left of or above the origin.
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }
// Passing through uint32_t keeps the upper half of a 64-bit LPARAM zero even when high is
// negative: MAKELPARAM(0, -1) is 0xFFFF0000.
constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<uint32_t>(MAKELONG(low, high)));
}
constexpr WPARAM MAKEWPARAM(int low, int high) {
  return static_cast<WPARAM>(static_cast<uint32_t>(MAKELONG(low, high)));
}
// The wheel's turn is the signed high word: 0xFF88 there means -120.
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<int16_t>(HIWORD(w)); }

// Handle <-> integer for handles carried in message parameters.
template <typename H>
inline LPARAM HandleToLParam(H h) { return reinterpret_cast<LPARAM>(h); }
// The caller names the handle type and must know it, since nothing here checks which kind the
// number came from.
template <typename H>
inline H LParamToHandle(LPARAM l) { return reinterpret_cast<H>(l); }

}  // namespace win
