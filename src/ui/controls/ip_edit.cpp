/*
 * Implements a window class whose field is a row of pick edits that behave as one edit. The
 * field's state hangs on its window from WM_CREATE to WM_DESTROY, and segments are added to it by
 * message. Each segment is subclassed: its keys go first to the field's procedure, which may move
 * the focus to a neighbour or keep the key from the segment. Reading the text joins the segments,
 * and setting it cuts the text up by their lengths. The class must be registered before a field is
 * created.
 */
#include "ui/controls/ip_edit.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "ui/controls/pick_edit.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::ui {

namespace {

// One per field window. The order of the segments is both their order on screen and the order of
// their text. The font belongs to whoever sent WM_SETFONT and is not deleted here.
struct IpState {
  std::vector<TIpSegment> segments;
  HFONT font = nullptr;
};

// Null before WM_CREATE and once destruction has begun; both window procedures check for that.
IpState* StateOf(HWND ip) { return reinterpret_cast<IpState*>(GetWindowLongPtr(ip, GWL_USERDATA)); }

// The number (from 1) of the segment window; 0 when it is none of ours.
int NumberOf(const IpState& s, HWND segment) {
  for (size_t i = 0; i < s.segments.size(); ++i)
    if (s.segments[i].window == segment) return static_cast<int>(i) + 1;
  return 0;
}

HWND InnerEdit(HWND segment) { return reinterpret_cast<HWND>(SendMessage(segment, PEM_GETEDIT, 0, 0)); }

// The segment that holds the keyboard focus; 0 when none does.
int FocusedNumber(const IpState& s) {
  // The focus may be on the segment or on the edit inside it, so both are compared.
  HWND focus = GetFocus();
  for (size_t i = 0; i < s.segments.size(); ++i)
    if (focus == s.segments[i].window || focus == InnerEdit(s.segments[i].window)) return static_cast<int>(i) + 1;
  return 0;
}

// Numbers outside the row are ignored, so a caller may pass the number after the last segment.
void FocusNumber(const IpState& s, int number) {
  if (number >= 1 && number <= static_cast<int>(s.segments.size())) SetFocus(s.segments[number - 1].window);
}

// Gives each segment room for maxLength letters "K" in the field's font, then fits the field's
// width to the row. With "K" 8 pixels wide, two segments of length 3 lie at 0 and 25, each 24
// wide, and the field becomes 49 wide.
void Layout(HWND ip, const IpState& s) {
  HDC dc = GetDC(ip);
  HGDIOBJ old = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE k{0, 0};
  GetTextExtentPoint32(dc, "K", 1, &k);
  // The class has CS_OWNDC, so the context outlives ReleaseDC and would otherwise keep the font
  // selected.
  SelectObject(dc, old);
  ReleaseDC(ip, dc);
  RECT client;
  GetClientRect(ip, &client);
  int x = 0;
  for (const TIpSegment& seg : s.segments) {
    if (x > 0) ++x;  // one pixel between segments
    const int width = seg.maxLength * k.cx;
    MoveWindow(seg.window, x, 0, width, client.bottom, TRUE);
    x += width;
  }
  SetWindowClientWidth(ip, x);
}

LRESULT SegmentProc(HWND segment, UINT msg, WPARAM wParam, LPARAM lParam);

// Also writes the new window and its former procedure into the caller's descriptor. Returns null
// without a descriptor, when the row is full or when the window cannot be created.
HWND AddSegment(HWND ip, IpState& s, TIpSegment* desc) {
  if (!desc || s.segments.size() >= static_cast<size_t>(kIpEditMaxSegments)) return nullptr;
  HWND seg = CreateWindowEx(0, kPickEditClass, "", desc->style | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0, ip,
                            nullptr, ModuleInstance(), nullptr);
  if (!seg) return nullptr;
  // The answers are dropped: the messages are sent for their effect on the segment.
  if (desc->picker == 1) SendMessage(seg, PEM_GETLIST, 0, 0);
  else if (desc->picker == 2) SendMessage(seg, PEM_GETTREE, 0, 0);
  SendMessage(seg, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), 0);
  SendMessage(seg, EM_LIMITTEXT, desc->maxLength, 0);
  desc->window = seg;
  desc->previousProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(seg, GWL_WNDPROC, reinterpret_cast<LPARAM>(&SegmentProc)));
  // Copied only now because SegmentProc looks up the former procedure in the stored entry.
  s.segments.push_back(*desc);
  Layout(ip, s);
  return seg;
}

HWND UpdateSegment(HWND ip, IpState& s, const TIpSegment* desc) {
  const int number = desc ? NumberOf(s, desc->window) : 0;
  if (!number) return nullptr;
  TIpSegment& stored = s.segments[number - 1];
  // The former procedure is kept from the stored entry, since SegmentProc passes messages on
  // through it and the caller's descriptor may hold another value. The window in the descriptor
  // identifies the segment.
  WNDPROC previous = stored.previousProc;
  stored = *desc;
  stored.previousProc = previous;
  SendMessage(stored.window, EM_LIMITTEXT, stored.maxLength, 0);
  Layout(ip, s);
  return stored.window;
}

// No separator goes between the segments: "192" and "168" give "192168".
std::string JoinedText(const IpState& s) {
  std::string text;
  for (const TIpSegment& seg : s.segments) text += GetWindowTextString(seg.window);
  return text;
}

// Cuts by maxLength alone. With two segments of length 3, "19216" gives "192" and "16". Segments
// beyond the end of the text are emptied, and text beyond the last segment is dropped.
void SplitText(const IpState& s, const std::string& text) {
  size_t at = 0;
  for (const TIpSegment& seg : s.segments) {
    const std::string piece = at < text.size() ? text.substr(at, seg.maxLength) : std::string();
    at += piece.size();
    SetWindowTextString(seg.window, piece);
  }
}

void SelectionOf(HWND edit, DWORD& start, DWORD& end) {
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
}

// A key of the focused segment; non-zero keeps it from the segment.
LRESULT SegmentKey(HWND ip, const IpState& s, WPARAM key, LPARAM lParam) {
  const int number = FocusedNumber(s);
  if (!number) return 0;
  HWND edit = InnerEdit(s.segments[number - 1].window);
  DWORD start = 0, end = 0;
  SelectionOf(edit, start, end);
  switch (key) {
    case VK_BACK:
    case VK_LEFT:
      // Only a caret at the very start with nothing selected leaves the segment; otherwise the key
      // edits or moves within it.
      if (start == 0 && end == 0 && number > 1) {
        FocusNumber(s, number - 1);
        return 1;
      }
      return 0;
    case VK_RIGHT:
      // A selection that reaches the end of the text counts as being at the end. In the last
      // segment the key stays with the edit.
      if (end >= static_cast<DWORD>(GetWindowTextLength(edit)) && number < static_cast<int>(s.segments.size())) {
        FocusNumber(s, number + 1);
        return 1;
      }
      return 0;
    case VK_RETURN:
    case VK_ESCAPE:
      // The dialog that holds the field sees them too.
      PostMessage(GetParent(ip), WM_KEYDOWN, key, lParam);
      return 0;
    default:
      return 0;
  }
}

LRESULT SegmentChar(const IpState& s, WPARAM wParam) {
  const int number = FocusedNumber(s);
  // Backspace adds no character and the last segment has no successor, so neither moves the focus.
  // With maxLength 3 and "19" present, the next character gives 2 + 1 >= 3 and the focus moves on.
  if (!number || wParam == VK_BACK || number >= static_cast<int>(s.segments.size())) return 0;
  const TIpSegment& seg = s.segments[number - 1];
  // The character still lands here; the focus moves on once the segment is full.
  if (GetWindowTextLength(seg.window) + 1 >= seg.maxLength) FocusNumber(s, number + 1);
  return 0;
}

// Stands in front of the pick edit's own procedure. A window that is not in the field's list has
// no known former procedure, so it gets the default handling.
LRESULT SegmentProc(HWND segment, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND ip = GetParent(segment);
  IpState* s = ip ? StateOf(ip) : nullptr;
  const int number = s ? NumberOf(*s, segment) : 0;
  if (!number) return DefWindowProc(segment, msg, wParam, lParam);
  // Read before the key is sent to the field, so that the final call does not depend on the state
  // after the field has handled it.
  WNDPROC previous = s->segments[number - 1].previousProc;
  if ((msg == WM_KEYDOWN || msg == WM_CHAR) && SendMessage(ip, msg, wParam, lParam) != 0) return 0;
  return CallWindowProc(previous, segment, msg, wParam, lParam);
}

void DestroySegments(HWND ip) {
  std::unique_ptr<IpState> s(StateOf(ip));
  // Cleared first, so that messages arriving while the segments are torn down find no state and
  // get default handling.
  SetWindowLongPtr(ip, GWL_USERDATA, 0);
  if (!s) return;
  for (const TIpSegment& seg : s->segments) {
    // With the state detached, SegmentProc could no longer find the former procedure; restoring it
    // lets the pick edit handle its own destruction.
    SetWindowLongPtr(seg.window, GWL_WNDPROC, reinterpret_cast<LPARAM>(seg.previousProc));
    DestroyWindow(seg.window);
  }
}

LRESULT IpEditProc(HWND ip, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    SetWindowLongPtr(ip, GWL_USERDATA, reinterpret_cast<LPARAM>(std::make_unique<IpState>().release()));
    return 0;
  }
  IpState* s = StateOf(ip);
  // Messages that arrive before WM_CREATE, such as WM_NCCREATE, also end here.
  if (!s) return DefWindowProc(ip, msg, wParam, lParam);
  switch (msg) {
    case IPM_ADDSEGMENT:
      return reinterpret_cast<LRESULT>(AddSegment(ip, *s, reinterpret_cast<TIpSegment*>(wParam)));
    case IPM_GETSEGMENT: {
      const auto number = static_cast<size_t>(wParam);
      return number >= 1 && number <= s->segments.size() ? reinterpret_cast<LRESULT>(s->segments[number - 1].window) : 0;
    }
    case IPM_GETCOUNT:
      return static_cast<LRESULT>(s->segments.size());
    case IPM_GETDESCRIPTOR: {
      const auto number = static_cast<size_t>(wParam);
      if (number < 1 || number > s->segments.size() || !lParam) return FALSE;
      *reinterpret_cast<TIpSegment*>(lParam) = s->segments[number - 1];
      return TRUE;
    }
    case IPM_UPDATESEGMENT:
      return reinterpret_cast<LRESULT>(UpdateSegment(ip, *s, reinterpret_cast<const TIpSegment*>(wParam)));
    // The parent knows segments by number, so the window in wParam is replaced by it. This message
    // is sent because its answer goes back to the segment; PEN_PICKED needs none and is posted.
    case PEN_PICKEROPENING:
      return SendMessage(GetParent(ip), PEN_PICKEROPENING, NumberOf(*s, reinterpret_cast<HWND>(wParam)), lParam);
    case PEN_PICKED:
      PostMessage(GetParent(ip), PEN_PICKED, NumberOf(*s, reinterpret_cast<HWND>(wParam)), lParam);
      return 0;
    case WM_KEYDOWN:
      return SegmentKey(ip, *s, wParam, lParam);
    case WM_CHAR:
      return SegmentChar(*s, wParam);
    case WM_COMMAND:
      // A change in any segment is reported to the parent as a change of the field, with the
      // field's own id and window.
      if (HIWORD(wParam) == EN_CHANGE) {
        PostMessage(GetParent(ip), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(ip), static_cast<int>(EN_CHANGE)),
                    reinterpret_cast<LPARAM>(ip));
      } else if (HIWORD(wParam) == EN_MAXTEXT) {
        // The edit that is full sits in the segment that sent it.
        if (const int full = NumberOf(*s, GetParent(reinterpret_cast<HWND>(lParam)))) FocusNumber(*s, full + 1);
      }
      return 0;
    case WM_SETTEXT:
      SplitText(*s, lParam ? reinterpret_cast<const char*>(lParam) : "");
      return TRUE;
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      const std::string text = JoinedText(*s);
      // wParam counts the terminating zero: a buffer of 4 receives at most 3 characters, and the
      // result does not count the zero.
      const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
      text.copy(reinterpret_cast<char*>(lParam), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(JoinedText(*s).size());
    case WM_SETFOCUS:
      // The first segment that can be edited takes the focus. If all are read-only, the focus
      // stays on the field.
      for (const TIpSegment& seg : s->segments) {
        if (!HasWindowStyle(InnerEdit(seg.window), ES_READONLY)) {
          SetFocus(seg.window);
          break;
        }
      }
      return 0;
    case WM_ENABLE:
      for (const TIpSegment& seg : s->segments) EnableWindow(seg.window, static_cast<BOOL>(wParam));
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      for (const TIpSegment& seg : s->segments) SendMessage(seg.window, WM_SETFONT, wParam, lParam);
      // Segment widths derive from the font, so the row is laid out again.
      Layout(ip, *s);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_DESTROY:
      DestroySegments(ip);
      return 0;
    default:
      return DefWindowProc(ip, msg, wParam, lParam);
  }
}

std::mutex& ClassMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

void RegisterIpEditClass() {
  // The segments are windows of this class, so it has to exist before the first one is added.
  RegisterPickEditClass();
  // Held over both the check and the registration, so that two threads cannot both find the class
  // missing. A repeated call finds it and returns.
  std::lock_guard lock(ClassMutex());
  WNDCLASS existing;
  if (GetClassInfo(ModuleInstance(), kIpEditClass, &existing)) return;
  WNDCLASS wc;
  wc.style = CS_DBLCLKS | CS_OWNDC;
  wc.lpfnWndProc = &IpEditProc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.hbrBackground = GetSysColorBrush(COLOR_BACKGROUND);
  wc.lpszClassName = kIpEditClass;
  RegisterClass(wc);
}

void UnregisterIpEditClass() {
  // Windows does not remove a class while windows of it still exist, so the fields have to be
  // destroyed first.
  std::lock_guard lock(ClassMutex());
  UnregisterClass(kIpEditClass, ModuleInstance());
}

}  // namespace tw::ui
