/*
 * Builds and runs a find and replace window that stays open beside its owner and does no searching
 * itself. Execute brings it up with the find text selected, and a button press lands in Dispatch,
 * which records the options word and then calls DoFind or DoReplace to hand the form to the
 * owner's event. The handler reads texts and options back from the form it is given, so the
 * options must be stored before the event is raised. Closing only hides the window, so its texts
 * and check box are still there at the next Execute.
 */
#include "output/tools/find_form.h"

#include "output/tools/tool_templates.h"
#include "platform/win/win.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::output {
namespace {

// The three action buttons start disabled because the find field starts empty; FindTextChanged
// enables them.
DialogTemplate FindTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.exStyle = WS_EX_TOPMOST;
  t.cx = 259;
  t.cy = 89;
  t.caption = "查找替换";
  const DWORD edit = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  const DWORD button = WS_VISIBLE | WS_TABSTOP;
  t.items = {
      // Each label comes right before its field: its letter moves the focus there.
      DialogItem{WC_STATIC, "查找内容(&N)：", IDC_STATIC, WS_VISIBLE, 0, 11, 12, 52, 9},
      DialogItem{WC_EDIT, "", kFindTextEdit, edit, 0, 64, 9, 116, 12},
      DialogItem{WC_STATIC, "替换为(&P)：", kReplaceLabel, WS_VISIBLE, 0, 18, 35, 45, 9},
      DialogItem{WC_EDIT, "", kReplaceTextEdit, edit, 0, 64, 32, 115, 12},
      DialogItem{WC_BUTTON, "查找下一个(&F)", kFindNextButton, button | WS_DISABLED | BS_DEFPUSHBUTTON, 0, 187, 5, 60, 14},
      DialogItem{WC_BUTTON, "替换(&R)", kReplaceButton, button | WS_DISABLED, 0, 187, 21, 60, 14},
      DialogItem{WC_BUTTON, "全部替换(&A)", kReplaceAllButton, button | WS_DISABLED, 0, 187, 37, 60, 14},
      DialogItem{WC_BUTTON, "关闭(&C)", IDCANCEL, button, 0, 187, 53, 60, 14},
      DialogItem{WC_BUTTON, "全字匹配(&W)", kWholeWordCheck, button | BS_AUTOCHECKBOX, 0, 16, 64, 60, 10},
  };
  return t;
}

}  // namespace

TfmMyFindDialog::TfmMyFindDialog(HWND owner) : TDlgRes(owner, RegisteredToolTemplate(kFindTemplate, FindTemplate)) {}

void TfmMyFindDialog::Execute() {
  Show();
  // Asked for while it already shows (the person went back to the report meanwhile), it takes
  // the keys all the same, the text to find chosen: what is typed next is the new one.
  win::SetActiveWindow(Handle());
  HWND findText = GetDlgItem(Handle(), kFindTextEdit);
  win::SetFocus(findText);
  // The range 0 to -1 selects the whole text.
  SendMessage(findText, EM_SETSEL, 0, -1);
}

std::string TfmMyFindDialog::GetFindText() const {
  return ui::GetWindowTextString(GetDlgItem(Handle(), kFindTextEdit));
}

std::string TfmMyFindDialog::GetReplaceText() const {
  return ui::GetWindowTextString(GetDlgItem(Handle(), kReplaceTextEdit));
}

bool TfmMyFindDialog::GetWholeWord() const { return IsDlgButtonChecked(Handle(), kWholeWordCheck) == BST_CHECKED; }

// Only visibility changes here: a hidden replace field keeps its text, and GetReplaceText still
// returns it.
void TfmMyFindDialog::SetReplaceVisible(bool visible) {
  for (int id : {kReplaceButton, kReplaceAllButton, kReplaceLabel, kReplaceTextEdit})
    ShowWindow(GetDlgItem(Handle(), id), visible ? SW_SHOW : SW_HIDE);
}

void TfmMyFindDialog::DoFind() {
  if (OnFind) OnFind(*this);
}

void TfmMyFindDialog::DoReplace() {
  if (OnReplace) OnReplace(*this);
}

// Runs on each EN_CHANGE of the find field. The replace buttons follow the find text, not the
// replacement, so an empty replacement is allowed.
void TfmMyFindDialog::FindTextChanged() {
  const bool hasText = !GetFindText().empty();
  for (int id : {kFindNextButton, kReplaceButton, kReplaceAllButton}) EnableWindow(GetDlgItem(Handle(), id), hasText);
}

// Overwrites the whole word, so no bit of an earlier press remains. Find next with whole word
// ticked gives 2 | 2048 = 2050; without the tick it gives 2.
void TfmMyFindDialog::Pressed(int option) { options_ = option | (GetWholeWord() ? kFrWholeWord : 0); }

void TfmMyFindDialog::Dispatch(ui::TMessage& m) {
  // Returns without the base class's handling.
  if (m.Msg == WM_CLOSE) {  // the close box hides: the owner keeps the form
    Hide();
    return;
  }
  if (m.Msg == WM_COMMAND) {
    const int id = LOWORD(m.WParam);
    const int code = HIWORD(m.WParam);
    if (id == kFindTextEdit && code == EN_CHANGE) {
      FindTextChanged();
      return;
    }
    // BN_CLICKED is 0, the code that also comes with the IDOK and IDCANCEL commands the dialog
    // manager sends for Enter and Escape, so keys and clicks share this switch.
    if (code == BN_CLICKED) {
      switch (id) {
        case kFindNextButton:
          Pressed(kFrFindNext);
          DoFind();
          return;
        case kReplaceButton:
        case kReplaceAllButton:
          Pressed(id == kReplaceButton ? kFrReplace : kFrReplaceAll);
          DoReplace();
          return;
        case IDOK:  // Enter: the default button, when it may be pressed
          // Enter can arrive while the find field is empty; the button's enabled state keeps a
          // search for nothing from starting.
          if (IsWindowEnabled(GetDlgItem(Handle(), kFindNextButton))) {
            Pressed(kFrFindNext);
            DoFind();
          }
          return;
        case IDCANCEL:  // "关闭" and Escape
          Hide();
          return;
        default:
          break;
      }
    }
  }
  // Whatever was not answered above goes on to the base class, clicks on the whole word box
  // included; its state is read only when a button is pressed.
  TDlgRes::Dispatch(m);
}

}  // namespace tw::output
