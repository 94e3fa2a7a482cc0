/*
 * Puts the program's short messages and yes/no questions into topmost MessageBox calls, with
 * DialogOwner supplying the active window when no owner is given.
 */
#include "ui/dialogs/message_boxes.h"

#include "core/exception.h"
#include "platform/win/win.h"
#include "ui/dialogs/info_form.h"

using namespace win;

namespace tw::ui {

HWND DialogOwner(HWND owner) { return owner ? owner : GetActiveWindow(); }

void ShowInformation(const std::string& text, HWND owner, bool useForm) {
  ShowInfoText("信息", text, owner, useForm);
}

void ShowInfoText(const std::string& caption, const std::string& text, HWND owner, bool useForm) {
  if (useForm) {
    // The owner is not passed on; ShowInfoForm picks the active window itself.
    ShowInfoForm(text, caption);
    return;
  }
  MessageBox(DialogOwner(owner), text.c_str(), caption.c_str(), MB_ICONINFORMATION | MB_TOPMOST);
}

void ShowWarning(const std::string& text, HWND owner) {
  MessageBox(DialogOwner(owner), text.c_str(), "警告", MB_ICONWARNING | MB_TOPMOST);
}

void ShowErrorText(const std::string& text, HWND owner) {
  if (text.empty() || text == core::kCancelMessage) return;
  // A null caption is the system's own default caption.
  MessageBox(DialogOwner(owner), text.c_str(), nullptr, MB_ICONERROR | MB_TOPMOST);
}

bool ConfirmYesNo(const std::string& text, HWND owner) {
  // Read before the box opens, since the box takes the focus. The window may be destroyed while
  // the question stands, hence the IsWindow test afterwards.
  HWND focused = GetFocus();
  int answer = MessageBox(DialogOwner(owner), text.c_str(), "请确定", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
  if (focused && IsWindow(focused)) SetFocus(focused);
  // Any answer but Yes counts as no, including the 0 of a box that failed to open.
  return answer == IDYES;
}

}  // namespace tw::ui
