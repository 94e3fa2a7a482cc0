#pragma once
// Typed reads and writes of the task options the rest of the system asks the task for. The
// option map is the task file's option block (CR LF and "="); flags read "true"/"false" in any
// case and take their default for anything else, setters store "true" or "false".
#include <string>

namespace tw::core {
class TStringMap;
}

namespace tw::model {

class TTaskOptionReader {
 public:
  explicit TTaskOptionReader(core::TStringMap& options) : Options_(options) {}

  // "UpLoadErrUserMode", default 1.
  int GetUpLoadErrUserMode() const;
  // "TaskOption.CheckXxbEmpty" when set (true for "TRUE" in any case), else a "TaskTag" that
  // begins with "SD" in any case.
  bool NeedCheckXxbEmpty() const;
  void SetCheckXxbEmpty(bool value);
  // "TaskOption.CloseExp": no formula is calculated.
  bool IsExpClosed() const;
  void SetExpClosed(bool value);
  // "canUpdateHzUserData": summary units may change summed values.
  bool GetCanUpdateHzUserData() const;
  // "needCalcHideRpt": hidden reports are calculated too.
  bool GetNeedCalcHideRpt() const;
  bool GetShowForbiddenEditCellBg() const;  // "showforbideneditcellbg", default true
  bool GetFixHeadCell() const;              // "fixheadcell", default true
  void SetFixHeadCell(bool value);
  bool GetShowInitReportColor() const;      // "showInitReportColor", default true
  bool GetShowLockState() const;            // "TaskOption.ShowLockState", default true

 private:
  core::TStringMap& Options_;
};

}  // namespace tw::model
