#pragma once
// The check-digit entry dialog: the user types a code value whose tail a check formula computes
// ("self()" in the formula stands for the value). Once the text reaches the check length the
// formula completes it; OK takes only a value the formula gives back unchanged.
#include <string>

#include "core/ref.h"
#include "ui/dialogs/dlg_res.h"

namespace tw::model {
class ITask;
}

namespace tw::view {

class TfrmAutoCheckEdit : public ui::TModalDlg {
 public:
  TfrmAutoCheckEdit(win::HWND owner, int checkLength, std::string value, std::string formula,
                    core::Ref<model::ITask> task);
  ~TfrmAutoCheckEdit() override;

  // The value given, or after OK the confirmed text.
  const std::string& Value() const { return Value_; }
  win::HWND EditBox() const;

  // The input completed by the formula: the input itself when the formula compiles to nothing,
  // '' for a null result, "ERR" for the error value. Raises "表达式错误:" and the formula for a
  // formula that does not compile.
  std::string CalcCheckedValue(const std::string& input) const;
  // Raises the message of the first check the field's text fails.
  void ValidateInput() const;

 protected:
  void DoInitDialog() override;
  void DoCommand(int notifyCode, int id, win::HWND control) override;
  bool CanClose(int result) override;

 private:
  void EditProc(ui::TMessage& message);
  // Whether a typed character is taken (and as which character).
  bool KeyPress(char& ch) const;
  void Complete();

  std::string Value_;
  std::string Formula_;
  int CheckLength_;
  core::Ref<model::ITask> Task_;
  bool Completing_ = false;
  win::WNDPROC EditThunk_ = nullptr;
  win::LPARAM EditProc_ = 0;
};

// Shows the dialog modally (no owner); result is the confirmed text after OK, else the value
// given.
void ShowAutoCheckEdit(int checkLength, const std::string& value, const std::string& formula,
                       std::string& result, core::Ref<model::ITask> task);

}  // namespace tw::view
