/*
 * Shows a modal form and turns its controls into a three-character code for the caller. The radio
 * buttons give the first character and the two check boxes the second and third. The code is built
 * while the form closes and kept in the form object, from which ShowPasteOptionDialog reads it
 * after the modal run.
 */
#include "output/tools/paste_option_form.h"

#include "output/tools/tool_templates.h"
#include "platform/win/win.h"
#include "ui/dialogs/dlg_res.h"

using namespace win;

namespace tw::output {
namespace {

// Indexed by radio button id minus kPasteOpNone, so its order must match the ids: 103 (减) gives
// index 2, "-".
constexpr char kOperations[] = "0+-*/";

DialogTemplate PasteOptionTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.cx = 208;
  t.cy = 158;
  t.caption = "选择性粘贴";
  t.fontFace = "MS Sans Serif";
  t.pointSize = 8;
  // Auto radio buttons clear the others of their group. The group starts at the WS_GROUP on "无"
  // and ends before the next control with WS_GROUP, the skip-empty box.
  const DWORD radio = WS_VISIBLE | BS_AUTORADIOBUTTON;
  t.items = {
      DialogItem{WC_STATIC, "运算(&P)", IDC_STATIC, WS_VISIBLE, 0, 8, 6, 40, 9},
      DialogItem{WC_STATIC, "", IDC_STATIC, WS_VISIBLE | SS_SUNKEN, 0, 50, 10, 150, 2},
      DialogItem{WC_BUTTON, "无(&N)", kPasteOpNone, radio | WS_GROUP | WS_TABSTOP, 0, 20, 20, 60, 10},
      DialogItem{WC_BUTTON, "加(&A)", kPasteOpNone + 1, radio, 0, 20, 36, 60, 10},
      DialogItem{WC_BUTTON, "减(&S)", kPasteOpNone + 2, radio, 0, 20, 52, 60, 10},
      DialogItem{WC_BUTTON, "乘(&M)", kPasteOpNone + 3, radio, 0, 110, 20, 60, 10},
      DialogItem{WC_BUTTON, "除(&I)", kPasteOpDivide, radio, 0, 110, 36, 60, 10},
      DialogItem{WC_STATIC, "", IDC_STATIC, WS_VISIBLE | SS_SUNKEN, 0, 8, 78, 192, 2},
      DialogItem{WC_BUTTON, "跳过空单元(&B)", kPasteSkipEmpty, WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                 20, 88, 80, 10},
      DialogItem{WC_BUTTON, "转置(&E)", kPasteTranspose, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 110, 88, 60, 10},
      DialogItem{WC_BUTTON, "确定(&O)", IDOK, WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 90, 136, 50, 14},
      DialogItem{WC_BUTTON, "取消(&C)", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 148, 136, 50, 14},
  };
  return t;
}

class TFormSelectPasteOption : public ui::TModalDlg {
 public:
  TFormSelectPasteOption() : TModalDlg(nullptr, RegisteredToolTemplate(kPasteOptionTemplate, PasteOptionTemplate)) {}

  std::string Code() const { return code_; }

 protected:
  // One operation is checked from the start, so OK without a choice means "0", no operation.
  void DoInitDialog() override { CheckRadioButton(Handle(), kPasteOpNone, kPasteOpDivide, kPasteOpNone); }
  // Never refuses to close. The code is cleared first, so any result but OK leaves it empty.
  bool CanClose(int result) override {
    code_.clear();
    if (result != IDOK) return true;
    // Starts as no operation, no skipping, no transposing, and each control overwrites its own
    // place: multiply with transpose ticked gives "*01".
    code_ = "000";
    for (int id = kPasteOpNone; id <= kPasteOpDivide; ++id)
      if (IsDlgButtonChecked(Handle(), id) == BST_CHECKED) code_[0] = kOperations[id - kPasteOpNone];
    if (IsDlgButtonChecked(Handle(), kPasteSkipEmpty) == BST_CHECKED) code_[1] = '1';
    if (IsDlgButtonChecked(Handle(), kPasteTranspose) == BST_CHECKED) code_[2] = '1';
    return true;
  }

 private:
  std::string code_;
};

}  // namespace

std::string ShowPasteOptionDialog() {
  TFormSelectPasteOption form;
  return form.ShowModal() == IDOK ? form.Code() : std::string();
}

}  // namespace tw::output
