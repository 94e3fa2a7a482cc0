// One dialog that holds one control of each kind, painted and written as a PNG (to
// $TW_PICTURE_DIR when set) so that the drawing can be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../window_fixture.h"

namespace tw::testing {
namespace {

using namespace win;

// Visible and reached by Tab. The label, group box, up-down and progress bar take plain WS_VISIBLE
// instead, so Tab passes them by.
constexpr DWORD kChild = WS_VISIBLE | WS_TABSTOP;

// Positions are in dialog units. The rows start at y 28 to leave the top free for the cool bar
// that MakeBars adds, and FillControls and the test find the controls by the ids given here.
DialogTemplate ShowcaseTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.cx = 340;
  t.cy = 215;
  t.caption = "控件一览";
  auto item = [&](const char* cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy, DWORD ex = 0) {
    t.items.push_back(DialogItem{cls, text, id, style, ex, x, y, cx, cy});
  };
  item(WC_STATIC, "单位名称：", 10, WS_VISIBLE, 6, 30, 44, 10);
  item(WC_EDIT, "北京市统计局", 11, kChild | ES_AUTOHSCROLL, 52, 28, 90, 13, WS_EX_CLIENTEDGE);
  // The height of 80 includes the dropped-down list, not just the closed box.
  item(WC_COMBOBOX, "", 12, kChild | CBS_DROPDOWN | CBS_HASSTRINGS, 150, 28, 84, 80);
  item(DATETIMEPICK_CLASS, "", 13, kChild | DTS_LONGDATEFORMAT, 242, 28, 92, 13, WS_EX_CLIENTEDGE);
  item(WC_BUTTON, "报表期", 14, WS_VISIBLE | BS_GROUPBOX, 6, 46, 100, 50);
  item(WC_BUTTON, "按月", 15, kChild | BS_AUTORADIOBUTTON, 12, 58, 40, 10);
  item(WC_BUTTON, "按季", 16, kChild | BS_AUTORADIOBUTTON, 56, 58, 40, 10);
  item(WC_BUTTON, "审核通过", 17, kChild | BS_AUTOCHECKBOX, 12, 76, 80, 10);
  item(WC_LISTBOX, "", 18, kChild | WS_VSCROLL | LBS_NOTIFY, 112, 48, 70, 48, WS_EX_CLIENTEDGE);
  item(WC_EDIT, "100", 19, kChild | ES_NUMBER, 190, 48, 40, 13, WS_EX_CLIENTEDGE);
  // UDS_AUTOBUDDY takes the control just before it in the order, so this line must stay directly
  // after edit 19. UDS_ALIGNRIGHT then moves it to that edit's right edge, which is why its own
  // position is 0, 0.
  item(UPDOWN_CLASS, "", 20, WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 10, 13);
  item(PROGRESS_CLASS, "", 21, WS_VISIBLE, 190, 66, 144, 10);
  item(WC_TREEVIEW, "", 22, kChild | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_CHECKBOXES | TVS_SHOWSELALWAYS,
       6, 100, 120, 90, WS_EX_CLIENTEDGE);
  item(WC_LISTVIEW, "", 23, kChild | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL, 132, 100, 202, 90, WS_EX_CLIENTEDGE);
  // OK and Cancel stand higher in the dialog than the tree and the list, but Tab follows the order
  // of the items, so they come last.
  item(WC_BUTTON, "确定", IDOK, kChild | BS_DEFPUSHBUTTON, 230, 80, 50, 14);
  item(WC_BUTTON, "取消", IDCANCEL, kChild, 284, 80, 50, 14);
  return t;
}

// Needs the dialog already created from ShowcaseTemplate, as it sends its messages to the controls
// by their ids there.
void FillControls(HWND d) {
  for (const char* s : {"01 北京", "02 天津", "03 河北"}) SendDlgItemMessage(d, 12, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  // Selecting works only once the strings are in; index 0 is the first of them.
  SendDlgItemMessage(d, 12, CB_SETCURSEL, 0, 0);
  for (const char* s : {"资产负债表", "利润表", "现金流量表", "附注"}) SendDlgItemMessage(d, 18, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendDlgItemMessage(d, 18, LB_SETCURSEL, 1, 0);
  // Clears the buttons from 15 to 16 and checks 15.
  CheckRadioButton(d, 15, 16, 15);
  CheckDlgButton(d, 17, BST_CHECKED);
  // The range has to come first: a position is held within it, and 1200 lies outside the control's
  // default range of 0 to 100.
  SendDlgItemMessage(d, 20, UDM_SETRANGE32, 1, 10000);
  SendDlgItemMessage(d, 20, UDM_SETPOS32, 0, 1200);
  // The range is left at its default of 0 to 100, so the bar is filled to 60 percent; the test
  // later samples it at a quarter of its width.
  SendDlgItemMessage(d, 21, PBM_SETPOS, 60, 0);
  SYSTEMTIME st;
  st.wYear = 2026;
  st.wMonth = 12;
  st.wDay = 12;
  SendDlgItemMessage(d, 13, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));

  HWND tree = GetDlgItem(d, 22);
  // Returns the new item's handle, which a later call can pass as the parent. TVI_LAST keeps the
  // items in the order of the calls.
  auto add = [&](HTREEITEM parent, const char* text) {
    TVINSERTSTRUCT in;
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<char*>(text);
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
  };
  HTREEITEM root = add(TVI_ROOT, "01 北京市");
  HTREEITEM child = add(root, "0101 东城区");
  add(root, "0102 西城区");
  add(TVI_ROOT, "02 天津市");
  // An item without children can't be expanded, so this follows the two inserts below root.
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  TVITEM check;
  check.mask = TVIF_STATE;
  check.hItem = child;
  // With TVS_CHECKBOXES the check mark is a state image: 1 is unchecked, 2 is checked. The macro
  // shifts the index by 12 bits, so 2 becomes 0x2000, and stateMask keeps the other state bits as
  // they are.
  check.state = INDEXTOSTATEIMAGEMASK(2);
  check.stateMask = TVIS_STATEIMAGEMASK;
  SendMessage(tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&check));
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child));

  HWND list = GetDlgItem(d, 23);
  // The first argument is the mask of bits to change, the second their new values.
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  const char* heads[] = {"单元格", "数值"};
  for (int c = 0; c < 2; ++c) {
    LVCOLUMN col;
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.fmt = c ? LVCFMT_RIGHT : LVCFMT_LEFT;
    col.cx = c ? 150 : 120;
    col.pszText = const_cast<char*>(heads[c]);
    SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
  }
  const char* rows[][2] = {{"A1 营业收入", "12,345.67"}, {"A2 营业成本", "8,901.23"}, {"A3 利润总额", "3,444.44"}};
  // Inserting sets the text of column 0 only; the second column is a subitem and needs its own
  // message, addressed by row i and iSubItem 1.
  for (int i = 0; i < 3; ++i) {
    LVITEM it;
    it.mask = LVIF_TEXT;
    it.iItem = i;
    it.pszText = const_cast<char*>(rows[i][0]);
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
    it.iSubItem = 1;
    it.pszText = const_cast<char*>(rows[i][1]);
    SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
  }
  LVITEM sel;
  // Selects the second row, index 1, whose highlight the test looks for.
  sel.state = sel.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&sel));
}

// A cool bar across the top holding a tool bar with three drawn images.
HIMAGELIST MakeBars(HWND d) {
  // The caller gets this list and must destroy it, but only after the dialog, because the tool bar
  // goes on drawing from it.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
  HBITMAP strip = CreateImageBitmap(48, 16, false);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, strip);
  RECT all{0, 0, 48, 16};
  // The key colour must equal the one given to ImageList_AddMasked below, where pixels of this
  // colour become transparent. None of the three drawing colours matches it.
  HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(dc, &all, key);
  DeleteObject(key);
  COLORREF colours[] = {RGB(0, 120, 215), RGB(0, 150, 60), RGB(200, 40, 40)};
  // Image i takes the 16 columns from 16 * i, with a margin of 2: for i = 1 the ellipse lies
  // between x 18 and 30.
  for (int i = 0; i < 3; ++i) {
    HBRUSH b = CreateSolidBrush(colours[i]);
    HGDIOBJ ob = SelectObject(dc, b);
    if (i == 1) Ellipse(dc, 16 * i + 2, 2, 16 * i + 14, 14);
    else Rectangle(dc, 16 * i + 2, 2, 16 * i + 14, 14);
    // The brush must leave the DC before it can be deleted.
    SelectObject(dc, ob);
    DeleteObject(b);
  }
  // The strip has to be out of the DC before the image list reads it. The list keeps its own copy,
  // so the strip can go right after.
  SelectObject(dc, old);
  DeleteDC(dc);
  ImageList_AddMasked(images, strip, RGB(255, 0, 255));
  DeleteObject(strip);

  HWND rebar = CreateWindowEx(0, REBARCLASSNAME, nullptr,
                              WS_CHILD | WS_VISIBLE | RBS_AUTOSIZE | RBS_BANDBORDERS | RBS_VARHEIGHT | CCS_NODIVIDER | CCS_NOPARENTALIGN,
                              0, 0, 10, 80, d, nullptr, nullptr, nullptr);
  RECT client;
  GetClientRect(d, &client);
  // The cool bar was created with a placeholder size; here it gets the full client width.
  SetWindowPos(rebar, nullptr, 0, 0, client.right, 30, SWP_NOZORDER);
  HWND bar = CreateToolbarEx(rebar, WS_CHILD | TBSTYLE_LIST | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE, 1000, 0,
                             nullptr, 0, nullptr, 0, 16, 16, 16, 16, 20);
  SendMessage(bar, WM_SETFONT, SendMessage(d, WM_GETFONT, 0, 0), 0);
  // With mixed buttons a label is drawn beside the image only for buttons that have BTNS_SHOWTEXT.
  SendMessage(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
  SendMessage(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  // The strings are separated by a zero and the list ends with two; the literal's own terminator
  // supplies the second. They get the indexes 0, 1 and 2.
  SendMessage(bar, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>("保存\0审核\0打印\0"));
  TBBUTTON buttons[4];
  BYTE styles[] = {BTNS_BUTTON, BTNS_CHECK, BTNS_SEP, BTNS_DROPDOWN};
  // The third entry is the separator: it has no string, hence -1, and its image number isn't an
  // image. The drop-down button therefore uses image 2 and string 2.
  int images_[] = {0, 1, 0, 2}, strings[] = {0, 1, -1, 2};
  for (int i = 0; i < 4; ++i) {
    buttons[i].iBitmap = images_[i];
    buttons[i].idCommand = i + 1;
    buttons[i].fsState = TBSTATE_ENABLED | (i == 1 ? TBSTATE_CHECKED : 0);
    buttons[i].fsStyle = styles[i] == BTNS_SEP ? BTNS_SEP : static_cast<BYTE>(styles[i] | BTNS_AUTOSIZE | BTNS_SHOWTEXT);
    buttons[i].iString = strings[i];
  }
  SendMessage(bar, TB_ADDBUTTONS, 4, reinterpret_cast<LPARAM>(buttons));
  RECT b0;
  // The right and bottom edges of the last button give the size of the whole tool bar, so this
  // must follow TB_ADDBUTTONS. CCS_NORESIZE leaves the sizing to this code.
  SendMessage(bar, TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&b0));
  SetWindowPos(bar, nullptr, 0, 0, b0.right, b0.bottom, SWP_NOMOVE | SWP_NOZORDER);
  REBARBANDINFO band;
  band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_TEXT;
  band.fStyle = RBBS_CHILDEDGE;
  band.lpText = const_cast<char*>("工具");
  band.hwndChild = bar;
  // The band can't shrink below the full tool bar; its starting width has 40 more for the caption
  // and borders.
  band.cxMinChild = static_cast<UINT>(b0.right);
  band.cyMinChild = static_cast<UINT>(b0.bottom);
  band.cx = static_cast<UINT>(b0.right + 40);
  SendMessage(rebar, RB_INSERTBAND, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
  HWND status = CreateStatusWindow(WS_CHILD | WS_VISIBLE, "就绪", d, 30);
  (void)status;
  return images;
}

using Showcase = WindowTest;

TEST_F(Showcase, OneDialogWithEachControlPaintsToAPng) {
  SetFixedFontMetrics(false);
  DialogTemplate t = ShowcaseTemplate();
  HWND d = Keep(CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0));
  ASSERT_NE(d, nullptr);
  FillControls(d);
  HIMAGELIST images = MakeBars(d);
  ShowWindow(d, SW_SHOW);
  // A list view with the focus paints its selected row in the highlight colour; without it the row
  // would be drawn in a duller one and the check below would fail.
  SetFocus(GetDlgItem(d, 23));
  PaintNow(d);

  // A few pixels that only the controls' painting puts there.
  auto pixelOf = [](HWND w, int x, int y) {
    HBITMAP shot = CaptureWindow(w);
    BitmapPixels p = GetBitmapPixels(shot);
    // The bitmap holds 0x00RRGGBB while a COLORREF has red in the low byte, so the channels are
    // taken apart and put together again. The stride counts pixels, not bytes.
    uint32_t v = p.data[y * p.stride + x] & 0xFFFFFF;
    DeleteObject(shot);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  };
  RECT bar;
  GetClientRect(GetDlgItem(d, 21), &bar);
  EXPECT_EQ(pixelOf(GetDlgItem(d, 21), bar.right / 4, bar.bottom / 2), GetSysColor(COLOR_HIGHLIGHT));
  RECT row{};
  // LVM_GETITEMRECT reads from left which part of the item is wanted and then overwrites the
  // rectangle with the result.
  row.left = LVIR_BOUNDS;
  SendDlgItemMessage(d, 23, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(pixelOf(GetDlgItem(d, 23), 3, (row.top + row.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));

  // The variable is tested before use because a string can't be made from a null pointer.
  std::string dir = std::getenv("TW_PICTURE_DIR") ? std::getenv("TW_PICTURE_DIR") : ::testing::TempDir();
  std::string path = (std::filesystem::path(dir) / "tw_controls_showcase.png").string();
  EXPECT_TRUE(WriteWindowPng(d, path));
  // Only a rough sign that a real picture was written; the two pixel checks above look at the
  // drawing itself.
  EXPECT_GT(std::filesystem::file_size(path), 5000u);
  // The windows that use the image list go first, then the list.
  DestroyWindow(d);
  ImageList_Destroy(images);
}

}  // namespace
}  // namespace tw::testing
