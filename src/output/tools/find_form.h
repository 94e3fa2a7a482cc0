#pragma once
// The non-modal find form: it collects the text to find and the options and calls its owner's
// find event; the owner searches. Its replace part (text and two buttons) can be hidden.
#include <functional>
#include <string>

#include "ui/dialogs/dlg_res.h"

namespace tw::output {

inline constexpr const char* kFindTemplate = "TFMMYFINDDIALOG";
inline constexpr int kFindTextEdit = 1001;
inline constexpr int kReplaceTextEdit = 1002;
inline constexpr int kReplaceLabel = 1003;
inline constexpr int kFindNextButton = 1011;
inline constexpr int kReplaceButton = 1012;
inline constexpr int kReplaceAllButton = 1013;
inline constexpr int kWholeWordCheck = 1021;

// Option bits in the layout of the platform's find dialog.
inline constexpr int kFrFindNext = 2;
inline constexpr int kFrReplace = 512;
inline constexpr int kFrReplaceAll = 1024;
inline constexpr int kFrWholeWord = 2048;

class TfmMyFindDialog : public ui::TDlgRes {
 public:
  using TFindEvent = std::function<void(TfmMyFindDialog& sender)>;

  explicit TfmMyFindDialog(win::HWND owner);

  // Shows the form without a modal run; it keeps the last text and options.
  void Execute();
  std::string GetFindText() const;
  std::string GetReplaceText() const;
  bool GetWholeWord() const;
  void SetReplaceVisible(bool visible);
  // The options word of the last button pressed.
  int Options() const { return options_; }

  TFindEvent OnFind;
  TFindEvent OnReplace;

 protected:
  virtual void DoFind();
  virtual void DoReplace();
  void Dispatch(ui::TMessage& message) override;

 private:
  void FindTextChanged();
  void Pressed(int option);

  int options_ = 0;
};

}  // namespace tw::output
