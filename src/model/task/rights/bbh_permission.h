#pragma once
// The permissions of a reporting unit over the task's data reports and their data cells: each
// report and each cell is hidden (0), readable (1) or writable (2). A set is filled from the
// server's permission text and written back to it; a second set attached as the limit holds the
// user's own permissions, and no level given through CanGrant exceeds it. An empty set means no
// permission applies: everything is visible and writable. UI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::model {

class ITaskReports;
class TBbhPermission;

inline constexpr uint8_t kLevelHidden = 0;
inline constexpr uint8_t kLevelRead = 1;
inline constexpr uint8_t kLevelWrite = 2;

// "N", "R", "W" (any case) give 0, 1, 2; any other text def.
uint8_t PermissionLevelOf(std::string_view letter, uint8_t def);
// "隐藏", "只读", "读写"; the colours grey C0C0C0, blue 0000FF, green 00FF00 (as RGB values).
std::string PermissionLevelCaption(uint8_t level);
uint32_t PermissionLevelColor(uint8_t level);

struct TCellPermission {
  std::string IdText;
  std::string Name;
  uint8_t Level = kLevelWrite;
};

class TReportPermission {
 public:
  TReportPermission(TBbhPermission& owner, std::string reportName);

  const std::string& ReportName() const { return ReportName_; }
  TBbhPermission& Owner() const { return *Owner_; }
  uint8_t Level = kLevelHidden;

  int CellCount() const { return static_cast<int>(Cells_.size()); }
  TCellPermission* GetCell(int index) const;
  // By cell name, any case; -1 / none.
  int IndexOfCell(std::string_view name) const;
  TCellPermission* FindCell(std::string_view name) const;
  TCellPermission& AddCell(std::string idText, std::string name, uint8_t level);
  void ClearCells() { Cells_.clear(); }
  // Every cell the owner may grant the level to gets it; when one did, the report too. The
  // number of cells set.
  int SetAllCells(uint8_t level);

 private:
  TBbhPermission* Owner_;
  std::string ReportName_;
  std::vector<std::unique_ptr<TCellPermission>> Cells_;
};

class TBbhPermission {
 public:
  explicit TBbhPermission(ITaskReports* task = nullptr) : Task_(task) {}
  ~TBbhPermission();
  TBbhPermission(const TBbhPermission&) = delete;
  TBbhPermission& operator=(const TBbhPermission&) = delete;

  void SetTask(ITaskReports* task) { Task_ = task; }
  // The limiting set (not owned), or none.
  void SetLimit(TBbhPermission* limit) { Limit_ = limit; }
  TBbhPermission* Limit() const { return Limit_; }

  // Clears, then reads the text's "table" and "cells" items over the task's data reports.
  void SetPermissionText(const std::string& text);
  std::string GetPermissionText() const;

  void Clear() { Reports_.clear(); }
  bool IsEmpty() const { return Reports_.empty(); }
  int ReportCount() const { return static_cast<int>(Reports_.size()); }
  TReportPermission* GetReport(int index) const;
  // By report name, any case; -1 / none.
  int IndexOfReport(std::string_view name) const;
  TReportPermission* FindReport(std::string_view name) const;
  TReportPermission& AddReport(const std::string& name);
  void DeleteReport(int index);

  bool IsReportVisible(std::string_view report) const;
  bool IsReportWritable(std::string_view report) const;
  bool IsCellWritable(std::string_view report, std::string_view cell) const;
  bool IsCellHidden(std::string_view report, std::string_view cell) const;
  uint32_t GetCellLevelColor(std::string_view report, std::string_view cell, uint32_t def) const;
  std::string GetCellLevelCaption(std::string_view report, std::string_view cell,
                                  const std::string& def) const;

  bool HasLimit() const { return Limit_ && !Limit_->IsEmpty(); }
  // True without a limit; else whether the limit holds the cell at the level or above.
  bool CanGrant(std::string_view report, std::string_view cell, uint8_t level) const;
  // Under a limit: hidden, read, write, hidden ... never above the limit's level.
  void CycleCellLevel(std::string_view report, std::string_view cell);
  // Reports and cells held by both sets take the greater level.
  void MergeMax(const TBbhPermission& other);
  // SetAllCells on every report; the number of reports whose cells were all set.
  int SetAllLevel(uint8_t level);
  // SetAllLevel with the letter's level ("W" by default); true when every report was all set.
  bool IsAllLevel(std::string_view letter);
  // SetAllCells on each listed report (comma-separated) that is held; true.
  bool SetReportsLevel(std::string_view reports, std::string_view letter);
  // The listed cells of a held report that may be granted take the level; true when no cell
  // changed.
  bool SetCellsLevel(std::string_view report, std::string_view cells, std::string_view letter);

 private:
  const TCellPermission* FindCell(std::string_view report, std::string_view cell) const;
  void ReadCells(const std::string& cellsText);

  ITaskReports* Task_;
  TBbhPermission* Limit_ = nullptr;
  std::vector<std::unique_ptr<TReportPermission>> Reports_;
};

}  // namespace tw::model
