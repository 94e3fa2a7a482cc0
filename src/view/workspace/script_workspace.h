#pragma once
// The workspace and its report sheets as scripts see them: IWorkSpace (tasks, periods, units,
// sheets, commands) implemented by TWorkSpace, owned by the workspace and made on first use,
// which can also load tasks hidden from the user; IReportSheet over one report view. A sheet
// checks that its own view still exists before every operation ("Sheet不存在！" otherwise), so a
// script holding a sheet after its task closed or its views were made anew gets an error, never
// a freed view nor another report's view made in its place.
#include <map>
#include <memory>
#include <string>

#include "core/guid.h"
#include "core/interfaced_object.h"
#include "core/ref.h"
#include "model/wrappers/wrapper_life.h"
#include "platform/win/types.h"

namespace tw::model {
class IContextCell;
class IReport;
class ITask;
class TTask;
}  // namespace tw::model

namespace tw::view {

class TAbstractReportEditor;
class TRpDBGrid;
class TRpWorkSpace;
class TWorkSpace;

// The script's unit record.
struct TScriptBbh {
  std::string userid, username, btype, upid;
};

class IReportSheet : public virtual core::IInterface {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{A4DBD7BA-870D-4B12-83A8-2B0877BEA276}");
  virtual void setFocusedCell(const std::string& name) = 0;
  virtual core::Ref<model::IContextCell> getFocusedCell() = 0;
  virtual void invalidateCell(const std::string& name) = 0;
  virtual void setFixRowCol(int row, int col) = 0;
  virtual int getFixRow() = 0;
  virtual int getFixCol() = 0;
  virtual bool hasFixRowcol() = 0;
  virtual void zoomin() = 0;
  virtual void zoomout() = 0;
  virtual void zoomauto() = 0;
  virtual void zoomauto2() = 0;
  virtual void zoomTo(const std::string& rates) = 0;
  virtual void EnsureVisibleName(const std::string& name) = 0;
  // A cell (of this sheet's report, by its place) scrolled into view; nothing for none.
  virtual void EnsureVisibleCell(const core::Ref<model::IContextCell>& cell) = 0;
  // A logical rectangle of the report scrolled into view.
  virtual void EnsureVisibleRect(const win::RECT& rect) = 0;
  virtual void selectCell(const std::string& name) = 0;
  virtual bool isSelected(const std::string& name) = 0;
  virtual int getSelectedCellCount() = 0;
  virtual core::Ref<model::IContextCell> getSelectedCell(int index) = 0;
  virtual void selectAll() = 0;
  virtual void clearSelectList() = 0;
  virtual std::string getSelectedCellText() = 0;
  virtual void repaint() = 0;
  virtual void refresh() = 0;
  virtual void setCellValue(const std::string& cell, const std::string& value, bool skipChecks) = 0;
  virtual std::string getCellValue(const std::string& cell) = 0;
  // A variable-length report's cell in the row of the record (above 0), else in the grid's
  // current row: "C" cells take the text, "N" cells the number (0 for no number), others
  // nothing; the row is posted either way. Raises "无法定位到有效的记录位置！" for a record the
  // rows do not reach. A fixed report: setCellValue.
  virtual void SetRowCellValue(const std::string& cell, const std::string& value, bool skipChecks,
                               int record) = 0;
  virtual core::Ref<model::IReport> getReport() = 0;
  virtual void post() = 0;
  virtual void setButtonCaption(const std::string& button, const std::string& caption) = 0;
  virtual void setButtonState(const std::string& button, bool visible, bool enabled) = 0;
  virtual void setButtonEnabled(const std::string& button, bool enabled) = 0;
  virtual void setButtonVisible(const std::string& button, bool visible) = 0;
  // The grid of a variable-length report's view (nothing, or (-1, -1), for another view).
  virtual win::POINT getGridSelectedRowCol() = 0;
  virtual bool isRecordSelected(int bookmark) = 0;
  virtual void setGridCellValue(int row, int col, const std::string& value, bool needPost) = 0;
  virtual void refreshGridRow(int row) = 0;
  virtual std::string getGridCellValue(int row, int col) = 0;
  virtual void refreshGridCurPageData() = 0;
  // Reload the grid's shown rows at the record: with the records before it, or after it.
  virtual void refreshGridDataBookMarkPre(int bookmark) = 0;
  virtual void refreshGridDataBookMarkNext(int bookmark) = 0;
};

class IWorkSpace : public virtual core::IInterface {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{B57A5286-B4EA-46AF-9344-040EFE5F61F4}");
  // Does nothing and gives no task.
  virtual core::Ref<model::ITask> openTask(const std::string& dir, bool showProgressForm) = 0;
  // Closes the open task, loads the folder's task hidden and shows it.
  virtual void showTask(const std::string& dir) = 0;
  // The folder's task leaves the list; the open one is closed, a hidden one freed.
  virtual void closeTask(const std::string& dir) = 0;
  virtual core::Ref<model::ITask> getTask() = 0;
  // "No Task is Open!" without an open task, like the unit operations.
  virtual std::string getBbq() = 0;
  virtual void setBbq(const std::string& bbq) = 0;
  // The four raise "to do".
  virtual int getSelectedBbhCount() = 0;
  virtual int getSelectedBbhBookmark(int index) = 0;
  virtual bool getSelectedBbh(int index, TScriptBbh& bbh) = 0;
  virtual bool getBbhByBookmark(int bookmark, TScriptBbh& bbh) = 0;
  virtual bool getCurrentBbh(TScriptBbh& bbh) = 0;
  virtual bool locateBbh(const TScriptBbh& bbh) = 0;
  virtual void refresh() = 0;
  // The command's answer ("EXCEPTION ..." for a failing command); '' without a commander.
  virtual std::string doCommand(const std::string& command, const std::string& param) = 0;
  // None when the report has no view.
  virtual core::Ref<IReportSheet> getSheet(const std::string& report) = 0;
  // "Sheet不存在！" without a current view.
  virtual core::Ref<IReportSheet> getCurrentSheet() = 0;
  virtual core::Ref<IReportSheet> getFocusSheet() = 0;
  // "表名不存在！" when the task book cannot show the report.
  virtual void setCurrentSheet(const std::string& report) = 0;
  virtual void refreshTabset() = 0;
  virtual void setUserDisplayMode(const std::string& displayText) = 0;
};

class TReportSheet : public core::TMyInterfacedObject, public IReportSheet {
 public:
  TReportSheet(TWorkSpace& owner, TAbstractReportEditor* view);
  ~TReportSheet() override;

  void setFocusedCell(const std::string& name) override;
  core::Ref<model::IContextCell> getFocusedCell() override;
  void invalidateCell(const std::string& name) override;
  void setFixRowCol(int row, int col) override;
  int getFixRow() override;
  int getFixCol() override;
  bool hasFixRowcol() override;
  void zoomin() override;
  void zoomout() override;
  void zoomauto() override;
  void zoomauto2() override;
  void zoomTo(const std::string& rates) override;
  void EnsureVisibleName(const std::string& name) override;
  void EnsureVisibleCell(const core::Ref<model::IContextCell>& cell) override;
  void EnsureVisibleRect(const win::RECT& rect) override;
  void selectCell(const std::string& name) override;
  bool isSelected(const std::string& name) override;
  int getSelectedCellCount() override;
  core::Ref<model::IContextCell> getSelectedCell(int index) override;
  void selectAll() override;
  void clearSelectList() override;
  std::string getSelectedCellText() override;
  void repaint() override;
  void refresh() override;
  void setCellValue(const std::string& cell, const std::string& value, bool skipChecks) override;
  std::string getCellValue(const std::string& cell) override;
  void SetRowCellValue(const std::string& cell, const std::string& value, bool skipChecks, int record) override;
  core::Ref<model::IReport> getReport() override;
  void post() override;
  void setButtonCaption(const std::string& button, const std::string& caption) override;
  void setButtonState(const std::string& button, bool visible, bool enabled) override;
  void setButtonEnabled(const std::string& button, bool enabled) override;
  void setButtonVisible(const std::string& button, bool visible) override;
  win::POINT getGridSelectedRowCol() override;
  bool isRecordSelected(int bookmark) override;
  void setGridCellValue(int row, int col, const std::string& value, bool needPost) override;
  void refreshGridRow(int row) override;
  std::string getGridCellValue(int row, int col) override;
  void refreshGridCurPageData() override;
  void refreshGridDataBookMarkPre(int bookmark) override;
  void refreshGridDataBookMarkNext(int bookmark) override;

  // The view (raises "Sheet不存在！" when the task book no longer has it).
  TAbstractReportEditor& View();
  // The view's grid when it shows a variable-length report; none otherwise.
  TRpDBGrid* Grid();

 private:
  TWorkSpace& owner_;
  TAbstractReportEditor* view_;
  model::TLifeWatch viewLife_;
};

class TWorkSpace : public core::TMyInterfacedObject, public IWorkSpace {
 public:
  explicit TWorkSpace(TRpWorkSpace& workspace);
  ~TWorkSpace() override;

  core::Ref<model::ITask> openTask(const std::string& dir, bool showProgressForm) override;
  void showTask(const std::string& dir) override;
  void closeTask(const std::string& dir) override;
  core::Ref<model::ITask> getTask() override;
  std::string getBbq() override;
  void setBbq(const std::string& bbq) override;
  int getSelectedBbhCount() override;
  int getSelectedBbhBookmark(int index) override;
  bool getSelectedBbh(int index, TScriptBbh& bbh) override;
  bool getBbhByBookmark(int bookmark, TScriptBbh& bbh) override;
  bool getCurrentBbh(TScriptBbh& bbh) override;
  bool locateBbh(const TScriptBbh& bbh) override;
  void refresh() override;
  std::string doCommand(const std::string& command, const std::string& param) override;
  core::Ref<IReportSheet> getSheet(const std::string& report) override;
  core::Ref<IReportSheet> getCurrentSheet() override;
  core::Ref<IReportSheet> getFocusSheet() override;
  void setCurrentSheet(const std::string& report) override;
  void refreshTabset() override;
  void setUserDisplayMode(const std::string&) override {}

  // The task key of a folder: with a trailing backslash, upper-cased.
  static std::string TaskKey(const std::string& folder);
  // The workspace freed the task: it leaves the list (and the sheets their views).
  void TaskClosed(model::TTask* task);
  // The views of the workspace were dropped: cached sheets are forgotten.
  void ViewsDropped();
  // Whether the view is still one of the task book's views or in-place editors.
  bool HasView(const TAbstractReportEditor* view) const;
  int ListedTaskCount() const { return static_cast<int>(tasks_.size()); }
  TRpWorkSpace& Workspace() const { return workspace_; }

 private:
  // The listed task of the folder, or a new one loaded hidden; none after a cancel.
  model::TTask* LoadHidden(const std::string& dir);
  void RequireTask() const;

  TRpWorkSpace& workspace_;
  // Tasks by key: hidden loads are owned here until shown; the shown one is owned by the
  // workspace and listed without ownership.
  struct TEntry {
    model::TTask* task = nullptr;
    std::unique_ptr<model::TTask> owned;
  };
  std::map<std::string, TEntry> tasks_;
  std::map<std::string, core::Ref<IReportSheet>> sheets_;
};

}  // namespace tw::view
