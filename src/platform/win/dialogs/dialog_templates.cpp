/*
 * Builds three dialogs as tables in code and keeps them, with those registered later, in one
 * process-wide registry. A template is filed under a number or an upper-case name, and lookups
 * bring their key into the same form. A mutex guards the maps during registration and lookup, but
 * a found template is handed out as a pointer into the map. Map nodes do not move, so the pointer
 * outlives later registrations; registering the same key again overwrites the template it points
 * at.
 */
#include "platform/win/dialogs/dialog_templates.h"

#include <map>
#include <mutex>

#include "platform/text/gbk.h"
#include "platform/win/constants.h"
#include "platform/win/controls.h"
#include "platform/win/controls/bar_controls.h"
#include "platform/win/dialogs/dialogs.h"

namespace win {
namespace {

constexpr DWORD kVisible = WS_VISIBLE;
// WS_VISIBLE is left out: a modal run shows the window itself after WM_INITDIALOG, while one made
// by CreateDialogParam stays hidden until its caller shows it.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// The extended style comes last here so that it can be omitted; in DialogItem it stands right
// after the style.
DialogItem Item(const char* cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy,
                DWORD exStyle = 0) {
  return DialogItem{cls, text, id, style, exStyle, x, y, cx, cy};
}

// The progress window: a white strip with the state text and an icon, the log, the bar and the
// cancel button.
DialogTemplate ProgressTemplate() {
  DialogTemplate t;
  t.style = kModal;
  t.exStyle = WS_EX_TOOLWINDOW;
  // Dialog units: a quarter of the base width across, an eighth of the base height down. With a
  // base of 6 by 12 pixels, 239 by 82 becomes 358 by 123.
  t.cx = 239;
  t.cy = 82;
  t.items = {
      Item(WC_STATIC, "", 8888, kVisible | SS_WHITERECT, 0, 0, 239, 20),
      // The state: one line, a text too long for it ends in "...".
      Item(WC_STATIC, "", 100, kVisible | SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS | SS_NOPREFIX, 3, 5, 184, 8,
           WS_EX_TRANSPARENT),
      Item(WC_STATIC, "#8803", 8803, kVisible | SS_ICON, 216, 3, 20, 20),
      Item(WC_EDIT, "", 101, kVisible | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 9, 25, 224, 12, WS_EX_CLIENTEDGE),
      Item(PROGRESS_CLASS, "", 102, kVisible, 9, 40, 224, 13),
      Item(WC_BUTTON, "取消(&C)", 104, kVisible | WS_TABSTOP | BS_PUSHBUTTON, 183, 59, 50, 14),
      Item(WC_STATIC, "", 103, kVisible | SS_LEFT, 18, 71, 88, 8),
  };
  return t;
}

// The choice box: up to four buttons in a row, the text, an icon and two check boxes; buttons
// and check boxes stay hidden until the box uses them.
DialogTemplate ChoiceTemplate() {
  DialogTemplate t;
  t.style = kModal;
  t.cx = 226;
  t.cy = 100;
  // The buttons are 50 wide and 54 apart, at 8, 62, 116 and 170. Button 2 shares its number with
  // IDCANCEL, so closing the box sends that button's command unless it is disabled.
  t.items = {
      Item(WC_STATIC, "#8802", 8802, kVisible | SS_ICON, 8, 10, 21, 20),
      Item(WC_STATIC, "", 1008, kVisible | SS_LEFT, 34, 5, 184, 42),
      Item(WC_BUTTON, "", 1000, WS_TABSTOP | BS_AUTOCHECKBOX, 34, 51, 184, 10),
      Item(WC_BUTTON, "", 1001, WS_TABSTOP | BS_AUTOCHECKBOX, 34, 63, 184, 10),
      Item(WC_BUTTON, "", 1, WS_TABSTOP | BS_PUSHBUTTON, 8, 80, 50, 14),
      Item(WC_BUTTON, "", 2, WS_TABSTOP | BS_PUSHBUTTON, 62, 80, 50, 14),
      Item(WC_BUTTON, "", 4, WS_TABSTOP | BS_PUSHBUTTON, 116, 80, 50, 14),
      Item(WC_BUTTON, "", 8, WS_TABSTOP | BS_PUSHBUTTON, 170, 80, 50, 14),
  };
  return t;
}

// The input dialog: four labelled fields and OK / Cancel.
DialogTemplate InputTemplate() {
  DialogTemplate t;
  t.style = kModal;
  t.cx = 210;
  t.cy = 90;
  // Each label comes just before its field, because a label's access key moves the focus to the
  // next tab stop in creation order. Row i uses 1000 + i for the label and 100 + i for the field;
  // the last field ends at 51 + 13 = 64, above the buttons at 70.
  for (int i = 0; i < 4; ++i) {
    t.items.push_back(Item(WC_STATIC, "", 1000 + i, kVisible | SS_LEFT, 13, 6 + 15 * i, 54, 8));
    t.items.push_back(Item(WC_EDIT, "", 100 + i, kVisible | WS_TABSTOP | ES_AUTOHSCROLL, 70, i == 0 ? 3 : 3 + 16 * i, 132,
                           13, WS_EX_CLIENTEDGE));
  }
  t.items.push_back(Item(WC_BUTTON, "确定(&O)", IDOK, kVisible | WS_TABSTOP | BS_DEFPUSHBUTTON, 71, 70, 50, 14));
  t.items.push_back(Item(WC_BUTTON, "取消(&C)", IDCANCEL, kVisible | WS_TABSTOP | BS_PUSHBUTTON, 123, 70, 50, 14));
  return t;
}

struct Registry {
  std::mutex mutex;
  std::map<int, DialogTemplate> byNumber;
  std::map<std::string, DialogTemplate> byName;  // upper case
  // The built-in templates are present from the first use; registering 8800, 8809 or 8810 replaces
  // one.
  Registry() {
    byNumber[8800] = ProgressTemplate();
    byNumber[8809] = ChoiceTemplate();
    byNumber[8810] = InputTemplate();
  }
};

// Made on first use, so templates can be registered from static initialisers in whatever order
// those run.
Registry& Templates() {
  static Registry r;
  return r;
}

}  // namespace

void RegisterDialogTemplate(int id, DialogTemplate tmpl) {
  std::lock_guard lock(Templates().mutex);
  // Only the low 16 bits count, as in MAKEINTRESOURCE: 65536 + 8800 lands on 8800.
  Templates().byNumber[id & 0xFFFF] = std::move(tmpl);
}

void RegisterDialogTemplate(const std::string& name, DialogTemplate tmpl) {
  std::lock_guard lock(Templates().mutex);
  Templates().byName[text::AnsiUpperCase(name)] = std::move(tmpl);
}

const DialogTemplate* FindDialogTemplate(const char* name) {
  if (!name) return nullptr;
  Registry& r = Templates();
  std::lock_guard lock(r.mutex);
  // Such a pointer is a number in disguise and must not be read as a string.
  if (IS_INTRESOURCE(name)) {
    auto it = r.byNumber.find(static_cast<int>(reinterpret_cast<uintptr_t>(name)));
    return it == r.byNumber.end() ? nullptr : &it->second;
  }
  auto it = r.byName.find(text::AnsiUpperCase(name));
  return it == r.byName.end() ? nullptr : &it->second;
}

std::string DialogTemplateName(const char* name) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) return std::to_string(reinterpret_cast<uintptr_t>(name));
  return name;
}

}  // namespace win
