/*
 * Puts windows made from dialog templates behind C++ objects. TDlgRes creates a modeless dialog as
 * its window handle. TModalDlg runs a modal one: StartProc ties the dialog to the object at
 * WM_INITDIALOG, and later messages pass through the thunk and Deliver to WndProc, which calls the
 * hooks.
 */
#include "ui/dialogs/dlg_res.h"

#include "platform/win/win.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::ui {
namespace {

// All behaviour of a modeless template window comes from the toolkit's subclassing.
INT_PTR NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

TDlgRes::TDlgRes(HWND parent, int templateId, DWORD exStyle) : TWindow(parent, exStyle, 0), templateId_(templateId) {}

TDlgRes::TDlgRes(HWND parent, std::string templateName, DWORD exStyle)
    : TWindow(parent, exStyle, 0), templateName_(std::move(templateName)) {}

// A nonzero number wins over a name. The result is either a number packed into a pointer or a
// pointer into templateName_, so it must not be read as text or outlive the object.
const char* TDlgRes::TemplateName() const {
  if (templateId_) return MAKEINTRESOURCE(templateId_);
  return templateName_.empty() ? nullptr : templateName_.c_str();
}

HWND TDlgRes::CreateWindowHandle(HWND parent, DWORD exStyle, DWORD) {
  const char* name = TemplateName();
  if (!name) return nullptr;
  HWND dialog = CreateDialogParam(ModuleInstance(), name, parent, NoDialogProc, 0);
  // Added to the extended style the template gave, not put in its place.
  if (dialog && exStyle) SetWindowLong(dialog, GWL_EXSTYLE, GetWindowLong(dialog, GWL_EXSTYLE) | exStyle);
  return dialog;
}

void TDlgRes::Show() { SetVisible(true); }
void TDlgRes::Hide() { SetVisible(false); }

TModalDlg::TModalDlg(HWND owner, int templateId) : templateId_(templateId), owner_(owner) {
  // The thunk holds this object's address, so the object must stay in place while the dialog runs.
  thunk_ = MakeWindowThunk([this](TMessage& m) { Deliver(m); });
}

TModalDlg::TModalDlg(HWND owner, std::string templateName) : templateName_(std::move(templateName)), owner_(owner) {
  thunk_ = MakeWindowThunk([this](TMessage& m) { Deliver(m); });
}

TModalDlg::~TModalDlg() { FreeWindowThunk(thunk_); }

const char* TModalDlg::TemplateName() const {
  if (templateId_) return MAKEINTRESOURCE(templateId_);
  return templateName_.empty() ? nullptr : templateName_.c_str();
}

INT_PTR TModalDlg::ShowModal() {
  const char* name = TemplateName();
  if (!name) return -1;
  return DialogBoxParam(ModuleInstance(), name, owner_, StartProc, reinterpret_cast<LPARAM>(this));
}

// Until WM_INITDIALOG the dialog has this procedure; from then on the object's bound procedure,
// which the dialog manager runs through CallWindowProc.
INT_PTR TModalDlg::StartProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_INITDIALOG) return FALSE;
  auto* self = reinterpret_cast<TModalDlg*>(lParam);
  // Set before Deliver, because WndProc already uses the handle for this message.
  self->dialog_ = dialog;
  self->previousProc_ = SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LPARAM>(self->thunk_));
  TMessage m{msg, wParam, lParam, 0};
  // The new procedure receives only later messages, so this one is passed on by hand.
  self->Deliver(m);
  return static_cast<INT_PTR>(m.Result);
}

void TModalDlg::Deliver(TMessage& m) {
  try {
    WndProc(m);
  } catch (...) {
    // An error in a message method must not take the dialog down; it stays usable.
  }
}

void TModalDlg::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_INITDIALOG:
      CenterWindowOn(dialog_, nullptr, 0);
      focusPlaced_ = false;
      DoInitDialog();
      // FALSE: the dialog placed the keyboard itself.
      m.Result = focusPlaced_ ? FALSE : TRUE;
      break;
    case WM_COMMAND: {
      const int id = LOWORD(m.WParam);
      // DoCommand still runs for these two ids, even after the dialog was told to end or closing
      // was refused.
      if (id == IDOK || id == IDCANCEL) CloseDialog(id);
      DoCommand(HIWORD(m.WParam), id, reinterpret_cast<HWND>(m.LParam));
      break;
    }
    case WM_SYSCOMMAND:
      // The system uses the low four bits itself, so 0xF063 must also match SC_CLOSE, 0xF060.
      if ((m.WParam & 0xFFF0) == SC_CLOSE) {
        CloseDialog(IDCANCEL);
        // Marks the command as handled, so a refused close is not carried out by default handling.
        m.Result = TRUE;
      }
      break;
    case WM_DESTROY:
      // Unhooks the object first; messages after this one reach StartProc, which ignores them.
      SetWindowLongPtr(dialog_, DWLP_DLGPROC, previousProc_);
      DoDestroy();
      break;
    default:
      break;
  }
}

void TModalDlg::StartFocusAt(HWND control) {
  if (!control) return;
  SetFocus(control);
  // WndProc reads this right after DoInitDialog, so a later call only moves the focus.
  focusPlaced_ = true;
}

void TModalDlg::CloseDialog(int result) {
  // CanClose is asked first; if it refuses, OnCloseQuery is not called.
  if (!CanClose(result)) return;
  bool mayClose = true;
  if (OnCloseQuery) OnCloseQuery(mayClose);
  if (mayClose) EndDialog(dialog_, result);
}

}  // namespace tw::ui
