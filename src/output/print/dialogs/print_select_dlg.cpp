/*
 * Lets the user build an ordered list of reports and prints it on OK. The list control itself
 * holds the order: rows come from the preset names and the selection dialog, the buttons act on
 * the selected row, and CanClose reads the names back from the first column. Printing happens
 * inside CanClose, after the copies, range and list have been checked, so a failure can be shown
 * while the dialog is still open. After each command or notification the buttons are fitted to the
 * selection again.
 */
#include "output/print/dialogs/print_select_dlg.h"

#include <algorithm>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "model/api/task_interfaces.h"
#include "output/print/dialogs/print_set.h"
#include "output/print/dialogs/print_templates.h"
#include "output/print/dialogs/select_reports.h"
#include "output/print/preview/preview_form.h"
#include "output/print/print_reports.h"
#include "output/tools/tool_templates.h"
#include "platform/win/win.h"
#include "ui/dialogs/dlg_res.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/trees/list_view.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::output {
namespace {

// Upper end of the up-down arrows for both the copies and the start page; typed text is judged in
// CanClose.
constexpr int kMaxCount = 10000;

DialogTemplate PrintSelectDlgTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.cx = 300;
  t.cy = 226;
  t.caption = "打印对话框";
  const DWORD button = WS_VISIBLE | WS_TABSTOP;
  const DWORD edit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  const DWORD upDown = WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
  // The item order matters: each up-down takes the edit just before it as its buddy. WS_GROUP on
  // the first radio button and on the range edit bounds the radio group, so the arrow keys move
  // between those two buttons only.
  t.items = {
      DialogItem{WC_BUTTON, "需打印报表列表(&L)", IDC_STATIC, WS_VISIBLE | BS_GROUPBOX, 0, 6, 4, 288, 108},
      DialogItem{WC_LISTVIEW, "", kPdList, WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                 0, 12, 16, 210, 90},
      DialogItem{WC_BUTTON, "添加(&A)", kPdAdd, button, 0, 228, 16, 58, 13},
      DialogItem{WC_BUTTON, "删除(&D)", kPdDelete, button, 0, 228, 31, 58, 13},
      DialogItem{WC_BUTTON, "向上移动(&U)", kPdUp, button, 0, 228, 46, 58, 13},
      DialogItem{WC_BUTTON, "向下移动(&W)", kPdDown, button, 0, 228, 61, 58, 13},
      DialogItem{WC_BUTTON, "打印设置(&S)", kPdPrintSet, button, 0, 228, 76, 58, 13},
      DialogItem{WC_BUTTON, "预览(&V)", kPdPreview, button, 0, 228, 91, 58, 13},
      DialogItem{WC_BUTTON, "份数", IDC_STATIC, WS_VISIBLE | BS_GROUPBOX, 0, 6, 116, 140, 44},
      DialogItem{WC_STATIC, "打印份数(&C)：", IDC_STATIC, WS_VISIBLE, 0, 12, 130, 56, 9},
      DialogItem{WC_EDIT, "", kPdCopies, edit, 0, 68, 128, 40, 12},
      DialogItem{UPDOWN_CLASS, "", kPdCopiesUpDown, upDown, 0, 108, 128, 10, 12},
      DialogItem{WC_BUTTON, "逐份打印(&O)", kPdCollate, button | BS_AUTOCHECKBOX, 0, 12, 145, 60, 10},
      DialogItem{WC_BUTTON, "页码", IDC_STATIC, WS_VISIBLE | BS_GROUPBOX, 0, 154, 116, 140, 44},
      DialogItem{WC_BUTTON, "需要页码(&N)", kPdPageNumbers, button | BS_AUTOCHECKBOX, 0, 160, 128, 60, 10},
      DialogItem{WC_STATIC, "开始页码(&B)：", IDC_STATIC, WS_VISIBLE, 0, 160, 145, 56, 9},
      DialogItem{WC_EDIT, "", kPdStartPage, edit, 0, 216, 143, 40, 12},
      DialogItem{UPDOWN_CLASS, "", kPdStartPageUpDown, upDown, 0, 256, 143, 10, 12},
      DialogItem{WC_BUTTON, "页面范围", IDC_STATIC, WS_VISIBLE | BS_GROUPBOX, 0, 6, 164, 288, 40},
      DialogItem{WC_BUTTON, "全部(&E)", kPdAllPages, button | BS_AUTORADIOBUTTON | WS_GROUP, 0, 12, 176, 48, 10},
      DialogItem{WC_BUTTON, "页码范围(&G)", kPdPageRange, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 12, 189, 62, 10},
      DialogItem{WC_EDIT, "", kPdRangeEdit, edit | WS_GROUP, 0, 76, 187, 70, 12},
      DialogItem{WC_STATIC, "请键入页码或用逗号分隔的页", IDC_STATIC, WS_VISIBLE, 0, 150, 178, 140, 9},
      DialogItem{WC_STATIC, "码范围，例如（1，3，5-12）", IDC_STATIC, WS_VISIBLE, 0, 150, 189, 140, 9},
      DialogItem{WC_BUTTON, "确定(&K)", IDOK, button | BS_DEFPUSHBUTTON | WS_GROUP, 0, 180, 208, 50, 14},
      DialogItem{WC_BUTTON, "取消(&X)", IDCANCEL, button, 0, 240, 208, 50, 14},
  };
  return t;
}

// The hourglass for the lifetime; the arrow comes back also on failure.
struct TWaitCursor {
  TWaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
  ~TWaitCursor() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }
};

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  // The second search cannot fail, since a non-blank character was found. For " 12 " first is 1
  // and the last is 2, which gives a length of 2.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A row's first column is the report name used for every lookup; the second is only for display.
// No separate list of names is kept, so code that changes rows changes what gets printed.
class TPrintSelectDlg : public ui::TModalDlg {
 public:
  TPrintSelectDlg(core::Ref<model::ITask> task, std::vector<std::string> preset)
      : TModalDlg(GetActiveWindow(), RegisteredToolTemplate("324", PrintSelectDlgTemplate)),
        Task_(std::move(task)),
        Preset_(std::move(preset)) {}

 protected:
  void DoInitDialog() override {
    HWND d = Handle();
    SendDlgItemMessage(d, kPdCopiesUpDown, UDM_SETRANGE32, 1, kMaxCount);
    SendDlgItemMessage(d, kPdStartPageUpDown, UDM_SETRANGE32, 1, kMaxCount);
    SetDlgItemText(d, kPdCopies, "1");
    SetDlgItemText(d, kPdStartPage, "1");
    CheckDlgButton(d, kPdCollate, BST_CHECKED);
    // The start page stays disabled until page numbers are switched on, and the range edit until
    // the range button is chosen, matching the boxes' initial state.
    EnableWindow(GetDlgItem(d, kPdStartPage), false);
    EnableWindow(GetDlgItem(d, kPdStartPageUpDown), false);
    CheckRadioButton(d, kPdAllPages, kPdPageRange, kPdAllPages);
    EnableWindow(GetDlgItem(d, kPdRangeEdit), false);
    ui::SetListFullRowSelect(List(), true);
    ui::InsertListColumn(List(), "代号", 70, 0);
    ui::InsertListColumn(List(), "名称", 220, 1);
    // Both columns are inserted before the preset rows, because AddNames writes the caption into
    // the second one.
    AddNames(Preset_);
    FollowSelection();
  }
  void WndProc(ui::TMessage& m) override {
    TModalDlg::WndProc(m);
    // Runs after the base class has handled the message, so the buttons reflect the list as the
    // command or the selection change has left it.
    if (m.Msg == WM_NOTIFY || m.Msg == WM_COMMAND) FollowSelection();
  }
  void DoCommand(int code, int id, HWND) override {
    if (code != BN_CLICKED) return;
    HWND d = Handle();
    // Negative when no row is selected; the cases below and Move all test for that.
    const int selected = ui::FirstSelectedListItem(List());
    switch (id) {
      case kPdAdd: {
        std::vector<std::string> names;
        if (SelectReports(Task_, names)) AddNames(names);
        break;
      }
      case kPdDelete:
        if (selected < 0) ui::ShowInformation("请选择要删除的报表!", d);
        else ui::DeleteListItem(List(), selected);
        break;
      case kPdUp:
      case kPdDown:
        Move(selected, id == kPdUp ? -1 : 1);
        break;
      case kPdPrintSet:
      case kPdPreview: {
        if (selected < 0) {
          ui::ShowInformation("请选择报表!", d);
          break;
        }
        // The report is looked up by name at the moment of use, and a name the task no longer
        // knows is passed over without a message.
        core::Ref<model::IReport> report = Task_->getReportByName(ui::GetListItemText(List(), selected, 0));
        if (!report) break;
        if (id == kPdPrintSet) ShowPrintSetup(report, Task_);
        else ShowPrintPreview(GetActiveWindow(), Task_, report);
        break;
      }
      case kPdAllPages:
        // The text has to go as well as the edit being disabled, because CanClose reads and prints
        // the range text whichever radio button is checked.
        SetDlgItemText(d, kPdRangeEdit, "");
        EnableWindow(GetDlgItem(d, kPdRangeEdit), false);
        break;
      case kPdPageRange:
        EnableWindow(GetDlgItem(d, kPdRangeEdit), true);
        break;
      case kPdPageNumbers: {
        const bool on = IsDlgButtonChecked(d, kPdPageNumbers) == BST_CHECKED;
        EnableWindow(GetDlgItem(d, kPdStartPage), on);
        EnableWindow(GetDlgItem(d, kPdStartPageUpDown), on);
        break;
      }
      default:
        break;
    }
  }
  // Any result but OK closes without checks. On OK a false return keeps the dialog open with its
  // entries, so each failed check shows its message and stops before anything is printed.
  bool CanClose(int result) override {
    if (result != IDOK) return true;
    HWND d = Handle();
    int copies = 0;
    // Blank or unreadable text is refused like 0 or a negative number, so at least one copy is
    // asked for from here on.
    if (!core::TryParseInt(TrimBlanks(ui::GetDlgItemTextString(d, kPdCopies, 100)), &copies) || copies <= 0) {
      ui::ShowErrorText("打印份数不能小于0!", d);
      return false;
    }
    std::vector<std::string> names;
    for (int i = 0; i < ListCount(); ++i) names.push_back(ui::GetListItemText(List(), i, 0));
    std::string range = ui::GetDlgItemTextString(d, kPdRangeEdit, 1000);
    if (IsDlgButtonChecked(d, kPdPageRange) == BST_CHECKED && TrimBlanks(range).empty()) {
      ui::ShowWarning("您没有输入打印范围", d);
      return false;
    }
    std::vector<std::string> ranges;
    // Full-width commas count as separators too: "1，3，5-12" becomes "1,3,5-12" and then the pieces
    // "1", "3" and "5-12".
    core::CutStrToList(core::ReplaceAllStr(range, "，", ","), ",", &ranges);
    for (const std::string& piece : ranges) {
      int a = 0, b = 0;
      // The numbers read are not used here; this only checks each piece, and the pieces go on to
      // printing as text.
      if (!ReadPageRange(piece, &a, &b)) {
        ui::ShowErrorText("输入打印范围不合法", d);
        return false;
      }
    }
    if (names.empty()) {
      ui::ShowWarning("请添加要打印的报表!", d);
      return false;
    }
    const bool collate = IsDlgButtonChecked(d, kPdCollate) == BST_CHECKED;
    const bool pageNumbers = IsDlgButtonChecked(d, kPdPageNumbers) == BST_CHECKED;
    int start = 0;
    // Unreadable text counts as page 1. Without page numbers start is not used, and 0 is passed on
    // instead.
    if (pageNumbers && !core::TryParseInt(TrimBlanks(ui::GetDlgItemTextString(d, kPdStartPage, 100)), &start)) start = 1;
    TReportList reports;
    // Names that no longer give a report are skipped, so the list printed can be shorter than the
    // one shown.
    for (const std::string& name : names)
      if (core::Ref<model::IReport> report = Task_->getReportByName(name)) reports.push_back(report);
    TWaitCursor wait;
    try {
      Print(reports, ranges, copies, collate, pageNumbers ? start : 0);
    } catch (const std::exception& e) {
      // Shown, where the letter left the user without a word; the dialog stays.
      ui::ShowErrorText(e.what(), d);
      return false;
    }
    return true;
  }

 private:
  HWND List() const { return GetDlgItem(Handle(), kPdList); }
  int ListCount() const { return static_cast<int>(SendMessage(List(), LVM_GETITEMCOUNT, 0, 0)); }

  // Copies as whole sets, or report by report with the same numbers on every copy.
  static void Print(const TReportList& reports, const std::vector<std::string>& ranges, int copies, bool collate,
                    int start) {
    // One copy is the same in either order, so it shares the collated path. Each set starts again
    // at the same page number.
    if (copies == 1 || collate) {
      for (int i = 0; i < copies; ++i) PrintReportList(reports, ranges, start);
      return;
    }
    int number = start;
    for (const core::Ref<model::IReport>& report : reports) {
      int count = 0;
      // The count is overwritten, not added up, because the copies of a report share their
      // numbers. With start 1, two copies and counts of 3 and 2, both copies of the first report
      // start at 1 and both of the second at 4.
      for (int i = 0; i < copies; ++i) count = PrintReportListCounted({report}, ranges, number);
      // A start of 0 means no page numbers and has to stay 0; adding the count would switch
      // numbering on from the second report.
      if (start > 0) number += count;
    }
  }

  void AddNames(const std::vector<std::string>& names) {
    std::vector<std::string> before;
    // The rows present before the call are read once, and names matching one of them are not added
    // again.
    for (int i = 0; i < ListCount(); ++i) before.push_back(ui::GetListItemText(List(), i, 0));
    for (const std::string& name : names) {
      if (std::find(before.begin(), before.end(), name) != before.end()) continue;
      core::Ref<model::IReport> report = VisibleReport(*Task_, name);
      // A name without a visible report gets no row.
      if (!report) continue;
      const int item = ui::AddListItem(List(), name);
      const std::string caption = report->getCaption();
      ui::SetListItemText(List(), item, 1, caption.empty() ? report->getAlias() : caption);
    }
  }

  // Swaps the texts of two neighbouring rows instead of moving an item, so anything a row holds
  // beyond its two columns would stay behind. A missing selection or a step past either end does
  // nothing.
  void Move(int item, int step) {
    const int other = item + step;
    if (item < 0 || other < 0 || other >= ListCount()) return;
    for (int sub = 0; sub < 2; ++sub) {
      // Both texts are read before either is written, otherwise one would be lost.
      const std::string a = ui::GetListItemText(List(), item, sub), b = ui::GetListItemText(List(), other, sub);
      ui::SetListItemText(List(), item, sub, b);
      ui::SetListItemText(List(), other, sub, a);
    }
    ui::SelectListItem(List(), item, false);
    // The selection goes along with the report, so pressing the same button again moves it
    // further.
    ui::SelectListItem(List(), other, true);
  }

  void FollowSelection() {
    // WndProc calls this after the base class, when the window may already be gone.
    if (!Handle()) return;
    const int selected = ui::FirstSelectedListItem(List());
    for (int id : {kPdDelete, kPdPrintSet, kPdPreview}) EnableWindow(GetDlgItem(Handle(), id), selected >= 0);
    EnableWindow(GetDlgItem(Handle(), kPdUp), selected > 0);
    // Down needs a row below the selected one: with three rows, index 1 can move down and index 2
    // cannot. An empty list leaves both move buttons disabled.
    EnableWindow(GetDlgItem(Handle(), kPdDown), selected >= 0 && selected + 1 < ListCount());
  }

  core::Ref<model::ITask> Task_;
  std::vector<std::string> Preset_;
};

}  // namespace

bool ShowPrintDialogFor(const core::Ref<model::ITask>& task, const std::vector<std::string>& presetNames) {
  // Without a task there are no reports to look up, so this counts as not confirmed and no dialog
  // appears.
  if (!task) return false;
  TPrintSelectDlg dialog(task, presetNames);
  return dialog.ShowModal() == IDOK;
}

bool ShowPrintDialog(const core::Ref<model::ITask>& task) { return ShowPrintDialogFor(task, {}); }

}  // namespace tw::output
