#pragma once
// The task's lock processor: turns the operators of a lock document into a lock tree for the
// current reporting unit (unit, reports, cells) and answers, per cell and per report, whether
// it is locked and by whom. The lock mode of the lock text overrides the tree: "0" nothing is
// locked, "1" everything is locked by the mode operator. UI thread only.
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tw::model {

class ITaskReports;
class TLockInfoTextParser;

// The answer for one cell.
struct TLockStatus {
  bool Locked = false;
  std::string OperatorId;
  std::string OperatorName;
};

struct TCellLockInfo {
  std::string IdText;
  bool Locked = false;
  std::string OperatorId, OperatorName;
};

// Names compare without regard to case.
struct TNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

class TRpLockInfo {
 public:
  explicit TRpLockInfo(std::string name) : ReportName(std::move(name)) {}
  // none for an id not held.
  TCellLockInfo* FindCell(const std::string& idText);
  // Adds an entry unless the id is held: a cell id keeps its first entry.
  void AddCell(TCellLockInfo cell);
  int CellCount() const { return static_cast<int>(Cells_.size()); }

  std::string ReportName;
  bool Locked = false;
  std::string OperatorId, OperatorName;

 private:
  std::map<std::string, TCellLockInfo> Cells_;
};

class TBbhLockInfo2 {
 public:
  TRpLockInfo* FindReport(const std::string& name);
  int ReportCount() const { return static_cast<int>(Reports_.size()); }
  // In name order; none outside the list.
  TRpLockInfo* GetReport(int index);
  TRpLockInfo& EnsureReport(const std::string& name);

  bool Locked = false;
  std::string OperatorId, OperatorName;

 private:
  std::map<std::string, std::unique_ptr<TRpLockInfo>, TNameLess> Reports_;
};

class TRpLockProcessor {
 public:
  TRpLockProcessor();
  ~TRpLockProcessor();
  TRpLockProcessor(const TRpLockProcessor&) = delete;
  TRpLockProcessor& operator=(const TRpLockProcessor&) = delete;

  // None is ignored for both.
  void SetTask(ITaskReports* task);
  // The operator list (not owned; it must outlive the processor's use of it).
  void SetOperators(const TLockInfoTextParser* operators);
  // The first three ";"-separated items of a lock text: mode, operator id, operator name.
  void SetMode(const std::string& mode, const std::string& operatorId,
               const std::string& operatorName);
  // An empty tree when task and operators are set and there is none yet.
  void EnsureLockInfo();
  // A fresh tree (when there is one) filled from the operators.
  void Rebuild();

  TLockStatus GetLockStatus(const std::string& reportName, const std::string& idText) const;
  bool IsCellLocked(const std::string& reportName, const std::string& idText) const {
    return GetLockStatus(reportName, idText).Locked;
  }
  // 0 every data cell locked, 1 some, 2 none (also for a missing report or one without data
  // cells).
  int GetReportLockState(const std::string& reportName) const;

  const std::string& Mode() const { return Mode_; }
  const std::string& ModeOperatorId() const { return ModeOperatorId_; }
  const std::string& ModeOperatorName() const { return ModeOperatorName_; }
  TBbhLockInfo2* LockInfo() const { return LockInfo_.get(); }

 private:
  void FillFromOperators();
  void ApplyUnitDefault();

  std::string Mode_, ModeOperatorId_, ModeOperatorName_;
  std::unique_ptr<TBbhLockInfo2> LockInfo_;
  ITaskReports* Task_ = nullptr;
  const TLockInfoTextParser* Operators_ = nullptr;
};

}  // namespace tw::model
