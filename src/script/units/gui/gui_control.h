#pragma once
// TGuiControl: one control of a script's window (a form, label, button, list, edit, picture,
// panel...) over a toolkit window. Controls form an ownership tree: a control made with an
// owner belongs to it and goes when the owner goes; a control made without one belongs to its
// script object. Script objects follow a control through a weak reference and raise once it is
// gone, so that no script ever reaches a freed control.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/string_list.h"
#include "ui/window.h"

namespace tw::script {

enum class TControlKind {
  Form,
  Label,
  Button,
  CheckBox,
  RadioButton,
  ListBox,
  ComboBox,
  Edit,
  Memo,
  ProgressBar,
  CheckListBox,
  Image,
  Bevel,
  Panel,
  GroupBox
};

class TGuiControl : public ui::TWindow, public std::enable_shared_from_this<TGuiControl> {
 public:
  using Ptr = std::shared_ptr<TGuiControl>;

  // A control of the kind; with an owner it is owned by it and placed in it (parent), hidden
  // until shown. Forms are made by MakeForm (and TScriptForm::Make). Raises core::Exception
  // when the window cannot be made or the owner's window is gone.
  static Ptr Make(TControlKind kind, TGuiControl* owner);
  // A plain form: hidden, sizeable, the program's dialog font.
  static Ptr MakeForm();
  // Use Make: the window is created once the object is built.
  TGuiControl(TControlKind kind, win::HWND parent, win::DWORD exStyle, win::DWORD style);
  ~TGuiControl() override;

  TControlKind Kind() const { return kind_; }
  // The script class name that stands for this control ("TButton", "TScriptForm"...).
  virtual std::string ScriptClassName() const;
  bool IsForm() const { return kind_ == TControlKind::Form; }
  // Pictures and bevels have no text of their own.
  bool HasWindowText() const;

  TGuiControl* Owner() const { return owner_; }
  // Lets the owner drop the control: it and everything it owns go. A control without an owner
  // goes with the last holder of its pointer (its script object); Free does nothing to it.
  void Free();
  // Raises core::Exception when the control's window was destroyed under it.
  void CheckAlive() const;
  bool WindowAlive() const { return Handle() != nullptr && !windowGone_; }
  // The component name: empty or an identifier, unique (without regard to case) among the
  // controls of the same owner. Raises "''<name>'' is not a valid component name" or "A
  // component named <name> already exists".
  void SetName(const std::string& name);
  const std::string& Name() const { return name_; }
  // The foreign window a script made this control's parent (0 when none was given).
  win::HWND ParentWindow = nullptr;

  // Items of a list box, combo box or check list box; SyncItems puts changes a script made
  // through the list into the window (done before painting and before every script access).
  vcl::TStringList& Items() { return items_; }
  void SyncItems();
  // A memo's lines, kept in step with its text both ways: what a script changed in the list goes
  // into the window, what the user typed comes back into the list.
  vcl::TStringList& Lines();
  void SyncLines();
  int ItemIndex();
  void SetItemIndex(int index);
  bool ItemChecked(int index) const;
  void SetItemChecked(int index, bool checked);
  bool ItemSelected(int index);
  void SetItemSelected(int index, bool selected);
  bool MultiSelect() const;
  void SetMultiSelect(bool on);
  // 0..4 as the script's TComboBoxStyle (csDropDown, csSimple, csDropDownList, and the two
  // owner-drawn styles, which draw as csDropDown here).
  int ComboStyle() const { return comboStyle_; }
  void SetComboStyle(int style);

  bool Checked() const;
  void SetChecked(bool checked);
  void SetReadOnly(bool on);
  bool ReadOnly() const;
  void SetPasswordChar(char c);
  char PasswordChar() const;
  // Memo: word wrap and Enter as a new line.
  void SetMemoLines(bool wordWrap, bool wantReturns);

  // Background colour (a COLORREF) of forms, panels, edits and memos.
  void SetColor(win::COLORREF color);
  win::COLORREF Color() const { return color_; }
  // Panel border: single line or the raised bevel.
  void SetSingleBorder(bool single);
  // Form border: "none", "single", "sizeable", "dialog", "sizeToolwin".
  void SetFormBorder(const std::string& kind);

  // Progress bar.
  int ProgressMin();
  int ProgressMax();
  void SetProgressRange(int minimum, int maximum);
  int Position();
  void SetPosition(int value);
  int Step() const { return step_; }
  void SetStep(int step) { step_ = step; }
  void StepIt();

  // Image: the picture shown from the top left corner; false when the file is no picture the
  // readers accept.
  bool LoadPicture(const std::string& localPath);
  bool HasPicture() const { return picture_ != nullptr; }

  // The change handler of edits, memos and combo boxes (the text changed or a list item was
  // chosen).
  std::function<void(TGuiControl* sender)> OnChange;

  void WndProc(ui::TMessage& message) override;

 protected:
  void Dispatch(ui::TMessage& message) override;
  void GetWindowClassName(std::string& name) override;
  void AfterCreate() override;
  // Adopts a freshly made control into the tree.
  void Adopt(const Ptr& child);

 private:
  bool PaintsItself() const;
  void Paint(win::HDC dc);
  void PaintCheckList(win::HDC dc, const win::RECT& client);
  void CheckListClick(int y);
  void Recreate(win::DWORD style);
  void PushItems();
  win::HBRUSH BackgroundBrush();

  TControlKind kind_;
  std::string name_;
  TGuiControl* owner_ = nullptr;
  std::vector<Ptr> owned_;
  bool windowGone_ = false;
  vcl::TStringList items_;
  std::vector<std::string> shownItems_;  // what the window's list holds
  std::string linesSnapshot_;            // a memo's lines as last put in step
  std::vector<bool> checks_;             // check list box
  int checkListIndex_ = -1;
  int comboStyle_ = 0;
  int step_ = 10;
  bool singleBorder_ = false;
  win::COLORREF color_;
  win::HBRUSH brush_ = nullptr;
  win::HBITMAP picture_ = nullptr;
};

// The program's dialog font (宋体, 12 pixels), made once.
win::HFONT GuiFont();

}  // namespace tw::script
