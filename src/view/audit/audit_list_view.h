#pragma once
// TAuditListView: the list of audit failures. It receives the results of the audit managers,
// shows one line per failure, follows the selected line into the report views (through the task
// book) and marks its cells, opens the details and passes its commands to the attached
// commander. The list sits in a host window with its button column; the host is docked into
// the workspace's information panel or floats in a tool window.
#include <memory>
#include <string>
#include <vector>

#include "core/commander.h"
#include "ui/trees/list_view.h"
#include "view/audit/audit_host.h"
#include "view/audit/audit_info_form_intf.h"

namespace tw::model {
class TDataCell;
class TReport;
class TTask;
}
namespace tw::ui {
class TMyButton;
class TRpPopupMenu;
class TWindowPanel;
}

namespace tw::view {

class TToolWin;

// Column numbers of the list.
enum TAuditColumn {
  kColSerial = 0, kColReport, kColReportDetail, kColMessage, kColLeft, kColRight, kColDifference,
  kColFormula, kColCells, kColKind, kColNotNull, kAuditColumnCount
};

class TAuditListView : public ui::TListView, public IAuditInfoForm, public core::ICommander {
 public:
  // Makes the host window (hidden, no parent yet) and the list inside it.
  static std::unique_ptr<TAuditListView> Create(IAuditHost* host);
  TAuditListView(win::HWND parent, IAuditHost* host, std::unique_ptr<ui::TWindowPanel> frame);
  ~TAuditListView() override;

  // Owned by the adapter: the count is not used.
  int AddRef() override { return 1; }
  int Release() override { return 1; }

  // IOutputAuditInfo
  void AddExpResult(model::TAuditItem* item, int subIndex, const std::string& report,
                    const std::string& left, const std::string& right,
                    const std::string& difference, const std::vector<std::string>& cells,
                    const core::TStringMap& info) override;
  void AddNotNullResult(const std::string& report, const std::vector<std::string>& cells,
                        const core::TStringMap& info) override;
  void AddPlanarResult(const std::string& report, int failedRows, engine::TAuditKindSet kinds,
                       const core::TStringMap& info) override;
  void AddRowResult(const std::string& report, int failedRows, engine::TAuditKindSet kinds,
                    const engine::TPlanarAuditAllResultList& rows,
                    const core::TStringMap& info) override;

  // IAuditInfoForm
  void SetMarking(bool on) override;
  void Clear() override;
  int GetItemCount() override { return static_cast<int>(Lines_.size()); }
  void Float() override;
  void DockInto(win::HWND parent) override;
  win::HWND GetWindow() override;
  void ReservedProc13() override {}
  void refreshPosition(bool relayout) override;
  engine::TCheckResultItem* getErrorAuditInfo(int index) override;
  std::string getSelectAuditInfo() override;
  void setCommander(core::ICommander* commander) override { Commander_ = commander; }
  void BindTask() override;
  void saveAuditReslut(const std::string& fileName) override;
  void TakeKeys() override;

  // ICommander: passed on to the attached commander; every command visible, none checked.
  void Execute(vcl::TObject* sender, const std::string& command, std::string& result) override;
  bool GetCommandState(vcl::TObject* sender, const std::string& command) override;
  bool IsCommandVisible(vcl::TObject*, const std::string&) override { return true; }
  bool IsCommandChecked(vcl::TObject*, const std::string&) override { return false; }

  // Published commands.
  void cmdauditClose();
  void cmddetails();
  void cmdauditDock();
  void cmdauditUndock();
  void cmdreAudit();
  void cmdauditPrint() {}
  void cmdauditSaveAs() {}
  // Runs a published command by its name ("cmddetails"); false for an unknown name.
  bool RunPublished(const std::string& name);

  // The related cells: with values "name(caption)=value; " each, else "report->name," each.
  std::string CellListText(const std::string& report, const std::vector<std::string>& cells,
                           bool withValues);
  // The audit bits of a cell while it is one of the marked cells.
  void CellMarkFlags(const std::string& report, const std::string& cell, uint32_t& state) const;
  // The details text of the selected line ('' without one).
  std::string DetailsText();

  // (Re)loads the current skin's "AuditPopupMenu"; none when the skin has no such file. Its
  // items run through the list, which passes them to the attached commander.
  void LoadPopupMenu();
  ui::TRpPopupMenu* PopupMenu() const { return Menu_.get(); }

  bool Docked() const { return Docked_; }
  bool Marking() const { return Marking_; }
  void WndProc(ui::TMessage& message) override;

  bool ShowCellCaptions = true;
  const std::vector<std::string>& MarkedCells() const { return MarkedCells_; }
  const std::string& MarkedReport() const { return MarkedReport_; }
  const std::string& PlanarKeys() const { return PlanarKeys_; }
  ui::TMyButton* Button(int index) const { return Buttons_[index].get(); }
  TToolWin* ToolWindow() const { return ToolWin_.get(); }
  ui::TWindowPanel* Frame() const { return Frame_.get(); }

 protected:
  void AfterCreate() override;
  void DoSelectItem(int item, bool selected) override;
  void DoDblClick() override;
  void DoRightClick() override;

 private:
  struct TPublished;
  static const TPublished* FindPublished(const std::string& name);
  engine::TCheckResultItem& AddLine(std::unique_ptr<engine::TCheckResultItem> line,
                                    const std::vector<std::string>& columns);
  std::string CountCaption() const;  // "审核结果：共有N条审核没有通过！"
  void OnSelectResult(int item);
  void UnmarkCells();
  void SendCommand(const std::string& command);
  bool ShowOption(engine::TAuditShowPart part) const;
  void SetColumnWidths();
  void LayOut();
  void ToolWinClosed();
  model::TReport* FindReport(const std::string& name) const;
  // The data cell of a name in the line's report, or in the report a qualified name gives.
  model::TDataCell* FindCell(const std::string& report, const std::string& cell) const;
  std::string CellCaption(const std::string& report, const std::string& cell) const;
  std::string CellValue(const std::string& report, const std::string& cell) const;
  void ShowDetails(const std::string& text);
  bool KeyLeavesTheList(win::WPARAM key);

  IAuditHost* Host_;
  model::TTask* Task_ = nullptr;
  engine::TAuditInfoMgr InfoMgr_;
  std::vector<std::unique_ptr<engine::TCheckResultItem>> Lines_;
  std::unique_ptr<ui::TWindowPanel> Frame_;
  std::unique_ptr<ui::TMyButton> Buttons_[3];
  int ButtonWidth_ = 0, ButtonHeight_ = 0;  // as their captions need
  std::unique_ptr<TToolWin> ToolWin_;
  std::unique_ptr<ui::TRpPopupMenu> Menu_;
  core::ICommander* Commander_ = nullptr;
  bool Docked_ = false;
  bool Marking_ = true;
  bool Reasonable_ = false;
  int Selected_ = -1;
  std::vector<std::string> MarkedCells_;
  std::string MarkedReport_;
  std::string PlanarKeys_;
};

}  // namespace tw::view
