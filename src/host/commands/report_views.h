#pragma once
// How the row, query and display commands find the views they work on, and the record
// position they put back.
#include <string>

#include "host/commands/base_command_helpers.h"

namespace tw::model {
class IRpData2;
}  // namespace tw::model

namespace tw::view {
class TAbstractReportEditor;
class TReportEditor2;
}  // namespace tw::view

namespace tw::host {

// A report's view: its in-place editor inside the current view, else its view in the task
// book (made on first use); none without a task or for a report the task does not have.
view::TAbstractReportEditor* ViewOfReport(TRpBaseCommander& c, const std::string& report);
// The same view when it is a planar editor with a report.
view::TReportEditor2* PlanarEditorOf(TRpBaseCommander& c, const std::string& report);
// The focused view when it is a planar editor of a loaded report.
view::TReportEditor2* FocusedPlanar(TRpBaseCommander& c);

// The row data's record position, put back when the scope ends unless kept.
class TRecordPosition {
 public:
  explicit TRecordPosition(model::IRpData2& rows);
  ~TRecordPosition();
  TRecordPosition(const TRecordPosition&) = delete;
  TRecordPosition& operator=(const TRecordPosition&) = delete;
  int RecNo() const { return recNo_; }
  void Keep() { keep_ = true; }

 private:
  model::IRpData2& rows_;
  int recNo_;
  bool keep_ = false;
};

}  // namespace tw::host
