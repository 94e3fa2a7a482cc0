#pragma once
// What the audit window needs from the places around it: the task book, to go from a failure
// to its report, row and cells and to draw the audit marks; and the workspace, for the current
// task, the information panel and its notices. Both are implemented by the workspace.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace tw::model {
class TTask;
}

namespace tw::view {

// Audit bits a cell is drawn with (the report view's drawing-state bits).
inline constexpr uint32_t kAuditErrorMark = 0x10;
inline constexpr uint32_t kAuditReasonMark = 0x200;

// Adds audit bits to the drawing state of a cell of a report.
using TAuditCellDrawState =
    std::function<void(const std::string& report, const std::string& cell, uint32_t& state)>;

class IAuditJumpTarget {
 public:
  virtual ~IAuditJumpTarget() = default;
  virtual std::string CurrentReport() = 0;
  // Brings the report to the front (or the report that shows it inside itself).
  virtual void ShowReport(const std::string& report) = 0;
  // A planar report: its editor shows the row of the record number and marks it for the cells
  // and kind; a report linked to a source report marks the source report's cells instead.
  virtual void ShowPlanarRow(const std::string& report, int recNo,
                             const std::vector<std::string>& cells, int kind) = 0;
  // Removes every row mark of the planar editors.
  virtual void ClearRowMarks() = 0;
  // Installs the draw-state callback on every view; an empty one removes it.
  virtual void SetCellDrawState(TAuditCellDrawState callback) = 0;
  virtual void RepaintCells(const std::string& report, const std::vector<std::string>& cells) = 0;
  virtual void FocusCell(const std::string& report, const std::string& cell) = 0;
};

class IAuditHost {
 public:
  virtual ~IAuditHost() = default;
  virtual model::TTask* CurrentTask() = 0;  // none without a task
  virtual IAuditJumpTarget* TaskBook() = 0;  // none without an open task book
  virtual bool IsReadOnly() = 0;
  virtual win::HWND InfoPanel() = 0;
  // The workspace's client area in screen coordinates (where the floating window goes).
  virtual win::RECT ClientArea() = 0;
  virtual void HideInfoPanel() = 0;
  // The workspace's notify event.
  virtual void Notify(const std::string& event, const std::string& param) = 0;
  virtual void SetNoteEditing(bool on) = 0;
  virtual void RefreshReport(const std::string& report) = 0;
  // The keys go back to the report beside the audit window.
  virtual void FocusReport() = 0;
};

}  // namespace tw::view
