#pragma once
// The code selection dialog: the whole code group as a tree with check boxes, in which the user
// ticks any number of codes (a right-click menu ticks whole branches). OK needs at least one
// ticked code.
#include <string>
#include <vector>

#include "ui/dialogs/dlg_res.h"
#include "ui/trees/tree_functions.h"

namespace tw::model {
class TCode;
}

namespace tw::view {

// The dialog template's number, its tree view and its prompt.
inline constexpr int kSelectCodeTemplate = 322;
inline constexpr int kSelectCodeTree = 1000;
inline constexpr int kSelectCodePrompt = 1001;

class TSelectCodeDlg : public ui::TModalDlg {
 public:
  TSelectCodeDlg(win::HWND owner, const model::TCode& group, std::string caption,
                 std::string prompt);

  // The texts ("code name") of the ticked items, depth first, after OK.
  const std::vector<std::string>& Selected() const { return Selected_; }
  win::HWND Tree() const;

  void WndProc(ui::TMessage& message) override;

 protected:
  void DoInitDialog() override;
  bool CanClose(int result) override;

 private:
  void LayOut();
  void ShowMenu(win::POINT screen);
  void RunMenuItem(int tag);
  std::vector<std::string> CheckedTexts() const;

  const model::TCode* Group_;
  std::string Caption_, Prompt_;
  std::vector<std::string> Selected_;
  ui::HTreeItem Clicked_ = nullptr;
};

// Runs the dialog (owner: the active window); caption '' gives "代码表", prompt '' gives
// "请选择代码". True when the user confirmed: out then holds the ticked items' texts.
bool SelectCodes(const model::TCode& group, std::vector<std::string>& out,
                 const std::string& caption = "", const std::string& prompt = "");

}  // namespace tw::view
