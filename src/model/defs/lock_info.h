#pragma once
// Lock state of the current reporting unit: the unit's own lock state ("lockbbh") and, per
// report, whether all its cells are locked and which single cells are. It reads and writes the
// lock text, a ";"-separated key=value text: "lockbbh=1;r1.allcell=false;r1.cells=A1,B2".
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::model {

// The lock entry of one report.
class TReportLockInfo {
 public:
  explicit TReportLockInfo(std::string_view reportName) : reportName_(reportName) {}

  const std::string& ReportName() const { return reportName_; }
  bool AllCells() const { return allCells_; }
  // A change of the flag empties the cell list.
  void SetAllCells(bool allCells);
  const std::vector<std::string>& Cells() const { return cells_; }
  // Cell names compare without regard to case; each is kept once.
  bool HasCell(std::string_view cell) const;
  void AddCell(std::string_view cell);
  void RemoveCell(std::string_view cell);
  // Neither all cells nor any single cell locked.
  void Unlock();

 private:
  std::string reportName_;
  bool allCells_ = false;
  std::vector<std::string> cells_;
};

class TBbhLockInfo {
 public:
  // Gives the names of all cells of a report joined by ",".
  using TAllCellsCallback = std::function<std::string(const std::string& reportName)>;

  TBbhLockInfo();
  ~TBbhLockInfo();
  TBbhLockInfo(const TBbhLockInfo&) = delete;
  TBbhLockInfo& operator=(const TBbhLockInfo&) = delete;

  // Replaces the whole state from a lock text and clears the modified flag. Never raises:
  // pairs that fit no rule are skipped. Report names are kept lower-cased.
  void SetText(std::string_view text);
  std::string GetText() const;
  const std::string& GetLockBbh() const { return lockBbh_; }

  // Adds the ","-separated cells to the report's locked cells.
  void LockCells(std::string_view report, std::string_view cells);
  // Removes the cells; a wholly locked report first becomes a list of all its cells (through
  // the callback), so the other cells stay locked.
  void UnlockCells(std::string_view report, std::string_view cells);
  void SetReportLock(std::string_view report, bool allCells);
  void UnlockReport(std::string_view report);
  void Clear();

  bool HasReport(std::string_view report) const { return FindReport(report) != nullptr; }
  bool IsCellLocked(std::string_view report, std::string_view cell) const;
  int ReportCount() const { return static_cast<int>(reports_.size()); }
  // nullptr outside the list / for a report without an entry.
  TReportLockInfo* ReportAt(int index) const;
  TReportLockInfo* FindReport(std::string_view report) const;

  bool Modified() const { return modified_; }
  void SetAllCellsCallback(TAllCellsCallback callback) { allCells_ = std::move(callback); }

 private:
  TReportLockInfo& Entry(std::string_view report);

  std::string lockBbh_;
  std::vector<std::unique_ptr<TReportLockInfo>> reports_;
  bool modified_ = false;
  TAllCellsCallback allCells_;
};

}  // namespace tw::model
