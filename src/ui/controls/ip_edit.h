#pragma once
// "IPEDIT": a segmented edit, like an address field: a row of up to ten PICKEDIT segments of
// fixed lengths that behave as one text, with automatic moves between segments. Reporting-unit
// codes whose levels have fixed widths use it. Dialogs place it by class name after
// RegisterIpEditClass (which registers the PICKEDIT class too).
#include <cstdint>

#include "platform/win/types.h"

namespace tw::ui {

inline constexpr const char* kIpEditClass = "IPEDIT";
inline constexpr int kIpEditMaxSegments = 10;

// One segment, passed by pointer in the messages below.
struct TIpSegment {
  win::HWND window = nullptr;      // the segment's PICKEDIT (filled in by the IPEDIT)
  uint16_t maxLength = 0;          // characters; also the width in widths of "K"
  uint16_t reserved1 = 0;
  win::DWORD style = 0;            // WS_CHILD, WS_VISIBLE and WS_TABSTOP are added
  win::WNDPROC previousProc = nullptr;  // filled in by the IPEDIT
  uint16_t picker = 0;             // 1 list picker, 2 tree picker, else none
  uint16_t reserved2 = 0;
};

// Messages of the IPEDIT.
inline constexpr win::UINT IPM_ADDSEGMENT = 2024;     // wParam TIpSegment*; result: the segment, 0 past ten
inline constexpr win::UINT IPM_GETSEGMENT = 2025;     // wParam number from 1; result: the segment or 0
inline constexpr win::UINT IPM_GETCOUNT = 2026;       // result: the number of segments
inline constexpr win::UINT IPM_GETDESCRIPTOR = 2027;  // wParam number, lParam TIpSegment* out; result: found
inline constexpr win::UINT IPM_UPDATESEGMENT = 2028;  // wParam TIpSegment* with its window; result: the window

void RegisterIpEditClass();
void UnregisterIpEditClass();

}  // namespace tw::ui
