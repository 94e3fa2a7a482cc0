#pragma once
// TRpBaseCommander: the command interpreter behind ICommander. A command text is a name, a
// blank and a parameter text; the commander finds the published "cmd" method of that name in
// its class's command table (most derived class first, names without case), runs it, and turns
// a failure into the result "EXCEPTION " + message (and an error box unless silent). It answers
// enabled, visible and checked for menus, tool bars and accelerators, and carries notices and
// script calls to the page. The owner frees it (uncounted).
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/commander.h"
#include "core/interfaced_object.h"
#include "host/commander/command_table.h"

namespace tw::core {
class TStringMap;
}
namespace tw::ui {
class TRpCoolBar;
class TResProgress;
}  // namespace tw::ui
namespace tw::output {
class TfmMyFindDialog;
}  // namespace tw::output
namespace tw::view {
class TRpTaskBook;
class TRpWorkSpace;
class TReportView;
}  // namespace tw::view

namespace tw::host {

// Messages longer than this go to the dated error log instead of a box of their own.
inline constexpr size_t kLongErrorLength = 5120;
// What a command on the unit's figures answers while no unit is open: how to open one.
extern const char* const kNoUnitOpen;

// Calls the page's script object: (object name, cmd, out result, param).
using TPageScriptCall = std::function<void(const std::string& object, const std::string& cmd,
                                           std::string& result, const std::string& param)>;

// Whole command texts compared without regard to case.
struct TCommandTextLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using TCommandTextSet = std::set<std::string, TCommandTextLess>;

// The last audit, for Reaudit: the command text that ran it, the view it audited (compared
// against the live views before use, never followed blindly) and, for a planar row, the grid
// row and the record it showed.
struct TLastAudit {
  std::string command;
  const view::TReportView* view = nullptr;
  int row = -1;
  int recNo = 0;
};

class TRpBaseCommander : public core::TMyInterfacedObject, public core::ICommander {
 public:
  explicit TRpBaseCommander(view::TRpWorkSpace* workspace);
  ~TRpBaseCommander() override;

  // ---- ICommander
  void Execute(vcl::TObject* sender, const std::string& command, std::string& result) override;
  // Never raises: errors answer false; false while the progress window shows or the workspace
  // is busy, so menus stay disabled during a long command.
  bool GetCommandState(vcl::TObject* sender, const std::string& command) override;
  bool IsCommandVisible(vcl::TObject* sender, const std::string& command) override;
  bool IsCommandChecked(vcl::TObject* sender, const std::string& command) override;

  // ---- the running command
  // The text before the first blank (the whole text without one); stored as the command name.
  std::string ParseCommandName(const std::string& text);
  // The text after the first blank, trimmed, with "$RPT", "$CELLVALUE" and "$CELL" replaced
  // from the focused view (removed without one); stored as the command parameters. A value put
  // in as the whole value of a name=value pair is quoted when it holds ";" or a double quote.
  std::string ParseCommandParams(const std::string& text);
  // Runs "cmd" + name with the parameters; raises "不能识别的命令: "<name>"." without one.
  void DispatchCommand(const std::string& name, const std::string& params);
  void SetResult(const std::string& text);
  const std::string& Result() const { return result_; }
  const std::string& CommandText() const { return commandText_; }
  const std::string& CommandName() const { return commandName_; }
  const std::string& CommandParams() const { return commandParams_; }
  // The parameters exactly as they came after the first blank (not trimmed, no placeholders):
  // commands that take data rather than options (paste) read this.
  const std::string& RawParams() const { return rawParams_; }
  vcl::TObject* SenderMenu() const { return senderMenu_; }

  // ---- the command table of the most derived class
  virtual const TCommandTable& Commands() const;
  static const TCommandTable& BaseCommands();
  bool HasCommandMethod(const std::string& name) const;

  // ---- settings and lists
  bool Silent = false;
  TLastAudit LastAudit;
  // The period and unit (bbq, id, type) whose whole calculation was stopped part-way; empty for
  // none. Its figures are calculated again before they are sent (whole_calculation.cpp).
  std::array<std::string, 3> CalcUnfinished;
  void HideCommand(const std::string& text) { hidden_.insert(text); }
  void ShowCommand(const std::string& text) { hidden_.erase(text); }
  void DisableCommand(const std::string& text) { disabled_.insert(text); }
  void EnableCommand(const std::string& text) { disabled_.erase(text); }
  bool IsHidden(const std::string& text) const { return hidden_.count(text) > 0; }
  bool IsDisabled(const std::string& text) const { return disabled_.count(text) > 0; }

  // ---- categories: the lower-cased name occurs anywhere in the category's word list
  virtual bool IsTaskViewCommand(const std::string& name);
  virtual bool IsUnitCommand(const std::string& name);
  virtual bool IsClipboardCommand(const std::string& name);
  virtual bool IsPlanarEditorCommand(const std::string& name);
  virtual bool IsPlanarRowCommand(const std::string& name);

  // ---- the open unit (unit_needed.cpp)
  // Whether the command works on the open unit's figures: grey while none is open.
  static bool NeedsOpenUnit(const std::string& name, const std::string& params);
  // A task is open with no unit open in it.
  bool NoUnitOpen();
  // Raises kNoUnitOpen for a command on the unit's figures given while no unit is open.
  void RefuseWithoutUnit(const std::string& name);

  // ---- state predicates
  virtual bool TaskViewOpen();
  virtual bool UnitCurrent();
  virtual bool CellsSelected();
  virtual bool PlanarFocused();
  virtual bool PlanarRowReady();
  // The workspace's focused report view; none without a workspace.
  virtual view::TReportView* FocusedView();
  // The workspace's busy flag (the audit window sets it while it checks).
  virtual bool WorkspaceBusy();
  // Checked answer of a name (lower case) with its parameters.
  virtual bool IsCheckedByName(const std::string& name, const std::string& params);

  // ---- hooks of the plug-in commander
  virtual void SkipCellQuery(const std::string& report, const std::string& cell, bool& skip,
                             bool force);
  virtual bool CanImportData(std::string& message);
  virtual bool HasChangedReports();
  virtual void LoadSkinFile(const std::string& fileName);
  virtual void RefreshCmdCtrls();

  // ---- parts
  view::TRpWorkSpace* Workspace() const { return workspace_; }
  ui::TRpCoolBar* CoolBar() const { return coolBar_; }
  void SetCoolBar(ui::TRpCoolBar* coolBar) { coolBar_ = coolBar; }
  // The commander's own progress dialog, made on first use.
  ui::TResProgress& ProgressWindow();
  bool ProgressWindowVisible() const;

  // ---- page bridge
  void SetPageScriptCall(TPageScriptCall call) { pageScriptCall_ = std::move(call); }
  const std::string& ScriptObjectName() const { return scriptObjectName_; }
  void SetScriptObjectName(const std::string& name) { scriptObjectName_ = name; }
  // Result empty; calls the page script with the stored object name when a callback is set.
  void SendToPage(const std::string& name, const std::string& param, std::string& result);
  // The same with a given object name (executeJS names one for its own call).
  void CallPageScript(const std::string& object, const std::string& name,
                      const std::string& param, std::string& result);
  // The workspace's notice callback: translates notices into page commands.
  void OnWorkspaceNotice(vcl::TObject* sender, const std::string& name, std::string& result,
                         const std::string& param);
  // Marks the focused cell or block in the task book's headers ("focuscell", "blockcell",
  // "focusrpf").
  virtual void MarkFocusInHeaders(const std::string& kind, const std::string& text);
  // "cell " + the focused view's selected cells (with "report->"), else "report " + its report;
  // '' without a focused view.
  std::string FocusText();
  // The current view's report name; '' without one.
  std::string CurrentReportName();
  // Script results stored by setjsresult, keyed "<object><cmd><param>".
  core::TStringMap& ScriptResults() { return *scriptResults_; }
  // The find form of FindReplace, made on its first use and kept until the commander goes.
  std::unique_ptr<output::TfmMyFindDialog>& FindForm() { return findForm_; }
  static std::string ScriptResultKey(const std::string& object, const std::string& cmd,
                                     const std::string& param);
  // Whether the start-up command has ended (kept in the workspace when there is one).
  virtual bool InitDone() const { return initDone_; }
  virtual void SetInitDone(bool done) { initDone_ = done; }

 protected:
  // Runs the parsed command text; errors go on to Execute.
  virtual void RunCommandText(const std::string& command);
  // Reports a failure: box unless silent, long ones logged; answers the result text.
  std::string ReportFailure(const std::string& message);
  // Whether the Ctrl key is held.
  virtual bool ControlKeyDown();
  // Checked answers that read the workspace, its task book and views.
  virtual bool IsWorkspaceChecked(const std::string& name, const std::string& params);
  // The workspace's current report view (the task book's); none without a workspace.
  virtual view::TReportView* CurrentView();
  // The workspace's task book; none without one.
  virtual view::TRpTaskBook* TaskBook();
  // Selected cell names of the focused view, plain or with "report->" in front.
  std::string FocusedSelectionNames(bool withReport);

 private:
  class ParseScope;

  view::TRpWorkSpace* workspace_;
  std::string commandText_, result_, commandName_, commandParams_, rawParams_;
  vcl::TObject* senderMenu_ = nullptr;
  TCommandTextSet hidden_, disabled_;
  std::unique_ptr<ui::TResProgress> progressWindow_;
  bool longErrorShown_ = false;
  ui::TRpCoolBar* coolBar_ = nullptr;
  TPageScriptCall pageScriptCall_;
  std::string scriptObjectName_;
  std::unique_ptr<core::TStringMap> scriptResults_;
  std::unique_ptr<output::TfmMyFindDialog> findForm_;
  bool initDone_ = false;
  int depth_ = 0;  // commands running (a command may run another)
};

}  // namespace tw::host
