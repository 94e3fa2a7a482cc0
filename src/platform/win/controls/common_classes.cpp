// Registration of the common control classes with the other built-in classes.
#include "platform/win/controls/common_controls.h"

#include "platform/win/window.h"

namespace win {
namespace detail {

void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterProgressClass();
void RegisterTooltipClass();
void RegisterToolbarClass();
void RegisterRebarClass();
void RegisterUpDownClass();
void RegisterTreeViewClass();
void RegisterListViewClass();
void RegisterDatePickerClass();

void RegisterCommonControlClasses() {
  RegisterListBoxClass();
  RegisterComboBoxClass();
  RegisterProgressClass();
  RegisterTooltipClass();
  RegisterToolbarClass();
  RegisterRebarClass();
  RegisterUpDownClass();
  RegisterTreeViewClass();
  RegisterListViewClass();
  RegisterDatePickerClass();
}

}  // namespace detail

void InitCommonControls() {
  WNDCLASS wc;
  GetClassInfo(nullptr, "STATIC", &wc);  // registers the built-in classes on first use
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init) return FALSE;
  InitCommonControls();
  return TRUE;
}

}  // namespace win
