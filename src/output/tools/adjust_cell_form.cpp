/*
 * Runs one modal form in two modes: choosing an adjustment formula with a history, or typing a
 * single cell value. The template is laid out for the formula mode, and EnterValueMode rearranges
 * it once the controls exist. CanClose collects the text on OK, and the two functions at the end
 * pass it to the caller only when the form ended with OK.
 */
#include "output/tools/adjust_cell_form.h"

#include <vector>

#include "core/key_value.h"
#include "output/tools/tool_templates.h"
#include "platform/win/win.h"
#include "ui/dialogs/dlg_res.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::output {
namespace {

constexpr const char* kHelpLines =
    "此处公式为表元调整公式，用于选定表元的数据调整。\r\n"
    "举例1:self()/10000,表示对选择的表元除以10000,可以简写\r\n"
    "为10000。\r\n"
    "举例2:C$-@-1D$,若选择的表元为C3,则等价于C3-@-1D3;\r\n"
    "若选择的表元为C8,则等价于C8-@-1D8.\r\n"
    "也可以写为self()-@-1D$";
constexpr const char* kDesignItems[] = {"10000", "1000", "0.001"};
constexpr int kValueModeHeight = 126;

// The value edit lacks WS_VISIBLE, so it stays hidden until EnterValueMode puts it in the combo
// box's place.
DialogTemplate AdjustTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.exStyle = WS_EX_TOPMOST;
  t.cx = 270;
  t.cy = 121;
  t.caption = "数量级调整";
  t.items = {
      DialogItem{WC_STATIC, "调整公式(&F):", kAdjustLabel, WS_VISIBLE, 0, 4, 12, 50, 9},
      DialogItem{WC_COMBOBOX, "", kAdjustFormula, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 0, 55, 9, 209, 80},
      DialogItem{WC_EDIT, kHelpLines, kAdjustHelp, WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, 10, 37, 251, 54},
      DialogItem{WC_EDIT, "", kAdjustValue, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 59, 27, 81, 12},
      DialogItem{WC_BUTTON, "确定(&O)", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 150, 100, 50, 14},
      DialogItem{WC_BUTTON, "取消(&C)", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 210, 100, 50, 14},
  };
  return t;
}

// Cuts at the same separator that ShowAdjustCellDataDialog joins with, so a history survives the
// round trip.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  core::CutStrToList(text, "\r\n", &lines);
  return lines;
}

class TfrmAdjustCellData : public ui::TModalDlg {
 public:
  TfrmAdjustCellData(bool valueMode, std::vector<std::string> history)
      : TModalDlg(nullptr, RegisteredToolTemplate(kAdjustCellTemplate, AdjustTemplate)),
        valueMode_(valueMode),
        items_(std::move(history)) {}

  const std::vector<std::string>& Items() const { return items_; }
  const std::string& Text() const { return text_; }

 protected:
  void DoInitDialog() override {
    HWND combo = GetDlgItem(Handle(), kAdjustFormula);
    // The suggestions become part of the list itself: with an empty history, entering 100 returns
    // 100, 10000, 1000 and 0.001.
    if (items_.empty()) items_.assign(std::begin(kDesignItems), std::end(kDesignItems));
    for (const std::string& item : items_) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SendDlgItemMessage(Handle(), kAdjustHelp, WM_SETFONT, SendMessage(Handle(), WM_GETFONT, 0, 0), TRUE);
    if (valueMode_) EnterValueMode(combo);
  }

  bool CanClose(int result) override {
    if (result != IDOK) return true;
    // A value is taken as typed, even when empty, and the history is left alone.
    if (valueMode_) {
      text_ = ui::GetWindowTextString(GetDlgItem(Handle(), kAdjustValue));
      return true;
    }
    text_ = ui::GetWindowTextString(GetDlgItem(Handle(), kAdjustFormula));
    if (text_.empty()) {
      ui::ShowInformation("请填写或者选择数量级次调整的公式", Handle());
      // Keeps the form open, so formula mode cannot end in OK with an empty text.
      return false;
    }
    // Erased before it is put in front, so a formula used again moves to the top instead of
    // standing there twice. The comparison is exact: "1000" and "1000 " are two entries.
    std::erase(items_, text_);
    items_.insert(items_.begin(), text_);
    // Drops the oldest entries: a new formula on top of 20 others makes 21, and the last one goes.
    if (items_.size() > static_cast<size_t>(kAdjustHistoryMax)) items_.resize(kAdjustHistoryMax);
    return true;
  }

 private:
  void EnterValueMode(HWND combo) {
    // The edit takes the combo box's left, top and width but keeps its own height, because a combo
    // box's height need not suit an edit.
    const RECT place = ui::GetWindowBoundsRect(combo);
    ShowWindow(combo, SW_HIDE);
    ShowWindow(GetDlgItem(Handle(), kAdjustHelp), SW_HIDE);
    HWND edit = GetDlgItem(Handle(), kAdjustValue);
    SetWindowText(edit, "");
    const RECT editPlace = ui::GetWindowBoundsRect(edit);
    ui::SetWindowBounds(edit, place.left, place.top, place.right - place.left, editPlace.bottom - editPlace.top);
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
    SetDlgItemText(Handle(), kAdjustLabel, "数据值(&V)：");
    ui::SetWindowTextString(Handle(), "设置表元值");
    // The buttons keep their distance from the bottom edge as the form shrinks.
    const int oldClient = ui::GetWindowClientHeight(Handle());
    ui::SetWindowBounds(Handle(), -1, -1, -1, kValueModeHeight);
    // Measured on the client area, since the window height set above also covers the caption and
    // frame. If the client area shrinks from 200 to 100, both buttons move up by 100.
    const int shift = oldClient - ui::GetWindowClientHeight(Handle());
    for (int id : {IDOK, IDCANCEL}) {
      HWND button = GetDlgItem(Handle(), id);
      const RECT r = ui::GetWindowBoundsRect(button);
      ui::SetWindowBounds(button, r.left, r.top - shift, r.right - r.left, r.bottom - r.top);
    }
  }

  bool valueMode_;
  // Most recent first; handed back as the new history after OK.
  std::vector<std::string> items_;
  // Filled by CanClose, so it means something only after the form ended with IDOK.
  std::string text_;
};

}  // namespace

void ShowAdjustCellDataDialog(std::string& history, std::string& formula) {
  formula.clear();
  // The form works on its own copy of the lines, which is why cancelling leaves the caller's
  // history as it was.
  TfrmAdjustCellData form(false, Lines(history));
  if (form.ShowModal() != IDOK) return;
  formula = form.Text();
  history = core::JoinStrings(form.Items(), "\r\n");
}

bool InputCellValueDialog(std::string& value) {
  // No history is passed, as the combo box is hidden in this mode.
  TfrmAdjustCellData form(true, {});
  if (form.ShowModal() != IDOK) return false;
  // On cancel this is not reached and the caller's value stays unchanged.
  value = form.Text();
  return true;
}

}  // namespace tw::output
