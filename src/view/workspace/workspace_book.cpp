// The workspace's handlers on the task book: edit checks, the task's script events of cells,
// reports and rows, URL cells, the right-click menu and the report-change notices.
#include <exception>
#include <string>

#include "core/key_value.h"
#include "core/listeners.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/report/report_links.h"
#include "model/task/data/xxb.h"
#include "model/task/file/task_option_reader.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/bars/menu_item.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/planar/report_editor2.h"
#include "view/book/status_bar.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/browser/browser_mgr.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/script_workspace.h"
#include "view/workspace/workspace.h"

namespace tw::view {

namespace {

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // At least one other character exists at this point, so find_last_not_of finds a position and
  // the length is 1 or more.
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A cell's script event: "cl" the cell and the named values in and out, nothing else (a
// handler declares exactly these, so an extra "rpt" would stop it from running).
model::TScriptEventArgs CellArgs(model::TContextCell& cell) {
  model::TScriptEventArgs args;
  args.Cell = &cell;
  return args;
}

// The task's check of the unit table's empty cells is off while the script reacts to a set
// value; the option (present or not) and the options' changed mark come back as they were, so
// nothing of it reaches the task file.
class TXxbCheckOff {
 public:
  // The initializers read the option and the changed mark before the body switches the check off;
  // reading them later would save the altered state.
  explicit TXxbCheckOff(model::TTask& task)
      : options_(task.Options()), had_(options_.exists(kKey)), value_(options_.getValueDef(kKey, "")),
        modified_(options_.modified()) {
    task.OptionReader().SetCheckXxbEmpty(false);
  }
  ~TXxbCheckOff() {
    // An option that was absent is removed again, not stored as an empty value, because the two
    // differ in the saved options.
    if (had_)
      options_.setValue(kKey, value_);
    else
      options_.remove(kKey);
    // Comes last, since putting the option back may itself set the changed mark.
    options_.setModified(modified_);
  }
  TXxbCheckOff(const TXxbCheckOff&) = delete;
  TXxbCheckOff& operator=(const TXxbCheckOff&) = delete;

 private:
  static constexpr const char* kKey = "TaskOption.CheckXxbEmpty";
  // Must stay declared ahead of the members below: they are initialized in declaration order and
  // read through this reference.
  core::TStringMap& options_;
  bool had_;
  std::string value_;
  bool modified_;
};

}  // namespace

// Connects the book's events to the workspace. The script events share one pattern: the values go
// into the arguments, the script may change them, and they are read back into the event's own
// variables, so a value the script leaves alone returns as it was. The handlers capture this
// workspace, which therefore has to outlive their use by the book.
void TRpWorkSpace::InstallBookHandlers() {
  TRpTaskBook& book = GetTaskBook();
  book.OnNotify = [this](vcl::TObject* sender, const std::string& name, std::string& result,
                         const std::string& param) { HandleNotice(sender, name, result, param); };
  book.OnViewCreated = [this](TRpTaskBook*, TAbstractReportEditor* view, model::TReport* report) {
    // The listeners keep this plain pointer, so the status bar must live as long as views can
    // still call them.
    TRpStatusbar* bar = statusBar_.get();
    view->AddMouseOverListener(core::MakeListener(bar, &TRpStatusbar::ShowCellInfo));
    view->AddClickListener(core::MakeListener(bar, &TRpStatusbar::ShowCellNote));
    (void)report;
  };
  // The scripts' sheets follow the views the book holds now.
  book.OnViewsFreed = [this] {
    if (scriptWorkSpace_) scriptWorkSpace_->ViewsDropped();
  };
  book.SetEvent(&TBookViewEvents::OnCheckCellEdit,
                TCanChangeCellEvent([this](TAbstractReportEditor*, model::TContextCell& cell, std::string& reason,
                                           bool, bool& result) {
                  // The task is asked only while the answer is still yes, so this handler can turn
                  // a permission into a refusal but not the other way round.
                  if (result && task_) result = task_->CanEditCell(cell, reason);
                }));
  book.SetEvent(&TBookViewEvents::OnCheckReportEdit,
                TCanEditReportEvent([this](TAbstractReportEditor* editor, bool& result, std::string& reason,
                                           bool paint) {
                  // Painting passes as the quiet argument of CanEditReport, which then leaves out
                  // its own refusal texts. As with cells, an earlier refusal stands.
                  if (result && editor && editor->Report())
                    result = CanEditReport(editor->Report()->Name, paint, reason);
                }));
  book.SetEvent(&TBookViewEvents::OnSetCellValue,
                TBeforeCellChangeEvent([this](TAbstractReportEditor*, model::TContextCell& cell, bool& result,
                                              std::string& value) {
                  // A cell without data gets a blank type and is therefore noted as changed like
                  // an ordinary one.
                  const char type = cell.ShownData() ? cell.ShownData()->GetDataType() : ' ';
                  // Types G and A are passed over here; the handler for the finished change below
                  // notes the cell whatever its type.
                  if (type != 'G' && type != 'A') NoteCellChanged(cell);
                  model::TScriptEventArgs args = CellArgs(cell);
                  args.Text("value") = value;
                  args.Flag("valid") = result;
                  RunScriptEvent("onEditReport", "onSetCellValue", args);
                  // The script may replace the value as well as reject it: if it turns "5" into
                  // "5.00", the book goes on with "5.00".
                  value = args.Text("value");
                  result = args.Flag("valid");
                }));
  book.SetEvent(&TBookViewEvents::OnAfterSetCellValue,
                TCellChangedEvent([this](TAbstractReportEditor*, model::TContextCell& cell, const std::string& value) {
                  NoteCellChanged(cell);
                  model::TXXb* xxb = task_ ? task_->Xxb() : nullptr;
                  // Only the name cell of the unit table itself counts, and its name is compared
                  // without regard to case. The new unit name then has to reach both the task and
                  // the browser, or the two would show different names.
                  if (xxb && cell.DrawReport() == xxb && text::AnsiSameText(cell.GetName(), xxb->UserNameCell)) {
                    task_->SetCurrentBbhName(value);
                    browserMgr_->Active().UpdateCurrentBbh(value);
                  }
                  model::TScriptEventArgs args = CellArgs(cell);
                  args.Text("value") = value;
                  model::ITaskScripts* scripts = task_ ? task_->GetScriptMgr() : nullptr;
                  // Asked first so that the check is not switched off and on again for nothing.
                  // Getting past this line also proves that task_ is set, which the next line
                  // relies on.
                  if (!scripts || !scripts->HasEvent("onEditReport", "onAfterSetCellValue")) return;
                  // Lives until the handler ends, so the check stays off for the whole script and
                  // comes back even if the script throws.
                  TXxbCheckOff checkOff(*task_);
                  RunScriptEvent("onEditReport", "onAfterSetCellValue", args);
                }));
  book.SetEvent(&TBookViewEvents::OnCellValueValid,
                TCheckValueEvent([this](TAbstractReportEditor*, model::TContextCell& cell, bool& result,
                                        const std::string& text) {
                  model::TScriptEventArgs args = CellArgs(cell);
                  args.Text("value") = text;
                  args.Flag("valid") = result;
                  RunScriptEvent("onEditReport", "onCellValueValid", args);
                  // The script's verdict replaces the one that came in, so it can accept a value
                  // refused earlier as well as refuse one.
                  result = args.Flag("valid");
                }));
  book.SetEvent(&TBookViewEvents::OnGetCellValue,
                TGetEditTextEvent([this](TAbstractReportEditor*, model::TContextCell& cell, std::string& text) {
                  model::TScriptEventArgs args = CellArgs(cell);
                  args.Text("value") = text;
                  RunScriptEvent("onEditReport", "onGetCellValue", args);
                  text = args.Text("value");
                }));
  book.SetEvent(&TBookViewEvents::OnEditCell,
                TUseBoxEvent([this](TAbstractReportEditor*, model::TContextCell& cell, std::string& text,
                                    bool& handled) {
                  model::TScriptEventArgs args = CellArgs(cell);
                  args.Text("value") = text;
                  args.Flag("handled") = handled;
                  RunScriptEvent("onEditReport", "onEditCell", args);
                  // Both values return to the editor: whether the script has dealt with the edit
                  // itself, and the text it leaves behind.
                  handled = args.Flag("handled");
                  text = args.Text("value");
                }));
  book.SetEvent(&TBookViewEvents::OnCanDeletePlanarRows,
                TCanDeleteRowsEvent([this](TRpDBGrid*, bool several, bool& allow, const std::string& recNos) {
                  model::TScriptEventArgs args;
                  // The script gets the records as text together with the mark for several rows,
                  // and its candelete value becomes the answer.
                  args.Flag("ismultirow") = several;
                  args.Text("bookmarks") = recNos;
                  args.Flag("candelete") = allow;
                  RunScriptEvent("onEditReport", "onCanDeletePlanarRows", args);
                  allow = args.Flag("candelete");
                }));
  book.SetEventQuiet(&TBookViewEvents::OnClickCell,
                     TCellClickEvent([this](TReportView*, const std::string& report, const std::string& cell) {
                       // This event knows the cell by name only, so the script receives two texts
                       // here, not a cell object as in the edit events above.
                       model::TScriptEventArgs args;
                       args.Text("rpt") = report;
                       args.Text("cl") = cell;
                       RunScriptEvent("onEditReport", "onClickCell", args);
                     }));
  book.SetEventQuiet(&TBookViewEvents::OnPlanarRowEvent,
                     TGridEvent([this](vcl::TObject*, model::TReport* report, int dbl, int bookmark, int col, int row) {
                       // This event has no way to hand an answer back, so what the script puts
                       // into handled ends here.
                       bool handled = false;
                       PlanarRowClicked(report, dbl != 0, bookmark, col, row, handled);
                     }));
  book.SetEventQuiet(&TBookViewEvents::OnPlanarRowClickEdit,
                     TGridClickEditEvent([this](TRpDBGrid*, model::TReport* report, bool& handled, int bookmark,
                                                int col, int row) {
                       // A click that would start editing is passed on as a double click, and here
                       // the script's handled value does reach the grid.
                       PlanarRowClicked(report, true, bookmark, col, row, handled);
                     }));
  book.SetEvent(&TBookViewEvents::OnCellContextMenu,
                TCellMenuEvent([this](TReportView* view, win::HWND refocus, bool& handled, win::POINT point) {
                  RightClick(view, refocus, handled, point);
                }));
  book.SetEventQuiet(&TBookViewEvents::OnCellLink,
                     TLinkInfoEvent([this](TReportView*, const std::string& text) { UrlCellClicked(text); }));
  book.SetEventQuiet(&TBookViewEvents::OnBeforeReportChange,
                     TReportChangeEvent([this](vcl::TObject*, const std::string& report) { BeforeReportChange(report); }));
  book.SetEventQuiet(&TBookViewEvents::OnAfterReportChange,
                     TReportChangeEvent([this](vcl::TObject*, const std::string& report) { AfterReportChange(report); }));
  book.SetEventQuiet(&TBookViewEvents::OnReportValueStored, TReportChangeEvent([this](vcl::TObject*, const std::string&) {
                       // The tabs are rebuilt after a stored value only while a task is open.
                       if (task_) reportWorkSpace_->RebuildTabs();
                     }));
}

// The script runs ahead of the notice. Its exceptions are not caught here, unlike in
// AfterReportChange, so a throwing script also keeps the "rptchanging" notice from going out.
void TRpWorkSpace::BeforeReportChange(const std::string& report) {
  if (!reportEventsOn_ || !task_) return;
  RunScriptEvent("onWorkSpaceChange", "onBeforeRptChange");
  Notify("rptchanging", report);
}

void TRpWorkSpace::AfterReportChange(const std::string& report) {
  // A script that switches reports would bring the book back into this method; the flag makes that
  // inner call return at once, which prevents an endless chain.
  if (!reportEventsOn_ || !task_ || inReportChange_) return;
  struct Guard {
    bool& flag;
    // Resetting the flag in a destructor covers each way out, including an exception from the
    // refresh or the notice. If it stayed set, later report changes would be ignored.
    ~Guard() { flag = false; }
  } guard{inReportChange_};
  inReportChange_ = true;
  try {
    RunScriptEvent("onWorkSpaceChange", "onAfterRptChange");
  } catch (const std::exception& e) {
    // The report has already changed by now, so a failing script is only reported; the refresh and
    // the notice still follow.
    ui::ShowInformation(std::string("执行脚本事件:onAfterRptChange异常,") + e.what());
  }
  RefreshReport(report);
  Notify("rptchanged", report);
  // The marking is switched on again only if the audit window is visible, has entries and one of
  // them is selected.
  if (auditForm_ && IsAuditFormShown() && auditForm_->GetItemCount() > 0 && !auditForm_->getSelectAuditInfo().empty())
    auditForm_->SetMarking(true);
}

// Serves both kinds of click. A single click first brings a linked form to the row; then the
// matching script event runs with the row, column and bookmark, and its handled value goes back to
// the caller.
void TRpWorkSpace::PlanarRowClicked(model::TReport* report, bool doubleClick, int bookmark, int col, int row,
                                    bool& handled) {
  if (!report || !task_) return;
  if (!doubleClick) {
    // A list row clicked under a fixed form: the form shows that row.
    const std::string link = model::GetMasterDetail(*report);
    model::TReportProxy* current = GetCurrentReportProxy();
    // Needs a link on the clicked list and a current report that is itself not planar; otherwise
    // there is no form to move.
    if (!link.empty() && current && !current->IsPlanar()) GetTaskBook().ShowPlanarRowInForm(link);
  }
  model::TScriptEventArgs args;
  args.Report = report;
  args.Numbers.emplace_back("ARow", row);
  args.Numbers.emplace_back("ACol", col);
  args.Numbers.emplace_back("bookmark", bookmark);
  args.Flag("handled") = handled;
  RunScriptEvent("onEditReport", doubleClick ? "onDbClickPlanarRow" : "onClickPlanarRow", args);
  handled = args.Flag("handled");
}

void TRpWorkSpace::RightClick(TReportView* view, win::HWND refocus, bool& handled, win::POINT point) {
  // With neither the focus option nor a menu set, the click is left alone and handled keeps its
  // value, so the caller can go on with it.
  if (!view || (!rightClickFocus_ && !popupMenu_)) return;
  // The name is copied at once: the context cell is shared with the drawing, and the repaint
  // of UnselectAll points it at another cell.
  model::TContextCell* cell = view->CellAtPos(point.x, point.y);
  const std::string name = cell ? cell->GetName() : std::string();
  // Over a planar editor's rows the grid has already made the clicked cell its current one: the
  // report's own cell there (the row template) would take it away.
  auto* planar = dynamic_cast<TReportEditor2*>(view);
  const bool overRows = planar && planar->IsGridWindow(refocus);
  // A click inside the selection keeps it, so that the menu can act on all of it. With A1 and B1
  // selected, a right click on B1 leaves both, while one on C1 selects C1 alone; a click beside
  // the cells clears the selection.
  if (!overRows && (name.empty() || !view->IsSelected(name))) {
    view->UnselectAll();
    if (!name.empty()) view->AddToSelection(name);
    view->SetFocusCell(name);
  }
  // The focus is set before the menu opens, so that it is already in the clicked window while the
  // menu is up.
  if (refocus) win::SetFocus(refocus);
  if (popupMenu_) {
    try {
      popupMenu_->PopupAtCursor();
    } catch (const std::exception&) {
      // No menu could be shown.
    }
  }
  // Set even if the menu could not be shown, because selection and focus have been dealt with by
  // then.
  handled = true;
}

// Expects report, arrow, cell, tab and link. "R1->B2", a tab and "url:page" lead to report R1,
// cell B2 and the target "page". If the tab, the arrow, the report or the cell is missing, nothing
// happens.
void TRpWorkSpace::UrlCellClicked(const std::string& notice) {
  if (!task_) return;
  std::string text = notice;
  // One trailing line break is removed.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  else if (!text.empty() && text.back() == '\n') text.pop_back();
  // Only the first tab separates; later ones belong to the link.
  const size_t tab = text.find('\t');
  if (tab == std::string::npos) return;
  const std::string place = text.substr(0, tab);
  const std::string url = Trim(text.substr(tab + 1));
  const size_t arrow = place.find("->");
  if (arrow == std::string::npos) return;
  model::TReport* report = task_->FindReport(place.substr(0, arrow));
  if (!report) return;
  model::TContextCell* cell = report->GetDraw().getContextCellByName(place.substr(arrow + 2));
  if (!cell) return;
  // The target starts after the first colon, so further colons survive: "cmd:run a:b" gives "run
  // a:b". Without a colon the whole link is the target.
  const size_t colon = url.find(':');
  const std::string target = colon == std::string::npos ? url : url.substr(colon + 1);
  auto hook = [&](const char* kind) {
    // The hook is optional; links of these kinds do nothing while it is unset.
    if (Hooks.OnUrlCell) Hooks.OnUrlCell(cell, kind, target);
  };
  // The colon in the prefix matters: it keeps "urldialog:" and "urlevent" from being caught here.
  // The comparison is case-sensitive and looks only at the start.
  if (url.rfind("url:", 0) == 0) {
    hook("url");
  } else if (url.rfind("urldialog:", 0) == 0) {
    hook("urldialog");
  } else if (url.rfind("javascript:", 0) == 0 || url.rfind("js:", 0) == 0) {
    // Both spellings reach the hook under the one kind "javascript".
    hook("javascript");
  } else if (url.rfind("urlevent", 0) == 0) {
    model::TScriptEventArgs args = CellArgs(*cell);
    args.Text("param") = target;
    RunScriptEvent("onEditReport", "onUrlCellEvent", args);
  } else if (url.rfind("cmd:", 0) == 0) {
    // Each non-empty line of the cell's link text is one command of its own.
    size_t start = 0;
    // For "a\nb" the passes start at 0 and 2; the second finds no line break, takes the end at 3
    // and sets start to 4, which ends the loop. Trim also removes the CR of a CR LF pair.
    while (start <= target.size()) {
      size_t end = target.find('\n', start);
      if (end == std::string::npos) end = target.size();
      const std::string line = Trim(target.substr(start, end - start));
      if (!line.empty()) RunCommand(line);
      start = end + 1;
    }
  } else {
    hook("url");
  }
}

}  // namespace tw::view
