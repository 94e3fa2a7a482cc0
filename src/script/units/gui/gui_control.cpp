/*
 * Puts native windows behind the script controls: one class serves them all, and a kind fixed at
 * creation decides the window class, styles, painting and which calls have an effect. An owner
 * holds its controls and so keeps them alive. Items and lines live in the control; WndProc brings
 * the window into step before it paints or takes input, and accessors such as ItemIndex sync
 * first. Some styles cannot change on a live window, so Recreate puts a new one under the same
 * object; do not keep a handle across such calls.
 */
#include "script/units/gui/gui_control.h"

#include <algorithm>

#include "core/exception.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/window_utils.h"

namespace tw::script {

using namespace win;

namespace {

// Painting and hit testing of the check list both divide the client area by this height, so they
// stay in step.
constexpr int kCheckListItemHeight = 16;
constexpr UINT kFirstKeyMessage = 0x0100, kLastKeyMessage = 0x0109;
constexpr UINT kFirstMouseMessage = 0x0200, kLastMouseMessage = 0x020E;
constexpr int kCheckBoxSize = 13;
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// These are the bits SetFormBorder clears before it sets those of the new border. A bit that some
// border sets but this mask lacks would survive the next change.
constexpr DWORD kFormBorderBits = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_BORDER |
                                  WS_DLGFRAME | WS_POPUP;

struct KindInfo {
  // The name must begin with one letter that can be dropped, as GetWindowClassName builds the
  // window class name from the rest.
  const char* scriptClass;
  const char* windowClass;  // nullptr: a class of our own, painted here
  DWORD style;
  DWORD exStyle;
};

// The styles here leave out WS_CHILD and WS_VISIBLE, which Make adds according to the parent.
KindInfo InfoOf(TControlKind kind) {
  switch (kind) {
    case TControlKind::Form: return {"TForm", nullptr, kFormStyle, WS_EX_TOPMOST};
    // A static control reports clicks to its parent only with SS_NOTIFY.
    case TControlKind::Label: return {"TLabel", WC_STATIC, SS_LEFT | SS_NOTIFY, 0};
    case TControlKind::Button: return {"TButton", WC_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0};
    case TControlKind::CheckBox: return {"TCheckBox", WC_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case TControlKind::RadioButton: return {"TRadioButton", WC_BUTTON, BS_AUTORADIOBUTTON | WS_TABSTOP, 0};
    case TControlKind::ListBox:
      // With LBS_NOINTEGRALHEIGHT the list box keeps the exact height it is given instead of
      // shrinking to whole rows.
      return {"TListBox", WC_LISTBOX, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case TControlKind::ComboBox:
      return {"TCombobox", WC_COMBOBOX, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_TABSTOP, 0};
    case TControlKind::Edit: return {"TEdit", WC_EDIT, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case TControlKind::Memo:
      return {"TMemo", WC_EDIT, ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case TControlKind::ProgressBar: return {"TProgressBar", PROGRESS_CLASS, 0, 0};
    case TControlKind::CheckListBox: return {"TCheckListBox", nullptr, WS_TABSTOP, WS_EX_CLIENTEDGE};
    case TControlKind::Image: return {"TImage", nullptr, 0, 0};
    case TControlKind::Bevel: return {"TBevel", nullptr, 0, 0};
    case TControlKind::Panel: return {"TPanel", nullptr, 0, 0};
    case TControlKind::GroupBox: return {"TGroupBox", WC_BUTTON, BS_GROUPBOX, 0};
  }
  return {"TWindow", nullptr, 0, 0};
}

// A memo is left out although it uses the same string list, because its text goes both ways
// through SyncLines.
bool IsListKind(TControlKind kind) {
  return kind == TControlKind::ListBox || kind == TControlKind::ComboBox || kind == TControlKind::CheckListBox;
}

}  // namespace

HFONT GuiFont() {
  // The font is made at the first call and shared by all controls until the program ends, so no
  // caller may delete it. The negative height asks for characters 12 units high, without the
  // leading.
  static HFONT font = [] {
    LOGFONT lf;
    lf.lfHeight = -12;
    lf.lfCharSet = 134;  // GB2312
    const std::string face = "宋体";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return CreateFontIndirect(&lf);
  }();
  return font;
}

// Kinds that show entered text or lists start with the window colour, the rest with the button
// face. The brush is made only when painting first asks for it.
TGuiControl::TGuiControl(TControlKind kind, HWND parent, DWORD exStyle, DWORD style)
    : ui::TWindow(parent, exStyle, style), kind_(kind), color_(GetSysColor(COLOR_BTNFACE)) {
  if (kind == TControlKind::Edit || kind == TControlKind::Memo || kind == TControlKind::ListBox ||
      kind == TControlKind::CheckListBox)
    color_ = GetSysColor(COLOR_WINDOW);
}

TGuiControl::~TGuiControl() {
  // Children first, as their windows lie inside this one.
  owned_.clear();
  if (brush_) DeleteObject(brush_);
  if (picture_) DeleteObject(picture_);
  // After WM_NCDESTROY the handle is no longer ours, and the system may give its value to another
  // window, so it must not be destroyed again.
  if (windowGone_) return;
  DestroyWindowHandle();
}

TGuiControl::Ptr TGuiControl::Make(TControlKind kind, TGuiControl* owner) {
  if (kind == TControlKind::Form) return MakeForm();
  // The owner's handle becomes the parent window, so a destroyed owner is reported before anything
  // is created.
  if (owner) owner->CheckAlive();
  const KindInfo info = InfoOf(kind);
  HWND parent = owner ? owner->Handle() : nullptr;
  // Without a parent a control is a hidden popup until a script places it.
  DWORD style = info.style | (parent ? WS_CHILD | WS_VISIBLE : WS_POPUP);
  Ptr control(ui::TWindow::Make<TGuiControl>(kind, parent, info.exStyle, style));
  // From here the owner's list keeps the control. Without an owner the returned pointer is the
  // only one that does.
  if (owner) owner->Adopt(control);
  return control;
}

TGuiControl::Ptr TGuiControl::MakeForm() {
  const KindInfo info = InfoOf(TControlKind::Form);
  // The form's style has no WS_VISIBLE, so a new form stays hidden until it is shown.
  return Ptr(ui::TWindow::Make<TGuiControl>(TControlKind::Form, nullptr, info.exStyle, info.style));
}

void TGuiControl::AfterCreate() {
  SetFont(GuiFont());
  if (kind_ == TControlKind::ProgressBar) SendMessage(Handle(), PBM_SETRANGE32, 0, 100);
  // These are the bounds of a form whose markup gives none. PlaceControl replaces just the ones it
  // finds a value for.
  if (kind_ == TControlKind::Form) SetBounds(275, 315, 494, 336);
}

void TGuiControl::Adopt(const Ptr& child) {
  // The owner holds the child by a shared pointer and the child points back with a plain one, so
  // the two do not keep each other alive.
  child->owner_ = this;
  owned_.push_back(child);
}

std::string TGuiControl::ScriptClassName() const { return InfoOf(kind_).scriptClass; }

bool TGuiControl::HasWindowText() const {
  return kind_ != TControlKind::Image && kind_ != TControlKind::Bevel;
}

// "ok_1" passes, while "1ok" and names with blanks or GBK letters are refused. Empty names are
// allowed and may repeat. Siblings are compared without regard to case, so "OK" clashes with "ok".
// The name is stored after all checks, so a refused one leaves the old name in place.
void TGuiControl::SetName(const std::string& name) {
  if (name == name_) return;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  bool valid = name.empty() || letter(name[0]);
  for (char c : name) valid = valid && (letter(c) || (c >= '0' && c <= '9'));
  if (!valid) throw core::Exception("''" + name + "'' is not a valid component name");
  if (owner_ && !name.empty())
    for (const Ptr& sibling : owner_->owned_)
      if (sibling.get() != this && text::AnsiSameText(sibling->name_, name))
        throw core::Exception("A component named " + name + " already exists");
  name_ = name;
}

void TGuiControl::Free() {
  if (!owner_) return;
  TGuiControl* owner = owner_;
  // Clearing the owner first makes a second call do nothing. Controls without an owner, forms
  // among them, are not released here.
  owner_ = nullptr;
  // The list may hold the last other pointer to this object, so a local one keeps it alive until
  // the erase is over. The control may be gone when Free returns, so a caller without its own
  // pointer must not use it again.
  Ptr keep = shared_from_this();
  std::erase(owner->owned_, keep);
}

void TGuiControl::CheckAlive() const {
  if (!WindowAlive()) throw core::Exception("The window of this " + ScriptClassName() + " has been destroyed");
}

void TGuiControl::GetWindowClassName(std::string& name) {
  const KindInfo info = InfoOf(kind_);
  if (info.windowClass) {
    name = info.windowClass;
    return;
  }
  // The leading T is dropped, so "TPanel" becomes "TScriptPanel".
  name = kind_ == TControlKind::Form ? "TScriptFormWindow" : std::string("TScript") + (info.scriptClass + 1);
  WNDCLASS existing;
  // A window class is registered with the first control of its kind, and later ones find it here.
  if (GetClassInfo(ModuleInstance(), name.c_str(), &existing)) return;
  WNDCLASS wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &DefWindowProc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = name.c_str();
  RegisterClass(wc);
}

bool TGuiControl::PaintsItself() const { return !InfoOf(kind_).windowClass; }

// The brush belongs to the control. It is kept until the colour changes or the control is
// destroyed, so callers must not delete it.
HBRUSH TGuiControl::BackgroundBrush() {
  if (!brush_) brush_ = CreateSolidBrush(color_);
  return brush_;
}

void TGuiControl::SetColor(COLORREF color) {
  color_ = color;
  if (brush_) DeleteObject(brush_);
  // The old brush still has the old colour. Clearing the pointer makes BackgroundBrush build a new
  // one at the next request.
  brush_ = nullptr;
  if (WindowAlive()) Invalidate();
}

void TGuiControl::WndProc(ui::TMessage& m) {
  // This is noted before the base class handles the message. The destructor relies on it, and
  // Recreate takes it back for the new window.
  if (m.Msg == WM_NCDESTROY) windowGone_ = true;
  // What a script changed in a list shows before the window paints or takes input.
  const bool shownOrUsed = m.Msg == WM_PAINT || (m.Msg >= kFirstKeyMessage && m.Msg <= kLastKeyMessage) ||
                           (m.Msg >= kFirstMouseMessage && m.Msg <= kLastMouseMessage);
  // The messages sent while syncing lie outside the key, mouse and paint messages tested above, so
  // one sync does not start another.
  if (shownOrUsed && IsListKind(kind_)) SyncItems();
  if (shownOrUsed && kind_ == TControlKind::Memo) SyncLines();
  ui::TWindow::WndProc(m);
}

void TGuiControl::Dispatch(ui::TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      if (PaintsItself()) {
        PAINTSTRUCT ps;
        // BeginPaint also marks the area as painted; without it the system would send WM_PAINT
        // again and again. The return keeps the base class from painting a second time.
        HDC dc = BeginPaint(Handle(), &ps);
        Paint(dc);
        EndPaint(Handle(), &ps);
        return;
      }
      break;
    case WM_LBUTTONDOWN:
      if (kind_ == TControlKind::CheckListBox) {
        ::win::SetFocus(Handle());
        // This sets checkListIndex_, on which the test below rests. A click under the last row
        // leaves -1 and ticks nothing. The box takes clicks with x below 13 + 4 = 17.
        CheckListClick(GET_Y_LPARAM(m.LParam));
        // A click in the box ticks the item as well.
        if (GET_X_LPARAM(m.LParam) < kCheckBoxSize + 4 && checkListIndex_ >= 0)
          SetItemChecked(checkListIndex_, !ItemChecked(checkListIndex_));
      }
      break;
    case ui::CN_COMMAND: {
      const UINT code = HIWORD(m.WParam);
      // An edit or memo reports each change of its text. A combo box tells typing and picking from
      // the list apart, and both count as a change.
      const bool change = (kind_ == TControlKind::Edit || kind_ == TControlKind::Memo) ? code == EN_CHANGE
                          : kind_ == TControlKind::ComboBox ? code == CBN_EDITCHANGE || code == CBN_SELCHANGE
                                                             : false;
      // Selecting an item through SetItemIndex does not come this way, because a combo box sends
      // no CBN_SELCHANGE for CB_SETCURSEL.
      if (change && OnChange) OnChange(this);
      break;
    }
    // Read-only and disabled edits ask for their colours with the static message, so all three
    // messages get the same answer.
    case ui::CN_CTLCOLOREDIT:
    case ui::CN_CTLCOLORSTATIC:
    case ui::CN_CTLCOLORLISTBOX:
      if (kind_ == TControlKind::Edit || kind_ == TControlKind::Memo || kind_ == TControlKind::ListBox) {
        SetBkColor(reinterpret_cast<HDC>(m.WParam), color_);
        // The window uses the brush after this call has returned, so it has to be the one the
        // control keeps.
        m.Result = reinterpret_cast<LRESULT>(BackgroundBrush());
        return;
      }
      break;
    default:
      break;
  }
  ui::TWindow::Dispatch(m);
}

void TGuiControl::Paint(HDC dc) {
  RECT client = ClientRect();
  FillRect(dc, &client, BackgroundBrush());
  switch (kind_) {
    case TControlKind::Panel:
      DrawEdge(dc, &client, singleBorder_ ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      break;
    case TControlKind::Bevel:
      DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
      break;
    case TControlKind::Image:
      if (picture_) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, picture_);
        BITMAP info{};
        GetObject(picture_, sizeof info, &info);
        // The picture is drawn in its own size from the top left corner. It is not stretched, and
        // what exceeds the control is cut off.
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory context before that is deleted, or LoadPicture and
        // the destructor could not delete it later.
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      break;
    case TControlKind::CheckListBox:
      PaintCheckList(dc, client);
      break;
    default:
      break;
  }
}

void TGuiControl::PaintCheckList(HDC dc, const RECT& client) {
  HGDIOBJ oldFont = SelectObject(dc, GuiFont());
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < items_.Count(); ++i) {
    const int top = i * kCheckListItemHeight;
    // Rows are drawn from the first item down without scrolling, so the first row below the client
    // area ends the work.
    if (top >= client.bottom) break;
    RECT row{0, top, client.right, top + kCheckListItemHeight};
    const bool selected = i == checkListIndex_;
    if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    // The 13 pixel box is centred in the 16 pixel row: its top lies (16 - 13) / 2 = 1 below the
    // row's top and its bottom (16 + 13) / 2 = 14.
    RECT box{2, top + (kCheckListItemHeight - kCheckBoxSize) / 2, 2 + kCheckBoxSize,
             top + (kCheckListItemHeight + kCheckBoxSize) / 2};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (ItemChecked(i) ? DFCS_CHECKED : 0));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text{kCheckBoxSize + 6, top, client.right, top + kCheckListItemHeight};
    const std::string& s = items_[i];
    DrawText(dc, s.c_str(), static_cast<int>(s.size()), &text, DT_SINGLELINE | DT_VCENTER);
  }
  SelectObject(dc, oldFont);
}

void TGuiControl::CheckListClick(int y) {
  // A click at y = 35 falls in row 35 / 16 = 2, the third item. Below the last item the selection
  // is cleared.
  const int index = y / kCheckListItemHeight;
  checkListIndex_ = index < items_.Count() ? index : -1;
  Invalidate();
}

void TGuiControl::SyncItems() {
  if (!IsListKind(kind_)) return;
  // A script may have added or removed items since the last call. New items start unticked.
  checks_.resize(items_.Count(), false);
  if (kind_ == TControlKind::CheckListBox) {
    if (checkListIndex_ >= items_.Count()) checkListIndex_ = -1;
    // The check list is painted straight from items_, so there is no window content to update.
    return;
  }
  if (!WindowAlive()) return;
  // The window is refilled only when a count or a text differs from what it was last given. This
  // runs at each paint and mouse move, and a refill every time would disturb scrolling and
  // selection.
  bool same = static_cast<int>(shownItems_.size()) == items_.Count();
  for (int i = 0; same && i < items_.Count(); ++i) same = shownItems_[i] == items_[i];
  if (!same) PushItems();
}

void TGuiControl::PushItems() {
  const bool combo = kind_ == TControlKind::ComboBox;
  const UINT reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT;
  const UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING;
  // The selection and the typed text are read first, because the reset below clears both.
  const int selected = static_cast<int>(SendMessage(Handle(), combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
  const std::string text = combo ? GetText() : std::string();
  SendMessage(Handle(), reset, 0, 0);
  shownItems_.clear();
  for (int i = 0; i < items_.Count(); ++i) {
    SendMessage(Handle(), add, 0, reinterpret_cast<LPARAM>(items_[i].c_str()));
    shownItems_.push_back(items_[i]);
  }
  // The selection comes back by position, not by text. SetItemIndex syncs again, but shownItems_
  // already equals items_ by now, so this does not recurse.
  if (selected >= 0 && selected < items_.Count()) SetItemIndex(selected);
  else if (combo) SetText(text);
}

vcl::TStringList& TGuiControl::Lines() {
  SyncLines();
  return items_;
}

void TGuiControl::SyncLines() {
  if (kind_ != TControlKind::Memo || !WindowAlive()) return;
  std::string listed = items_.Text();
  // The snapshot tells which side has changed. With "a" listed, adding "b" makes the list differ,
  // and the window gets "a" and "b". If the list is as it was, the window's text is read into it
  // instead. When both have changed, the list wins.
  if (listed != linesSnapshot_) {
    if (listed.size() >= 2) listed.resize(listed.size() - 2);  // no line break after the last line
    SetText(listed);
  } else {
    items_.SetText(GetText());
  }
  // The snapshot is taken from the list, not from the window, since the list ends its last line
  // with a break and the window's text need not.
  linesSnapshot_ = items_.Text();
}

// The result is -1 when nothing is selected, for the window messages as for the check list, and
// for kinds without items.
int TGuiControl::ItemIndex() {
  SyncItems();
  switch (kind_) {
    case TControlKind::CheckListBox: return checkListIndex_;
    case TControlKind::ComboBox: return static_cast<int>(SendMessage(Handle(), CB_GETCURSEL, 0, 0));
    case TControlKind::ListBox: return static_cast<int>(SendMessage(Handle(), LB_GETCURSEL, 0, 0));
    default: return -1;
  }
}

void TGuiControl::SetItemIndex(int index) {
  // The window must hold the new items before it can select one of them.
  SyncItems();
  switch (kind_) {
    case TControlKind::CheckListBox:
      // An index out of range clears the selection instead of raising an error.
      checkListIndex_ = index >= 0 && index < items_.Count() ? index : -1;
      Invalidate();
      break;
    case TControlKind::ComboBox:
      SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      break;
    case TControlKind::ListBox:
      SendMessage(Handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
      break;
    default:
      break;
  }
}

bool TGuiControl::ItemChecked(int index) const {
  if (index < 0 || index >= items_.Count()) items_.Strings(index);  // raises the list's index error
  // The tick states can be shorter than the items when a script has added some since the last
  // sync. Those count as not ticked.
  return index < static_cast<int>(checks_.size()) && checks_[index];
}

void TGuiControl::SetItemChecked(int index, bool checked) {
  if (index < 0 || index >= items_.Count()) items_.Strings(index);
  // The states are extended before the write, so that an item added a moment ago can be ticked.
  checks_.resize(items_.Count(), false);
  checks_[index] = checked;
  if (WindowAlive()) Invalidate();
}

bool TGuiControl::ItemSelected(int index) {
  SyncItems();
  if (index < 0 || index >= items_.Count()) items_.Strings(index);
  if (kind_ != TControlKind::ListBox) return ItemIndex() == index;
  return SendMessage(Handle(), LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
}

void TGuiControl::SetItemSelected(int index, bool selected) {
  SyncItems();
  if (index < 0 || index >= items_.Count()) items_.Strings(index);
  if (kind_ != TControlKind::ListBox) return;
  // LB_SETSEL works only on a multiple-choice list. Otherwise the single selection is moved: with
  // item 3 selected, unselecting 1 leaves 3 and unselecting 3 gives -1.
  if (MultiSelect()) SendMessage(Handle(), LB_SETSEL, selected ? 1 : 0, static_cast<LPARAM>(index));
  else SetItemIndex(selected ? index : (ItemIndex() == index ? -1 : ItemIndex()));
}

// The answer comes from the window's style, so there is no field that could get out of step with
// it.
bool TGuiControl::MultiSelect() const {
  return ui::HasWindowStyle(Handle(), LBS_EXTENDEDSEL) || ui::HasWindowStyle(Handle(), LBS_MULTIPLESEL);
}

void TGuiControl::SetMultiSelect(bool on) {
  if (kind_ != TControlKind::ListBox || MultiSelect() == on) return;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(Handle(), GWL_STYLE));
  // A list box takes its selection mode at creation, hence the new window. Switching off clears
  // both bits, because MultiSelect reports either of them.
  Recreate(on ? style | LBS_MULTIPLESEL : style & ~(LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
}

void TGuiControl::SetComboStyle(int style) {
  if (kind_ != TControlKind::ComboBox || style < 0 || style > 4 || style == comboStyle_) return;
  comboStyle_ = style;
  // Styles 0, 3 and 4 share the plain drop-down window type, and comboStyle_ still remembers which
  // number was given.
  const DWORD type = style == 1 ? CBS_SIMPLE : style == 2 ? CBS_DROPDOWNLIST : CBS_DROPDOWN;
  const DWORD current = static_cast<DWORD>(GetWindowLongPtr(Handle(), GWL_STYLE));
  Recreate((current & ~CBS_TYPEMASK) | type);
}

void TGuiControl::Recreate(DWORD style) {
  // Text, extended style and drop-down size are read here because they belong to the old window.
  const std::string text = GetText();
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtr(Handle(), GWL_EXSTYLE));
  // A combo box's window is as high as its field; the height with the list dropped comes back.
  RECT dropped{};
  const bool combo = kind_ == TControlKind::ComboBox &&
                     SendMessage(Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  CreateHandle(ParentHandle(), exStyle, style);
  windowGone_ = false;  // the old window's end was seen; the new one lives
  if (combo && dropped.bottom > dropped.top) SetHeight(dropped.bottom - dropped.top);
  // The new window starts empty. Forgetting what the old one showed makes SyncItems see a
  // difference and fill it.
  shownItems_.clear();
  SyncItems();
  // Typed text is put back only when no item is selected, as a selected item supplies the text
  // itself.
  if (kind_ == TControlKind::ComboBox && ItemIndex() < 0) SetText(text);
}

bool TGuiControl::Checked() const { return SendMessage(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TGuiControl::SetChecked(bool checked) {
  // BM_SETCHECK sets one button and leaves the rest of its group alone, so the others are cleared
  // by hand. Only direct children of the same parent are visited, so radio buttons in different
  // panels form separate groups.
  if (kind_ == TControlKind::RadioButton && checked && ParentHandle()) {
    // Like a click: the other radio buttons of the same parent are cleared.
    for (HWND sibling = GetWindow(ParentHandle(), GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT))
      if (sibling != Handle() && ui::GetWindowClassNameString(sibling) == WC_BUTTON &&
          (GetWindowLongPtr(sibling, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessage(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  SendMessage(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The message changes ES_READONLY in the window's style, and ReadOnly reads it back from there.
void TGuiControl::SetReadOnly(bool on) { SendMessage(Handle(), EM_SETREADONLY, on ? 1 : 0, 0); }
bool TGuiControl::ReadOnly() const { return ui::HasWindowStyle(Handle(), ES_READONLY); }

void TGuiControl::SetPasswordChar(char c) {
  // A character of 0 turns the masking off.
  SendMessage(Handle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(c), 0);
  Invalidate();
}

// The edit control masks with "*" whatever character was asked for.
char TGuiControl::PasswordChar() const { return ui::HasWindowStyle(Handle(), ES_PASSWORD) ? '*' : 0; }

void TGuiControl::SetMemoLines(bool wordWrap, bool wantReturns) {
  DWORD style = static_cast<DWORD>(GetWindowLongPtr(Handle(), GWL_STYLE));
  // An edit wraps its lines when it does not scroll sideways, so word wrap means taking
  // ES_AUTOHSCROLL away.
  style = wordWrap ? style & ~ES_AUTOHSCROLL : style | ES_AUTOHSCROLL;
  style = wantReturns ? style | ES_WANTRETURN : style & ~ES_WANTRETURN;
  // Without a change the window, and with it the handle, is kept.
  if (style == static_cast<DWORD>(GetWindowLongPtr(Handle(), GWL_STYLE))) return;
  const COLORREF color = color_;
  // The read-only state is read from the old window's style, so it has to be taken before
  // Recreate.
  const bool readOnly = ReadOnly();
  Recreate(style);
  SetReadOnly(readOnly);
  SetColor(color);
}

void TGuiControl::SetSingleBorder(bool single) {
  singleBorder_ = single;
  Invalidate();
}

void TGuiControl::SetFormBorder(const std::string& kind) {
  DWORD bits = 0;
  // The tool window bit is removed first and set again only for "sizeToolwin", so a form can
  // change from that border to any other. An unknown name returns below before anything is
  // applied.
  DWORD exStyle = static_cast<DWORD>(GetWindowLongPtr(Handle(), GWL_EXSTYLE)) & ~WS_EX_TOOLWINDOW;
  if (kind == "none") bits = WS_POPUP;
  else if (kind == "single") bits = WS_CAPTION | WS_SYSMENU;
  else if (kind == "sizeable") bits = kFormStyle & kFormBorderBits;
  else if (kind == "dialog") bits = WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
  else if (kind == "sizeToolwin") {
    bits = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    exStyle |= WS_EX_TOOLWINDOW;
  } else {
    return;
  }
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(Handle(), GWL_STYLE));
  SetWindowLongPtr(Handle(), GWL_STYLE, static_cast<LPARAM>((style & ~kFormBorderBits) | bits));
  SetWindowLongPtr(Handle(), GWL_EXSTYLE, static_cast<LPARAM>(exStyle));
  // Windows keeps using the old frame after a style change until SWP_FRAMECHANGED makes it work
  // out the frame anew. The form keeps its window, place and size.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

// PBM_GETRANGE returns the lower limit for TRUE and the upper one for FALSE.
int TGuiControl::ProgressMin() { return static_cast<int>(SendMessage(Handle(), PBM_GETRANGE, TRUE, 0)); }
int TGuiControl::ProgressMax() { return static_cast<int>(SendMessage(Handle(), PBM_GETRANGE, FALSE, 0)); }

void TGuiControl::SetProgressRange(int minimum, int maximum) {
  SendMessage(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
}

int TGuiControl::Position() { return static_cast<int>(SendMessage(Handle(), PBM_GETPOS, 0, 0)); }
void TGuiControl::SetPosition(int value) { SendMessage(Handle(), PBM_SETPOS, static_cast<WPARAM>(value), 0); }

void TGuiControl::StepIt() {
  // The step is sent before each move, so a new step_ counts from the next call on.
  SendMessage(Handle(), PBM_SETSTEP, static_cast<WPARAM>(step_), 0);
  SendMessage(Handle(), PBM_STEPIT, 0, 0);
}

bool TGuiControl::LoadPicture(const std::string& localPath) {
  Picture picture = LoadPictureFile(localPath);
  // A failed load returns before picture_ is touched, so the control goes on showing its old
  // picture.
  if (picture.kind == PictureKind::None) return false;
  if (picture.icon) DestroyIcon(picture.icon);
  if (picture_) DeleteObject(picture_);
  // The control now owns the bitmap and deletes it with the next picture or in the destructor.
  picture_ = picture.bitmap;
  Invalidate();
  return true;
}

}  // namespace tw::script
