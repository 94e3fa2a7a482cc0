/*
 * Builds three dialog templates in memory, registers them by number and creates hidden dialogs
 * from them for scripts to fill. A state's constructor makes sure the templates are registered and
 * then creates its window; where the dialog has a segmented code edit, the derived constructor
 * adds the segments by message. The state owns the window but can outlive it, so CheckAlive has to
 * come before use of the handle.
 */
#include "script/units/gui/event_dialogs.h"

#include "core/exception.h"
#include "model/defs/report_period.h"
#include "platform/win/win.h"
#include "ui/controls/ip_edit.h"

namespace tw::script {

using namespace win;

namespace {

// WS_VISIBLE is left out, so a new dialog stays hidden until some code shows it, although its
// items carry that style.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

DialogItem Item(const char* cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy) {
  return DialogItem{cls, text, id, style, 0, x, y, cx, cy};
}

// A dialog of the given client size and caption: its items, then OK and Cancel at the bottom
// right.
DialogTemplate MakeTemplate(int cx, int cy, const char* caption, std::vector<DialogItem> items) {
  DialogTemplate t;
  t.style = kDialogStyle;
  t.cx = cx;
  t.cy = cy;
  t.caption = caption;
  t.items = std::move(items);
  // In the 260 by 190 dialog OK spans x 140 to 190 and Cancel 196 to 246, both from y 170 to 184.
  t.items.push_back(Item(WC_BUTTON, "确定(&O)", IDOK, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON, cx - 120, cy - 20, 50, 14));
  t.items.push_back(Item(WC_BUTTON, "取消(&C)", IDCANCEL, kShown | WS_TABSTOP, cx - 64, cy - 20, 50, 14));
  return t;
}

// Item 40209 has style 0 and starts hidden. The radio buttons need adjacent ids, 40204 and 40205,
// because the script methods check them as a range.
DialogTemplate RegTemplate() {
  return MakeTemplate(
      260, 190, "任务注册信息",
      {Item(WC_STATIC, "上级代码：", 41201, kShown, 10, 12, 50, 10),
       Item(WC_EDIT, "", 40201, kEdit, 62, 10, 120, 13),
       Item(WC_STATIC, "请点击编辑框选择您的单位", 40209, 0, 62, 26, 150, 10),
       Item(WC_STATIC, "单位代码：", 41202, kShown, 10, 42, 50, 10),
       Item(tw::ui::kIpEditClass, "", 40202, kShown | WS_TABSTOP, 62, 40, 180, 13),
       Item(WC_STATIC, "单位名称：", 41203, kShown, 10, 62, 50, 10),
       Item(WC_EDIT, "", 40203, kEdit, 62, 60, 180, 13),
       Item(WC_BUTTON, "报表户类别", 40208, kShown | BS_GROUPBOX, 10, 80, 240, 46),
       Item(WC_BUTTON, "汇总单位", 40204, kShown | WS_TABSTOP | BS_AUTORADIOBUTTON, 20, 92, 60, 10),
       Item(WC_BUTTON, "基层单位", 40205, kShown | BS_AUTORADIOBUTTON, 90, 92, 60, 10),
       Item(WC_STATIC,
            "说明：要录入或接收下级单位报表，请选择汇总单位； 若只是录入本单位的报表，请选择基层单位。",
            40207, kShown, 20, 104, 225, 20),
       Item(WC_BUTTON, "需要口令保护", 40206, kShown | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 132, 80, 10),
       Item(WC_STATIC, "已注册的用户：", 40211, kShown, 10, 148, 60, 10),
       Item(WC_EDIT, "", 40210, kEdit, 72, 146, 170, 13)});
}

DialogTemplate AddUserTemplate() {
  return MakeTemplate(220, 60, "添加单位",
                      {Item(WC_STATIC, "单位代码：", IDC_STATIC, kShown, 10, 12, 50, 10),
                       Item(tw::ui::kIpEditClass, "", 100, kShown | WS_TABSTOP, 62, 10, 150, 13)});
}

DialogTemplate AddBbqTemplate() {
  return MakeTemplate(200, 60, "新增报表期",
                      {Item(WC_STATIC, "报表期：", IDC_STATIC, kShown, 10, 12, 40, 10),
                       Item(WC_EDIT, "", 1000, kEdit | ES_READONLY, 52, 10, 140, 13)});
}

// FALSE for every message leaves the work to the system's default dialog handling.
INT_PTR StateDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

void AddSegments(HWND ipEdit, const std::vector<int>& widths) {
  for (int width : widths) {
    tw::ui::TIpSegment segment;
    segment.maxLength = static_cast<uint16_t>(width);
    // SendMessage returns only after the control has handled the message, so the pointer to this
    // local segment is valid meanwhile.
    SendMessage(ipEdit, tw::ui::IPM_ADDSEGMENT, reinterpret_cast<WPARAM>(&segment), 0);
  }
}

}  // namespace

void RegisterEventDialogTemplates() {
  static const bool registered = [] {
    // The edit class comes first because two templates name it, and creating a dialog fails while
    // a control's class is unknown. An exception in here leaves the static unset, so the next call
    // tries again.
    tw::ui::RegisterIpEditClass();
    RegisterDialogTemplate(kAddUserTemplate, AddUserTemplate());
    RegisterDialogTemplate(kRegTemplate, RegTemplate());
    RegisterDialogTemplate(kAddBbqTemplate, AddBbqTemplate());
    return true;
  }();
  (void)registered;
}

TEventDialogState::TEventDialogState(int templateId, HWND owner) {
  RegisterEventDialogTemplates();
  dialog_ = CreateDialogParam(nullptr, MAKEINTRESOURCE(templateId), owner, &StateDialogProc, 0);
  if (!dialog_) throw core::Exception("can not create dialog " + std::to_string(templateId));
}

TEventDialogState::~TEventDialogState() {
  // The window may be gone already, since Windows destroys an owned dialog along with its owner.
  if (IsWindow(dialog_)) DestroyWindow(dialog_);
}

void TEventDialogState::CheckAlive() const {
  if (!IsWindow(dialog_)) throw core::Exception("The dialog of this state has been closed");
}

TRegDlgState::TRegDlgState(HWND owner, const std::vector<int>& segmentWidths) : TEventDialogState(kRegTemplate, owner) {
  AddSegments(IpEdit(), segmentWidths);
}

HWND TRegDlgState::IpEdit() const { return GetDlgItem(Dialog(), 40202); }

TAddUserDlgState::TAddUserDlgState(HWND owner, const std::vector<int>& segmentWidths)
    : TEventDialogState(kAddUserTemplate, owner) {
  AddSegments(IpEdit(), segmentWidths);
}

HWND TAddUserDlgState::IpEdit() const { return GetDlgItem(Dialog(), 100); }

TAddBBqDlgState::TAddBBqDlgState(HWND owner, int kind)
    : TEventDialogState(kAddBbqTemplate, owner), Kind(kind), Period(std::make_unique<model::TRpBbq>()) {}

// Defined here because the header only forward-declares TRpBbq, and deleting it through unique_ptr
// needs the full type.
TAddBBqDlgState::~TAddBBqDlgState() = default;

HWND CodeSegment(HWND ipEdit, int i) {
  if (i < 0 || i >= tw::ui::kIpEditMaxSegments) return nullptr;
  // The message takes a 1-based number, so index 0 is sent as 1.
  return reinterpret_cast<HWND>(SendMessage(ipEdit, tw::ui::IPM_GETSEGMENT, static_cast<WPARAM>(i + 1), 0));
}

}  // namespace tw::script
