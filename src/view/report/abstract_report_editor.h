#pragma once
// TAbstractReportEditor: a report view that edits. It decides whether a cell may change, puts an
// in-place editor over the focus cell, checks the typed text by the cell's data type, stores it
// through SetCellValue (the subclasses' store) and repaints what depends on it. The fixed and
// variable-length editors derive from it and supply values, undo and paste; here those are
// empty.
#include <functional>
#include <memory>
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

namespace tw::ui {
class IFormatedBox;
}

namespace tw::view {

// A text typed as a command's parameter may begin its lines with TABs to reach the cells further
// right: the empty fields before a line's first value then leave their cells as they are.
inline constexpr int kPasteKeepLeadingBlanks = 1;

class TAbstractReportEditor;
class TChartControl;
class IReportButton;
struct TReportButtonInfo;

using TCheckValueEvent = std::function<void(TAbstractReportEditor* editor, model::TContextCell& cell,
                                            bool& result, const std::string& text)>;
using TCanChangeCellEvent =
    std::function<void(TAbstractReportEditor* editor, model::TContextCell& cell, std::string& reason,
                       bool paint, bool& result)>;
// text in and out: a handler that takes the edit over may give the value the cell gets.
using TUseBoxEvent = std::function<void(TAbstractReportEditor* editor, model::TContextCell& cell,
                                        std::string& text, bool& result)>;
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
// Clicks and edits store the texts only while remembering is on (the default).
void SetLastEditedCellRemembered(bool on);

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
  // The cell is set directly instead of being edited in place; text may come back replaced.
  bool IsBoxCell(model::TContextCell& cell, std::string& text);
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
  // Pastes tab- and line-separated text from the selection's top-left cell; an empty field
  // empties its cell. flags: kPasteKeepLeadingBlanks or 0.
  virtual void Paste(const std::string& text, core::IProgress* progress,
                     const std::string& options, int flags);
  void PasteFromClipboard(const std::string& options, int flags, core::IProgress* progress = nullptr);
  virtual void ClearSelectedCells() {}
  virtual void ClearAllCells() {}
  virtual void Recalculate(core::IProgress* progress) { (void)progress; }
  // The in-place editors of linked reports inside this view first, then this view.
  virtual void RefreshViews();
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

  // ---- changes of other cells
  // Repaints the cells whose style, visibility, enabled or font-colour formulas read the cell
  // ("cell" or "report->cell"; a bare name is taken as this report's).
  virtual void RepaintStyleCells(const std::string& name);
  void RefreshLinkedReport(model::TContextCell& cell) override;
  // The task book's in-place editor of a linked report inside this view (any case); none.
  TAbstractReportEditor* FindInplaceEditor(const std::string& reportName);
  // The formula computed for this report: '' when it converts to nothing.
  std::string EvalExpression(const std::string& formula);
  // In cell-permission marking mode: allow becomes false and the cell's permission in the
  // unit permissions moves to its next level.
  virtual void CheckCellPermission(model::TContextCell& cell, bool& allow);

  // ---- live input boxes (report_editor_boxes.cpp)
  // The live box of a data cell: none for other cells, in cell-permission marking mode or with
  // hidden content.
  ui::IFormatedBox* GetCellBox(model::TContextCell& cell);
  // Shows or hides again the boxes placed on this view by the size rule of their cells.
  void PlaceCellBoxes();
  // The boxes placed here go back to the desktop window, hidden, with no handler of this view.
  void ReleaseCellBoxes();
  // A box changed its value: both reports are changed and the value is stored.
  void OnBoxChange(const std::string& cellName, const std::string& value);

  // ---- chart cells (report_editor_charts.cpp)
  // For a chart cell: its chart control placed over the cell and given the chart's current
  // option text; a control that cannot be made is reported in the cell. False for other cells.
  bool DrawChartCell(model::TContextCell& cell, const win::RECT& rect);
  void FreeCharts();
  TChartControl* FindChart(const std::string& cellName) const;
  int ChartCount() const { return static_cast<int>(charts_.size()); }

  // ---- view hooks
  void SetReport(model::TReport* report, bool ownDrawing) override;
  bool DoPaintCell(ui::TCanvas& canvas, model::TContextCell& cell, const win::RECT& rect, const std::string& rowKey,
                   uint32_t& state) override;
  void PaintReport(ui::TCanvas& canvas) override;
  void DrawFocusFrame(ui::TCanvas& canvas, model::TContextCell& cell, const win::RECT& rect) override;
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

  // Where the cell shows in the view's window (device pixels).
  virtual win::RECT GetEditorRect(model::TContextCell& cell);

  // Ends with the view: what holds the view for later (a script's sheet) tells it from another
  // view made later at the same address.
  model::TLifeWatch LifeWatch() const { return life_.Watch(); }

 protected:
  void Dispatch(ui::TMessage& m) override;
  void BeforeZoom() override;
  void CellDataChanged(const std::string& name) override;
  virtual core::Ref<IInplaceEditor> CreateCellEditor(model::TContextCell& cell);
  // The chart control over a chart cell; none when it cannot be made.
  virtual std::unique_ptr<TChartControl> CreateChartControl();
  model::TTask* Task();
  TNumberLimits LimitsFor(const model::TDataCell& cell);

 private:
  void ValidateEditText(const std::string& text, bool& accept);
  void StoreTypedValue(model::TContextCell& cell);
  void CloseEditor();
  void InvalidateEditorRect();
  void CharTyped(char ch);
  // The check-digit dialog of a cell with "autoCheckExp"; false when the cell has none.
  bool ConfirmCheckDigits(model::TContextCell& cell, const std::string& text);
  // Style, font-colour or visibility formulas may change the layout after a store.
  bool LayoutFollowsValues();
  TReportButtonInfo ButtonInfoOf(model::TContextCell& cell);
  // The task book's in-place editors whose windows lie inside this view.
  std::vector<TAbstractReportEditor*> InplaceEditors();

  core::Ref<IInplaceEditor> editor_;
  std::string editingName_;
  bool modified_ = false;
  bool readOnly_ = false;
  bool downOpened_ = false;
  // The message of each chart cell whose control could not be made, over the painted cell.
  void WriteChartFailures(ui::TCanvas& canvas);
  // A chart control's mouse event ("x", "y" within the chart, "clname") as a mouse message.
  void ChartEvent(const std::string& command, const std::string& param);

  std::vector<core::Ref<IReportButton>> buttons_;
  bool buttonsMade_ = false;
  // The live boxes placed on this view, by cell name; kept referenced so that they can be
  // handed back to the desktop window when the view goes or shows another report.
  std::vector<std::pair<std::string, core::Ref<ui::IFormatedBox>>> boxes_;
  struct TChartEntry {
    std::string CellName, OptionText;
    std::unique_ptr<TChartControl> Control;
  };
  std::vector<TChartEntry> charts_;
  model::TLifeToken life_;
  std::vector<std::string> chartFailures_;
};

}  // namespace tw::view
