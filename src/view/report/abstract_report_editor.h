#pragma once
// TAbstractReportEditor: a report view that edits. It decides whether a cell may change, puts an
// in-place editor over the focus cell, checks the typed text by the cell's data type, stores it
// through SetCellValue (the subclasses' store) and repaints what depends on it. The fixed and
// variable-length editors derive from it and supply values, undo and paste; here those are
// empty.
#include <functional>
#include <string>
#include <vector>

#include "core/ref.h"
#include "view/report/cell_value_checks.h"
#include "view/report/inplace_editor.h"
#include "view/report/report_view.h"

namespace tw::core {
class IProgress;
}
namespace tw::model {
class TDataCell;
class TTask;
}  // namespace tw::model

namespace tw::view {

class TAbstractReportEditor;
class IReportButton;
struct TReportButtonInfo;

using TCheckValueEvent = std::function<void(TAbstractReportEditor* editor, model::TContextCell& cell,
                                            bool& result, const std::string& text)>;
using TCanChangeCellEvent =
    std::function<void(TAbstractReportEditor* editor, model::TContextCell& cell, std::string& reason,
                       bool paint, bool& result)>;
using TUseBoxEvent = std::function<void(TAbstractReportEditor* editor, model::TContextCell& cell,
                                        const std::string& text, bool& result)>;
using TCanEditReportEvent = std::function<void(TAbstractReportEditor* editor, bool& result,
                                               std::string& reason, bool paint)>;
using TBeforeCellChangeEvent = std::function<void(TAbstractReportEditor* editor,
                                                  model::TContextCell& cell, bool& result,
                                                  std::string& value)>;
using TCellChangedEvent = std::function<void(TAbstractReportEditor* editor,
                                             model::TContextCell& cell, const std::string& value)>;
using TGetEditTextEvent = std::function<void(TAbstractReportEditor* editor,
                                             model::TContextCell& cell, std::string& text)>;

// Suppress the refusal message of a cell that may not be edited (the page's SetSilent keys
// "silent" and "readonlySilent").
extern bool EditSilentMode;
extern bool ReadOnlySilentMode;

// The cell clicked or edited last: "report.cell" for I and N cells, "Other.report.cell" for the
// others; and the bare cell name. Reset clears both.
const std::string& LastEditedCellText();
const std::string& LastEditedCellName();
void ResetLastEditedCell();

// Shown when a refused cell gives no reason.
extern const char* const kCellReadOnlyMessage;

class TAbstractReportEditor : public TReportView {
 public:
  explicit TAbstractReportEditor(win::HWND parent);
  ~TAbstractReportEditor() override;

  // ---- life cycle
  virtual void BeginEdit(model::TContextCell* cell, char firstChar = 0);
  // Stores the typed value unless cancel; raises (keeping the edit open) when the editor's
  // value or the store does.
  virtual void EndEdit(bool cancel);
  bool IsEditing() const { return !editingName_.empty(); }
  const std::string& EditingName() const { return editingName_; }
  virtual model::TContextCell* GetEditingCell();
  IInplaceEditor* InplaceEditor() const { return editor_.get(); }
  void RepositionEditor();

  // ---- decisions and checks
  virtual bool CanChangeCell(model::TContextCell* cell, std::string& reason, bool force,
                             bool paint);
  bool CanChangeCell(model::TContextCell* cell);
  bool CanEditReport(std::string& reason, bool paint);
  bool CheckValueText(model::TContextCell& cell, const std::string& text);
  virtual bool ValidateCellValue(model::TContextCell& cell, const std::string& text,
                                 std::string& message);
  bool IsDropDownCell(model::TContextCell& cell);
  bool IsBoxCell(model::TContextCell& cell, const std::string& text);
  bool IsInputAllowed() override;
  static bool IsQueryMode();
  static void SetQueryMode(bool on);
  void SetReadOnly(bool on) { readOnly_ = on; }
  bool ReadOnly() const { return readOnly_; }

  // ---- values (nothing here; the subclasses store)
  virtual std::string GetCellValue(model::TContextCell& cell);
  virtual void SetCellValue(model::TContextCell& cell, const std::string& value);
  // False when the event vetoes; the event may replace the value.
  bool FireBeforeCellChange(model::TContextCell& cell, std::string& value);
  virtual void Paste(const std::string& text, core::IProgress* progress,
                     const std::string& options, int spare);
  void PasteFromClipboard(const std::string& options, int spare, core::IProgress* progress = nullptr);
  virtual void ClearSelectedCells() {}
  virtual void ClearAllCells() {}
  virtual void Recalculate(core::IProgress* progress) { (void)progress; }
  virtual void RefreshViews() { Invalidate(); }
  virtual bool GetModified() const { return modified_; }
  void SetModified(bool on) { modified_ = on; }

  // ---- undo (nothing here)
  virtual void Undo() {}
  virtual void Redo() {}
  virtual bool CanUndo() { return false; }
  virtual bool CanRedo() { return false; }
  virtual void TruncateUndo(int first) { (void)first; }

  // ---- report buttons (one per button cell, made on first placement)
  void CreateReportButtons();
  void PlaceReportButtons();
  const std::vector<core::Ref<IReportButton>>& ReportButtons() const { return buttons_; }
  // Runs the task's "onButtonClick" script event with "buttonName" and "rptName".
  void OnReportButtonClick(const std::string& name, const std::string& report);

  // ---- view hooks
  void PaintReport(ui::TCanvas& canvas) override;
  uint32_t GetCellDrawState(model::TContextCell& cell) override;
  void HandleKey(int key) override;
  void DoMouseDown(int x, int y) override;
  void DoDblClick(int x, int y) override;
  void DoClickCell(int x, int y, model::TContextCell& cell) override;
  void ScrollTo(int position, int bar) override;
  void UpdateLayout() override;
  void PostData() override;

  TCheckValueEvent OnCheckValue;
  TCanChangeCellEvent OnCanChangeCell;
  TUseBoxEvent OnUseBox;
  TCanEditReportEvent OnCanEditReport;
  TBeforeCellChangeEvent OnBeforeCellChange;
  TCellChangedEvent OnCellChanged;
  TGetEditTextEvent OnGetEditText;

 protected:
  void Dispatch(ui::TMessage& m) override;
  void BeforeZoom() override;
  virtual core::Ref<IInplaceEditor> CreateCellEditor(model::TContextCell& cell);
  virtual win::RECT GetEditorRect(model::TContextCell& cell);
  model::TTask* Task();
  TNumberLimits LimitsFor(const model::TDataCell& cell);

 private:
  void ValidateEditText(const std::string& text, bool& accept);
  void StoreTypedValue(model::TContextCell& cell);
  void CloseEditor();
  void InvalidateEditorRect();
  void CharTyped(char ch);
  TReportButtonInfo ButtonInfoOf(model::TContextCell& cell);

  core::Ref<IInplaceEditor> editor_;
  std::string editingName_;
  bool modified_ = false;
  bool readOnly_ = false;
  bool downOpened_ = false;
  std::vector<core::Ref<IReportButton>> buttons_;
  bool buttonsMade_ = false;
};

}  // namespace tw::view
