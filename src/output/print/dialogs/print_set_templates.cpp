/*
 * Builds the four pages of the print settings sheet in code, as lists of controls in dialog units,
 * and registers them under their template numbers. Small builders give each kind of control its
 * window class and style, and the page functions place them. The order within a list matters as
 * much as the positions: it sets the Tab order, bounds the radio groups and ties each up-down to
 * its edit. List entries, number ranges and starting values are not part of the templates.
 */
#include "output/print/dialogs/print_set_templates.h"

#include "platform/win/win.h"

using namespace win;

namespace tw::output {
namespace {

constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kNumber = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL;
constexpr DWORD kText = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// UDS_AUTOBUDDY ties the up-down to the control just before it in the template, so an UpDown must
// directly follow its Edit; a label put between them would become the buddy. UDS_SETBUDDYINT
// writes the position into that edit, and UDS_NOTHOUSANDS shows 1000 without a separator.
constexpr DWORD kUpDown = WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// The height of a drop-down list in a template includes the opened list, so 80 and 100 in
// PageTemplate are not the height of the closed box.
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

DialogItem Label(const char* text, int id, int x, int y, int cx, int cy = 9) {
  return DialogItem{WC_STATIC, text, id, kVisible, 0, x, y, cx, cy};
}
DialogItem Line(int id, int x, int y, int cx) { return DialogItem{WC_STATIC, "", id, kVisible | SS_SUNKEN, 0, x, y, cx, 2}; }
// A group's first button takes Tab; the arrows move and choose within the group.
DialogItem Radio(const char* text, int id, int x, int y, int cx, bool group = false) {
  // A group runs up to the next control with WS_GROUP, and choosing an automatic radio button
  // clears the others of its group. A button made without group therefore belongs with those
  // before it, as "横向" does with "纵向".
  return DialogItem{WC_BUTTON, text, id, kRadio | (group ? WS_GROUP | WS_TABSTOP : 0), 0, x, y, cx, 10};
}
DialogItem Check(const char* text, int id, int x, int y, int cx) {
  return DialogItem{WC_BUTTON, text, id, kCheck, 0, x, y, cx, 10};
}
DialogItem Edit(int id, int x, int y, int cx, bool number = true) {
  return DialogItem{WC_EDIT, "", id, number ? kNumber : kText, 0, x, y, cx, 12};
}
// The x passed is the right edge of the edit: Edit(kPsRate, 76, 74, 50) ends at 126, where its
// up-down starts.
DialogItem UpDown(int id, int x, int y) { return DialogItem{UPDOWN_CLASS, "", id, kUpDown, 0, x, y, 10, 12}; }

// A property sheet page has to be a child window. The caption becomes the title of the page's tab,
// with "&" marking its Alt letter.
DialogTemplate Page(const char* caption) {
  DialogTemplate t;
  t.style = WS_CHILD | DS_SETFONT;
  t.cx = 260;
  t.cy = 190;
  t.caption = caption;
  return t;
}

// Controls under IDC_STATIC share one identifier and cannot be looked up singly; a label that code
// must find, such as kPsRateLabel, needs a number of its own.
DialogTemplate PageTemplate() {
  DialogTemplate t = Page("页面(&P)");
  t.items = {
      Label("方向(&O)", IDC_STATIC, 8, 6, 34), Line(IDC_STATIC, 44, 10, 208),
      Radio("纵向", kPsPortrait, 40, 22, 50, true), Radio("横向", kPsLandscape, 140, 22, 50),
      Label("方式设置", IDC_STATIC, 8, 42, 34), Line(IDC_STATIC, 44, 46, 208),
      Label("打印方式(&D)：", kPsModeLabel, 16, 58, 58), DialogItem{WC_COMBOBOX, "", kPsMode, kList, 0, 76, 56, 100, 80},
      Label("打印比例(&R)：", kPsRateLabel, 16, 76, 58), Edit(kPsRate, 76, 74, 50), UpDown(kPsRateUpDown, 126, 74),
      Label("％", kPsRatePercent, 138, 76, 10), Check("打印报表颜色(&C)", kPsColor, 16, 94, 90),
      Label("纸张大小(&Z)：", IDC_STATIC, 16, 114, 58), DialogItem{WC_COMBOBOX, "", kPsPaper, kList, 0, 76, 112, 140, 100},
      DialogItem{WC_BUTTON, "应用到所有表(&L)", kPsApplyTo, WS_VISIBLE | WS_TABSTOP, 0, 8, 170, 76, 14},
      DialogItem{WC_BUTTON, "打印机设置(&S)", kPsPrinterSetup, WS_VISIBLE | WS_TABSTOP, 0, 180, 170, 72, 14},
  };
  return t;
}

DialogTemplate MarginTemplate() {
  DialogTemplate t = Page("页边距(&M)");
  t.items = {Label("边距设置", IDC_STATIC, 8, 6, 34), Line(IDC_STATIC, 44, 10, 208)};
  const struct {
    const char* caption;
    int edit, upDown, unit, x, y;
  } margins[] = {{"上边距：", kPsTop, kPsTopUpDown, 904, 16, 22},
                 {"下边距：", kPsBottom, kPsBottomUpDown, 908, 136, 22},
                 {"左边距：", kPsLeft, kPsLeftUpDown, 912, 16, 42},
                 {"右边距：", kPsRight, kPsRightUpDown, 916, 136, 42}};
  // Each row is laid out from its x and y. For the top margin (16, 22) the label stands at 16, the
  // edit at 52 and is 34 wide, the up-down at 86 and the unit at 98; the two texts sit 2 units
  // lower to line up with the edit's text.
  for (const auto& m : margins) {
    t.items.push_back(Label(m.caption, IDC_STATIC, m.x, m.y + 2, 34));
    t.items.push_back(Edit(m.edit, m.x + 36, m.y, 34));
    t.items.push_back(UpDown(m.upDown, m.x + 70, m.y));
    t.items.push_back(Label("（毫米）", m.unit, m.x + 82, m.y + 2, 32));
  }
  const std::vector<DialogItem> rest = {
      Label("居中方式", kPsCentring, 8, 66, 34), Line(IDC_STATIC, 44, 70, 208),
      Check("水平居中", kPsHCenter, 16, 82, 60), Check("垂直居中", kPsVCenter, 136, 82, 60)};
  t.items.insert(t.items.end(), rest.begin(), rest.end());
  return t;
}

// The three paging buttons each open a group of their own, so Windows does not clear the others
// when one is chosen; the code that sets one has to clear the rest. The three head and tail
// buttons are built the same way, while the three total buttons form one real group.
DialogTemplate PaginationTemplate() {
  DialogTemplate t = Page("分页设置(&B)");
  t.items = {
      Radio("单页打印", kPsSinglePage, 8, 6, 50, true), Line(1102, 60, 11, 192),
      Label("嵌入变长表行数：", kPsInplaceRowsLabel, 20, 22, 66), Edit(kPsInplaceRows, 88, 20, 40),
      UpDown(kPsInplaceRowsUpDown, 128, 20),
      Radio("固定分页", kPsFixedPaging, 8, 40, 50, true), Line(1116, 60, 45, 192),
      Label("固定行数：", kPsFixRowsLabel, 20, 56, 42), Edit(kPsFixRows, 64, 54, 40), UpDown(kPsFixRowsUpDown, 104, 54),
      Label("固定列数：", kPsFixColsLabel, 136, 56, 42), Edit(kPsFixCols, 180, 54, 40), UpDown(kPsFixColsUpDown, 220, 54),
      Label("每页行数：", kPsFloatRowsLabel, 20, 72, 42), Edit(kPsFloatRows, 64, 70, 40),
      UpDown(kPsFloatRowsUpDown, 104, 70),
      Label("每页列数：", kPsFloatColsLabel, 136, 72, 42), Edit(kPsFloatCols, 180, 70, 40),
      UpDown(kPsFloatColsUpDown, 220, 70),
      Radio("变长分页", kPsVariablePaging, 8, 90, 50, true), Line(1115, 60, 95, 192),
      Label("每页行数：", kPsRowsPerPageLabel, 20, 106, 42), Edit(kPsRowsPerPage, 64, 104, 40),
      UpDown(kPsRowsPerPageUpDown, 104, 104),
      Radio("末页带合计,其他页纯数据", kPsTotalLast, 20, 120, 110, true),
      Radio("末页带合计,其他页带小计", kPsTotalSubtotals, 136, 120, 110),
      Radio("每页带合计", kPsTotalEvery, 20, 134, 110),
      Label("表头表尾", kPsHeadTailLabel, 8, 152, 34), Line(1004, 44, 156, 208),
      Radio("首页表头，末页表尾", kPsHeadFirstTailLast, 20, 164, 110, true),
      Radio("每页都带表头表尾", kPsHeadTailEvery, 136, 164, 110, true),
      Radio("每页带表头，末页带表尾", kPsHeadEveryTailLast, 20, 178, 120, true),
  };
  return t;
}

// The script button lacks WS_VISIBLE, so it stays hidden until code shows it. The three page
// number positions are separate radio groups, as on the pagination page.
DialogTemplate OtherTemplate() {
  DialogTemplate t = Page("其他(&T)");
  t.items = {
      Check("表元0值不打印", kPsNoZero, 8, 6, 80), Check("打印页码", kPsPageNumber, 8, 20, 60),
      Label("页码格式：", kPsPageFormatLabel, 20, 36, 42), Edit(kPsPageFormat, 64, 34, 120, false),
      // Static texts here show "&" as it is (the doubled form of the resource shows one).
      Label("例如格式：第&p页共&s页,页码显示的文字就为“第2页共5页”,其中“&p” 表示当前页的对应数字，“&s”表示总页码数",
            kPsPageFormatHint, 20, 50, 232, 18),
      Label("页码位置：", kPsAlignLabel, 20, 72, 42), Radio("居左", kPsAlignLeft, 64, 72, 36, true),
      Radio("居中", kPsAlignCentre, 104, 72, 36, true), Radio("居右", kPsAlignRight, 144, 72, 36, true),
      Check("表头字体不根据显示比例缩放", kPsHeaderFontFixed, 8, 90, 120),
      Check("表元字体不根据显示比例缩放", kPsCellFontFixed, 132, 90, 120),
      Label("表头字体缩放比例：", 11111, 8, 106, 74), Edit(kPsHeaderRate, 84, 104, 36), UpDown(kPsHeaderRateUpDown, 120, 104),
      Label("％", 11113, 132, 106, 10),
      Label("表元字体缩放比例：", 11112, 8, 122, 74), Edit(kPsCellRate, 84, 120, 36), UpDown(kPsCellRateUpDown, 120, 120),
      Label("％", 11114, 132, 122, 10),
      Label("不打印的行：", 11115, 8, 140, 50), Edit(kPsNoPrintRows, 60, 138, 80, false),
      Label("不打印的列：", 11116, 8, 156, 50), Edit(kPsNoPrintCols, 60, 154, 80, false),
      Label("例如：1,3,<6,>10,1-13 如果是列那么还可以用列名代替数字。", 11117, 146, 138, 106, 28),
      DialogItem{WC_BUTTON, "脚本打印设置", kPsScriptButton, WS_TABSTOP, 0, 180, 170, 72, 14},
  };
  return t;
}

}  // namespace

// The static's initializer runs on the first call only, also with several threads, and later calls
// do nothing. If a registration raises, the static stays unset and the next call starts again. It
// must run before a sheet with these template numbers is shown.
void RegisterPrintSetTemplates() {
  static const bool registered = [] {
    RegisterDialogTemplate(kPrintSetPageTemplate, PageTemplate());
    RegisterDialogTemplate(kPrintSetMarginTemplate, MarginTemplate());
    RegisterDialogTemplate(kPrintSetPaginationTemplate, PaginationTemplate());
    RegisterDialogTemplate(kPrintSetOtherTemplate, OtherTemplate());
    return true;
  }();
  (void)registered;
}

}  // namespace tw::output
