#pragma once
// The event slots of the task book: set once by the workspace, the commanders or the audit list,
// and copied into every view and in-place editor it makes (TRpTaskBook::WireView).
#include "view/planar/report_editor2.h"
#include "view/report/abstract_report_editor.h"

namespace tw::view {

// (sender, report name): the report workspace's report-change events.
using TReportChangeEvent = std::function<void(vcl::TObject* sender, const std::string& report)>;

struct TBookViewEvents {
  TCanChangeCellEvent OnCheckCellEdit;        // the task's cell edit check
  TCanEditReportEvent OnCheckReportEdit;      // the workspace's report edit check
  TCellDrawStateEvent OnCellDrawState;        // the audit marks
  TCheckValueEvent OnCellValueValid;          // script event onCellValueValid
  TBeforeCellChangeEvent OnSetCellValue;      // script event onSetCellValue
  TCellChangedEvent OnAfterSetCellValue;      // script event onAfterSetCellValue
  TGetEditTextEvent OnGetCellValue;           // script event onGetCellValue
  TUseBoxEvent OnEditCell;                    // script event onEditCell
  TCellClickEvent OnClickCell;                // script event onClickCell
  TViewEvent OnCellSelected;                  // page command "cellselected"
  TKeyCommandEvent OnCommand;                 // the plug-in commander
  TCellMenuEvent OnCellContextMenu;           // the workspace's cell menu
  TLinkInfoEvent OnCellLink;                  // link texts of cells
  TGridEvent OnPlanarRowEvent;                // row clicks of variable-length views
  TGridClickEditEvent OnPlanarRowClickEdit;   // a click about to edit a row's cell (double click)
  TCanDeleteRowsEvent OnCanDeletePlanarRows;  // script event onCanDeletePlanarRows
  TShowLinkedReportEvent OnShowLinkedReport;  // link cells painted: place their editors
  ui::TNotifyEvent OnWindowDblClick;          // the view windows' own double click
  ui::TKeyDownEvent OnWindowKeyDown;          // and key down
  // Not handed on: the report workspace calls them on the tab set's notices.
  TReportChangeEvent OnBeforeReportChange;
  TReportChangeEvent OnAfterReportChange;
  // Not handed on: a view stored a value into the report (the workspace rebuilds its tabs).
  TReportChangeEvent OnReportValueStored;
};

}  // namespace tw::view
