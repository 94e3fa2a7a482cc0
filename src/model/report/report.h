#pragma once
// TReport: one form of a task — a grid of cells with merged areas, free-standing named header
// cells, the option map, the drawing, listeners for repaint and data-change notices, and the
// services its cells ask for (ICellReport). The data reports (TDataReport, TReport2) are in
// data_report.h. Lookups answer none instead of raising; UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "model/cell_report.h"
#include "model/defs/report_records.h"
#include "model/defs/print_options.h"
#include "model/report/field_name_index.h"
#include "model/wrappers/wrapper_life.h"
#include "ui/draw/draw_types.h"

namespace tw::core {
class IIterator;
class TStringMap;
class TAsynListenerMgr;
class TIntList;
struct TListener;
}  // namespace tw::core

namespace tw::model {

class IReportAuditMgr;
class IReportExpMgr;
class TAuditItemList;
class IReportHost;
class TCell;
class TDataCell;
class TInitDataPlanSet;
class TReportDraw;
class TStyleExpSequence;
class TTarnwellList;

// A range an initial-data plan fills: its kind name and its "rect" text ("A1:C4", '' for all).
struct TInitDataPlanRange {
  std::string Kind;
  std::string Rect;
};

// Notice kinds of a report's listeners.
inline constexpr int kNoticeNeedPaint = 1;
inline constexpr int kNoticeDataChanged = 2;

class TReport : public ICellReport {
 public:
  TReport() : TReport(std::string()) {}
  ~TReport() override;
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  // ---- identity and options
  std::string Name, Caption, Alias, Group, Hash;
  std::string Type;
  std::string KeptSections;
  bool HasExpressions = false;
  bool BalanceFlag = false;
  int UnitDecimals = -1;
  bool AutoSum = false;
  uint8_t GatherType = 0;
  bool IsVisible = true;
  bool ViewAsBasic = false;
  bool InsertPrint = false;
  TrpfPrintOption PrintOption;
  TrpfInsertPrintOption InsertPrintOption;
  TRpBkPicInfo BackgroundPicture;
  view::TBorderBlock MaxWidthBorder;
  std::vector<TInitDataPlanRange> InitDataPlans;
  // The plans of the report's "<initdata>" sections; made by the first one that a plan kind
  // takes (sections that none takes stay in KeptSections).
  std::unique_ptr<TInitDataPlanSet> InitPlanSet;

  core::TStringMap& Properties();
  const core::TStringMap& Properties() const;
  core::TStringMap& AddProps();
  TStyleExpSequence& StyleSequence();
  TStyleExpSequence& NonVisibleSequence();
  TStyleExpSequence& EnabledSequence();
  TStyleExpSequence& FontColorSequence();
  TTarnwellList& Charts();
  // The report's audit items as its definition holds them.
  TAuditItemList& AuditItems();

  // The task's services; the default host until one is installed. The host must outlive the
  // report or be replaced first.
  IReportHost& Host() const { return *Host_; }
  void SetHost(IReportHost* host);

  // ---- grid
  int RowCount() const { return RowCount_; }
  int ColCount() const { return ColCount_; }
  // Rows or columns at or after the count go, with every cell that begins there; a merged
  // cell that begins before the cut stays. New slots are empty.
  void SetRowCount(int count);
  void SetColCount(int count);
  // As SetRowCount then SetColCount; an empty grid with a drawing made at most one column wide
  // is made rows x cols in one step (a loading report's case).
  void SetSize(int rows, int cols);
  bool IsOutsideGrid(int row, int col) const;
  // The cell referenced by a slot (any slot of a merged area); none outside or empty.
  TCell* SlotCell(int row, int col) const;
  // The cell whose area begins at the slot; none for a covered or empty slot or outside.
  TCell* GetOriginCell(int row, int col) const;
  bool IsCellOrigin(int row, int col) const { return GetOriginCell(row, col) != nullptr; }
  // Places a cell (owned) over an area inside the grid; cells the area overlaps are removed
  // first. Raises "表元坐标超过数组范围:" for an area outside the grid or empty spans.
  // Room for that many more grid cells (a reader that knows roughly how many come).
  void ReserveCells(size_t count);
  TCell& PlaceCell(std::unique_ptr<TCell> cell, int row, int col, int rowSpan = 1,
                   int colSpan = 1);
  // Makes a cell with the host's (or built-in) factory and places it.
  TCell& PlaceNewCell(const std::string& typeWord, int row, int col, int rowSpan = 1,
                      int colSpan = 1);
  // Rebuilds the DB field index from the data cells (after loading or building).
  void RebuildIndexes();
  const TFieldNameIndex& DbFieldIndex() const { return DbFieldIndex_; }

  // ---- headers
  int GetHeaderCount() const { return static_cast<int>(Headers_.size()); }
  TCell* GetHeader(int index) const;
  const std::string& GetHeaderName(int index) const;
  int IndexOfHeader(const std::string& name) const;  // any case; -1
  // Adds a header cell (owned) under a name; its rectangle and alignment go to the drawing.
  TCell& AddHeader(const std::string& name, std::unique_ptr<TCell> cell,
                   const view::TRect& rect, uint8_t align = 0);
  // "HHH" and the header count, counted up while the name is taken; raises
  // "获得新的表头名字出错!" past 1000.
  std::string NewHeaderName() const;
  // A fixed header cell at the rectangle, not virtual.
  TCell& AddHeaderCell(const view::TRect& rect);
  TCell& AddDefaultHeaderCell() { return AddHeaderCell({100, 100, 300, 300}); }
  // Iterators over the header cells (TCell*) and the data cells (TDataCell*).
  core::Ref<core::IIterator> GetHeaderIterator();
  core::Ref<core::IIterator> GetDataCellIterator();

  // ---- cells
  // "report->cell", a header name (before a grid name), or an A1 name inside the grid.
  TCell* FindCell(const std::string& reference);
  TDataCell* FindDataCell(const std::string& reference);
  // With headers only header names, without only grid names.
  TCell* FindHeaderOrGridCell(const std::string& reference, bool headers);
  TDataCell* FindCellByDbFieldName(const std::string& name) const;
  // This report for its own name (any case), else the host's report; none.
  TReport* FindReport(const std::string& name);
  int IndexOfDataCell(const TCell* cell) const;
  int getDataCellCount() const { return static_cast<int>(DataCells_.size()); }
  TDataCell* getDataICell(int index) const;
  const std::vector<TDataCell*>& DataCells() const { return DataCells_; }
  int GetCellCount() const { return static_cast<int>(Cells_.size()); }
  // Grid cells that are no data cells (links, pictures, fixed texts): walks for those kinds
  // pass a report of data cells alone without visiting its cells.
  int OtherGridCellCount() const { return OtherGridCells_; }
  TCell* GetCell(int index) const;
  // The cell named by "linkcell" of a cell that is no data cell; none otherwise.
  TCell* GetLinkedCell(const TCell& cell);
  TReport* GetLinkedReport(const TCell& cell);
  // Master and detail reports (report_master_detail.cpp). The "src" and "dest" values of the
  // "masterdetail" property (";" and "="; '' when absent).
  std::string GetMasterDetailSource() const;
  std::string GetMasterDetailDest() const;
  // The first non-empty master-detail destination of the reports the link-report cells show
  // (in placing order; unknown reports skipped); '' when none.
  std::string GetLinkedMasterPlanar();
  // "planarrpf" and "recno" of the parameter text (";" and "="), both needed: the record of
  // that report's record set copied into its detail report (recno -1 when it is no number).
  void CopyDataToDetailReport(const std::string& param);
  // The fields of record recNo of report name's record set go into the data cells of the report
  // its master-detail source names, matched by database field name; nothing when a report or
  // the record is missing.
  void CopyRecordToDetail(const std::string& name, int recNo);
  // Cells whose "linkcell" is set, keyed by that text (in placing order).
  const std::vector<std::pair<std::string, TCell*>>& LinkCellTargets() const {
    return LinkCellTargets_;
  }
  // Indexes into LinkCellTargets of the targets in the task's calculation order (report_links.cpp).
  // Built once, on the first call with targets present; targets the order does not hold are
  // left out. None before that, and again once a target is added or removed (so that the
  // indexes stay right).
  void BuildLinkCellOrder();
  const std::vector<int>* LinkCellOrder() const { return LinkCellOrder_.get(); }

  std::string GetDisplayName(bool nameFallback) const;
  // Color := property "Color", 0xFFFFFF when absent or no number.
  uint32_t ReadColor();
  uint32_t Color() const { return Color_; }
  bool HasIndicatorCodeHeader();
  virtual bool IsAuditDetailReport() const { return false; }
  bool IsViewReport() const { return Type == "RpType_View"; }
  bool IsPlanar() const { return Type == "planar"; }

  // ---- managers and drawing
  TReportDraw& GetDraw();
  bool HasDraw() const { return Draw_ != nullptr; }
  IReportExpMgr* GetExpMgr() const { return ExpMgr_.get(); }
  IReportAuditMgr* GetAuditMgr() const { return AuditMgr_.get(); }

  // ---- listeners
  void AddListener(bool queued, int kind, const core::TListener& listener);
  void RemoveListener(const core::TListener& listener);
  void AddNeedPaintListener(const core::TListener& listener);
  void AddDataChangeListener(const core::TListener& listener);
  void NotifyCellNeedPaint(const std::string& cellName);
  void NotifyCellDataChanged(const std::string& reference);
  core::TAsynListenerMgr* Listeners() const { return Listeners_.get(); }

  // The interface wrappers over the report and its cells watch this; it ends when the
  // report goes.
  TLifeWatch LifeWatch() const { return Life_.Watch(); }

  // ---- ICellReport
  std::string GetName() const override { return Name; }
  ICodeGroup* FindCodeGroup(const std::string& name) override;
  int GetCellDecimals(const TDataCell& cell) override;
  // The setting "NeedAdjust" ("true" in any case; false when absent).
  bool NeedAdjust() const override;
  bool GetBalanceFlag() const override { return BalanceFlag; }
  int GetUnitDecimals() const override { return UnitDecimals; }
  std::string CalcExp(const std::string& compiled) override;

 protected:
  // A report of that type word; the managers come from the engine's creators.
  explicit TReport(std::string type);
  virtual std::unique_ptr<TReportDraw> CreateDraw();

 private:
  // Removes a cell from the slots and lists and frees it.
  void RemoveCell(TCell* cell);
  // Frees the grid cells in order (at destruction, while every list still stands).
  void FreeGridCells();
  void ForgetCell(TCell* cell);
  // Adds a placed cell whose "linkcell" is set to LinkCellTargets.
  void NoteLinkCellTarget(TCell* cell);
  void PostNotice(int kind, const std::string& text);

  struct THeaderEntry {
    std::string Name;
    std::unique_ptr<TCell> Cell;
  };

  // The members every report has, made and freed as one piece (a task holds hundreds of
  // reports).
  struct TParts;
  struct TPartsDeleter {
    void operator()(TParts* parts) const;
  };
  std::unique_ptr<TParts, TPartsDeleter> Parts_;
  std::unique_ptr<core::TAsynListenerMgr> Listeners_;
  std::unique_ptr<IReportExpMgr> ExpMgr_;
  std::unique_ptr<IReportAuditMgr> AuditMgr_;
  std::unique_ptr<TReportDraw> Draw_;
  IReportHost* Host_;

  std::vector<THeaderEntry> Headers_;
  TFieldNameIndex DbFieldIndex_;
  std::vector<TDataCell*> DataCells_;
  int OtherGridCells_ = 0;
  // The grid's cells, in the order placed (GetCell). A cell taken out while a slot beyond a cut
  // still names it lingers apart until no slot does.
  std::vector<std::unique_ptr<TCell>> Cells_;
  std::vector<std::unique_ptr<TCell>> Lingering_;
  std::vector<std::pair<std::string, TCell*>> LinkCellTargets_;
  std::unique_ptr<std::vector<int>> LinkCellOrder_;

  TLifeToken Life_;
  int RowCount_ = 0, ColCount_ = 0;
  std::vector<TCell*> Grid_;  // RowCount_ x ColCount_, row by row
  uint32_t Color_ = 0xFFFFFF;
};

}  // namespace tw::model
