#pragma once
// The two formatted-box kinds bound to cells: TCodeCheckGroupbox shows a code cell (input mode
// 1 check boxes, 2 radio buttons) as one box per code of its group, its value the ticked codes
// in the group's order joined by ","; TBoolCheckbox shows a logical cell as one check box
// (mode 1) or as the radio pair of its two words, its value "T" or "F".
#include <string>
#include <vector>

#include "ui/controls/check_group_box.h"

namespace tw::model {
class ICodeGroup;
class TBoolCell;
class TStrCell;
}  // namespace tw::model

namespace tw::view {

class TCodeCheckGroupbox : public ui::TCheckGroupBox {
 public:
  struct TCheckInfo {
    int Index;
    std::string Code;
    std::string Caption;
  };
  // Boxes beyond this many codes are not shown.
  static constexpr int kMaxItems = 51;

  explicit TCodeCheckGroupbox(win::HWND parent) : TCheckGroupBox(parent) {}

  // A text holder with input mode 1 or 2.
  static bool AcceptsCell(const model::TDataCellImpl& cell);
  // Binds and loads the codes (none unbinds); raises "can not bind to TCodeCheckGroupbox" for
  // another holder and "没有找到代码组:" and the name when the group cannot be found.
  void SetCell(model::TDataCellImpl* cell) override;
  // The text last set, until the user changes a tick; then the ticked codes.
  std::string GetText() const override { return Value_; }
  void SetText(const std::string& text) override;
  const std::vector<TCheckInfo>& Items() const { return Items_; }

 protected:
  // A tick changed: the ticked codes become the value; a non-leaf tick in a leaf-only cell is
  // taken back and raises "无效表元不允许勾选" (the value stays).
  void DoTextChanged() override;

 private:
  model::ICodeGroup& FindGroup() const;
  void LoadCodes();
  void ShowChecks();
  bool OnlyShowChecked() const;

  model::TStrCell* Holder_ = nullptr;
  std::vector<TCheckInfo> Items_;
  std::string Value_;
  bool Reporting_ = false;
};

class TBoolCheckbox : public ui::TCheckGroupBox {
 public:
  explicit TBoolCheckbox(win::HWND parent) : TCheckGroupBox(parent) {}

  // A logical holder with input mode 1 or 2.
  static bool AcceptsCell(const model::TDataCellImpl& cell);
  // None unbinds; raises "can not bind to TBoolCheckbox" for another holder.
  void SetCell(model::TDataCellImpl* cell) override;
  void SetText(const std::string& text) override;

 protected:
  // The tick becomes "T" or "F", in the holder too.
  void DoTextChanged() override;

 private:
  model::TBoolCell* Holder_ = nullptr;
  bool Reporting_ = false;
};

// Adds the two kinds to the formatted-box classes (the first call only).
void RegisterCellBoxes();

}  // namespace tw::view
