#pragma once
// The dialog states that the unit "Event" hands to scripts: the add-report-period dialog
// (template 307), the task-registration dialog (template 306) and the add-unit dialog
// (template 300), each a modeless dialog made hidden from its template with the fields scripts
// read and change. The templates are registered on first use.
#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace tw::model {
class TRpBbq;
}

namespace tw::script {

// Template numbers and the items scripts reach.
inline constexpr int kAddUserTemplate = 300;
inline constexpr int kRegTemplate = 306;
inline constexpr int kAddBbqTemplate = 307;

// Registers the three templates with the window system (once; later calls do nothing).
void RegisterEventDialogTemplates();

// The common part: the dialog window (destroyed with the state).
class TEventDialogState {
 public:
  TEventDialogState(int templateId, win::HWND owner);
  virtual ~TEventDialogState();
  TEventDialogState(const TEventDialogState&) = delete;
  TEventDialogState& operator=(const TEventDialogState&) = delete;
  win::HWND Dialog() const { return dialog_; }
  // Raises a clear error once the dialog window is gone.
  void CheckAlive() const;

 private:
  win::HWND dialog_ = nullptr;
};

// Template 306. The unit-code edit (item 40202) gets one segment per given width.
class TRegDlgState : public TEventDialogState {
 public:
  TRegDlgState(win::HWND owner, const std::vector<int>& segmentWidths);
  win::HWND IpEdit() const;
  bool CanModifyUpid = true;
  bool CanModifyRegType = true;
};

// Template 300: the code edit (item 100) and four texts.
class TAddUserDlgState : public TEventDialogState {
 public:
  TAddUserDlgState(win::HWND owner, const std::vector<int>& segmentWidths);
  win::HWND IpEdit() const;
  std::string Upid, UserId, UserName, UserType;
};

// Template 307: the period text, its kind and the period object that makes display texts.
class TAddBBqDlgState : public TEventDialogState {
 public:
  TAddBBqDlgState(win::HWND owner, int kind);
  ~TAddBBqDlgState() override;
  std::string Bbq;
  int Kind = 1;
  std::unique_ptr<model::TRpBbq> Period;
};

// The edit window of segment i (0-based) of a segmented code edit; nullptr outside.
win::HWND CodeSegment(win::HWND ipEdit, int i);

}  // namespace tw::script
