/*
 * Shows two modal forms, each working on its own copy of the inserted-printing option.
 * DoInitDialog puts the copy into the controls, CanClose reads the controls back on OK, and the
 * caller's record receives the copy once the form has closed. The larger form opens the smaller
 * one from its printer button and passes its own copy. Its number edits are narrowed by key
 * filters and corrected on each change, while CanClose settles what is left blank, unreadable or
 * too small.
 */
#include "output/print/dialogs/insert_print_set.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/number_text.h"
#include "model/defs/print_options.h"
#include "output/print/dialogs/edit_key_filter.h"
#include "output/print/dialogs/print_templates.h"
#include "output/print/printer_access.h"
#include "output/tools/tool_templates.h"
#include "platform/print/printer.h"
#include "platform/win/win.h"
#include "ui/dialogs/dlg_res.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::output {
namespace {

// Margins run from minus this value to plus this value, in millimetres; the up-downs and
// CheckMargin share the limit.
constexpr int kMarginLimit = 200;
constexpr int kRateLimit = 200;

DialogTemplate PrintNameSetTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.cx = 220;
  t.cy = 70;
  t.caption = "打印设置";
  // The combo box's height of 100 covers its opened list, not just the closed field.
  t.items = {
      DialogItem{WC_BUTTON, "打印机", IDC_STATIC, WS_VISIBLE | BS_GROUPBOX, 0, 6, 4, 208, 36},
      DialogItem{WC_STATIC, "名称:", IDC_STATIC, WS_VISIBLE, 0, 14, 20, 24, 9},
      DialogItem{WC_COMBOBOX, "", kPnsPrinter, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 40, 18, 166, 100},
      DialogItem{WC_BUTTON, "确定(&O)", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 104, 50, 50, 14},
      DialogItem{WC_BUTTON, "取消(&C)", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 162, 50, 50, 14},
  };
  return t;
}

DialogTemplate InsertPrintSetTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.cx = 220;
  t.cy = 150;
  t.caption = "打印设置";
  const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
  const DWORD edit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  // UDS_AUTOBUDDY ties an up-down to the control created just before it, so each up-down has to
  // follow its own edit directly in the item list.
  const DWORD upDown = WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
  t.items = {
      DialogItem{WC_BUTTON, "表元0值不打印", kIpsNoZero, check, 0, 10, 8, 90, 10},
      DialogItem{WC_BUTTON, "打印时也打印背景图片", kIpsBackground, check, 0, 10, 22, 110, 10},
      DialogItem{WC_BUTTON, "彩色打印", kIpsColour, check, 0, 10, 36, 90, 10},
      DialogItem{WC_STATIC, "字体显示比例：", IDC_STATIC, WS_VISIBLE, 0, 10, 52, 58, 9},
      DialogItem{WC_EDIT, "", kIpsFontRate, edit, 0, 70, 50, 40, 12},
      DialogItem{UPDOWN_CLASS, "", kIpsFontRateUpDown, upDown, 0, 110, 50, 10, 12},
      DialogItem{WC_STATIC, "%", IDC_STATIC, WS_VISIBLE, 0, 122, 52, 10, 9},
      DialogItem{WC_BUTTON, "显示设置", IDC_STATIC, WS_VISIBLE | BS_GROUPBOX, 0, 6, 68, 208, 52},
      DialogItem{WC_STATIC, "左边距：", IDC_STATIC, WS_VISIBLE, 0, 14, 84, 34, 9},
      DialogItem{WC_EDIT, "", kIpsLeft, edit, 0, 50, 82, 40, 12},
      DialogItem{UPDOWN_CLASS, "", kIpsLeftUpDown, upDown, 0, 90, 82, 10, 12},
      DialogItem{WC_STATIC, "（毫米）", IDC_STATIC, WS_VISIBLE, 0, 104, 84, 32, 9},
      DialogItem{WC_STATIC, "上边距：", IDC_STATIC, WS_VISIBLE, 0, 14, 102, 34, 9},
      DialogItem{WC_EDIT, "", kIpsTop, edit, 0, 50, 100, 40, 12},
      DialogItem{UPDOWN_CLASS, "", kIpsTopUpDown, upDown, 0, 90, 100, 10, 12},
      DialogItem{WC_STATIC, "（毫米）", IDC_STATIC, WS_VISIBLE, 0, 104, 102, 32, 9},
      DialogItem{WC_BUTTON, "打印机设置", kIpsPrinter, WS_VISIBLE | WS_TABSTOP, 0, 6, 130, 60, 14},
      DialogItem{WC_BUTTON, "确定(&O)", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 104, 130, 50, 14},
      DialogItem{WC_BUTTON, "取消(&C)", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 162, 130, 50, 14},
  };
  return t;
}

class TPrintNameSet : public ui::TModalDlg {
 public:
  explicit TPrintNameSet(const model::TrpfInsertPrintOption& option)
      : TModalDlg(nullptr, RegisteredToolTemplate(kPrintNameSetTemplate, PrintNameSetTemplate)), Option(option) {}
  model::TrpfInsertPrintOption Option;

 protected:
  void DoInitDialog() override {
    HWND list = GetDlgItem(Handle(), kPnsPrinter);
    for (const std::string& name : printing::Printer().Printers())
      SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // Without a stored name the first printer is selected; otherwise the search, started at -1,
    // covers the whole list.
    const LRESULT at = Option.printerName.empty()
                           ? 0
                           : SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(Option.printerName.c_str()));
    SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  bool CanClose(int result) override {
    if (result != IDOK) return true;
    const std::string name = ui::GetWindowTextString(GetDlgItem(Handle(), kPnsPrinter));
    // OK has two effects: the printer is selected for the program at once, and its name goes into
    // the form's copy for the caller.
    SetPrinterByName(name);
    Option.printerName = name;
    return true;
  }
};

// Backspace, the characters 11 and 16, "-" and the digits.
bool AcceptNumberKey(unsigned char c, unsigned char) {
  return c == 8 || c == 11 || c == 16 || c == '-' || (c >= '0' && c <= '9');
}

class TfrmInsertPrintSet : public ui::TModalDlg {
 public:
  explicit TfrmInsertPrintSet(const model::TrpfInsertPrintOption& option)
      : TModalDlg(nullptr, RegisteredToolTemplate(kInsertPrintSetTemplate, InsertPrintSetTemplate)), Option(option) {}
  model::TrpfInsertPrintOption Option;

 protected:
  void DoInitDialog() override {
    HWND d = Handle();
    CheckDlgButton(d, kIpsNoZero, Option.notPrintZero ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, kIpsBackground, Option.printBkPicture ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, kIpsColour, Option.colorPrint ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessage(d, kIpsFontRateUpDown, UDM_SETRANGE32, 1, kRateLimit);
    SendDlgItemMessage(d, kIpsLeftUpDown, UDM_SETRANGE32, static_cast<WPARAM>(-kMarginLimit), kMarginLimit);
    SendDlgItemMessage(d, kIpsTopUpDown, UDM_SETRANGE32, static_cast<WPARAM>(-kMarginLimit), kMarginLimit);
    // The rate is stored as a factor and edited as a whole percentage: 1.25 is shown as 125, and a
    // fraction of a percent is dropped.
    SetNumber(kIpsFontRate, kIpsFontRateUpDown, static_cast<int>(std::trunc(static_cast<double>(Option.fontSizeRate) * 100)));
    SetNumber(kIpsLeft, kIpsLeftUpDown, Option.marginLeft);
    SetNumber(kIpsTop, kIpsTopUpDown, Option.marginTop);
    // The filters need the edits' window handles, so they can be made only once the dialog exists.
    for (int id : {kIpsFontRate, kIpsLeft, kIpsTop})
      Keys_.push_back(std::make_unique<TEditKeyFilter>(GetDlgItem(d, id), AcceptNumberKey));
  }
  // Gives the edits their own procedures back while the dialog goes; the filter objects themselves
  // live on in Keys_ until the form is destroyed.
  void DoDestroy() override {
    for (auto& keys : Keys_) keys->Detach();
  }
  void DoCommand(int code, int id, HWND) override {
    // The up-down's id is taken to be its edit's id plus one, so the ids of each margin pair have
    // to stay adjacent.
    if (code == EN_CHANGE && (id == kIpsLeft || id == kIpsTop)) CheckMargin(id, id + 1);
    if (code == EN_CHANGE && id == kIpsFontRate) CheckRate();
    // The printer form changes this form's copy directly, so the new printer name is kept without
    // waiting for OK here.
    if (code == BN_CLICKED && id == kIpsPrinter) ShowPrinterNameSet(Option);
  }
  bool CanClose(int result) override {
    if (result != IDOK) return true;
    HWND d = Handle();
    Option.notPrintZero = IsDlgButtonChecked(d, kIpsNoZero) == BST_CHECKED;
    Option.printBkPicture = IsDlgButtonChecked(d, kIpsBackground) == BST_CHECKED;
    Option.colorPrint = IsDlgButtonChecked(d, kIpsColour) == BST_CHECKED;
    // An unreadable percentage counts as 100. An entry of 1 or less is stored as 1.0, so 0 gives
    // full size, while 2 gives 0.02 and 150 gives 1.5.
    const long double rate = Position(kIpsFontRate, 100) / 100.0L;
    Option.fontSizeRate = rate <= 0.01L ? 1.0L : rate;
    // A margin left blank or as a lone "-" keeps the value the option already had, instead of
    // becoming 0.
    if (Entered(kIpsLeft)) Option.marginLeft = Position(kIpsLeft, Option.marginLeft);
    if (Entered(kIpsTop)) Option.marginTop = Position(kIpsTop, Option.marginTop);
    return true;
  }

 private:
  std::string Text(int id) const { return ui::GetDlgItemTextString(Handle(), id, 100); }
  // A lone "-" counts as not entered, because it is the first key of a negative number and must
  // not raise a message while the user is still typing.
  bool Entered(int id) const {
    const std::string text = Text(id);
    return !text.empty() && text != "-";
  }
  // The up-down's position, as its edit holds it.
  int Position(int id, int def) const {
    int value = def;
    // The default is returned explicitly on failure, so the result does not depend on what a
    // failed parse leaves in value.
    return core::TryParseInt(Text(id), &value) ? value : def;
  }
  // Sets the text and the up-down position together, so that the next arrow click starts from the
  // number shown. Setting the text raises EN_CHANGE and so runs the checks again; that ends there,
  // because the limits themselves pass. A typed 250 becomes 200, and 200 is not above 200.
  void SetNumber(int edit, int upDown, int value) {
    SetDlgItemText(Handle(), edit, std::to_string(value).c_str());
    SendDlgItemMessage(Handle(), upDown, UDM_SETPOS32, 0, value);
  }
  void CheckMargin(int edit, int upDown) {
    if (!Entered(edit)) return;
    int value = 0;
    if (!core::TryParseInt(Text(edit), &value)) {
      ui::ShowInformation("输入数据不合法！", Handle());
      SendDlgItemMessage(Handle(), upDown, UDM_SETPOS32, 0, 0);
      // Cleared after the position is set, because UDS_SETBUDDYINT makes the up-down write its 0
      // into the edit. The change to empty text then passes CheckMargin without another message.
      SetDlgItemText(Handle(), edit, "");
      return;
    }
    if (value > kMarginLimit) SetNumber(edit, upDown, kMarginLimit);
    if (value < -kMarginLimit) SetNumber(edit, upDown, -kMarginLimit);
  }
  // Only the upper limit is enforced during typing; small values are left for CanClose, since the
  // first digit of a longer number may look too small.
  void CheckRate() {
    const std::string text = Text(kIpsFontRate);
    if (text.empty()) return;
    int value = 0;
    if (!core::TryParseInt(text, &value)) {
      ui::ShowErrorText("'" + text + "' is not a valid integer value", Handle());
      return;
    }
    if (value > kRateLimit) SetNumber(kIpsFontRate, kIpsFontRateUpDown, kRateLimit);
  }

  // Held by pointer because each filter's bound procedure captures the object's address, which
  // must not change when the vector grows.
  std::vector<std::unique_ptr<TEditKeyFilter>> Keys_;
};

}  // namespace

bool ShowPrinterNameSet(model::TrpfInsertPrintOption& option) {
  TPrintNameSet form(option);
  const bool ok = form.ShowModal() == IDOK;
  // Copied back on every path; CanClose changes the copy only on OK, so after another button this
  // writes back the same values.
  option = form.Option;
  return ok;
}

void ShowInsertPrintSetDialog(model::TrpfInsertPrintOption& option) {
  TfrmInsertPrintSet form(option);
  form.ShowModal();
  option = form.Option;
}

}  // namespace tw::output
