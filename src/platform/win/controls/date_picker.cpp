// The date-time picker: a date or a time shown in fields of a format ("yyyy'年'M'月'd'日'",
// "HH:mm:ss", or the one DTM_SETFORMAT gives), changed with the arrow keys, typed digits, an
// up-down pair or a dropped month calendar; every change by the user sends DTN_DATETIMECHANGE.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/controls/bar_controls.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/dc.h"
#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/region.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"

namespace win::detail {
namespace {

inline constexpr const char* kCalendarClass = "SysMonthCal32";

enum class Field { Literal, Year, Month, Day, Weekday, Hour12, Hour24, Minute, Second, AmPm };

struct Segment {
  Field field = Field::Literal;
  int width = 0;  // the number of letters of the token
  std::string literal;
};

struct PickerState {
  SYSTEMTIME st;
  bool none = false;  // DTS_SHOWNONE with the box unchecked
  std::string format; // empty: the style's own
  std::vector<Segment> segments;
  int current = -1;   // the segment that takes keys
  std::string typed;  // digits typed into the current segment
  bool focused = false;
  SYSTEMTIME low, high;
  bool hasLow = false, hasHigh = false;
  HWND calendar = nullptr;
  int calendarYear = 0, calendarMonth = 0;
};

PickerState* S(HWND hwnd) { return StateOf<PickerState>(hwnd); }

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : days[(m - 1) % 12];
}
// 0 = Sunday.
int Weekday(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

bool ValidTime(const SYSTEMTIME& t) {
  return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= DaysIn(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60;
}

long long Key(const SYSTEMTIME& t) {
  return ((((static_cast<long long>(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond;
}

SYSTEMTIME Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  SYSTEMTIME t;
  t.wYear = static_cast<WORD>(tm.tm_year + 1900);
  t.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  t.wDay = static_cast<WORD>(tm.tm_mday);
  t.wHour = static_cast<WORD>(tm.tm_hour);
  t.wMinute = static_cast<WORD>(tm.tm_min);
  t.wSecond = static_cast<WORD>(tm.tm_sec);
  t.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  return t;
}

std::string StyleFormat(DWORD style) {
  if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return "HH:mm:ss";
  if (style & DTS_LONGDATEFORMAT) return "yyyy'年'M'月'd'日'";
  return "yyyy-MM-dd";
}

std::vector<Segment> Parse(const std::string& format) {
  std::vector<Segment> out;
  auto literal = [&](const std::string& text) {
    if (!out.empty() && out.back().field == Field::Literal) out.back().literal += text;
    else out.push_back(Segment{Field::Literal, 0, text});
  };
  for (size_t i = 0; i < format.size();) {
    char c = format[i];
    if (c == '\'') {
      size_t end = format.find('\'', i + 1);
      literal(format.substr(i + 1, (end == std::string::npos ? format.size() : end) - i - 1));
      i = end == std::string::npos ? format.size() : end + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    Field f = Field::Literal;
    switch (c) {
      case 'y': f = Field::Year; break;
      case 'M': f = Field::Month; break;
      case 'd': f = run >= 3 ? Field::Weekday : Field::Day; break;
      case 'h': f = Field::Hour12; break;
      case 'H': f = Field::Hour24; break;
      case 'm': f = Field::Minute; break;
      case 's': f = Field::Second; break;
      case 't': f = Field::AmPm; break;
      default: break;
    }
    if (f == Field::Literal) {
      literal(format.substr(i, run));
    } else {
      out.push_back(Segment{f, static_cast<int>(run), {}});
    }
    i += run;
  }
  return out;
}

std::string Number(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

std::string Show(const Segment& seg, const SYSTEMTIME& t) {
  static const char* weekdays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
  switch (seg.field) {
    case Field::Literal: return seg.literal;
    case Field::Year: return seg.width <= 2 ? Number(t.wYear % 100, 2) : Number(t.wYear, seg.width >= 4 ? 4 : 1);
    case Field::Month: return seg.width >= 3 ? std::to_string(t.wMonth) + "月" : Number(t.wMonth, seg.width);
    case Field::Day: return Number(t.wDay, seg.width);
    case Field::Weekday: return weekdays[Weekday(t.wYear, t.wMonth, t.wDay)];
    case Field::Hour12: return Number(t.wHour % 12 == 0 ? 12 : t.wHour % 12, seg.width);
    case Field::Hour24: return Number(t.wHour, seg.width);
    case Field::Minute: return Number(t.wMinute, seg.width);
    case Field::Second: return Number(t.wSecond, seg.width);
    case Field::AmPm: return t.wHour < 12 ? "上午" : "下午";
  }
  return {};
}

bool Editable(const Segment& seg) { return seg.field != Field::Literal && seg.field != Field::Weekday; }

std::string Text(HWND hwnd) {
  PickerState* s = S(hwnd);
  std::string out;
  for (const Segment& seg : s->segments) out += Show(seg, s->st);
  return out;
}

void ApplyFormat(HWND hwnd) {
  PickerState* s = S(hwnd);
  s->segments = Parse(s->format.empty() ? StyleFormat(StyleOf(hwnd)) : s->format);
  s->current = -1;
  for (size_t i = 0; i < s->segments.size(); ++i)
    if (Editable(s->segments[i])) {
      s->current = static_cast<int>(i);
      break;
    }
  s->typed.clear();
  InvalidateRect(hwnd, nullptr, TRUE);
}

SYSTEMTIME Clamp(const PickerState& s, SYSTEMTIME t) {
  if (s.hasLow && Key(t) < Key(s.low)) t = s.low;
  if (s.hasHigh && Key(t) > Key(s.high)) t = s.high;
  t.wDayOfWeek = static_cast<WORD>(Weekday(t.wYear, t.wMonth, t.wDay));
  return t;
}

void NotifyChange(HWND hwnd) {
  PickerState* s = S(hwnd);
  NMDATETIMECHANGE nm;
  nm.dwFlags = s->none ? GDT_NONE : GDT_VALID;
  nm.st = s->st;
  NotifyParent(hwnd, nm.nmhdr, DTN_DATETIMECHANGE);
}

// Sets one field of the date (a value outside its range wraps around), as the user did.
void SetField(HWND hwnd, Field f, int value, bool wrap) {
  PickerState* s = S(hwnd);
  SYSTEMTIME t = s->st;
  auto fit = [&](int v, int lo, int hi) {
    if (wrap) {
      int span = hi - lo + 1;
      return lo + (((v - lo) % span) + span) % span;
    }
    return std::clamp(v, lo, hi);
  };
  switch (f) {
    case Field::Year: t.wYear = static_cast<WORD>(std::clamp(value, 1601, 9999)); break;
    case Field::Month: t.wMonth = static_cast<WORD>(fit(value, 1, 12)); break;
    case Field::Day: t.wDay = static_cast<WORD>(fit(value, 1, DaysIn(t.wYear, t.wMonth))); break;
    case Field::Hour12:
    case Field::Hour24: t.wHour = static_cast<WORD>(fit(value, 0, 23)); break;
    case Field::Minute: t.wMinute = static_cast<WORD>(fit(value, 0, 59)); break;
    case Field::Second: t.wSecond = static_cast<WORD>(fit(value, 0, 59)); break;
    case Field::AmPm: t.wHour = static_cast<WORD>((t.wHour + 12) % 24); break;
    default: return;
  }
  t.wDay = static_cast<WORD>(std::min<int>(t.wDay, DaysIn(t.wYear, t.wMonth)));
  t = Clamp(*s, t);
  if (Key(t) == Key(s->st) && !s->none) return;
  s->st = t;
  s->none = false;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyChange(hwnd);
}

int FieldValue(const SYSTEMTIME& t, Field f) {
  switch (f) {
    case Field::Year: return t.wYear;
    case Field::Month: return t.wMonth;
    case Field::Day: return t.wDay;
    case Field::Hour12:
    case Field::Hour24: return t.wHour;
    case Field::Minute: return t.wMinute;
    case Field::Second: return t.wSecond;
    default: return 0;
  }
}

void MoveField(HWND hwnd, int step) {
  PickerState* s = S(hwnd);
  s->typed.clear();
  for (int i = s->current + step; i >= 0 && i < static_cast<int>(s->segments.size()); i += step)
    if (Editable(s->segments[static_cast<size_t>(i)])) {
      s->current = i;
      break;
    }
  InvalidateRect(hwnd, nullptr, TRUE);
}

void TypeDigit(HWND hwnd, char digit) {
  PickerState* s = S(hwnd);
  if (s->current < 0) return;
  const Segment& seg = s->segments[static_cast<size_t>(s->current)];
  size_t width = seg.field == Field::Year ? 4 : 2;
  s->typed += digit;
  int value = std::atoi(s->typed.c_str());
  Field f = seg.field;
  if (f != Field::Year || s->typed.size() == width) SetField(hwnd, f, value, false);
  s = S(hwnd);
  if (s->typed.size() >= width) MoveField(hwnd, 1);
}

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }
bool UsesUpDown(HWND hwnd) { return (StyleOf(hwnd) & DTS_UPDOWN) || (StyleOf(hwnd) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT; }
int BoxWidth(HWND hwnd) { return (StyleOf(hwnd) & DTS_SHOWNONE) ? 16 : 0; }

// The rectangles of the segments as drawn.
std::vector<RECT> SegmentRects(HWND hwnd, HDC dc) {
  PickerState* s = S(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  std::vector<RECT> out;
  int x = 2 + BoxWidth(hwnd);
  for (const Segment& seg : s->segments) {
    std::string text = Show(seg, s->st);
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    out.push_back(RECT{x, 1, x + size.cx, client.bottom - 1});
    x += size.cx;
  }
  return out;
}

void Paint(HWND hwnd) {
  PickerState* s = S(hwnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  bool enabled = IsWindowEnabled(hwnd);
  FillRect(dc, &client, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  if (StyleOf(hwnd) & DTS_SHOWNONE) {
    RECT box{2, (client.bottom - 13) / 2, 15, (client.bottom - 13) / 2 + 13};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (s->none ? 0 : DFCS_CHECKED));
  }
  std::vector<RECT> rects = SegmentRects(hwnd, dc);
  for (size_t i = 0; i < s->segments.size(); ++i) {
    bool current = s->focused && static_cast<int>(i) == s->current && !s->none;
    if (current) FillRect(dc, &rects[i], GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(!enabled || s->none ? COLOR_GRAYTEXT : current ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawLine(dc, Show(s->segments[i], s->st), rects[i]);
  }
  {
    RECT b{client.right - ButtonWidth(), client.top, client.right, client.bottom};
    if (UsesUpDown(hwnd)) {
      RECT up{b.left, b.top, b.right, (b.top + b.bottom) / 2}, down{b.left, up.bottom, b.right, b.bottom};
      DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | (enabled ? 0 : DFCS_INACTIVE));
      DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | (enabled ? 0 : DFCS_INACTIVE));
    } else {
      DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLDOWN | (s->calendar ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
    }
  }
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

// ---- the dropped month calendar ----

constexpr int kCellW = 26, kCellH = 18, kTitleH = 22;

void CloseCalendar(HWND picker) {
  PickerState* s = S(picker);
  if (!s->calendar) return;
  HWND cal = s->calendar;
  s->calendar = nullptr;
  DestroyWindow(cal);
  InvalidateRect(picker, nullptr, TRUE);
  NMHDR h;
  NotifyParent(picker, h, DTN_CLOSEUP);
}

// The day under a point of the calendar's client area, 0 when none.
int DayAt(const PickerState& s, POINT p) {
  if (p.y < kTitleH + kCellH) return 0;
  int col = p.x / kCellW, row = (p.y - kTitleH - kCellH) / kCellH;
  if (col < 0 || col > 6) return 0;
  int first = Weekday(s.calendarYear, s.calendarMonth, 1);
  int day = row * 7 + col - first + 1;
  return day >= 1 && day <= DaysIn(s.calendarYear, s.calendarMonth) ? day : 0;
}

LRESULT CalendarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND picker = GetParent(hwnd);
  PickerState* s = IsWindow(picker) ? S(picker) : nullptr;
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
      if (s) {
        HGDIOBJ oldFont = SelectObject(dc, FontOf(picker));
        SetBkMode(dc, TRANSPARENT);
        RECT title{0, 0, client.right, kTitleH};
        FillRect(dc, &title, GetSysColorBrush(COLOR_ACTIVECAPTION));
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        DrawLine(dc, std::to_string(s->calendarYear) + "年" + std::to_string(s->calendarMonth) + "月", title, DT_CENTER);
        DrawLine(dc, "<", RECT{4, 0, 20, kTitleH});
        DrawLine(dc, ">", RECT{client.right - 16, 0, client.right - 4, kTitleH});
        static const char* names[] = {"日", "一", "二", "三", "四", "五", "六"};
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        for (int c = 0; c < 7; ++c) DrawLine(dc, names[c], RECT{c * kCellW, kTitleH, (c + 1) * kCellW, kTitleH + kCellH}, DT_CENTER);
        int first = Weekday(s->calendarYear, s->calendarMonth, 1);
        for (int d = 1; d <= DaysIn(s->calendarYear, s->calendarMonth); ++d) {
          int cell = first + d - 1;
          RECT r{(cell % 7) * kCellW, kTitleH + kCellH * (1 + cell / 7), (cell % 7 + 1) * kCellW,
                 kTitleH + kCellH * (2 + cell / 7)};
          bool chosen = d == s->st.wDay && s->calendarMonth == s->st.wMonth && s->calendarYear == s->st.wYear;
          if (chosen) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
          SetTextColor(dc, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
          DrawLine(dc, std::to_string(d), r, DT_CENTER);
        }
        SelectObject(dc, oldFont);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (!s) return 0;
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client;
      GetClientRect(hwnd, &client);
      if (p.y < kTitleH && (p.x < 24 || p.x > client.right - 24)) {
        int months = s->calendarYear * 12 + s->calendarMonth - 1 + (p.x < 24 ? -1 : 1);
        s->calendarYear = months / 12;
        s->calendarMonth = months % 12 + 1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      int day = DayAt(*s, p);
      if (!day) return 0;
      SYSTEMTIME t = s->st;
      t.wYear = static_cast<WORD>(s->calendarYear);
      t.wMonth = static_cast<WORD>(s->calendarMonth);
      t.wDay = static_cast<WORD>(day);
      t = Clamp(*s, t);
      bool changed = Key(t) != Key(s->st) || s->none;
      s->st = t;
      s->none = false;
      if (changed) NotifyChange(picker);
      CloseCalendar(picker);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE && s) CloseCalendar(picker);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void DropCalendar(HWND hwnd) {
  PickerState* s = S(hwnd);
  if (s->calendar) {
    CloseCalendar(hwnd);
    return;
  }
  NMHDR h;
  NotifyParent(hwnd, h, DTN_DROPDOWN);
  s = S(hwnd);
  s->calendarYear = s->st.wYear;
  s->calendarMonth = s->st.wMonth;
  RECT r;
  GetWindowRect(hwnd, &r);
  int width = 7 * kCellW, height = kTitleH + 7 * kCellH;
  int x = (StyleOf(hwnd) & DTS_RIGHTALIGN) ? r.right - width : r.left;
  // A child of the picker that lives outside it, as a popup does: it goes with the picker.
  s->calendar = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kCalendarClass, nullptr, WS_POPUP | WS_BORDER, x, r.bottom,
                               width + 2, height + 2, hwnd, nullptr, nullptr, nullptr);
  if (s->calendar) ShowWindow(s->calendar, SW_SHOWNA);
  InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT PickerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PickerState* s = S(hwnd);
  switch (msg) {
    case WM_CREATE:
      s->st = Now();
      s->st.wMilliseconds = 0;
      ApplyFormat(hwnd);
      return 0;
    case WM_DESTROY:
      if (IsWindow(s->calendar)) DestroyWindow(s->calendar);
      s->calendar = nullptr;
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_GETTEXT:
      return CopyOut(Text(hwnd), reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(Text(hwnd).size());
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS;
      s->typed.clear();
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      s = S(hwnd);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client;
      GetClientRect(hwnd, &client);
      if (p.x >= client.right - ButtonWidth()) {
        if (UsesUpDown(hwnd)) {
          if (s->current >= 0) {
            Field f = s->segments[static_cast<size_t>(s->current)].field;
            SetField(hwnd, f, FieldValue(s->st, f) + (p.y < client.bottom / 2 ? 1 : -1), true);
          }
        } else {
          DropCalendar(hwnd);
        }
        return 0;
      }
      if ((StyleOf(hwnd) & DTS_SHOWNONE) && p.x < BoxWidth(hwnd) + 2) {
        s->none = !s->none;
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyChange(hwnd);
        return 0;
      }
      HDC dc = GetDC(hwnd);
      HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
      std::vector<RECT> rects = SegmentRects(hwnd, dc);
      SelectObject(dc, old);
      ReleaseDC(hwnd, dc);
      for (size_t i = 0; i < rects.size(); ++i)
        if (p.x >= rects[i].left && p.x < rects[i].right && Editable(s->segments[i])) {
          s->current = static_cast<int>(i);
          s->typed.clear();
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      return 0;
    }
    case WM_SYSKEYDOWN:  // Alt+Down drops the calendar; other Alt keys are the system's
      if (wParam != VK_DOWN && wParam != VK_UP) return DefWindowProc(hwnd, msg, wParam, lParam);
      [[fallthrough]];
    case WM_KEYDOWN: {
      if (s->current < 0) return 0;
      Field f = s->segments[static_cast<size_t>(s->current)].field;
      switch (static_cast<int>(wParam)) {
        case VK_LEFT: MoveField(hwnd, -1); break;
        case VK_RIGHT: MoveField(hwnd, 1); break;
        case VK_UP:
        case VK_DOWN:
          s->typed.clear();
          if ((GetKeyState(VK_MENU) & 0x8000) && !UsesUpDown(hwnd)) DropCalendar(hwnd);
          else SetField(hwnd, f, FieldValue(s->st, f) + (wParam == VK_UP ? 1 : -1), true);
          break;
        case VK_F1 + 3:
          if (!UsesUpDown(hwnd)) DropCalendar(hwnd);
          break;
        case VK_ESCAPE:
          CloseCalendar(hwnd);
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_CHAR:
      if (wParam >= '0' && wParam <= '9') TypeDigit(hwnd, static_cast<char>(wParam));
      else if (wParam == ' ' && (StyleOf(hwnd) & DTS_SHOWNONE)) {
        s->none = !s->none;
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyChange(hwnd);
      }
      return 0;
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return GDT_ERROR;
      if (s->none) return static_cast<LRESULT>(GDT_NONE);
      *out = s->st;
      return static_cast<LRESULT>(GDT_VALID);
    }
    case DTM_SETSYSTEMTIME: {
      if (wParam == GDT_NONE) {
        if (!(StyleOf(hwnd) & DTS_SHOWNONE)) return FALSE;
        s->none = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
      auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (!in || !ValidTime(*in)) return FALSE;
      s->st = Clamp(*s, *in);
      s->none = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case DTM_SETRANGE: {
      auto* range = reinterpret_cast<const SYSTEMTIME*>(lParam);
      s->hasLow = (wParam & GDTR_MIN) && range && ValidTime(range[0]);
      s->hasHigh = (wParam & GDTR_MAX) && range && ValidTime(range[1]);
      if (s->hasLow) s->low = range[0];
      if (s->hasHigh) s->high = range[1];
      s->st = Clamp(*s, s->st);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case DTM_GETRANGE: {
      auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (range && s->hasLow) range[0] = s->low;
      if (range && s->hasHigh) range[1] = s->high;
      return (s->hasLow ? GDTR_MIN : 0) | (s->hasHigh ? GDTR_MAX : 0);
    }
    case DTM_SETFORMAT:
      s->format = lParam ? reinterpret_cast<const char*>(lParam) : "";
      ApplyFormat(hwnd);
      return TRUE;
    case DTM_GETMONTHCAL:
      return reinterpret_cast<LRESULT>(s->calendar);
    case DTM_SETMCCOLOR:
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterDatePickerClass() {
  RegisterControlClass(DATETIMEPICK_CLASS, PickerProc, CS_DBLCLKS, IDC_ARROW);
  RegisterControlClass(kCalendarClass, CalendarProc, CS_DBLCLKS, IDC_ARROW);
}

}  // namespace win::detail
