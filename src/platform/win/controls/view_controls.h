/*
 * Defines the vocabulary a program shares with the tree view, list view and date-time picker. A
 * window is created by class name and driven with messages, whose parameters are flags, handles or
 * pointers to the structures here. The control answers its parent with notification codes, each
 * delivered with a structure that starts with an NMHDR. In the item and column structures a mask
 * says which fields count, so a field set without its mask bit is ignored. Numbers are meaningful
 * only within their own family, as several families reuse the same values.
 */
#pragma once
// Tree view, list view and date-time picker: class names, messages, styles, notifications and
// structures.
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/image_list.h"
#include "platform/win/types.h"

namespace win {

// ---- tree view ----
inline constexpr const char* WC_TREEVIEW = "SysTreeView32";
// An empty type that exists only to give item handles a pointer type of their own, so the compiler
// rejects other pointers. A handle is passed back to the control, not dereferenced.
struct TreeItemTag {};
using HTREEITEM = TreeItemTag*;
// How many items the tree view has visited listing its visible rows since it was made (0 for
// any other window): a figure for tests of how filling and expanding a tree grows.
unsigned long long TreeViewRowVisits(HWND tree);
// These four are markers, not items: TVI_ROOT stands for the invisible parent of the top level,
// the others for a place among siblings in hInsertAfter. Going through intptr_t sign-extends the
// negative number to pointer width. They are const rather than constexpr because reinterpret_cast
// is not allowed in a constant expression.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFD));

constexpr UINT TVM_INSERTITEM = 0x1100;
constexpr UINT TVM_DELETEITEM = 0x1101;  // lParam the item, or TVI_ROOT for all
constexpr UINT TVM_EXPAND = 0x1102;      // wParam TVE_ flag, lParam the item
constexpr UINT TVM_GETITEMRECT = 0x1104; // wParam TRUE: the text only; lParam RECT* holding the item on entry
constexpr UINT TVM_GETCOUNT = 0x1105;
constexpr UINT TVM_GETINDENT = 0x1106;
constexpr UINT TVM_SETINDENT = 0x1107;
constexpr UINT TVM_GETIMAGELIST = 0x1108;
constexpr UINT TVM_SETIMAGELIST = 0x1109;
// wParam is a TVGN_ code and lParam the item to start from; codes such as TVGN_ROOT and TVGN_CARET
// need no starting item.
constexpr UINT TVM_GETNEXTITEM = 0x110A;
// wParam chooses what is set: TVGN_CARET the selection, TVGN_DROPHILITE the drop target,
// TVGN_FIRSTVISIBLE the scroll position.
constexpr UINT TVM_SELECTITEM = 0x110B;
constexpr UINT TVM_GETITEM = 0x110C;
constexpr UINT TVM_SETITEM = 0x110D;
constexpr UINT TVM_GETEDITCONTROL = 0x110F;
constexpr UINT TVM_GETVISIBLECOUNT = 0x1110;
constexpr UINT TVM_HITTEST = 0x1111;
constexpr UINT TVM_SORTCHILDREN = 0x1113;
constexpr UINT TVM_ENSUREVISIBLE = 0x1114;
constexpr UINT TVM_SETITEMHEIGHT = 0x111B;
constexpr UINT TVM_GETITEMHEIGHT = 0x111C;
constexpr UINT TVM_SETBKCOLOR = 0x111D;
constexpr UINT TVM_SETTEXTCOLOR = 0x111E;
constexpr UINT TVM_GETBKCOLOR = 0x111F;
constexpr UINT TVM_GETTEXTCOLOR = 0x1120;
constexpr UINT TVM_GETITEMSTATE = 0x1127;

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_TRACKSELECT = 0x0200;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;

// TVIF_ bits go in TVITEM::mask, TVIS_ bits in its state and stateMask.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
// Moves an image index into the bits of TVIS_STATEIMAGEMASK: 2 becomes 0x2000. Four bits hold 0 to
// 15, and 16 would land outside the mask; index 0 means no state image.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
// Put in cChildren, this makes the control ask its parent through TVN_GETDISPINFO whether the item
// has children.
constexpr int I_CHILDRENCALLBACK = -1;

constexpr WPARAM TVE_COLLAPSE = 0x0001;
constexpr WPARAM TVE_EXPAND = 0x0002;
// Equals TVE_COLLAPSE | TVE_EXPAND, so a bit test for either also matches a toggle; compare the
// whole value of the low bits.
constexpr WPARAM TVE_TOGGLE = 0x0003;
// Used together with TVE_COLLAPSE; it also removes the child items.
constexpr WPARAM TVE_COLLAPSERESET = 0x8000;

constexpr WPARAM TVGN_ROOT = 0x0000;
// TVGN_NEXT and TVGN_PREVIOUS stay among siblings, while the VISIBLE codes below walk the
// displayed rows across levels.
constexpr WPARAM TVGN_NEXT = 0x0001;
constexpr WPARAM TVGN_PREVIOUS = 0x0002;
constexpr WPARAM TVGN_PARENT = 0x0003;
constexpr WPARAM TVGN_CHILD = 0x0004;
constexpr WPARAM TVGN_FIRSTVISIBLE = 0x0005;
constexpr WPARAM TVGN_NEXTVISIBLE = 0x0006;
constexpr WPARAM TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr WPARAM TVGN_DROPHILITE = 0x0008;
constexpr WPARAM TVGN_CARET = 0x0009;
constexpr WPARAM TVGN_LASTVISIBLE = 0x000A;

constexpr WPARAM TVSIL_NORMAL = 0;
constexpr WPARAM TVSIL_STATE = 2;

constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
// 0x0046: icon, label and state image. The indent, the button and the space to the right are left
// out, so a click on an expand button does not count as a click on the item.
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;

// What caused a selection change, carried in NMTREEVIEW::action.
constexpr UINT TVC_UNKNOWN = 0;
constexpr UINT TVC_BYMOUSE = 1;
constexpr UINT TVC_BYKEYBOARD = 2;

constexpr UINT TVN_SELCHANGING = NotifyCode(-401);  // answer TRUE to refuse
constexpr UINT TVN_SELCHANGED = NotifyCode(-402);
constexpr UINT TVN_GETDISPINFO = NotifyCode(-403);
constexpr UINT TVN_ITEMEXPANDING = NotifyCode(-405);  // answer TRUE to refuse
constexpr UINT TVN_ITEMEXPANDED = NotifyCode(-406);
constexpr UINT TVN_DELETEITEM = NotifyCode(-409);
constexpr UINT TVN_KEYDOWN = NotifyCode(-412);

// Used both to set and to get. When getting text, the caller supplies the buffer in pszText and
// its size in cchTextMax.
struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  char* pszText = nullptr;  // GBK, or LPSTR_TEXTCALLBACK (asked with TVN_GETDISPINFO)
  int cchTextMax = 0;
  int iImage = 0;
  int iSelectedImage = 0;
  int cChildren = 0;
  LPARAM lParam = 0;
};
struct TVINSERTSTRUCT {
  HTREEITEM hParent = nullptr;
  HTREEITEM hInsertAfter = nullptr;
  TVITEM item;
};
// hdr must stay the first member here and in the other notification structures: WM_NOTIFY passes a
// pointer to the NMHDR, and the parent casts it to the full structure after checking the code.
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag;
};
struct NMTVDISPINFO {
  NMHDR hdr;
  TVITEM item;
};
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};
// The caller fills pt in client coordinates; the control answers with TVHT_ bits in flags and the
// item in hItem.
struct TVHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  HTREEITEM hItem = nullptr;
};
// nmcd comes first because it begins with the NMHDR itself. The parent may change the two colours
// before the item's text is drawn.
struct NMTVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText = 0;
  COLORREF clrTextBk = 0;
  int iLevel = 0;
};

// ---- list view ----
inline constexpr const char* WC_LISTVIEW = "SysListView32";
constexpr UINT LVM_GETBKCOLOR = 0x1000;
constexpr UINT LVM_SETBKCOLOR = 0x1001;
constexpr UINT LVM_GETIMAGELIST = 0x1002;
constexpr UINT LVM_SETIMAGELIST = 0x1003;
constexpr UINT LVM_GETITEMCOUNT = 0x1004;
constexpr UINT LVM_GETITEM = 0x1005;
constexpr UINT LVM_SETITEM = 0x1006;
constexpr UINT LVM_INSERTITEM = 0x1007;
constexpr UINT LVM_DELETEITEM = 0x1008;
constexpr UINT LVM_DELETEALLITEMS = 0x1009;
constexpr UINT LVM_GETCALLBACKMASK = 0x100A;
constexpr UINT LVM_SETCALLBACKMASK = 0x100B;
constexpr UINT LVM_GETNEXTITEM = 0x100C;
constexpr UINT LVM_GETITEMRECT = 0x100E;  // lParam RECT* whose left holds the LVIR_ code on entry
constexpr UINT LVM_HITTEST = 0x1012;
constexpr UINT LVM_ENSUREVISIBLE = 0x1013;
constexpr UINT LVM_REDRAWITEMS = 0x1015;
constexpr UINT LVM_GETCOLUMN = 0x1019;
constexpr UINT LVM_SETCOLUMN = 0x101A;
constexpr UINT LVM_INSERTCOLUMN = 0x101B;
constexpr UINT LVM_DELETECOLUMN = 0x101C;
constexpr UINT LVM_GETCOLUMNWIDTH = 0x101D;
constexpr UINT LVM_SETCOLUMNWIDTH = 0x101E;
constexpr UINT LVM_SETTEXTCOLOR = 0x1024;
constexpr UINT LVM_SETTEXTBKCOLOR = 0x1026;
constexpr UINT LVM_GETTOPINDEX = 0x1027;
constexpr UINT LVM_GETCOUNTPERPAGE = 0x1028;
constexpr UINT LVM_SETITEMSTATE = 0x102B;  // wParam the item, -1 for all
constexpr UINT LVM_GETITEMSTATE = 0x102C;
constexpr UINT LVM_GETITEMTEXT = 0x102D;
constexpr UINT LVM_SETITEMTEXT = 0x102E;
constexpr UINT LVM_SETITEMCOUNT = 0x102F;  // the item count of an LVS_OWNERDATA list
constexpr UINT LVM_GETSELECTEDCOUNT = 0x1032;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036;  // wParam the bits to change, lParam their values
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = 0x1037;
constexpr UINT LVM_SUBITEMHITTEST = 0x1039;

// The view is a two-bit number, not a set of flags: LVS_LIST (3) contains the bits of both
// LVS_REPORT and LVS_SMALLICON. Mask with LVS_TYPEMASK and compare for equality.
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
// The list stores no item text and asks for it with LVN_GETDISPINFO as rows are needed.
constexpr DWORD LVS_OWNERDATA = 0x1000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
// Extended styles are a separate set, changed with LVM_SETEXTENDEDLISTVIEWSTYLE. They must not be
// mixed into the window style, where 0x0001 means LVS_REPORT and 0x0004 LVS_SINGLESEL.
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
// Same bits as TVIS_STATEIMAGEMASK, so INDEXTOSTATEIMAGEMASK serves here too. With
// LVS_EX_CHECKBOXES, image 1 (0x1000) is unchecked and image 2 (0x2000) checked.
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr int I_IMAGECALLBACK = -1;
constexpr int I_IMAGENONE = -2;

// Zero, so it adds no condition to LVM_GETNEXTITEM; the other bits narrow the search.
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVNI_BELOW = 0x0200;

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;

constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;

constexpr WPARAM LVSIL_NORMAL = 0;
constexpr WPARAM LVSIL_SMALL = 1;
constexpr WPARAM LVSIL_STATE = 2;

constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
// 0x000E. The state icon bit differs from the tree view's, where 0x0008 means the indent, so hit
// flags of the two controls are not interchangeable.
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;

constexpr UINT LVN_ITEMCHANGING = NotifyCode(-100);  // answer TRUE to refuse
constexpr UINT LVN_ITEMCHANGED = NotifyCode(-101);
constexpr UINT LVN_INSERTITEM = NotifyCode(-102);
constexpr UINT LVN_DELETEITEM = NotifyCode(-103);
constexpr UINT LVN_DELETEALLITEMS = NotifyCode(-104);
constexpr UINT LVN_COLUMNCLICK = NotifyCode(-108);
constexpr UINT LVN_ITEMACTIVATE = NotifyCode(-114);
constexpr UINT LVN_GETDISPINFO = NotifyCode(-150);
constexpr UINT LVN_KEYDOWN = NotifyCode(-155);

// iItem is the row and iSubItem the column, 0 being the item itself.
struct LVITEM {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  char* pszText = nullptr;  // GBK, or LPSTR_TEXTCALLBACK
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
  int iIndent = 0;
};
struct LVCOLUMN {
  UINT mask = 0;
  int fmt = LVCFMT_LEFT;
  int cx = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
};
// An item has just become selected when uNewState holds LVIS_SELECTED and uOldState does not;
// uChanged holds the LVIF_ bits of what changed.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
};
struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};
struct LVHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  // Stays -1 when the point hits no item, since 0 is a valid row.
  int iItem = -1;
  int iSubItem = 0;
};

// ---- date-time picker ----
inline constexpr const char* DATETIMEPICK_CLASS = "SysDateTimePick32";
// The day of the week comes before the day of the month, which matters in a positional
// initialiser; Sunday is 0. The all-zero default is not a valid date, as months and days count
// from 1.
struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};
// These numbers overlap the list view's (0x1001 is also LVM_SETBKCOLOR), so the receiving window's
// class decides what a message means.
constexpr UINT DTM_GETSYSTEMTIME = 0x1001;  // answers GDT_VALID or GDT_NONE
constexpr UINT DTM_SETSYSTEMTIME = 0x1002;  // wParam GDT_VALID or GDT_NONE
constexpr UINT DTM_GETRANGE = 0x1003;
constexpr UINT DTM_SETRANGE = 0x1004;       // wParam GDTR_MIN | GDTR_MAX, lParam SYSTEMTIME[2]
constexpr UINT DTM_SETFORMAT = 0x1005;      // lParam the format, 0 for the style's own
constexpr UINT DTM_SETMCCOLOR = 0x1006;
constexpr UINT DTM_GETMONTHCAL = 0x1008;
constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_SHOWNONE = 0x0002;
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
// Includes the DTS_UPDOWN bit, so a time picker has arrows rather than a drop-down calendar. Test
// for both bits, as a plain non-zero test also matches DTS_UPDOWN alone.
constexpr DWORD DTS_TIMEFORMAT = 0x0009;
constexpr DWORD DTS_RIGHTALIGN = 0x0020;
constexpr LRESULT GDT_ERROR = -1;
constexpr WPARAM GDT_VALID = 0;
constexpr WPARAM GDT_NONE = 1;
// The bits combine and say which elements of the SYSTEMTIME pair count: GDTR_MIN the first,
// GDTR_MAX the second.
constexpr WPARAM GDTR_MIN = 0x0001;
constexpr WPARAM GDTR_MAX = 0x0002;
constexpr UINT DTN_CLOSEUP = NotifyCode(-753);
constexpr UINT DTN_DROPDOWN = NotifyCode(-754);
constexpr UINT DTN_DATETIMECHANGE = NotifyCode(-759);
struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags = 0;  // GDT_VALID or GDT_NONE
  // Meaningful only when dwFlags is GDT_VALID.
  SYSTEMTIME st;
};

}  // namespace win
