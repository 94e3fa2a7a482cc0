/*
 * Runs an edit box with a drop-down list or tree, made of an outer window, a subclassed EDIT
 * inside it and up to two detached picker windows. The window procedures share one PickState,
 * which hangs on the outer window's extra bytes from WM_CREATE to WM_DESTROY. Keys reach the inner
 * edit first, which handles them, hands them to the open picker or offers them to the outer
 * window. A pick travels back through NotifyPicked into the edit and is posted to the parent.
 * Nothing can open until PEM_GETLIST or PEM_GETTREE has made a picker current.
 */
#include "ui/controls/pick_edit.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/trees/tree_functions.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::ui {

namespace {

constexpr UINT_PTR kFocusTimer = 1;
constexpr UINT kFocusCheckMs = 200;
constexpr int kPickerHeight = 250;
constexpr int kPickerMinWidth = 300;
// Window property that ties a picker to its PICKEDIT, needed because MakePicker takes the picker
// out of the parent chain.
constexpr const char* kOwnerProp = "TwPickEditOwner";
// Styles of the PICKEDIT the inner edit takes over: alignment, case, password, read-only, number.
constexpr DWORD kEditStyleMask = ES_CENTER | ES_RIGHT | ES_UPPERCASE | ES_LOWERCASE | ES_PASSWORD | ES_READONLY | ES_NUMBER;

// One per PICKEDIT, allocated in CreateParts and freed in DestroyParts. List and tree may exist
// side by side; current is the one asked for last, or null when there is none.
struct PickState {
  int maxLength = 0;  // 0: no limit set
  HWND edit = nullptr;
  HWND list = nullptr;
  HWND tree = nullptr;
  HWND current = nullptr;
  // The procedures replaced by subclassing. Messages are passed on through them, and they are put
  // back before the windows are destroyed.
  WNDPROC editProc = nullptr;
  WNDPROC listProc = nullptr;
  WNDPROC treeProc = nullptr;
  LPARAM userData = 0;
  TPickCharProc onChar = nullptr;
  LPARAM value = 0;
  bool leavesOnly = false;
  unsigned char pendingLead = 0;  // first byte of a double-byte character being typed
};

// Null until CreateParts has stored the state and again once DestroyParts has cleared the slot, so
// each window procedure checks it before use.
PickState* StateOf(HWND pick) { return reinterpret_cast<PickState*>(GetWindowLongPtr(pick, 0)); }

// The PICKEDIT of a picker or of the inner edit.
HWND OwnerOf(HWND hwnd) {
  if (auto owner = static_cast<HWND>(GetProp(hwnd, kOwnerProp))) return owner;
  return GetParent(hwnd);
}

// The window's visibility is the only record of the open state, so there is no flag to keep in
// step.
bool IsOpen(const PickState& s) { return s.current && IsWindowVisible(s.current); }

// The picker's own procedure, past our subclass.
LRESULT ToPicker(const PickState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProc(s.current == s.list ? s.listProc : s.treeProc, s.current, msg, wParam, lParam);
}

// A text cut to the limit without splitting a double-byte character; no limit when 0.
std::string CutToLimit(const std::string& text, int limit) {
  if (limit <= 0 || text.size() <= static_cast<size_t>(limit)) return text;
  size_t end = 0;
  // With a limit of 5 and three double-byte characters, end goes to 2 and 4; the next step would
  // reach 6, so 4 bytes are kept.
  while (end < text.size()) {
    size_t next = end + text::CharLengthAt(text, end);
    if (next > static_cast<size_t>(limit)) break;
    end = next;
  }
  return text.substr(0, end);
}

// Does nothing without a current picker or when it is already in the wanted state, so callers need
// not test first. Closing asks nobody; opening needs the parent's consent.
void SetPickerOpen(HWND pick, PickState& s, bool open) {
  if (!s.current || IsOpen(s) == open) return;
  if (open) {
    // Sent, not posted, because the answer decides. DefWindowProc answers 0 to such a message, so
    // a parent that doesn't handle it keeps the picker closed.
    LRESULT answer = SendMessage(GetParent(pick), PEN_PICKEROPENING, reinterpret_cast<WPARAM>(pick),
                                 reinterpret_cast<LPARAM>(s.current));
    if ((answer & 0xFF) == 0) return;
  }
  RECT r;
  GetWindowRect(s.edit, &r);
  const int editWidth = r.right - r.left;
  // One pixel wider than the edit on each side, but never below the minimum: an edit of 400 gives
  // 402, one of 298 gives 300, one of 120 gives 300.
  const int width = editWidth >= kPickerMinWidth - 2 ? editWidth + 2 : kPickerMinWidth;
  // The picker isn't activated, so the keyboard focus stays in the edit and typing goes on while
  // it is open.
  SetWindowPos(s.current, HWND_TOPMOST, r.left - 1, r.bottom, width, kPickerHeight,
               SWP_NOACTIVATE | (open ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  if (open) {
    win::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // With the capture the picker also receives clicks outside itself, which is how PickerProc
    // learns that it should close.
    SetCapture(s.current);
  } else if (GetCapture() == s.current) {
    ReleaseCapture();
  }
}

// The text is in the edit before the parent hears of it, and both notices are posted, so the
// parent reacts only after the click or key has been dealt with.
void NotifyPicked(HWND pick, const PickState& s, const std::string& text) {
  SetWindowTextString(s.edit, text);
  SendMessage(s.edit, EM_SETSEL, text.size(), text.size());
  HWND holder = GetParent(pick);
  PostMessage(holder, PEN_PICKED, reinterpret_cast<WPARAM>(pick), 0);
  // A multiline EDIT sends no EN_CHANGE when its whole text is set, so the notice is made by hand.
  // It carries the inner edit's handle, not that of the PICKEDIT.
  PostMessage(holder, WM_COMMAND, MAKEWPARAM(0, static_cast<int>(EN_CHANGE)), reinterpret_cast<LPARAM>(s.edit));
}

// Closes the picker first, so Enter closes it even when nothing is selected. An entry "A01 Bolt"
// puts "A01" into the edit; an entry without a blank goes in whole.
void PickFromList(HWND pick, PickState& s) {
  SetPickerOpen(pick, s, false);
  const auto index = static_cast<int>(SendMessage(s.list, LB_GETCURSEL, 0, 0));
  if (index < 0) return;
  // One byte more than the length, for the null that LB_GETTEXT writes; the resize to its result
  // drops that byte again.
  std::string entry(static_cast<size_t>(SendMessage(s.list, LB_GETTEXTLEN, index, 0)) + 1, '\0');
  entry.resize(static_cast<size_t>(SendMessage(s.list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(entry.data()))));
  // Entries read code, blank, name: only the code goes into the edit.
  NotifyPicked(pick, s, CutToLimit(entry.substr(0, entry.find(' ')), s.maxLength));
}

// Here the picker closes only once the item is accepted, so a refused parent item leaves the tree
// open for a choice further down. The item's text is used whole, blanks included.
void PickFromTree(HWND pick, PickState& s) {
  HTreeItem item = GetNextTreeItem(s.tree, nullptr, TVGN_CARET);
  if (!item) return;
  if (s.leavesOnly && (GetNextTreeItem(s.tree, item, TVGN_CHILD) || TreeItemHasChildren(s.tree, item))) return;
  SetPickerOpen(pick, s, false);
  NotifyPicked(pick, s, CutToLimit(GetTreeItemText(s.tree, item), s.maxLength));
}

// Moves the picker to the first entry that begins with the edit's text.
void FollowTypedText(PickState& s) {
  const std::string typed = GetWindowTextString(s.edit);
  if (s.current == s.tree) {
    // Without a match the tree, like the list below, keeps its former selection.
    if (HTreeItem item = FindTreeItemByPrefix(s.tree, typed)) {
      SendMessage(s.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
      SendMessage(s.tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    }
  } else if (s.current == s.list) {
    // A start index of -1 makes the list box search from its first entry.
    LRESULT index = SendMessage(s.list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(typed.c_str()));
    if (index >= 0) SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
}

// ---- the pickers ----

LRESULT PickerProc(HWND picker, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Serves both pickers; the handle tells which one is meant, and with it which former procedure
  // gets the message.
  HWND pick = OwnerOf(picker);
  PickState* s = pick ? StateOf(pick) : nullptr;
  if (!s) return DefWindowProc(picker, msg, wParam, lParam);
  const bool isList = picker == s->list;
  WNDPROC previous = isList ? s->listProc : s->treeProc;
  switch (msg) {
    case WM_MOUSEMOVE: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client;
      GetClientRect(picker, &client);
      POINT screen = p;
      ClientToScreen(picker, &screen);
      RECT outer;
      GetWindowRect(picker, &outer);
      // While a window holds the capture its scroll bars get no mouse input, so the capture is
      // dropped over the border and scroll bars and taken again over the client area. Outside the
      // window altogether it is kept, so that a click there still arrives.
      if (GetCapture() == picker && !PtInRect(&client, p) && PtInRect(&outer, screen)) {
        ReleaseCapture();  // the scroll bars work without it
      } else if (GetCapture() != picker && PtInRect(&client, p)) {
        SetCapture(picker);
      }
      if (isList && PtInRect(&client, p)) {
        // The selection follows the pointer. The high word of the answer is 0 when the point lies
        // in the client area, the low word is the nearest entry.
        LRESULT hit = SendMessage(picker, LB_ITEMFROMPOINT, 0, lParam);
        if (HIWORD(hit) == 0) SendMessage(picker, LB_SETCURSEL, LOWORD(hit), 0);
      }
      return CallWindowProc(previous, picker, msg, wParam, lParam);
    }
    case WM_LBUTTONDOWN: {
      POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(picker, &screen);
      RECT outer;
      GetWindowRect(picker, &outer);
      // A click outside comes here only because of the capture; it closes the picker and is not
      // passed on.
      if (!PtInRect(&outer, screen)) {
        SetPickerOpen(pick, *s, false);
        return 0;
      }
      return CallWindowProc(previous, picker, msg, wParam, lParam);
    }
    case WM_LBUTTONUP: {
      // The list box handles the release first, so that its selection is settled before
      // PickFromList reads it.
      LRESULT r = CallWindowProc(previous, picker, msg, wParam, lParam);
      RECT client;
      GetClientRect(picker, &client);
      if (isList && PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) PickFromList(pick, *s);
      return r;
    }
    case WM_LBUTTONDBLCLK: {
      LRESULT r = CallWindowProc(previous, picker, msg, wParam, lParam);
      if (!isList) {
        TVHITTESTINFO hit;
        hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        SendMessage(picker, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        // The tree picks on a double click, since single clicks are needed to move about in it.
        // TVHT_ONITEM leaves out the expand button and the indent.
        if (hit.hItem && (hit.flags & TVHT_ONITEM)) PickFromTree(pick, *s);
      }
      return r;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        if (isList) PickFromList(pick, *s);
        else PickFromTree(pick, *s);
        return 0;
      }
      return CallWindowProc(previous, picker, msg, wParam, lParam);
    default:
      return CallWindowProc(previous, picker, msg, wParam, lParam);
  }
}

// Makes a hidden picker with the font the inner edit has at this moment; a later WM_SETFONT goes
// to the edit alone. On failure it returns null and leaves previous as it was.
HWND MakePicker(HWND pick, const char* className, DWORD style, WNDPROC& previous) {
  HWND picker = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, className, "", WS_CHILD | WS_BORDER | style, 0, 0, 0, 0,
                               pick, nullptr, ModuleInstance(), nullptr);
  if (!picker) return nullptr;
  // Detached, so that it can reach beyond the dialog that holds the PICKEDIT.
  SetParent(picker, nullptr);
  // SetParent doesn't change the style bits, so the child style is swapped for the popup style by
  // hand.
  SetWindowLongPtr(picker, GWL_STYLE, static_cast<LPARAM>((style | WS_BORDER | WS_POPUP) & ~WS_CHILD & ~WS_VISIBLE));
  SetProp(picker, kOwnerProp, pick);
  SendMessage(picker, WM_SETFONT, SendMessage(pick, WM_GETFONT, 0, 0), 0);
  // Comes after SetProp, because PickerProc finds its PICKEDIT through that property.
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(picker, GWL_WNDPROC, reinterpret_cast<LPARAM>(&PickerProc)));
  return picker;
}

// Undoes MakePicker and clears both references, so that the next request makes a new picker. A
// detached picker doesn't go down with the PICKEDIT and has to be destroyed here. The current
// field is left to the caller.
void FreePicker(HWND& picker, WNDPROC& previous) {
  if (!picker) return;
  if (GetCapture() == picker) ReleaseCapture();
  SetWindowLongPtr(picker, GWL_WNDPROC, reinterpret_cast<LPARAM>(previous));
  RemoveProp(picker, kOwnerProp);
  DestroyWindow(picker);
  picker = nullptr;
  previous = nullptr;
}

// ---- the inner edit ----

bool CaretAtStart(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // A selection that starts at 0 doesn't count, only a bare caret before the first character.
  return start == 0 && end == 0;
}

// Decides who gets a key: the open picker, the outer window or the edit itself. Keys without a
// case of their own are offered to the outer window first.
LRESULT EditKeyDown(HWND edit, HWND pick, PickState& s, WPARAM key, LPARAM lParam) {
  const bool open = IsOpen(s);
  switch (key) {
    case VK_TAB:
      PostMessage(pick, WM_KEYDOWN, key, lParam);
      return 0;
    case VK_RETURN:
      // Sent to the window rather than through ToPicker, because it is PickerProc that turns Enter
      // into a pick.
      if (open) SendMessage(s.current, WM_KEYDOWN, key, lParam);
      else PostMessage(pick, WM_KEYDOWN, key, lParam);
      return 0;
    case VK_ESCAPE:
      if (open) SetPickerOpen(pick, s, false);
      else PostMessage(pick, WM_KEYDOWN, key, lParam);
      return 0;
    case VK_DOWN:
      // The first Down only opens the picker; the ones after it move its selection while the focus
      // stays in the edit.
      if (!open) SetPickerOpen(pick, s, true);
      else ToPicker(s, WM_KEYDOWN, key, lParam);
      return 0;
    case VK_UP:
      if (open) {
        ToPicker(s, WM_KEYDOWN, key, lParam);
        return 0;
      }
      break;
    case VK_LEFT: {
      // The edit moves the caret first and the test comes after, so a Left that has just reached
      // the start is reported too.
      LRESULT r = CallWindowProc(s.editProc, edit, WM_KEYDOWN, key, lParam);
      if (CaretAtStart(edit)) SendMessage(pick, WM_KEYDOWN, key, lParam);
      return r;
    }
    case VK_RIGHT: {
      LRESULT r = CallWindowProc(s.editProc, edit, WM_KEYDOWN, key, lParam);
      SendMessage(pick, WM_KEYDOWN, key, lParam);
      return r;
    }
    default:
      break;
  }
  // A holder that answers for the key keeps it from the edit.
  if (SendMessage(pick, WM_KEYDOWN, key, lParam) != 0) return 0;
  return CallWindowProc(s.editProc, edit, WM_KEYDOWN, key, lParam);
}

std::string TextWithSelectionReplaced(HWND edit, const std::string& insert) {
  std::string text = GetWindowTextString(edit);
  DWORD start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
  end = std::min<DWORD>(std::max(start, end), static_cast<DWORD>(text.size()));
  // In "AB12" with bytes 1 to 3 selected, inserting "X" gives "AX2". With no selection the length
  // is 0 and the text is inserted at the caret.
  return text.replace(start, end - start, insert);
}

// A character passes the outer window, the pairing of double bytes and the callback before the
// edit gets it. The outer window is asked about each byte singly.
LRESULT EditChar(HWND edit, HWND pick, PickState& s, WPARAM wParam, LPARAM lParam) {
  if (SendMessage(pick, WM_CHAR, wParam, lParam) != 0) return 0;
  const auto c = static_cast<unsigned char>(wParam & 0xFF);
  // Tab moves on, and a code never holds a line break.
  if (c == '\t' || c == '\r' || c == '\n') return 0;
  std::string typed(1, static_cast<char>(c));
  // Tested before IsLeadByte, because a second byte can itself lie in the range of lead bytes. The
  // bytes B0 and A1 arrive as two messages and are judged as the one code B0A1.
  if (s.pendingLead) {
    typed.insert(typed.begin(), static_cast<char>(s.pendingLead));
    s.pendingLead = 0;
  } else if (text::IsLeadByte(c)) {
    s.pendingLead = c;  // judged together with its second byte
    return 0;
  }
  // Control characters such as Backspace skip the callback and go straight to the edit.
  if (c >= 32 && s.onChar) {
    bool accept = true;
    const int code = typed.size() == 2 ? (static_cast<unsigned char>(typed[0]) << 8) | c : c;
    s.onChar(edit, GetWindowTextString(edit), TextWithSelectionReplaced(edit, typed), accept, code);
    if (!accept) return 0;
  }
  for (char byte : typed) CallWindowProc(s.editProc, edit, WM_CHAR, static_cast<unsigned char>(byte), lParam);
  // A blank or control character changes the text without moving or opening the picker. The
  // selection is moved first, so the picker opens on the matching entry.
  if (c > 32) {
    FollowTypedText(s);
    if (GetFocus() == edit) SetPickerOpen(pick, s, true);
  }
  return 0;
}

LRESULT InnerEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND pick = GetParent(edit);
  PickState* s = pick ? StateOf(pick) : nullptr;
  // While CreateParts installs this procedure, editProc is still null for a moment.
  if (!s || !s->editProc) return DefWindowProc(edit, msg, wParam, lParam);
  switch (msg) {
    case WM_KEYDOWN:
      return EditKeyDown(edit, pick, *s, wParam, lParam);
    case WM_CHAR:
      return EditChar(edit, pick, *s, wParam, lParam);
    case WM_LBUTTONUP: {
      // The EDIT releases its mouse capture on button up, so it has to run before SetPickerOpen
      // sets the capture for the picker.
      LRESULT r = CallWindowProc(s->editProc, edit, msg, wParam, lParam);
      SetPickerOpen(pick, *s, !IsOpen(*s));
      SetFocus(edit);
      return r;
    }
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProc(s->editProc, edit, msg, wParam, lParam);
      auto to = reinterpret_cast<HWND>(wParam);
      // Focus that moves into the picker, or into a window within it, doesn't close it.
      if (!s->current || (to != s->current && !IsAncestorWindow(s->current, to))) SetPickerOpen(pick, *s, false);
      return r;
    }
    default:
      return CallWindowProc(s->editProc, edit, msg, wParam, lParam);
  }
}

// ---- the PICKEDIT itself ----

void CreateParts(HWND pick) {
  auto state = std::make_unique<PickState>();
  const auto style = static_cast<DWORD>(GetWindowLongPtr(pick, GWL_STYLE));
  state->edit = CreateWindowEx(0, "EDIT", "",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | (style & kEditStyleMask),
                               0, 0, 0, 0, pick, nullptr, ModuleInstance(), nullptr);
  // The slot was empty while the edit was being created, so messages the outer window got in that
  // time went to DefWindowProc.
  PickState* s = state.release();
  SetWindowLongPtr(pick, 0, reinterpret_cast<LPARAM>(s));
  if (s->edit) s->editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(s->edit, GWL_WNDPROC, reinterpret_cast<LPARAM>(&InnerEditProc)));
  SetTimer(pick, kFocusTimer, kFocusCheckMs, nullptr);
}

void DestroyParts(HWND pick) {
  std::unique_ptr<PickState> s(StateOf(pick));
  // Cleared before the windows go, so that messages sent during their destruction find no state.
  // The unique_ptr keeps it alive until this function ends.
  SetWindowLongPtr(pick, 0, 0);
  if (!s) return;
  KillTimer(pick, kFocusTimer);
  FreePicker(s->list, s->listProc);
  FreePicker(s->tree, s->treeProc);
  if (s->edit) {
    SetWindowLongPtr(s->edit, GWL_WNDPROC, reinterpret_cast<LPARAM>(s->editProc));
    DestroyWindow(s->edit);
  }
}

// Run by the timer. The inner edit sees only its own loss of focus; when the focus leaves from the
// picker, this check is what closes it.
void HidePickerWithoutFocus(HWND pick, PickState& s) {
  if (!IsOpen(s)) return;
  HWND focus = GetFocus();
  if (focus == s.edit || focus == s.current || IsAncestorWindow(s.current, focus)) return;
  SetPickerOpen(pick, s, false);
}

LRESULT PickEditProc(HWND pick, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    CreateParts(pick);
    return 0;
  }
  PickState* s = StateOf(pick);
  if (!s) return DefWindowProc(pick, msg, wParam, lParam);
  switch (msg) {
    case WM_SIZE:
      MoveWindow(s->edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      SetFocus(s->edit);
      return 0;
    // To its holder the PICKEDIT behaves like a plain edit: text, font, selection and enabling go
    // straight to the inner edit.
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETFONT:
    case WM_GETFONT:
    case EM_SETREADONLY:
    case EM_GETSEL:
    case EM_SETSEL:
      return SendMessage(s->edit, msg, wParam, lParam);
    case EM_LIMITTEXT:
      // Kept here as well, because the EDIT applies the limit to typing but not to text set by the
      // program; CutToLimit applies it to picks.
      s->maxLength = static_cast<int>(wParam);
      return SendMessage(s->edit, msg, wParam, lParam);
    case WM_COMMAND:
      PostMessage(GetParent(pick), msg, wParam, lParam);
      return 0;
    // The inner edit sends its keys here to ask whether they are taken. The answer 0 lets it go
    // on; a subclass of the PICKEDIT can claim a key with any other answer.
    case WM_KEYDOWN:
    case WM_CHAR:
      return 0;
    case WM_TIMER:
      if (wParam == kFocusTimer) HidePickerWithoutFocus(pick, *s);
      return 0;
    case WM_DESTROY:
      DestroyParts(pick);
      return 0;
    case PEM_GETLIST:
      // Made once and then reused, but made current at each request, so asking again is also the
      // way to switch between list and tree.
      if (!s->list)
        s->list = MakePicker(pick, "LISTBOX", WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY, s->listProc);
      s->current = s->list;
      return reinterpret_cast<LRESULT>(s->list);
    case PEM_GETTREE:
      // TVS_SHOWSELALWAYS keeps the selected item marked although the focus usually stays in the
      // edit.
      if (!s->tree)
        s->tree = MakePicker(pick, WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                             s->treeProc);
      s->current = s->tree;
      return reinterpret_cast<LRESULT>(s->tree);
    case PEM_FREEPICKERS:
      FreePicker(s->list, s->listProc);
      FreePicker(s->tree, s->treeProc);
      // Otherwise IsOpen and SetPickerOpen would work on a destroyed window.
      s->current = nullptr;
      return 0;
    case PEM_GETEDIT:
      return reinterpret_cast<LRESULT>(s->edit);
    case PEM_SETCHARPROC:
      s->onChar = reinterpret_cast<TPickCharProc>(wParam);
      return 0;
    case PEM_SETVALUE:
      s->value = static_cast<LPARAM>(wParam);
      return 0;
    case PEM_SETUSERDATA:
      s->userData = static_cast<LPARAM>(wParam);
      return 0;
    case PEM_GETUSERDATA:
      return s->userData;
    case PEM_SETLEAVESONLY:
      s->leavesOnly = wParam != 0;
      return 0;
    default:
      return DefWindowProc(pick, msg, wParam, lParam);
  }
}

std::mutex& ClassMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

void RegisterPickEditClass() {
  std::lock_guard lock(ClassMutex());
  WNDCLASS existing;
  if (GetClassInfo(ModuleInstance(), kPickEditClass, &existing)) return;
  WNDCLASS wc;
  wc.style = CS_DBLCLKS | CS_OWNDC | CS_IME;
  wc.lpfnWndProc = &PickEditProc;
  // Room at offset 0 for the pointer that StateOf reads.
  wc.cbWndExtra = 4;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.hbrBackground = GetSysColorBrush(COLOR_INACTIVEBORDER);
  wc.lpszClassName = kPickEditClass;
  RegisterClass(wc);
}

void UnregisterPickEditClass() {
  // Windows refuses this while a window of the class still exists, so the controls have to be
  // destroyed first.
  std::lock_guard lock(ClassMutex());
  UnregisterClass(kPickEditClass, ModuleInstance());
}

}  // namespace tw::ui
