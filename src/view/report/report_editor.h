#pragma once
// TReportEditor: the editor of fixed reports. Values go through the report's IRpData; storing a
// value records an undo entry, recalculates the dependent formulas through the report's formula
// manager and repaints them. Undo steps swap values, so one step serves Undo and Redo.
#include <memory>
#include <string>
#include <vector>

#include "view/report/abstract_report_editor.h"

namespace tw::model {
class IRpData;
}

namespace tw::view {

// One cell of an undo step; Value is what the next application puts back.
struct TUndoEntry {
  std::string CellName;
  std::string Value;
};
using TUndoStep = std::vector<TUndoEntry>;

// The paste-special choices: a 3-character options text (operation "0", "+", "-", "*", "/";
// skip blanks "1"; transpose "1"); any other text pastes plainly.
struct TPasteOptions {
  char Operation = '0';
  bool SkipBlanks = false;
  bool Transpose = false;
  static TPasteOptions Parse(const std::string& options);
};

class TReportEditor : public TAbstractReportEditor {
 public:
  explicit TReportEditor(win::HWND parent);
  ~TReportEditor() override;

  void SetReport(model::TReport* report, bool ownDrawing) override;
  model::IRpData* Data() const { return data_; }

  std::string GetCellValue(model::TContextCell& cell) override;
  void SetCellValue(model::TContextCell& cell, const std::string& value) override;
  void ClearCell(model::TContextCell& cell) override;
  void ClearSelectedCells() override;
  void ClearAllCells() override;
  void Paste(const std::string& text, core::IProgress* progress, const std::string& options,
             int flags) override;
  void Recalculate(core::IProgress* progress) override;
  bool CanSelectCell(model::TContextCell* cell) override;

  void Undo() override;
  void Redo() override;
  bool CanUndo() override;
  bool CanRedo() override;
  void TruncateUndo(int first) override;
  int UndoIndex() const { return undoIndex_; }
  int UndoCount() const { return static_cast<int>(undo_.size()); }
  void BeginUndoGroup() { groupOpen_ = true; }
  void EndUndoGroup();

  bool SkipHiddenOnPaste = true;

  // The value a pasted field gives a cell under the options.
  static std::string ComputePasteValue(const model::TDataCell* cell, const std::string& current,
                                       const std::string& field, const TPasteOptions& options);

 private:
  void AddUndoEntry(model::TContextCell& cell);
  void ApplyUndoStep(TUndoStep& step);
  bool StoreIntoData(model::TContextCell& cell, const std::string& value);
  void PasteLine(int row, int firstCol, const std::string& line, int fieldCount,
                 const TPasteOptions& options, bool keepLeadingBlanks);
  void PutPastedValue(model::TContextCell& cell, const std::string& value);

  model::IRpData* data_ = nullptr;
  bool undoEnabled_ = true;
  int undoIndex_ = 0;
  std::vector<TUndoStep> undo_;
  bool groupOpen_ = false;
  TUndoStep group_;
};

}  // namespace tw::view
