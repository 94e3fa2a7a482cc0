/*
 * Wraps the Windows date and time picker and exchanges its value as text. The getters ask the
 * picker for its SYSTEMTIME and format one half of it, the date or the time. The setters read the
 * current SYSTEMTIME first, replace their half and send the whole back, so the other half
 * survives. No value is kept here: the picker's window holds it, and the window must exist for
 * these calls.
 */
#include "view/report/date_pick.h"

#include <cctype>
#include <cstdio>

#include "core/datetime.h"
#include "platform/win/win.h"

using namespace win;

namespace tw::view {

namespace {

constexpr DWORD kDateStyle = 0x44010004;  // child, clip siblings, tab stop, long date
constexpr DWORD kTimeStyle = 0x44010009;  // the same with the time format
constexpr DWORD kClientEdge = 0x200;

// The number of a run of digits; fallback when the run is empty or holds anything else.
int NumberOr(const std::string& part, int fallback) {
  // "07" gives 7, "1a" gives the fallback. The callers pass at most four characters, so the value
  // cannot overflow.
  if (part.empty()) return fallback;
  int value = 0;
  for (char c : part) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return fallback;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string Part(const std::string& text, size_t from, size_t length) {
  // substr throws when the start lies beyond the end; a short text gives an empty part instead,
  // which NumberOr turns into its fallback.
  return from < text.size() ? text.substr(from, length) : std::string();
}

SYSTEMTIME PickerTime(HWND picker) {
  SYSTEMTIME st;
  SendMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  return st;
}

// The picker refuses an impossible date or time and keeps its own.
void SetPickerTime(HWND picker, const SYSTEMTIME& st) {
  SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

std::string Digits(const char* format, unsigned a, unsigned b, unsigned c) {
  // Eight characters and the terminator fit; the callers cut their numbers down to the field
  // widths by remainder.
  char out[16];
  std::snprintf(out, sizeof out, format, a, b, c);
  return out;
}

}  // namespace

TDatePick::TDatePick(HWND parent, bool timeMode)
    : TWindow(parent, kClientEdge, timeMode ? kTimeStyle : kDateStyle), TimeMode_(timeMode) {}

void TDatePick::GetWindowClassName(std::string& name) { name = DATETIMEPICK_CLASS; }

void TDatePick::WndProc(ui::TMessage& m) {
  if (m.Msg == WM_ERASEBKGND) {  // the picker paints all of itself
    m.Result = 1;
    return;
  }
  TWindow::WndProc(m);
}

std::string TDatePick::GetDateText() const {
  const SYSTEMTIME st = PickerTime(Handle());
  return Digits("%04u%02u%02u", st.wYear % 10000u, st.wMonth % 100u, st.wDay % 100u);
}

void TDatePick::SetDateText(const std::string& text) {
  // "2024-03" becomes "202403" and takes today's day. Months and days need two digits: "2024-3-5"
  // becomes "202435", whose month 35 the picker refuses.
  std::string digits;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  int year = 0, month = 0, day = 0;
  core::DecodeDate(core::Today(), &year, &month, &day);
  SYSTEMTIME st = PickerTime(Handle());
  st.wYear = static_cast<WORD>(NumberOr(Part(digits, 0, 4), year));
  st.wMonth = static_cast<WORD>(NumberOr(Part(digits, 4, 2), month));
  st.wDay = static_cast<WORD>(NumberOr(Part(digits, 6, 2), day));
  SetPickerTime(Handle(), st);
}

std::string TDatePick::GetTimeText() const {
  const SYSTEMTIME st = PickerTime(Handle());
  return Digits("%02u:%02u:%02u", st.wHour % 100u, st.wMinute % 100u, st.wSecond % 100u);
}

void TDatePick::SetTimeText(const std::string& text) {
  SYSTEMTIME st = PickerTime(Handle());
  // The separators are skipped by position and not compared, so "12.30.45" reads like "12:30:45".
  const bool full = text.size() == 8;
  st.wHour = static_cast<WORD>(full ? NumberOr(text.substr(0, 2), 0) : 0);
  st.wMinute = static_cast<WORD>(full ? NumberOr(text.substr(3, 2), 0) : 0);
  st.wSecond = static_cast<WORD>(full ? NumberOr(text.substr(6, 2), 0) : 0);
  SetPickerTime(Handle(), st);
}

void TDatePick::DropDown() {
  // Three pixels from the right edge at half height lies on the drop-down button. The click is
  // posted, so the picker handles it after the current message is done.
  const LPARAM at = MAKELPARAM(ClientWidth() - 3, ClientHeight() / 2);
  PostMessage(Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessage(Handle(), WM_LBUTTONUP, 0, at);
}

}  // namespace tw::view
