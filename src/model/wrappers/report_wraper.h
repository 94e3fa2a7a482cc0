#pragma once
// TRpReportWraper: one report entry of a task as IReport. It hands out and keeps the data
// wrappers (report_data_wraper.h) and the drawing wrapper (draw_wraper.h), answers the special
// property names, hides and restores the rows and columns that are not printed, and makes the
// row key text of variable-length reports. The entry makes it on the first request for its
// IReport and keeps it. Calls after the entry is gone raise "报表已关闭...".
#include <string>
#include <vector>

#include "core/interfaced_object.h"
#include "model/api/task_interfaces.h"
#include "model/wrappers/draw_wraper.h"
#include "model/wrappers/report_data_wraper.h"
#include "model/wrappers/wrapper_life.h"

namespace tw::model {

class TReport2;
class TRpTaskWraper;

class TRpReportWraper : public core::TMyInterfacedObject,
                        public IReport,
                        public IDrawWraperOwner,
                        public IDataWraperOwner {
 public:
  explicit TRpReportWraper(TReportProxy& entry);
  ~TRpReportWraper() override;

  std::string getName() override;
  std::string getCaption() override;
  std::string getAlias() override;
  std::string getType() override;
  std::string GetGroup() override;
  bool isReport2() override;
  bool isXxb() override;
  bool isDataReport() override;
  core::Ref<IDataset> SwapData(const core::Ref<IDataset>& dataset) override;
  core::Ref<IReportData> getData() override;
  core::Ref<IReportData2> getData2() override;
  core::Ref<core::IInterface> ReservedIntf14(const std::string&) override { return {}; }
  core::Ref<core::IInterface> ReservedIntf15(const std::string&) override { return {}; }
  core::Ref<IReportDraw> getDraw() override;
  core::Ref<IReportDraw2> getDraw2() override;
  std::string getStructureHash() override;
  int getDataCellCount() override;
  TRpDataCellInfo getDataCellInfoByIndex(int i) override;
  bool getDataCellInfoByName(const std::string& nm, TRpDataCellInfo* info) override;
  bool IsBlobDataCell(int i) override;
  int getCellCount() override;
  core::Ref<IContextCell> getICellByIndex(int i) override;
  core::Ref<IContextCell> getICellByName(const std::string& nm) override;
  core::Ref<IContextCell> getICellByRowCol(int row, int col) override;
  core::Ref<IContextCell> getDataICell(int i) override;
  TReportProxy* GetReportProxy() override;
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
  TrpfPrintOption getPrintOption() override;
  void setPrintOption(const TrpfPrintOption& value) override;
  TrpfInsertPrintOption GetInsertPrintOption() override;
  void SetInsertPrintOption(const TrpfInsertPrintOption& value) override;
  std::string getProperty(const std::string& nm) override;
  int getPropertyInt(const std::string& nm) override;
  bool getPropertyBool(const std::string& nm) override;
  std::string calcHzExp(const std::string& hzexp) override;
  std::string ZzToHz(const std::string& exp) override;
  core::Ref<ITask> getTask() override;
  bool HasHjRow() override;
  int GetHjRow() override;
  core::Ref<IReport> GetBasicReport() override;
  int ReservedInt43() override { return 0; }
  void HidePrintRowsCols() override;
  void RestoreHiddenRowsCols() override;
  void setPlanarDataDisplayCondition(const std::string& zzexp) override;
  bool IsVisible() override;
  int GetFirstDataRow() override;
  bool NeedAdjust() override;
  std::string GetRowKeyText(const std::string& keys) override;
  int GetD2GatherType() override;
  bool IsGatherReport2() override;
  std::string exeCommand(const std::string& cmd, const std::string& param) override;

  // ---- IDrawWraperOwner
  core::Ref<IReport> OwnerReport() override { return core::Ref<IReport>(this); }
  bool IsDataRowCurrent() override { return RowFlag_; }
  std::string CurrentRowValue(const std::string& field, std::optional<int> index) override;
  std::optional<int> CurrentRowField(const std::string& field) override;

  // ---- IDataWraperOwner
  TReport& DataReport() override { return Report(); }
  std::string MakeBbhKey(const std::string& bbq, const std::string& id,
                         const std::string& type_) override;
  int UseridLen() override;
  std::string UserNameCell() override;
  std::string CurrentBbq() override;
  TBbh CurrentBbh() override;
  void NotifyChange() override;
  void MarkDataChanged() override;
  void SetDataRowCurrent(bool current) override { RowFlag_ = current; }
  void CheckAlive() override { Entry(); }
  void FieldWritten(IDataset& data, const std::string& field) override;

 private:
  // The entry, after the liveness check.
  TReportProxy& Entry();
  // The entry's report, loaded on first use.
  TReport& Report();
  TReport2* Planar();
  // Headers placed again after the grid width went from w0 to w1 (origin x0 before).
  void MoveHeaders(IReportDraw& draw, int x0, int w0, int w1);
  int SumColWidths(IReportDraw& draw);
  // A value fitted to a cell's data length (unchanged for no data cell).
  std::string FitToCell(const std::string& value, const std::string& cellName);

  TReportProxy* Entry_;
  TLifeWatch EntryLife_;
  TLifeToken Life_;  // watched by the data wrappers
  core::Ref<IReportData> Data_;
  core::Ref<IReportData2> Data2_, View_;
  core::Ref<IReportDraw> Draw_;
  TReport* DrawnReport_ = nullptr;  // the report Draw_ was made for
  bool RowFlag_ = false;
  std::vector<int> HiddenRows_, HiddenCols_, SavedHeights_, SavedWidths_;
};

}  // namespace tw::model
