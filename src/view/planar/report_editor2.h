#pragma once
// TReportEditor2: the editor of planar reports (type word "planar"). The fixed part above and
// below the data row is edited like a fixed report; the data row is covered by a TRpDBGrid that
// shows and edits the current unit's rows. The editor places the grid over the data row, keeps
// its columns in step with the report's columns at every zoom and scroll, routes scrolling,
// selection, clipboard and delete to whichever part has the focus, and writes the grid's column
// totals into the fixed cells of the total row.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "view/report/report_editor.h"

namespace tw::model {
class TReport;
class TReport2;
class TReportDraw2;
}  // namespace tw::model

namespace tw::view {

class TRpDBGrid;
class TReportEditor2;

using TRowPostedEvent = std::function<void(TReportEditor2* editor)>;
using TGridClickEditEvent = std::function<void(TRpDBGrid* grid, model::TReport* report, bool& handled, int recNo,
                                               int column, int row)>;
using TCanDeleteRowsEvent =
    std::function<void(TRpDBGrid* grid, bool several, bool& allow, const std::string& recNos)>;

class TReportEditor2 : public TReportEditor {
 public:
  explicit TReportEditor2(win::HWND parent);
  ~TReportEditor2() override;

  // Raises "TReportEditor2 只能接受TReport2！" for a report that is not planar.
  void SetReport(model::TReport* report, bool ownDrawing) override;
  model::TReport2* GetReport2() const { return Report2_; }
  model::TReportDraw2* Draw2() const { return Draw2_; }
  TRpDBGrid& Grid() const { return *Grid_; }

  // ---- the grid over the data row
  // Grid column i shows the data-row cell that begins at report column ColumnMap()[i].
  void RebuildColumnMap();
  const std::vector<int>& ColumnMap() const { return ColumnMap_; }
  const std::vector<int>& ColumnWidths() const { return ColumnWidths_; }
  void SetColumnWidth(int column, int width);
  model::TContextCell* GetDataRowCell(int column);
  // Fits the data row to the window (while allowed) and places the grid over it.
  void LayoutGrid();
  // The grid's totals into the fixed total cells of the total row.
  void UpdateTotalCells();
  // Audits the grid's current row and stores the result as its "SHTAG".
  void AuditCurrentRow(bool flag, core::IProgress* progress);
  // Audits the record a grid row shows, reading the row as the grid shows it.
  void AuditRecord(int row);
  void AppendRow();
  void DeleteRows();
  void SetAuditErrorCells(int recNo, const std::string& cells, int style);
  void ClearAuditErrorCells();
  int GetCurRecNo();
  bool GetHighlightAuditErrors() const;
  void SetHighlightAuditErrors(bool on);
  bool GridHasFocus() const;
  // Whether the window is the grid of rows or one inside it (its cell editor).
  bool IsGridWindow(win::HWND window) const;
  void FocusGrid();
  void SelectNoRows();
  bool HasRowsToDelete();
  // Report property "needAdjustGridHeight", default true.
  bool IsNeedAdjustGridHeight();
  // Only an in-place planar editor of a report with a master-detail text is read-only.
  virtual bool IsLinkedReadOnly();
  // The grid's outer columns keep the full width (an in-place report copying its host's widths).
  bool CopyParColWidth = false;
  // Set: no audit after a row is posted.
  bool NoAutoAudit = false;
  // While true the data row follows the window height; off for good once the user sizes rows.
  bool NeedAdjustGridHeight = true;

  TRowPostedEvent OnRowPosted;
  // Stored rows were deleted and the clicked-row mark went with them.
  TRowPostedEvent OnRowsDeleted;
  TCanDeleteRowsEvent OnCanDeleteRows;
  // A click on the grid's current cell is about to open its editor: a handler that sets
  // handled keeps the editor closed.
  TGridClickEditEvent OnGridClickEdit;

  // ---- view and editor operations
  void UpdateLayout() override;
  void RefreshLayout() override;
  void ApplyRowHeights() override;
  void SetFixPoint(int row, int col) override;
  void SetFocusCell(const std::string& name) override;
  model::TContextCell* GetFocusCell() override;
  std::string GetCurrentCellName() override;
  void DoClick(int x, int y) override;
  void ClearSelection() override;
  void SelectAll() override;
  std::string GetCopyText() override;
  void CopyToClipboard() override;
  std::string GetSelectedCellNames(bool dataOnly, const std::string& separator, bool fieldNames,
                                   const std::string& kinds, bool withReport) override;
  bool CanSelectCell(model::TContextCell* cell) override;
  model::TContextCell* GetEditingCell() override;
  void BeginEdit(model::TContextCell* cell, char firstChar = 0) override;
  void EndEdit(bool cancel) override;
  bool CanChangeCell(model::TContextCell* cell, std::string& reason, bool force,
                     bool paint) override;
  using TAbstractReportEditor::CanChangeCell;
  void RefreshViews() override;
  bool GetModified() const override;
  void PostData() override;
  void Paste(const std::string& text, core::IProgress* progress, const std::string& options,
             int flags) override;
  void ClearSelectedCells() override;
  void Recalculate(core::IProgress* progress) override;
  bool DoPaintCell(ui::TCanvas& canvas, model::TContextCell& cell, const win::RECT& rect,
                   const std::string& rowKey, uint32_t& state) override;
  // Repaints the grid cells of the current row whose style formulas read the changed cell.
  void RepaintStyleCells(const std::string& changedName);
  // The data row lies under a logical point.
  bool IsDataRowAt(int x, int y);

 protected:
  void AfterCreate() override;
  void Dispatch(ui::TMessage& message) override;
  void DoScroll(ui::TMessage& message, int bar) override;
  void AfterZoom() override;
  void UpdateVertScrollRange() override;
  bool ScrollsChildren() override;
  void ScrollColsTo(int position, bool update) override;
  // The grid's rectangle in client pixels.
  win::RECT GridRect();
  void Relayout(bool resized);

 private:
  model::TReport2* Report2_ = nullptr;
  model::TReportDraw2* Draw2_ = nullptr;
  std::unique_ptr<TRpDBGrid> Grid_;
  std::vector<int> ColumnMap_;
  std::vector<int> ColumnWidths_;
  int FixScrollX_ = 0;
};

}  // namespace tw::view
