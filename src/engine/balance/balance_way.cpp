/*
 * Asks the user in a modal dialog how to balance and returns the choice as a command word: "LOAD",
 * "ROUNDBALANCE" or "ROUND", or an empty string when the dialog ends without OK. SelectBalanceWay
 * registers the template, then runs the dialog with a record on its own stack. WayProc receives
 * that record through the init message, lays out the controls from its flag and writes the result
 * into it on OK.
 */
#include "engine/balance/balance_way.h"

#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::engine {
namespace {

constexpr const char* kTemplateName = "TFRMBALANCEWAY";
// LayOut finds each control by its id, so even the group box needs one that no other item uses.
constexpr int kGroup = 100;

// Sizes are set in pixels when the window opens: a client area of 358 by 123.
DialogTemplate BalanceWayTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.exStyle = WS_EX_TOPMOST;
  t.cx = 240;
  t.cy = 90;
  t.caption = "舍位平衡";
  t.items = {
      DialogItem{WC_BUTTON, "选择方式(&S)", kGroup, WS_VISIBLE | BS_GROUPBOX, 0, 8, 8, 250, 107},
      DialogItem{WC_BUTTON, "调出上次舍位平衡的结果(&L)", kBalanceWayLoad,
                 WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 24, 30, 220, 17},
      DialogItem{WC_BUTTON, "重新舍位平衡(&R)", kBalanceWayGet, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 24, 56, 220, 17},
      DialogItem{WC_BUTTON, "只舍位不平衡(&O)", kBalanceWayRound, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 24, 82, 220, 17},
      DialogItem{WC_BUTTON, "确定(&K)", IDOK, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 270, 20, 75, 25},
      DialogItem{WC_BUTTON, "取消(&C)", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 270, 56, 75, 25},
  };
  return t;
}

void RegisterBalanceWayTemplate() {
  // The static's initializer runs on the first call only, so opening the dialog again does not
  // register the template twice.
  static const bool registered = [] {
    RegisterDialogTemplate(kTemplateName, BalanceWayTemplate());
    return true;
  }();
  (void)registered;
}

void MoveUp(HWND dialog, int id, int pixels) {
  RECT r = ui::GetWindowBoundsRect(GetDlgItem(dialog, id));
  ui::SetWindowBounds(GetDlgItem(dialog, id), r.left, r.top - pixels, -1, -1);
}

void LayOut(HWND dialog, bool hasUnitData) {
  ui::SetWindowClientWidth(dialog, 358);
  ui::SetWindowClientHeight(dialog, 123);
  // Uses the template's item numbers as pixels; must run before the MoveUp calls below, which
  // shift controls from these positions.
  for (const DialogItem& item : FindDialogTemplate(kTemplateName)->items)
    ui::SetWindowBounds(GetDlgItem(dialog, item.id), item.x, item.y, item.cx, item.cy);
  if (hasUnitData) {
    CheckRadioButton(dialog, kBalanceWayLoad, kBalanceWayRound, kBalanceWayLoad);
  } else {
    // Without an earlier result there is nothing to load: two choices, balancing first.
    ShowWindow(GetDlgItem(dialog, kBalanceWayLoad), SW_HIDE);
    SetDlgItemText(dialog, kBalanceWayGet, "舍位平衡(&R)");
    // The tops go from 56 to 46 and from 82 to 77, closing part of the gap left by the hidden
    // choice at 30.
    MoveUp(dialog, kBalanceWayGet, 10);
    MoveUp(dialog, kBalanceWayRound, 5);
    // Tab enters the choices at the first one shown.
    HWND get = GetDlgItem(dialog, kBalanceWayGet);
    SetWindowLongPtr(get, GWL_STYLE, GetWindowLongPtr(get, GWL_STYLE) | WS_TABSTOP);
    // Clears every other button in the id range, the hidden one too, so CheckedWay cannot answer
    // "LOAD" here.
    CheckRadioButton(dialog, kBalanceWayLoad, kBalanceWayRound, kBalanceWayGet);
  }
  ui::CenterWindowOn(dialog, nullptr, 0);
}

std::string CheckedWay(HWND dialog) {
  if (IsDlgButtonChecked(dialog, kBalanceWayLoad) == BST_CHECKED) return "LOAD";
  if (IsDlgButtonChecked(dialog, kBalanceWayGet) == BST_CHECKED) return "ROUNDBALANCE";
  // The remaining choice also serves as the answer if no button is checked.
  return "ROUND";
}

struct WayRecord {
  bool hasUnitData = false;
  std::string result;
};

INT_PTR WayProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer.
  auto* rec = reinterpret_cast<WayRecord*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      LayOut(dialog, reinterpret_cast<WayRecord*>(lParam)->hasUnitData);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Clicks on the radio buttons arrive here too and must leave the dialog open.
      if (id != IDOK && id != IDCANCEL) return FALSE;
      // Read before EndDialog, while the buttons still exist.
      if (id == IDOK && rec) rec->result = CheckedWay(dialog);
      EndDialog(dialog, id);
      return TRUE;
    }
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

std::string SelectBalanceWay(bool hasUnitData) {
  RegisterBalanceWayTemplate();
  WayRecord rec{hasUnitData, {}};
  const INT_PTR answer = DialogBoxParam(nullptr, kTemplateName, ui::DialogOwner(nullptr), WayProc,
                                        reinterpret_cast<LPARAM>(&rec));
  // Cancel, closing the window and a dialog that could not open all give the empty string.
  return answer == IDOK ? rec.result : std::string();
}

}  // namespace tw::engine
