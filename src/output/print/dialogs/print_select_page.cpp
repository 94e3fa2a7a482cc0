/*
 * Asks for a printer, a page scope, the number of copies and collation, and hands them back as one
 * record without printing. DoInitDialog fills the controls, FollowChoices keeps the range edit and
 * the collation picture in step with the buttons, and CanClose checks the entries and collects
 * them in Selection_. The caller's record is replaced only after OK. Typing in the range edit goes
 * through a key filter that is attached once the dialog exists and detached as it goes.
 */
#include "output/print/dialogs/print_select_page.h"

#include <algorithm>
#include <memory>

#include "core/key_value.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "output/print/dialogs/edit_key_filter.h"
#include "output/print/dialogs/print_templates.h"
#include "output/print/page_select.h"
#include "output/print/printer_access.h"
#include "output/tools/tool_templates.h"
#include "platform/win/win.h"
#include "ui/dialogs/dlg_res.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::output {
namespace {

// Bounds both the up-down arrows and a typed number, which CanClose clamps to it.
constexpr int kMaxCopies = 100000;

DialogTemplate SelectPageTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.exStyle = WS_EX_TOPMOST;
  t.cx = 280;
  t.cy = 196;
  t.caption = "打印";
  const DWORD label = WS_VISIBLE;
  const DWORD radio = WS_VISIBLE | BS_AUTORADIOBUTTON;
  // The two collation pictures share one rectangle, and only the collated one starts visible;
  // FollowChoices swaps them. The copies up-down stands right after its edit, because
  // UDS_AUTOBUDDY ties it to the control before it.
  t.items = {
      DialogItem{WC_BUTTON, "打印机", IDC_STATIC, WS_VISIBLE | BS_GROUPBOX, 0, 6, 4, 268, 70},
      DialogItem{WC_STATIC, "名称(&N)", IDC_STATIC, label, 0, 14, 18, 30, 9},
      DialogItem{WC_COMBOBOX, "", kSelPrinter, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 46, 16, 150, 120},
      DialogItem{WC_BUTTON, "打印设置(&S)", kSelPrintSet, WS_TABSTOP, 0, 204, 16, 62, 14},
      DialogItem{WC_BUTTON, "打印预览(&V)", kSelPreview, WS_TABSTOP, 0, 204, 34, 62, 14},
      DialogItem{WC_STATIC, "状态：", IDC_STATIC, label, 0, 14, 34, 30, 9},
      DialogItem{WC_STATIC, "", kSelStatus, label, 0, 46, 34, 100, 9},
      DialogItem{WC_STATIC, "类型：", IDC_STATIC, label, 0, 14, 44, 30, 9},
      DialogItem{WC_STATIC, "", kSelType, label, 0, 46, 44, 100, 9},
      DialogItem{WC_STATIC, "位置：", IDC_STATIC, label, 0, 14, 54, 30, 9},
      DialogItem{WC_STATIC, "", kSelPosition, label, 0, 46, 54, 100, 9},
      DialogItem{WC_STATIC, "备注：", IDC_STATIC, label, 0, 14, 64, 30, 9},
      DialogItem{WC_STATIC, "", kSelDetail, label, 0, 46, 64, 100, 9},
      DialogItem{WC_BUTTON, "页码范围", IDC_STATIC, WS_VISIBLE | BS_GROUPBOX, 0, 6, 78, 150, 92},
      DialogItem{WC_BUTTON, "全部(&A)", kSelAllPages, radio | WS_GROUP | WS_TABSTOP, 0, 14, 90, 60, 10},
      DialogItem{WC_BUTTON, "当前页(&E)", kSelCurrentPage, radio, 0, 14, 104, 60, 10},
      DialogItem{WC_BUTTON, "页码范围(&G)", kSelPageRange, radio, 0, 14, 118, 60, 10},
      DialogItem{WC_EDIT, "", kSelRangeEdit, WS_VISIBLE | WS_GROUP | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 76, 117, 74, 12},
      DialogItem{WC_STATIC, "请键入页码或用逗号分隔的页码范围（例如：1，3，5-12）", IDC_STATIC, label, 0, 14, 134,
                 136, 30},
      DialogItem{WC_BUTTON, "副本", IDC_STATIC, WS_VISIBLE | BS_GROUPBOX, 0, 162, 78, 112, 92},
      DialogItem{WC_STATIC, "份数(&C)", IDC_STATIC, label, 0, 170, 92, 30, 9},
      DialogItem{WC_EDIT, "1", kSelCopies, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, 202, 90, 50, 12},
      DialogItem{UPDOWN_CLASS, "", kSelCopiesUpDown,
                 WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 252,
                 90, 10, 12},
      DialogItem{WC_STATIC, "1 2 3  1 2 3", kSelCollatedPicture, WS_VISIBLE | SS_SUNKEN, 0, 170, 110, 96, 24},
      DialogItem{WC_STATIC, "1 1  2 2  3 3", kSelUncollatedPicture, SS_SUNKEN, 0, 170, 110, 96, 24},
      DialogItem{WC_BUTTON, "逐份打印(&O)", kSelCollate, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 170, 142, 80, 10},
      DialogItem{WC_BUTTON, "确定(&K)", IDOK, WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 160, 176, 50, 14},
      DialogItem{WC_BUTTON, "取消(&X)", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 220, 176, 50, 14},
  };
  return t;
}

// Text of nothing but blanks gives an empty string, which lets CanClose treat a range of spaces as
// not filled in.
std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

class TFrmPrintSelectPage : public ui::TModalDlg {
 public:
  TFrmPrintSelectPage(std::string printerName, int currentPage)
      : TModalDlg(nullptr, RegisteredToolTemplate(kPrintSelectPageTemplate, SelectPageTemplate)),
        PrinterName_(std::move(printerName)) {
    InitPrintSelectInfo(Selection_);
    // Set after InitPrintSelectInfo, so that nothing the call fills in can replace the page given
    // by the caller.
    Selection_.CurrentPage = currentPage;
  }

  const TPrintSelectInfo& Selection() const { return Selection_; }

 protected:
  void DoInitDialog() override {
    HWND combo = GetDlgItem(Handle(), kSelPrinter);
    std::vector<std::string> names;
    // The printer names arrive as one text with a line break between them; empty pieces, such as
    // one after a final break, are not added.
    core::CutStrToList(GetPrinterNames(), "\r\n", &names);
    for (const std::string& name : names)
      if (!name.empty()) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // The search starts at -1 to cover the whole list. A printer name that is not found gives a
    // negative index, and the first entry is selected below.
    const LRESULT at = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(PrinterName_.c_str()));
    if (SendMessage(combo, CB_GETCOUNT, 0, 0) == 0) ui::SetWindowTextString(combo, PrinterName_);
    else SendMessage(combo, CB_SETCURSEL, at >= 0 ? static_cast<WPARAM>(at) : 0, 0);
    // The status and remark are fixed words; the printer is not asked for them.
    SetDlgItemText(Handle(), kSelStatus, "空闲");
    SetDlgItemText(Handle(), kSelDetail, "完好");
    SendDlgItemMessage(Handle(), kSelCopiesUpDown, UDM_SETRANGE32, 1, kMaxCopies);
    SendDlgItemMessage(Handle(), kSelCopiesUpDown, UDM_SETPOS32, 0, 1);
    CheckRadioButton(Handle(), kSelAllPages, kSelPageRange, kSelAllPages);
    CheckDlgButton(Handle(), kSelCollate, BST_CHECKED);
    RangeKeys_ = std::make_unique<TEditKeyFilter>(GetDlgItem(Handle(), kSelRangeEdit), AcceptRangeChar);
    // Called once by hand, because the buttons set above by code raise no click that would run it.
    FollowChoices();
  }
  void DoDestroy() override {
    // The filter is missing if the dialog goes before DoInitDialog has made it.
    if (RangeKeys_) RangeKeys_->Detach();
  }
  void DoCommand(int code, int id, HWND) override {
    // These are the buttons whose state decides what FollowChoices enables or shows.
    if (code == BN_CLICKED && (id == kSelAllPages || id == kSelCurrentPage || id == kSelPageRange || id == kSelCollate))
      FollowChoices();
  }
  // The one refusal comes before the first write to Selection_, so a rejected OK leaves the record
  // as it was.
  bool CanClose(int result) override {
    if (result != IDOK) return true;
    const bool range = IsDlgButtonChecked(Handle(), kSelPageRange) == BST_CHECKED;
    const std::string pages = ui::GetDlgItemTextString(Handle(), kSelRangeEdit, 1000);
    // Blank text matters only with the range button chosen; the other scopes ignore the edit.
    if (range && TrimBlanks(pages).empty()) {
      ui::ShowInformation("请填写页码范围!", Handle());
      return false;
    }
    Selection_.PrinterName = ui::GetWindowTextString(GetDlgItem(Handle(), kSelPrinter));
    // The spin edit's value: its number, kept within its range.
    int copies = 1;
    // Unreadable or blank text counts as one copy rather than keeping the dialog open. The clamp
    // then turns 0 into 1 and 200000 into 100000.
    if (!core::TryParseInt(TrimBlanks(ui::GetDlgItemTextString(Handle(), kSelCopies, 20)), &copies)) copies = 1;
    Selection_.Copies = std::clamp(copies, 1, kMaxCopies);
    // The range is tested first, then the current page; all pages is what remains.
    Selection_.Scope = range ? kPageRange
                       : IsDlgButtonChecked(Handle(), kSelCurrentPage) == BST_CHECKED ? kPageCurrent
                                                                                      : kPageAll;
    // Full-width commas and full stops both become plain commas, so "1，3.5-12" is stored as
    // "1,3,5-12". For the other scopes Pages keeps its initial value.
    if (range) Selection_.Pages = core::ReplaceAllStr(core::ReplaceAllStr(pages, "，", ","), ".", ",");
    Selection_.Collate = IsDlgButtonChecked(Handle(), kSelCollate) == BST_CHECKED;
    return true;
  }

 private:
  // Digits, "," and "-", and the full-width comma "，" (its lead byte 163 and then its trail
  // byte); control keys such as the backspace pass.
  static bool AcceptRangeChar(unsigned char c, unsigned char previous) {
    // The lead byte has to pass by itself, since its trail byte arrives as a separate WM_CHAR.
    if (c < 0x20 || (c >= '0' && c <= '9') || c == ',' || c == '-' || c == 0xA3) return true;
    // The trail byte counts only after that lead byte: 0xA3 then 0xAC passes, while 0xAC after a
    // digit is dropped.
    return c == 0xAC && previous == 0xA3;
  }
  // The range edit follows the radio buttons, the picture the collation box.
  void FollowChoices() {
    // Disabling keeps the text, so a range typed earlier is there again when the user returns to
    // the range button.
    EnableWindow(GetDlgItem(Handle(), kSelRangeEdit), IsDlgButtonChecked(Handle(), kSelPageRange) == BST_CHECKED);
    const bool collate = IsDlgButtonChecked(Handle(), kSelCollate) == BST_CHECKED;
    // Exactly one of the two pictures is shown, since they lie on the same spot.
    ShowWindow(GetDlgItem(Handle(), kSelCollatedPicture), collate ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(Handle(), kSelUncollatedPicture), collate ? SW_HIDE : SW_SHOW);
  }

  // Only the printer to preselect; the one chosen is read from the combo box into Selection_.
  std::string PrinterName_;
  TPrintSelectInfo Selection_;
  // Empty until DoInitDialog, because the filter needs the window handle of the range edit.
  std::unique_ptr<TEditKeyFilter> RangeKeys_;
};

}  // namespace

bool ShowPrintSelectPage(const std::string& printerName, int currentPage, TPrintSelectInfo& selection) {
  TFrmPrintSelectPage form(printerName, currentPage);
  // On any result but OK the caller's selection is not touched.
  if (form.ShowModal() != IDOK) return false;
  selection = form.Selection();
  return true;
}

}  // namespace tw::output
