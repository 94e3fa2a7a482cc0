/*
 * Runs a list of dialog templates as one modal Windows property sheet, with tabs or as a wizard,
 * and turns its messages into overridable hooks. Pages are added before Execute, which gives
 * Windows a pointer to each page record. PageProc finds that record again for each message and
 * passes it to Dispatch, which calls the general message hook first and then the specific one.
 * Notify translates a hook's refusal into the answer the sheet expects.
 */
#include "output/print/dialogs/wizard.h"

#include <exception>

#include "platform/win/constants.h"
#include "platform/win/dialogs/property_sheet.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"

namespace tw::output {

namespace {

// Shows what a hook raised over the window ("cancel" and empty messages stay silent).
void ShowHookError(const std::exception& e, win::HWND over) { ui::ShowErrorText(e.what(), over); }

// The windows of the thread disabled while the sheet runs, enabled again and the window active
// before activated again at the end, also when showing raises.
class TModalScope {
 public:
  // Active_ is declared first and so is read before any window is disabled.
  TModalScope() : Active_(win::GetActiveWindow()), Disabled_(ui::DisableThreadWindowsForModal(nullptr)) {}
  // The windows are enabled before the old one is activated, as a disabled window cannot take
  // input. It may have been destroyed while the sheet ran, hence the IsWindow test.
  ~TModalScope() {
    ui::EnableThreadWindows(std::move(Disabled_));
    if (Active_ && win::IsWindow(Active_)) win::SetActiveWindow(Active_);
  }
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;

 private:
  win::HWND Active_;
  std::unique_ptr<ui::DisabledWindows> Disabled_;
};

}  // namespace

TWizard::TWizard() = default;
TWizard::~TWizard() = default;

int TWizard::AddPage(const std::string& name, int templateId) {
  // Each record is allocated on its own, so its address stays the same when the list grows.
  // Execute and PageProc pass that address through Windows as a plain number.
  auto page = std::make_unique<TWzdPage>();
  page->Index = PageCount();
  page->Name = name;
  page->Template = templateId;
  page->Owner = this;
  Pages_.push_back(std::move(page));
  return Pages_.back()->Index;
}

void TWizard::SetCaption(const std::string& caption) {
  Caption_ = caption;
  if (SheetWindow) win::SetWindowText(SheetWindow, Caption_.c_str());
}

void TWizard::ExecuteSheet() {
  WizardMode = false;
  Execute();
}

void TWizard::Execute() {
  std::vector<win::PROPSHEETPAGE> pages(Pages_.size());
  for (size_t i = 0; i < Pages_.size(); ++i) {
    pages[i].pszTemplate = win::MAKEINTRESOURCE(Pages_[i]->Template);
    pages[i].pfnDlgProc = &TWizard::PageProc;
    pages[i].lParam = reinterpret_cast<win::LPARAM>(Pages_[i].get());
  }
  win::PROPSHEETHEADER header;
  header.dwFlags = win::PSH_PROPSHEETPAGE | win::PSH_USECALLBACK | (WizardMode ? win::PSH_WIZARD : 0);
  header.hwndParent = win::GetActiveWindow();
  header.pszCaption = Caption_.c_str();
  header.nPages = static_cast<win::UINT>(pages.size());
  header.ppsp = pages.data();
  header.pfnCallback = [](win::HWND, win::UINT, win::LPARAM) { return 0; };
  // PageProc takes an empty SheetWindow as the sign that the first page is being made, so a second
  // run must start with it cleared.
  SheetWindow = nullptr;
  {
    TModalScope modal;
    win::PropertySheet(&header);
  }
  SheetWindow = nullptr;
  // The page windows are gone with the sheet; clearing the handles keeps later code from using
  // them.
  for (auto& page : Pages_) page->Window = nullptr;
}

void TWizard::SetWizardButtons(bool back, bool next, bool finish, bool disabledFinish, bool cancelEnabled) {
  // On a tabbed sheet, or before the first page exists, the call does nothing.
  if (!WizardMode || !SheetWindow) return;
  win::LPARAM flags = (back ? win::PSWIZB_BACK : 0) | (next ? win::PSWIZB_NEXT : 0) |
                      (finish ? win::PSWIZB_FINISH : 0) | (disabledFinish ? win::PSWIZB_DISABLEDFINISH : 0);
  win::SendMessage(SheetWindow, win::PSM_SETWIZBUTTONS, 0, flags);
  if (win::HWND cancel = win::GetDlgItem(SheetWindow, win::IDCANCEL)) win::EnableWindow(cancel, cancelEnabled);
}

win::INT_PTR TWizard::PageProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  TWzdPage* page = nullptr;
  // Windows makes a page only when it is first shown, and passes the PROPSHEETPAGE built in
  // Execute, whose lParam is the record. Messages that come before this one find no record and are
  // answered with 0.
  if (msg == win::WM_INITDIALOG) {
    page = reinterpret_cast<TWzdPage*>(reinterpret_cast<win::PROPSHEETPAGE*>(lParam)->lParam);
    page->Window = hwnd;
    win::SetWindowLongPtr(hwnd, win::GWL_USERDATA, reinterpret_cast<win::LPARAM>(page));
    TWizard& sheet = *page->Owner;
    if (!sheet.SheetWindow) {
      // The first page made: the sheet is known and goes to the middle of the desktop.
      sheet.SheetWindow = win::GetParent(hwnd);
      ui::CenterWindowOn(sheet.SheetWindow, nullptr, 0);
    }
  } else {
    page = reinterpret_cast<TWzdPage*>(win::GetWindowLongPtr(hwnd, win::GWL_USERDATA));
  }
  if (!page || !page->Owner) return 0;
  // An exception must not pass through the Windows code that called this procedure.
  try {
    return page->Owner->Dispatch(*page, msg, wParam, lParam);
  } catch (const std::exception& e) {
    ShowHookError(e, page->Owner->SheetWindow);
    return 0;
  }
}

win::INT_PTR TWizard::Dispatch(TWzdPage& page, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  // Message takes lParam before wParam, the reverse of Dispatch. Its result stands unless a
  // command or a notification below replaces it.
  win::INT_PTR result = Message(page, msg, lParam, wParam);
  switch (msg) {
    case win::WM_DESTROY:
      PageDestroyed(page);
      break;
    case win::WM_INITDIALOG:
      CurrentPage = page;
      InitPage(page);
      SetCaption(Caption_);
      break;
    case win::WM_COMMAND:
      // Only the control's identifier is passed on; a hook that needs the notification code must
      // read it from wParam in Message.
      result = Command(page, win::LOWORD(wParam));
      break;
    case win::WM_NOTIFY:
      if (const win::INT_PTR answer = Notify(page, reinterpret_cast<const win::NMHDR*>(lParam)->code); answer != -1)
        result = answer;
      break;
    default:
      break;
  }
  return result;
}

// A hook that raises counts as a refusal, so a failed Next or Apply is answered like one the hook
// itself turned down.
template <typename Hook>
bool TWizard::Allowed(TWzdPage& page, Hook hook) {
  bool allow = true;
  try {
    hook(allow);
  } catch (const std::exception& e) {
    ShowHookError(e, page.Window);
    allow = false;
  }
  return allow;
}

// The answer of a notification, or -1 when the procedure's result stands.
win::INT_PTR TWizard::Notify(TWzdPage& page, win::UINT code) {
  // The return value only says that the notification was handled; the sheet reads the answer
  // itself from DWLP_MSGRESULT, so both are set.
  auto refuse = [&page] {
    win::SetWindowLongPtr(page.Window, win::DWLP_MSGRESULT, 1);
    return win::INT_PTR{1};
  };
  if (code == win::PSN_SETACTIVE) {
    // Set before the hook runs, so that SetActive can choose other buttons, for example Finish on
    // a last page. By default Next is on for every page and Back for those after the first.
    SetWizardButtons(page.Index > 0, true, false, false, true);
    const int answer = SetActive(page);
    CurrentPage = page;
    return answer;
  }
  if (code == win::PSN_QUERYCANCEL) {
    bool allow = true;
    QueryCancel(page, allow);
    return allow ? -1 : refuse();
  }
  if (code == win::PSN_WIZNEXT) {
    Forward = true;
    return Allowed(page, [&](bool& allow) { WizardNext(page, allow); }) ? -1 : refuse();
  }
  if (code == win::PSN_WIZBACK) {
    Forward = false;
    WizardBack(page);
    return -1;
  }
  if (code == win::PSN_WIZFINISH) {
    WizardFinish(page);
    return -1;
  }
  if (code == win::PSN_APPLY) return Allowed(page, [&](bool& allow) { Apply(page, allow); }) ? -1 : refuse();
  return -1;
}

// The defaults leave allow at true, so nothing is refused. Of the values returned by these hooks
// only those of SetActive, Command and Message are used.
int TWizard::QueryCancel(TWzdPage&, bool&) { return 0; }
int TWizard::InitPage(TWzdPage&) { return 0; }
int TWizard::PageDestroyed(TWzdPage&) { return 0; }
int TWizard::SetActive(TWzdPage&) { return 0; }
int TWizard::WizardNext(TWzdPage&, bool&) { return 0; }
int TWizard::WizardBack(TWzdPage&) { return 0; }
int TWizard::WizardFinish(TWzdPage&) { return 0; }
int TWizard::Apply(TWzdPage&, bool&) { return 0; }
int TWizard::Command(TWzdPage&, int) { return 0; }
int TWizard::Message(TWzdPage&, win::UINT, win::LPARAM, win::WPARAM) { return 0; }

}  // namespace tw::output
