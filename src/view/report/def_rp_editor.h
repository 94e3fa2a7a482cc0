#pragma once
// TDefRpEditor: the default in-place editor of data cells. By the cell's type and input
// settings it shows one of five controls over the cell: a date or a time picker (D and T
// cells outside query input), a list of enumerated values ("enum"), a drop-down tree of codes
// ("code", the box its factory shares between editors) or a plain edit box. Keys the control
// does not handle (Tab, Escape, Enter, arrows at the edges) go to the view as WM_KEYDOWN.
#include <memory>
#include <string>

#include "core/interfaced_object.h"
#include "model/cell.h"
#include "ui/canvas.h"
#include "view/report/inplace_editor.h"

namespace tw::model {
class TCode;
class TReport;
}  // namespace tw::model

namespace tw::ui {
class TWindow;
class TMyEdit;
class TMyCombobox;
class TTreeCombobox;
}  // namespace tw::ui

namespace tw::view {

class TCellEditorFactoryImpl;
class TDatePick;

// The five controls of the default editor.
enum class TEditorControl { None, Edit, List, CodeTree, Date, Time };

class TDefRpEditor : public core::TMyInterfacedObject, public IInplaceEditor {
 public:
  TDefRpEditor(TCellEditorFactoryImpl& factory, win::HWND parent, model::TContextCell& cell,
               model::TCellCodeMRUMgr* mru);
  ~TDefRpEditor() override;

  // ---- IInplaceEditor
  IInplaceEditor* SetOnValidate(TValidateEvent handler) override;
  void SetBounds(const TRect& rect) override;
  void Show() override;
  void SendFirstChar(char ch) override;
  void Hide() override;
  void HideWindow() override;
  // Raises the code group's messages for a code it does not accept.
  std::string GetValue() override;
  void SetValue(const std::string& value) override;
  void SetInputFlag(uint32_t color) override;
  IInplaceEditor* SetOnCodeLookup(TCodeLookupEvent handler) override;
  win::HWND GetHandle() override;
  void SetFlag(bool editable) override { Editable_ = editable; }

  // Alignment of the edit box by the cell's text format; answers whether the box is
  // multi-line.
  bool SetTextFormat(const model::TTextLayout& format);
  // The editor keeps its own copy of the font and gives it to the control.
  void SetFont(const ui::TFontState& font);
  // The factory's code box went to another editor or is freed: unhook it and keep no pointer;
  // the editor has no control from now on.
  void LoseCodeBox();

  TEditorControl ControlKind() const { return Kind_; }
  ui::TWindow* Control() const { return Control_; }
  bool Editable() const { return Editable_; }
  bool SaveIndex() const { return SaveIndex_; }
  // Typing into the control's text is allowed (the edit box always).
  bool TypingAllowed() const;

 private:
  void MakeEdit(model::TContextCell& cell);
  void MakeList(model::TContextCell& cell);
  void MakeCodeBox(model::TContextCell& cell);
  void MakePicker(bool timeMode);
  // The code box's three callbacks: refusing sum codes of a list's code column, the query
  // input's cut, and the search among available codes.
  void WireCodeBox();
  void FilterKey(win::WPARAM key, bool& allow);
  bool EditKeyGoesToView(win::WPARAM key) const;
  // Puts a text into the control; raw keeps the box's search filter working on it.
  void PutText(const std::string& text, bool raw);
  std::string ControlText() const;
  std::string CheckedCodeValue(const std::string& text) const;
  std::string SingleCodeValue(const std::string& text) const;
  std::string RecentCodes(model::TContextCell& cell) const;
  int TextHeight() const;

  TEditorControl Kind_ = TEditorControl::None;
  ui::TWindow* Control_ = nullptr;
  win::HFONT Font_ = nullptr;
  TValidateEvent OnValidate_;
  core::Ref<core::IInterface> Factory_;  // keeps the shared code box's owner alive
  TCellEditorFactoryImpl* FactoryImpl_;
  model::TReport* Report_ = nullptr;
  std::unique_ptr<ui::TMyEdit> Edit_;
  ui::TTreeCombobox* CodeBox_ = nullptr;  // the factory's
  std::unique_ptr<ui::TMyCombobox> List_;
  std::unique_ptr<TDatePick> Date_;
  TCodeLookupEvent OnCodeLookup_;
  model::TCellInput Input_;
  bool SaveIndex_ = false;
  bool HandInput_ = true;
  model::TCode* Code_ = nullptr;
  model::TCellCodeMRUMgr* Mru_;
  bool Editable_ = true;
  bool MultiChoice_ = false;
  bool QueryInput_ = false;
  win::HWND Parent_;
  std::string CellName_;
  std::string ReportName_;
  char DataType_ = ' ';
};

}  // namespace tw::view
