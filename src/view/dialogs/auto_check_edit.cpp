/*
 * Runs a small modal form in which a code value is typed and a formula supplies its check
 * characters. The edit box is subclassed, so typed characters pass through KeyPress before the box
 * sees them, and a change of its text leads through DoCommand to Complete. Complete and
 * ValidateInput share CalcCheckedValue: the first writes the formula's result into the box, the
 * second demands that the result equals the text. Value_ changes only when CanClose accepts OK, so
 * after a cancel the caller gets back the value it passed in.
 */
#include "view/dialogs/auto_check_edit.h"

#include "core/exception.h"
#include "core/strfunc.h"
#include "formula/cell_ranges.h"
#include "model/api/task_interfaces.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::view {

namespace {

constexpr const char* kTemplateName = "TFRMAUTOCHECKEDIT";
constexpr int kLabel = 100;
constexpr int kEdit = 101;
constexpr const char* kSelf = "self()";
constexpr const char* kErrorValue = "ERR";

// Places in pixels; the form's client area is 330 by 97.
struct TPlace {
  int id, x, y, cx, cy;
};
constexpr TPlace kPlaces[] = {
    {kLabel, 24, 22, 44, 13}, {kEdit, 69, 18, 238, 21}, {IDOK, 98, 62, 62, 20}, {IDCANCEL, 184, 62, 62, 20},
};

DialogTemplate AutoCheckTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.cx = 220;
  t.cy = 65;
  t.caption = "校验";
  // The positions and sizes here are fillers; DoInitDialog moves each control to its place in
  // kPlaces.
  t.items = {
      DialogItem{WC_STATIC, "编码值:", kLabel, WS_VISIBLE, 0, 0, 0, 10, 10},
      DialogItem{WC_EDIT, "", kEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 0, 10, 10},
      DialogItem{WC_BUTTON, "确定(&O)", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 10, 10},
      DialogItem{WC_BUTTON, "取消(&C)", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 10, 10},
  };
  return t;
}

// The static runs the registration once, on the first call. The constructor calls this for the
// base class's argument, so the template is registered before TModalDlg receives its name.
const std::string& RegisteredTemplate() {
  static const std::string name = [] {
    RegisterDialogTemplate(kTemplateName, AutoCheckTemplate());
    return std::string(kTemplateName);
  }();
  return name;
}

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

TfrmAutoCheckEdit::TfrmAutoCheckEdit(HWND owner, int checkLength, std::string value,
                                     std::string formula, core::Ref<model::ITask> task)
    : TModalDlg(owner, RegisteredTemplate()),
      Value_(std::move(value)),
      Formula_(std::move(formula)),
      CheckLength_(checkLength),
      Task_(std::move(task)) {}

// The thunk has to outlive the edit window, which calls it until WM_DESTROY puts the old procedure
// back. It is still null when DoInitDialog never ran.
TfrmAutoCheckEdit::~TfrmAutoCheckEdit() {
  if (EditThunk_) FreeBoundProc(EditThunk_);
}

HWND TfrmAutoCheckEdit::EditBox() const { return GetDlgItem(Handle(), kEdit); }

void TfrmAutoCheckEdit::DoInitDialog() {
  ui::SetWindowClientWidth(Handle(), 330);
  ui::SetWindowClientHeight(Handle(), 97);
  for (const TPlace& p : kPlaces) ui::SetWindowBounds(GetDlgItem(Handle(), p.id), p.x, p.y, p.cx, p.cy);
  ui::CenterWindowOn(Handle(), nullptr, 0);
  const HWND edit = EditBox();
  EditThunk_ = MakeBoundProc([this](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ui::TMessage m{msg, wParam, lParam, 0};
    EditProc(m);
    (void)hwnd;
    return m.Result;
  });
  EditProc_ = SetWindowLongPtr(edit, GWL_WNDPROC, reinterpret_cast<LPARAM>(EditThunk_));
  // Setting the text already sends messages through EditProc, so EditProc_ must hold the old
  // procedure by now.
  ui::SetWindowTextString(edit, Value_);
  SetFocus(edit);
}

void TfrmAutoCheckEdit::EditProc(ui::TMessage& m) {
  if (m.Msg == WM_CHAR) {
    char ch = static_cast<char>(m.WParam);
    // A refused character stops here and never reaches the box; an accepted one goes on as
    // KeyPress left it, in upper case.
    if (!KeyPress(ch)) return;
    m.WParam = static_cast<unsigned char>(ch);
  }
  // The old procedure goes back in before the message is forwarded, so later messages to the dying
  // window no longer enter the thunk.
  if (m.Msg == WM_DESTROY) SetWindowLongPtr(EditBox(), GWL_WNDPROC, EditProc_);
  m.Result = CallWindowProc(reinterpret_cast<WNDPROC>(EditProc_), EditBox(), m.Msg, m.WParam, m.LParam);
}

bool TfrmAutoCheckEdit::KeyPress(char& ch) const {
  // These two pass before the length test, so backspace still works in a full box and a dot is
  // taken at any length.
  if (ch == '\b' || ch == '.') return true;
  const HWND edit = EditBox();
  const size_t length = text::CharCount(ui::GetWindowTextString(edit));
  // One character beyond the check length fits: with CheckLength_ 8 the ninth is taken and the
  // tenth refused. With a selection the key replaces text, so a full box still accepts it.
  if (length >= static_cast<size_t>(CheckLength_) + 1 && ui::GetEditSelLength(edit) == 0) return false;
  if (!IsAsciiAlnum(ch)) return false;
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return true;
}

std::string TfrmAutoCheckEdit::CalcCheckedValue(const std::string& input) const {
  const std::string filled =
      core::ReplaceAllStr(Formula_, kSelf, engine::QuoteFormulaText(input));
  core::Ref<model::IReport> xxb = Task_ ? Task_->getXxb() : nullptr;
  if (!xxb) throw core::Exception("表达式错误:" + filled);
  const std::string compiled = xxb->ZzToHz(filled);
  // True for an empty result and for one that starts with a control character, which sorts below a
  // blank.
  if (compiled < " ") return input;
  return xxb->calcHzExp(compiled);
}

void TfrmAutoCheckEdit::Complete() {
  const HWND edit = EditBox();
  const std::string text = ui::GetWindowTextString(edit);
  if (text::CharCount(text) < static_cast<size_t>(CheckLength_)) return;
  std::string checked;
  try {
    checked = CalcCheckedValue(text);
  } catch (const std::exception&) {
    return;  // the text stays as typed; OK reports the formula
  }
  // A formula that fails gives nothing to complete with.
  if (checked.empty() || checked == kErrorValue || checked == text) return;
  // Replacing the text moves the caret, so its place is read first and restored at the end.
  const int caret = ui::GetEditCaret(edit);
  // Writing the text raises EN_CHANGE again; the flag makes DoCommand ignore it, or Complete would
  // run inside itself. It is cleared on a throw too, since otherwise later typing would no longer
  // be completed.
  Completing_ = true;
  try {
    ui::SetWindowTextString(edit, checked);
  } catch (...) {
    Completing_ = false;
    throw;
  }
  Completing_ = false;
  ui::SetEditCaret(edit, caret);
}

void TfrmAutoCheckEdit::DoCommand(int notifyCode, int id, HWND) {
  if (id == kEdit && notifyCode == static_cast<int>(EN_CHANGE) && !Completing_) Complete();
}

void TfrmAutoCheckEdit::ValidateInput() const {
  const std::string text = ui::GetWindowTextString(EditBox());
  const std::string checked = CalcCheckedValue(text);
  // The second test matters only when the text itself is ERR: it can then equal the result and
  // would pass the first test.
  if (checked != text || checked == kErrorValue)
    throw core::Exception("校验不正确,可能校验位不正确,请核实!");
  // KeyPress refuses typed blanks, but the value passed in or pasted text can hold them.
  if (!text.empty() && text.front() == ' ') throw core::Exception("输入值不合法,输入值首位是空格,请核实!");
  if (!text.empty() && text.back() == ' ') throw core::Exception("输入值不合法,输入值末位是空格,请核实!");
}

bool TfrmAutoCheckEdit::CanClose(int result) {
  if (result != IDOK) return true;
  try {
    ValidateInput();
  } catch (const std::exception& e) {
    ui::ShowInformation(e.what(), Handle());
    return false;
  }
  Value_ = ui::GetWindowTextString(EditBox());
  return true;
}

void ShowAutoCheckEdit(int checkLength, const std::string& value, const std::string& formula,
                       std::string& result, core::Ref<model::ITask> task) {
  TfrmAutoCheckEdit dialog(nullptr, checkLength, value, formula, std::move(task));
  dialog.ShowModal();
  result = dialog.Value();
}

}  // namespace tw::view
