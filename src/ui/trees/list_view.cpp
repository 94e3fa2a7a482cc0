/*
 * Wraps the report list view in a window class and offers similar operations as plain functions on
 * a handle; both rest on small helpers that fill the message structures. Requests go to the
 * control as messages, and its notifications come back through Dispatch to Notify. Notify turns
 * them into virtual methods, several of which call an event by default, so a subclass can override
 * the method or an owner can set the event. Texts and images that the control does not store are
 * supplied by FillDisplayInfo at the moment it asks for them.
 */
#include "ui/trees/list_view.h"

#include <cstring>

#include "platform/win/controls/view_controls.h"
#include "platform/win/win.h"

using namespace win;

namespace tw::ui {

namespace {

constexpr int kItemTextMax = 512;
constexpr int kHandleTextMax = 255;

// The buffer has one byte more than the limit for the closing zero and starts as all zeros, so a
// request that writes nothing gives an empty text. The result is then cut to the real length of
// the text.
std::string ReadText(HWND list, int item, int subItem, int limit) {
  std::string buffer(static_cast<size_t>(limit) + 1, '\0');
  LVITEM it;
  it.iSubItem = subItem;
  it.pszText = buffer.data();
  it.cchTextMax = limit + 1;
  SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// Only the bits in the mask change. Item -1 applies the change to all items, which SelectAll
// relies on.
void SetState(HWND list, int item, UINT state, UINT mask) {
  LVITEM it;
  it.state = state;
  it.stateMask = mask;
  SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

bool HasState(HWND list, int item, UINT mask) {
  return (SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), mask) & mask) != 0;
}

// The search starts before the first item, so item 0 can be found too; -1 means that no item
// matches.
int NextWith(HWND list, UINT flags) {
  return static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), flags));
}

int Insert(HWND list, int index, const std::string& text) {
  // The structure takes a writable pointer, so the text is copied and not passed from the const
  // string.
  std::string copy = text;
  LVITEM it;
  it.mask = LVIF_TEXT;
  // A negative index becomes the current count, which appends: with three rows the new one goes to
  // index 3.
  it.iItem = index < 0 ? static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)) : index;
  it.pszText = copy.data();
  return static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it)));
}

}  // namespace

TListView::TListView(HWND parent, DWORD exStyle, DWORD style) : TWindow(parent, exStyle, style | LVS_REPORT) {}

void TListView::GetWindowClassName(std::string& name) { name = WC_LISTVIEW; }

void TListView::AfterCreate() {
  SetGridLines(true);
  SetFullRowSelect(true);
}

void TListView::Clear() { SendMessage(Handle(), LVM_DELETEALLITEMS, 0, 0); }
int TListView::AddItem(const std::string& text) { return Insert(Handle(), -1, text); }
int TListView::InsertItem(int index, const std::string& text) { return Insert(Handle(), index, text); }
void TListView::AddColumn(int index, int width, const std::string& caption) {
  InsertListColumn(Handle(), caption, width, index);
}

void TListView::SetColumnCaption(int index, const std::string& caption) {
  std::string copy = caption;
  LVCOLUMN col;
  col.mask = LVCF_TEXT;
  col.pszText = copy.data();
  SendMessage(Handle(), LVM_SETCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col));
}

int TListView::Count() const { return static_cast<int>(SendMessage(Handle(), LVM_GETITEMCOUNT, 0, 0)); }
void TListView::SetVirtualCount(int count) { SendMessage(Handle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0); }
std::string TListView::GetItemText(int item, int subItem) const { return ReadText(Handle(), item, subItem, kItemTextMax); }
void TListView::SetSubItemText(int item, int subItem, const std::string& text) {
  SetListItemText(Handle(), item, subItem, text);
}
bool TListView::IsItemSelected(int item) const { return HasState(Handle(), item, LVIS_SELECTED); }
void TListView::SetItemSelected(int item, bool selected) { SelectListItem(Handle(), item, selected); }
void TListView::SelectAll(bool selected) { SetState(Handle(), -1, selected ? LVIS_SELECTED : 0, LVIS_SELECTED); }

void TListView::ClearSelection() {
  for (int i = FirstSelected(); i >= 0;) {
    SetItemSelected(i, false);
    // The search goes on after item i and answers -1 at the end. With rows 2 and 5 selected, the
    // loop clears 2, finds 5, clears it and stops.
    int next = static_cast<int>(SendMessage(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED));
    if (next == i) break;  // a refused change leaves the item selected
    i = next;
  }
}

int TListView::FirstSelected() const { return NextWith(Handle(), LVNI_SELECTED); }
int TListView::FirstFocused() const { return NextWith(Handle(), LVNI_FOCUSED); }
bool TListView::IsItemFocused(int item) const { return HasState(Handle(), item, LVIS_FOCUSED); }
void TListView::SetItemFocused(int item, bool focused) { SetState(Handle(), item, focused ? LVIS_FOCUSED : 0, LVIS_FOCUSED); }

void TListView::SetExtendedStyle(DWORD bits, bool on) {
  // The bits are passed as the mask as well, so other extended styles stay as they are; a mask of
  // 0 would let the message replace them all.
  SendMessage(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, bits, on ? static_cast<LPARAM>(bits) : 0);
}
void TListView::SetGridLines(bool on) { SetExtendedStyle(LVS_EX_GRIDLINES, on); }
void TListView::SetFullRowSelect(bool on) { SetExtendedStyle(LVS_EX_FULLROWSELECT, on); }

void TListView::DoSelectItem(int item, bool selected) {
  if (OnSelectItem) OnSelectItem(this, item, selected);
}
void TListView::GetItemText(int item, int subItem, std::string& text) {
  // Without a handler the text stays as the caller passed it, which is empty when FillDisplayInfo
  // asks.
  if (OnGetText) OnGetText(this, item, text, subItem);
}
int TListView::GetItemImage(int item, int subItem) {
  int image = -1;
  if (OnGetImage) OnGetImage(this, item, image, subItem);
  return image;
}
int TListView::GetItemStateImage(int item) {
  // If no handler answers, -1 remains and FillDisplayInfo leaves the state image alone.
  int image = -1;
  if (OnGetStateImage) OnGetStateImage(this, item, image);
  return image;
}
bool TListView::DoSelecting(int item) {
  // Selecting is allowed unless a handler refuses it.
  bool allow = true;
  if (OnSelecting) OnSelecting(this, item, allow);
  return allow;
}

void TListView::WndProc(TMessage& m) {
  if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONUP) SetFocus();
  TWindow::WndProc(m);
}

void TListView::Dispatch(TMessage& m) {
  if (m.Msg == CN_NOTIFY) Notify(m);
  else TWindow::Dispatch(m);
}

void TListView::FillDisplayInfo(LVITEM& item) {
  // The control lends the buffer to write to. LPSTR_TEXTCALLBACK is a marker and not an address,
  // so it must not be written through.
  if ((item.mask & LVIF_TEXT) && item.pszText && item.pszText != LPSTR_TEXTCALLBACK && item.cchTextMax > 0) {
    std::string text;
    GetItemText(item.iItem, item.iSubItem, text);
    // One byte is kept for the closing zero: with cchTextMax 10, at most 9 bytes of text are
    // copied.
    size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
    std::memcpy(item.pszText, text.data(), n);
    item.pszText[n] = '\0';
  }
  if (item.mask & LVIF_IMAGE) {
    item.iImage = GetItemImage(item.iItem, item.iSubItem);
    // The state image is looked up along with the normal image, so a request for text alone does
    // not set it.
    int state = GetItemStateImage(item.iItem);
    if (state != -1) {
      item.mask |= LVIF_STATE;
      // State images count from 1 in bits 12 to 15, where 0 means none, so image 0 is stored as
      // 0x1000 and image 2 as 0x3000. The old image bits are cleared first and the other state
      // bits are kept.
      item.state = (item.state & ~LVIS_STATEIMAGEMASK) | ((static_cast<UINT>(state) + 1) << 12);
      item.stateMask |= LVIS_STATEIMAGEMASK;
    }
  }
  // Comes last, so an override sees the filled item and can still change it.
  DoItemPrepared(item);
}

void TListView::Notify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  // Both pointers view the same memory, and lv may be read only under codes whose notification
  // carries an NMLISTVIEW.
  auto* lv = reinterpret_cast<NMLISTVIEW*>(m.LParam);
  m.Result = 0;
  switch (hdr->code) {
    case LVN_GETDISPINFO:
      FillDisplayInfo(reinterpret_cast<NMLVDISPINFO*>(m.LParam)->item);
      break;
    case LVN_ITEMCHANGING:
      // DoSelecting is asked only when an unselected item is about to become selected, so
      // deselecting cannot be refused here. A result of 1 makes the control drop the change.
      if ((lv->uChanged & LVIF_STATE) && lv->iSubItem == 0 && (lv->uNewState & LVIS_SELECTED) &&
          !(lv->uOldState & LVIS_SELECTED) && !DoSelecting(lv->iItem))
        m.Result = 1;
      break;
    case LVN_ITEMCHANGED:
      if (lv->uChanged & LVIF_STATE) {
        // Old and new state are compared, so a change of focus alone raises no selection event.
        bool was = lv->uOldState & LVIS_SELECTED, is = lv->uNewState & LVIS_SELECTED;
        if (is && !was) DoSelectItem(lv->iItem, true);
        if (was && !is) DoSelectItem(lv->iItem, false);
      }
      break;
    case LVN_DELETEITEM:
      DoDeleteItem(lv->iItem);
      break;
    case NM_RCLICK:
      DoRightClick();
      break;
    default:
      break;
  }
}

void SetListFullRowSelect(HWND list, bool on) {
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, on ? LVS_EX_FULLROWSELECT : 0);
}
// SetItemSelected of the class goes through this function too, so both ways change only the
// selected bit.
void SelectListItem(HWND list, int item, bool selected) { SetState(list, item, selected ? LVIS_SELECTED : 0, LVIS_SELECTED); }
bool IsListItemSelected(HWND list, int item) { return HasState(list, item, LVIS_SELECTED); }
int FirstSelectedListItem(HWND list) { return NextWith(list, LVNI_SELECTED); }
int AddListItem(HWND list, const std::string& text) { return Insert(list, -1, text); }
void DeleteListItem(HWND list, int item) { SendMessage(list, LVM_DELETEITEM, static_cast<WPARAM>(item), 0); }

void InsertListColumn(HWND list, const std::string& caption, int width, int index) {
  std::string copy = caption;
  LVCOLUMN col;
  col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
  col.fmt = LVCFMT_LEFT;
  col.cx = width;
  col.pszText = copy.data();
  SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col));
}

std::string GetListItemText(HWND list, int item, int subItem) { return ReadText(list, item, subItem, kHandleTextMax); }

void SetListItemText(HWND list, int item, int subItem, const std::string& text) {
  std::string copy = text;
  LVITEM it;
  it.iSubItem = subItem;
  it.pszText = copy.data();
  SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

LPARAM GetListItemData(HWND list, int item) {
  LVITEM it;
  // Only the data value is requested, so no text buffer has to be supplied.
  it.mask = LVIF_PARAM;
  it.iItem = item;
  SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
  return it.lParam;
}

}  // namespace tw::ui
