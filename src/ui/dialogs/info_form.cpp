#include "ui/dialogs/info_form.h"

#include "platform/win/dialogs/dialog_text.h"
#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::ui {
namespace {

constexpr const char* kTemplateName = "TInfoForm";
constexpr int kMemo = 100;
constexpr int kStrip = 101;
constexpr int kPanel = 102;
constexpr int kPicture = 103;
constexpr int kMargin = 10;  // between the panel's edges and the text
constexpr int kInset = 6;    // the face around the panel: the form stands out on a white sheet
constexpr int kEdge = 2;     // the panel's sunken edge
constexpr int kWidth = 738;
constexpr int kHeight = 351;
constexpr int kStripHeight = 57;

// The form's pieces; the sizes are set in pixels when the window opens.
void RegisterInfoTemplate() {
  static bool registered = false;
  if (registered) return;
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.exStyle = WS_EX_TOPMOST;
  t.cx = 480;
  t.cy = 220;
  t.caption = "信息";
  t.items = {
      DialogItem{WC_STATIC, "", kPanel, WS_VISIBLE | SS_WHITERECT, WS_EX_CLIENTEDGE, 0, 0, 0, 0},
      DialogItem{WC_STATIC, "", kStrip, WS_VISIBLE | SS_WHITERECT, 0, 0, 0, 0, 0},
      DialogItem{WC_STATIC, "", kPicture, WS_VISIBLE | SS_ICON, 0, 0, 0, 0, 0},
      DialogItem{WC_EDIT, "", kMemo,
                 WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | ES_WANTRETURN,
                 0, 0, 0, 0, 0},
      DialogItem{WC_BUTTON, "确定(&O)", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 50, 14},
  };
  RegisterDialogTemplate(kTemplateName, std::move(t));
  registered = true;
}

struct InfoRecord {
  std::string text;
  std::string caption;
};

// The panel, sunk into the form's face, fills the space above the button, which sits 5 pixels
// below it, centred: the strip with the information picture on top, the memo below it, clear of
// the panel's edges. Where no window manager frames the form, the face and the edge are its border.
void LayOut(HWND dialog) {
  SetWindowBounds(dialog, -1, -1, kWidth, kHeight);
  const int width = GetWindowClientWidth(dialog);
  const int height = GetWindowClientHeight(dialog);
  RECT button = GetWindowBoundsRect(GetDlgItem(dialog, IDOK));
  const int bw = button.right - button.left, bh = button.bottom - button.top;
  const int panel = height - bh - 10;
  SetWindowBounds(GetDlgItem(dialog, kPanel), kInset, kInset, width - 2 * kInset, panel - kInset);
  const int inner = kInset + kEdge;  // the panel's client area
  SetWindowBounds(GetDlgItem(dialog, kStrip), inner, inner, width - 2 * inner, kStripHeight);
  SetWindowBounds(GetDlgItem(dialog, kPicture), inner + kMargin, inner + (kStripHeight - 32) / 2, 32, 32);
  SetWindowBounds(GetDlgItem(dialog, kMemo), inner + kMargin, inner + kStripHeight, width - 2 * (inner + kMargin),
                  panel - kEdge - inner - kStripHeight - kMargin);
  SetWindowBounds(GetDlgItem(dialog, IDOK), (width - bw) / 2, panel + 5, bw, bh);
}

INT_PTR InfoProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* rec = reinterpret_cast<InfoRecord*>(lParam);
      SetWindowTextString(dialog, rec->caption);
      SetDlgItemText(dialog, kMemo, rec->text.c_str());
      SendDlgItemMessage(dialog, kPicture, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_INFORMATION)), 0);
      // A host that answers for the form hears its text, not only its name.
      SetProp(dialog, kDialogTextProp, &rec->text);
      LayOut(dialog);
      CenterWindowOn(dialog, nullptr, 0);
      // The keyboard starts on 确定: Enter, keypad Enter and Space close the form as its button
      // does; the text is read, and copied, by Tab or the mouse.
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    }
    case WM_CTLCOLORSTATIC:
      // The picture and the read-only text stand on the panel's window colour.
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, kPicture) ||
          reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, kMemo)) {
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
      }
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowInfoForm(const std::string& text, const std::string& caption) {
  RegisterInfoTemplate();
  InfoRecord rec{text, caption};
  DialogBoxParam(nullptr, kTemplateName, DialogOwner(nullptr), InfoProc, reinterpret_cast<LPARAM>(&rec));
}

}  // namespace tw::ui
