/*
 * Wraps the system combo box and, in its drop-down form, also subclasses the edit field inside it.
 * Notifications reach Dispatch as CN_COMMAND. Typing leads to EditChanged, which has OnFilter fill
 * pairs_, replaces the items through FillFromMap and reopens the list; a choice, Enter or closing
 * the list brings the full items back through EndFilter. Three flags hold this together: filtered_
 * and busy_ make EditProc drop text the list tries to write into the field, and writing_ keeps the
 * class's own writes from starting another filter run.
 */
#include "ui/controls/my_combobox.h"

#include <algorithm>

#include "core/string_map.h"
#include "platform/win/win.h"
#include "ui/window_utils.h"

namespace tw::ui {

using namespace win;

namespace {

constexpr DWORD kComboStyle = 0x44210242;  // child, clip siblings, vertical scroll, tab stop,
                                           // strings, auto scroll, drop-down (+1: drop-down list)
constexpr DWORD kComboExStyle = 0x300;

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

TMyCombobox::TMyCombobox(HWND parent, bool readOnly)
    : TWindow(parent, kComboExStyle, kComboStyle + (readOnly ? 1 : 0)),
      readOnly_(readOnly),
      pairs_(std::make_unique<core::TStringMap>(";", "=")) {}

TMyCombobox::~TMyCombobox() {
  // The field may still exist here and gets messages while the window is destroyed, so its own
  // procedure goes back before the thunk is freed.
  if (edit_ && editProc_ && IsWindow(edit_)) SetWindowLongPtr(edit_, GWL_WNDPROC, reinterpret_cast<LPARAM>(editProc_));
  if (editThunk_) FreeWindowThunk(editThunk_);
  DestroyWindowHandle();
}

void TMyCombobox::GetWindowClassName(std::string& name) { name = "COMBOBOX"; }

HWND TMyCombobox::CreateWindowHandle(HWND parent, DWORD exStyle, DWORD style) {
  MaxVisibleItems = 15;
  HWND hwnd = TWindow::CreateWindowHandle(parent, exStyle, style);
  if (!hwnd || readOnly_) return hwnd;
  // The edit field is the combo box's first child window; the drop-down list form returned above,
  // so edit_ stays null for it.
  edit_ = GetWindow(hwnd, GW_CHILD);
  if (edit_) {
    editThunk_ = MakeWindowThunk([this](TMessage& m) { EditProc(m); });
    editProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit_, GWL_WNDPROC, reinterpret_cast<LPARAM>(editThunk_)));
  }
  return hwnd;
}

void TMyCombobox::AfterCreate() {
  HWND parent = ParentHandle();
  if (parent) SetFont(reinterpret_cast<HFONT>(SendMessage(parent, WM_GETFONT, 0, 0)));
}

void TMyCombobox::AddItem(const std::string& text) {
  SendMessage(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TMyCombobox::AddItems(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) AddItem(t);
}

void TMyCombobox::SetItems(const std::vector<std::string>& texts) {
  ClearItems();
  AddItems(texts);
}

void TMyCombobox::ClearItems() {
  for (int n = ItemCount(); n > 0; --n) SendMessage(Handle(), CB_DELETESTRING, 0, 0);
}

void TMyCombobox::DeleteItem(int index) { SendMessage(Handle(), CB_DELETESTRING, static_cast<WPARAM>(index), 0); }

int TMyCombobox::ItemCount() const { return static_cast<int>(SendMessage(Handle(), CB_GETCOUNT, 0, 0)); }

std::string TMyCombobox::GetItemText(int index) const {
  LRESULT n = SendMessage(Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (index < 0 || n < 0) return std::string();
  // The extra byte takes the terminating null that CB_GETLBTEXT writes and is cut off again below.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessage(Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

int TMyCombobox::GetItemIndex() const { return static_cast<int>(SendMessage(Handle(), CB_GETCURSEL, 0, 0)); }

void TMyCombobox::SetItemIndex(int index) {
  // CB_SETCURSEL raises no selection notification, so OnChanging is not asked and lastIndex_ has
  // to be set here.
  SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  lastIndex_ = index;
}

// The control begins with the item after start and wraps round: start 0 tries item 1 first and
// item 0 last. An item matches when it merely begins with the text.
int TMyCombobox::FindItem(int start, const std::string& text) const {
  if (start >= ItemCount()) return -1;
  return static_cast<int>(SendMessage(Handle(), CB_FINDSTRING, static_cast<WPARAM>(std::max(0, start)),
                                      reinterpret_cast<LPARAM>(text.c_str())));
}

int TMyCombobox::FindItemExact(int start, const std::string& text) const {
  if (start >= ItemCount()) return -1;
  return static_cast<int>(SendMessage(Handle(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(std::max(0, start)),
                                      reinterpret_cast<LPARAM>(text.c_str())));
}

void TMyCombobox::ShowDropDown(bool show) {
  SendMessage(Handle(), CB_SHOWDROPDOWN, show ? 1 : 0, 0);
  win::SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

bool TMyCombobox::IsDroppedDown() const { return SendMessage(Handle(), CB_GETDROPPEDSTATE, 0, 0) == 1; }

void TMyCombobox::SetDropWidth(int pixels) { SendMessage(Handle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(pixels), 0); }

// The control answers 1 on success and -1 for a drop-down list, so the result is 2 or 0.
int TMyCombobox::SetEditSel(int position) {
  return static_cast<int>(SendMessage(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(position, position))) + 1;
}

void TMyCombobox::SetText(const std::string& text) {
  std::string code = GetText();
  code = code.substr(0, code.find(' '));  // an item shows its code, a blank and its name
  // With "1001 Cash" in the field the code is "1001": setting "1001" only writes the text, while
  // setting "1002" also runs the filter.
  if (ReactToText && code != text) {
    TWindow::SetText(text);
    EditChanged();
  } else {
    TWindow::SetText(text);
  }
}

void TMyCombobox::SelectText(const std::string& text) {
  SendMessage(Handle(), CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
}

void TMyCombobox::FitDropDown() {
  if (AutoDropWidth) {
    int widest = 0;
    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(Handle(), WM_GETFONT, 0, 0)));
    for (int i = 0; i < ItemCount(); ++i) {
      std::string t = GetItemText(i);
      SIZE size{0, 0};
      GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &size);
      widest = std::max(widest, static_cast<int>(size.cx));
    }
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    SetDropWidth(widest + 5);
  }
  // An empty list still gets one row, and 40 items with the limit at 15 get 15. The inner max
  // keeps the upper bound from falling below the lower one, which std::clamp requires.
  int rows = std::clamp(ItemCount(), 1, std::max(1, MaxVisibleItems));
  int itemHeight = static_cast<int>(SendMessage(Handle(), CB_GETITEMHEIGHT, 0, 0));
  // The height set for a combo box includes its dropped list: three items of 16 pixels on a
  // 24-pixel control ask for 24 + 48 + 2 = 74.
  SetWindowPos(Handle(), nullptr, 0, 0, Width(), Height() + rows * itemHeight + 2,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMyCombobox::SelectionEnded() {
  int index = GetItemIndex();
  bool allow = true;
  // A refused choice goes back to lastIndex_, which is -1 (no selection) until an index has been
  // accepted or set. While a filter is on, the index counts in the filtered list.
  if (OnChanging) OnChanging(this, index, allow);
  if (allow) lastIndex_ = index;
  else SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(lastIndex_), 0);
  if (filtered_) ChooseFilteredItem();
}

// The chosen text is read first because EndFilter replaces the items it comes from. EndFilter must
// also come before the two writes, since EditProc drops text sent to the field while filtered_ is
// set. With nothing selected, the field's own text is kept.
void TMyCombobox::ChooseFilteredItem() {
  int index = GetItemIndex();
  std::string chosen = index >= 0 ? GetItemText(index) : GetText();
  EndFilter();
  SelectText(chosen);
  SetEditText(chosen);
}

void TMyCombobox::EditChanged() {
  // Our own writes into the field are no typing: filtering them would undo the choice.
  if (!HasFilter() || writing_) return;
  typed_ = GetText();
  pairs_->clear();
  if (typed_.empty()) {
    // Only a filtered list empties: a plain list keeps its items when the text is cleared.
    if (filtered_) {
      for (int n = ItemCount(); n > 0; --n) SendMessage(Handle(), CB_DELETESTRING, 0, 0);
    }
    ReDropDown();
  } else {
    // OnFilter is called without a check, so an override of HasFilter may answer true only when a
    // handler is set.
    OnFilter(Trim(typed_), *pairs_, [this] { return FilterContinue(); });
    FillFromMap(*pairs_);
    ReDropDown();
  }
  if (!filtered_) SetEditText(typed_);
}

void TMyCombobox::FillFromMap(const core::TStringMap& map) {
  // Only the first run saves the items. At the next keystroke the list is already filtered, and
  // saving it again would lose the full one.
  if (!filtered_) {
    fullList_.clear();
    for (int i = 0; i < ItemCount(); ++i) fullList_.push_back(GetItemText(i));
    filtered_ = true;
  }
  for (int n = ItemCount(); n > 0; --n) SendMessage(Handle(), CB_DELETESTRING, 0, 0);
  for (int i = 0; i < map.count(); ++i) {
    std::string value = map.getValue(i);
    AddItem(value.empty() ? map.getValueName(i) : map.getValueName(i) + " " + value);
  }
  // Removing the selection also makes the control clear its field; the typed text survives because
  // filtered_ is already set and EditProc drops that write.
  SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void TMyCombobox::EndFilter() {
  if (!filtered_) return;
  ClearItems();
  AddItems(fullList_);
  SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  // Reset last, so that rebuilding the list above leaves the field's text alone.
  filtered_ = false;
}

// Closing and reopening raises CBN_DROPDOWN again, so FitDropDown sizes the list for its new
// items. Meanwhile busy_ stops the CBN_CLOSEUP from ending the filter; the guard object resets it
// even if a handler throws.
void TMyCombobox::ReDropDown() {
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
  } busy(busy_);
  if (IsDroppedDown()) ShowDropDown(false);
  ShowDropDown(true);
}

void TMyCombobox::SetEditText(const std::string& text) {
  if (!edit_) return;
  bool react = ReactToText;
  ReactToText = false;
  // Changing the field can come back as CBN_EDITCHANGE; EditChanged returns at once while this is
  // set. Afterwards the caret stands behind the last character.
  writing_ = true;
  SetWindowTextString(edit_, text);
  SendMessage(edit_, EM_SETSEL, text.size(), text.size());
  writing_ = false;
  ReactToText = react;
}

// Answering false makes EditProc drop the key, so Enter on a filtered list takes the choice and
// never reaches the field.
bool TMyCombobox::DoKeyDown(TMessage& m) {
  if (!AllowTyping && (m.WParam == VK_BACK || m.WParam == VK_DELETE)) return false;
  if (filtered_ && m.WParam == VK_RETURN) {
    ChooseFilteredItem();
    return false;
  }
  return TWindow::DoKeyDown(m);
}

void TMyCombobox::EditProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETTEXT:
    case EM_SETSEL:
      // The list must not overwrite what the user is typing.
      if (filtered_ || busy_) return;
      break;
    case WM_KEYDOWN:
      if (!DoKeyDown(m)) return;
      break;
    case WM_CHAR:
      if (!AllowChar(m)) return;
      break;
    default:
      break;
  }
  m.Result = CallWindowProc(editProc_, edit_, m.Msg, m.WParam, m.LParam);
}

void TMyCombobox::WndProc(TMessage& m) {
  // ShowDropDown works by this message, so an override of CanDropDown can refuse its closing as
  // well as its opening.
  if (m.Msg == CB_SHOWDROPDOWN && !CanDropDown(m.WParam != 0)) return;
  if (m.Msg == WM_LBUTTONDOWN) MessageBeep(0);
  TWindow::WndProc(m);
}

void TMyCombobox::Dispatch(TMessage& m) {
  if (m.Msg != CN_COMMAND) {
    TWindow::Dispatch(m);
    return;
  }
  switch (HIWORD(m.WParam)) {
    case CBN_DROPDOWN:
      FitDropDown();
      if (OnDropDown) OnDropDown(this);
      break;
    case CBN_SELENDOK:
      SelectionEnded();
      break;
    case CBN_EDITCHANGE:
      EditChanged();
      break;
    case CBN_CLOSEUP:
      // A list closed without a choice gets its full items back; busy_ excludes the closing that
      // ReDropDown does itself.
      if (filtered_ && !busy_) EndFilter();
      break;
    default:
      break;
  }
}

}  // namespace tw::ui
