#pragma once
// TWizard: dialog-template pages run as one modal sheet, as a wizard (Back, Next, Finish) or as a
// tabbed property sheet (OK, Cancel, Apply). Every message of every page reaches Message first;
// the sheet's steps (activation, next, back, finish, apply, cancel) each call one hook.
// Subclasses add pages by name and template and override the hooks they need. An exception in
// a hook is shown in an error box (nothing for "cancel" or an empty message) and never leaves
// the sheet; in Next and Apply it keeps the page. UI thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/win/dialogs/dialogs.h"

namespace tw::output {

class TWizard;

struct TWzdPage {
  int Index = 0;
  win::HWND Window = nullptr;  // 0 until the page is made
  std::string Name;
  int Template = 0;
  TWizard* Owner = nullptr;
};

class TWizard {
 public:
  TWizard();
  virtual ~TWizard();
  TWizard(const TWizard&) = delete;
  TWizard& operator=(const TWizard&) = delete;

  // Appends a page; answers its index.
  int AddPage(const std::string& name, int templateId);
  // The sheet's title, at once when the sheet is shown.
  void SetCaption(const std::string& caption);
  // Shows the pages modally, as a wizard while WizardMode is on; the other windows of the
  // thread are disabled meanwhile and the window active before is activated again.
  void Execute();
  // Execute as a tabbed property sheet.
  void ExecuteSheet();
  // Wizard buttons (no effect on a property sheet); cancelEnabled enables the "取消" button.
  void SetWizardButtons(bool back, bool next, bool finish, bool disabledFinish, bool cancelEnabled);

  bool WizardMode = true;
  bool Forward = false;           // a Next step started (false after a Back)
  win::HWND SheetWindow = nullptr;
  TWzdPage CurrentPage;           // a copy of the page last initialised or activated
  const std::string& Caption() const { return Caption_; }
  int PageCount() const { return static_cast<int>(Pages_.size()); }
  TWzdPage& Page(int index) { return *Pages_.at(static_cast<size_t>(index)); }

  // One page procedure for all pages.
  static win::INT_PTR PageProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);

 protected:
  // Hooks; each default does nothing and answers 0.
  virtual int QueryCancel(TWzdPage& page, bool& allow);
  virtual int InitPage(TWzdPage& page);
  virtual int PageDestroyed(TWzdPage& page);
  virtual int SetActive(TWzdPage& page);
  virtual int WizardNext(TWzdPage& page, bool& allow);
  virtual int WizardBack(TWzdPage& page);
  virtual int WizardFinish(TWzdPage& page);
  virtual int Apply(TWzdPage& page, bool& allow);
  virtual int Command(TWzdPage& page, int id);
  virtual int Message(TWzdPage& page, win::UINT msg, win::LPARAM lParam, win::WPARAM wParam);

 private:
  win::INT_PTR Dispatch(TWzdPage& page, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
  win::INT_PTR Notify(TWzdPage& page, win::UINT code);
  // Runs a hook that may refuse; an exception is shown over the page and refuses.
  template <typename Hook>
  bool Allowed(TWzdPage& page, Hook hook);

  std::vector<std::unique_ptr<TWzdPage>> Pages_;
  std::string Caption_;
};

}  // namespace tw::output
