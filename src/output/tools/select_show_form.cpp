/*
 * Shows a modal form with a combo box of names and a foldable detail box that the caller's handler
 * fills. Opening lays the form out in pixels, fills the list, selects the first item and asks the
 * handler about it; each later pick from the list asks again. Folding the detail box changes one
 * stored height and runs the same layout once more. On OK the combo box's text is kept in the
 * form, and ShowSelectDialog passes it to the caller.
 */
#include "output/tools/select_show_form.h"

#include "core/strfunc.h"
#include "output/tools/tool_templates.h"
#include "platform/win/win.h"
#include "ui/dialogs/dlg_res.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::output {
namespace {

// Pixel places of the form's parts: the items strip, the detail box and the button strip.
constexpr int kItemsHeight = 78;
constexpr int kButtonsHeight = 41;
// Width of the client area alone; LayOut adds the window's borders.
constexpr int kClientWidth = 452;

// Sizes here are in dialog units and serve only until LayOut places everything in pixels.
// SS_NOTIFY is what makes the detail label report clicks, and CBS_DROPDOWN lets the user type a
// text that is not in the list.
DialogTemplate SelectShowTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.cx = 300;
  t.cy = 190;
  t.items = {
      DialogItem{WC_STATIC, "", kSelectShowPrompt, WS_VISIBLE, 0, 5, 5, 200, 9},
      DialogItem{WC_COMBOBOX, "", kSelectShowCombo, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 0, 5, 19, 284, 100},
      DialogItem{WC_STATIC, "详细信息", kSelectShowDetailLink, WS_VISIBLE | SS_NOTIFY, 0, 5, 39, 40, 9},
      DialogItem{WC_EDIT, "", kSelectShowDetail,
                 WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 5, 52, 284, 112},
      DialogItem{WC_BUTTON, "确定(&O)", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 186, 170, 50, 16},
      DialogItem{WC_BUTTON, "取消(&C)", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 239, 170, 50, 16},
  };
  return t;
}

// Only a backslash separates: "a\b.txt" gives "b.txt", a text without one comes back whole, and
// one ending in a backslash gives an empty name.
std::string FileNamePart(const std::string& item) {
  const size_t slash = item.rfind('\\');
  return slash == std::string::npos ? item : item.substr(slash + 1);
}

class TFormSelectShow : public ui::TModalDlg {
 public:
  TFormSelectShow(const std::string& kind, const std::vector<std::string>& items, TSelectChangeEvent handler)
      : TModalDlg(nullptr, RegisteredToolTemplate(kSelectShowTemplate, SelectShowTemplate)),
        kind_(kind),
        items_(items),
        handler_(std::move(handler)) {}

  const std::string& Chosen() const { return chosen_; }

 protected:
  void DoInitDialog() override {
    LayOut();
    SetKind();
    HWND combo = GetDlgItem(Handle(), kSelectShowCombo);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items_) {
      const std::string name = FileNamePart(item);
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    if (!items_.empty()) {
      // CB_SETCURSEL sends no CBN_SELCHANGE, so the details of the first item have to be asked for
      // by hand. With an empty list the handler is not called here.
      SendMessage(combo, CB_SETCURSEL, 0, 0);
      SelectionChanged();
    }
  }

  void DoCommand(int notifyCode, int id, HWND) override {
    if (id == kSelectShowCombo && notifyCode == CBN_SELCHANGE) SelectionChanged();
    if (id == kSelectShowDetailLink && notifyCode == STN_CLICKED) ToggleDetail();
  }

  bool CanClose(int result) override {
    // The text is read while the controls still exist. It is a shown name without its folder, or
    // whatever was typed; on Cancel chosen_ stays empty.
    if (result == IDOK) chosen_ = ui::GetWindowTextString(GetDlgItem(Handle(), kSelectShowCombo));
    return true;
  }

 private:
  void SetKind() {
    // With kind "文件" the caption becomes "选择文件" and the prompt "请选择一个文件：".
    ui::SetWindowTextString(Handle(), core::ReplaceAllStr("选择%s", "%s", kind_));
    SetDlgItemText(Handle(), kSelectShowPrompt, core::ReplaceAllStr("请选择一个%s：", "%s", kind_).c_str());
  }

  // The items strip on top, the detail box under it, the buttons at the bottom.
  void LayOut() {
    // Open, the client area is 78 + 170 + 41 = 289 pixels high; folded, with detailHeight_ 0, it
    // is 119.
    const int client = kItemsHeight + detailHeight_ + kButtonsHeight;
    const RECT frame = ui::GetWindowBoundsRect(Handle());
    // What the frame and caption take beyond the client area, measured from the live window
    // because it varies with the system's settings.
    const int extraW = (frame.right - frame.left) - ui::GetWindowClientWidth(Handle());
    const int extraH = (frame.bottom - frame.top) - ui::GetWindowClientHeight(Handle());
    ui::SetWindowBounds(Handle(), -1, -1, kClientWidth + extraW, client + extraH);
    ui::SetWindowBounds(GetDlgItem(Handle(), kSelectShowPrompt), 8, 8, 300, 14);
    ui::SetWindowBounds(GetDlgItem(Handle(), kSelectShowCombo), 7, 29, 426, 22);
    ui::SetWindowBounds(GetDlgItem(Handle(), kSelectShowDetailLink), 8, 58, 60, 14);
    HWND detail = GetDlgItem(Handle(), kSelectShowDetail);
    ui::SetWindowBounds(detail, 7, kItemsHeight, 426, detailHeight_ > 0 ? detailHeight_ - 1 : 0);
    ShowWindow(detail, detailHeight_ > 0 ? SW_SHOW : SW_HIDE);
    // The buttons follow the detail box: their top is 256 when it is open and 86 when folded.
    const int buttonsTop = kItemsHeight + detailHeight_ + 8;
    ui::SetWindowBounds(GetDlgItem(Handle(), IDOK), 280, buttonsTop, 75, 25);
    ui::SetWindowBounds(GetDlgItem(Handle(), IDCANCEL), 358, buttonsTop, 75, 25);
  }

  // Only the height flips, between 170 and 0. The box keeps its text while hidden, so unfolding
  // needs no new call to the handler.
  void ToggleDetail() {
    detailHeight_ = detailHeight_ > 0 ? 0 : kSelectShowDetailHeight;
    LayOut();
  }

  void SelectionChanged() {
    if (!handler_) return;
    HWND combo = GetDlgItem(Handle(), kSelectShowCombo);
    std::string selected;
    // The text comes from the list by index, not from the combo box's own text, which at
    // CBN_SELCHANGE still holds the previous choice. With nothing selected the index is negative
    // and the handler gets an empty string.
    const LRESULT index = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index >= 0) {
      // CB_GETLBTEXTLEN leaves out the closing null, hence the extra byte.
      std::vector<char> buffer(static_cast<size_t>(SendMessage(combo, CB_GETLBTEXTLEN, index, 0)) + 1, '\0');
      SendMessage(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
      selected = buffer.data();
    }
    std::vector<std::string> lines;
    handler_(selected, lines);
    std::string text;
    // A multi-line edit breaks lines only at "\r\n". The break goes in once text is not empty, so
    // "a" and "b" give "a\r\nb" with none at the end.
    for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
    SetDlgItemText(Handle(), kSelectShowDetail, text.c_str());
  }

  std::string kind_;
  std::vector<std::string> items_;
  // May be empty; the detail box then stays blank.
  TSelectChangeEvent handler_;
  std::string chosen_;
  // The fold state itself: above 0 is open, 0 is folded. The form starts open.
  int detailHeight_ = kSelectShowDetailHeight;
};

}  // namespace

// ok is never set to true here, so the caller must do that before the call; after Cancel it is
// false and chosen is empty.
void ShowSelectDialog(const std::string& kind, const std::vector<std::string>& items, bool& ok,
                      std::string& chosen, TSelectChangeEvent handler) {
  chosen.clear();
  TFormSelectShow form(kind, items, std::move(handler));
  if (form.ShowModal() == IDOK)
    chosen = form.Chosen();
  else
    ok = false;
}

}  // namespace tw::output
