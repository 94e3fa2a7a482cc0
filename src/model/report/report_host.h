#pragma once
// What a report, its drawing and its context cells ask of the task that owns them. The task
// lives above the model's report classes, so the report declares this narrow interface and the
// task implements it and installs it (TReport::SetHost). Every answer has a sound default here,
// so a report built in code works without a task: no other reports, no code groups, no record
// sets, no locks, no permissions, formulas give nothing.
#include <cstdint>
#include <functional>
#include <string>

namespace win {
struct Picture;
}

namespace tw::model {

class ICodeGroup;
class TDataCell;
class IDataset;
class TCellFactory;
class TContextCell;
class TQsCache;
class TReport;

class IReportHost {
 public:
  virtual ~IReportHost() = default;

  // The task's loaded report of that name (names without regard to case), or none.
  virtual TReport* FindReport(const std::string& name) {
    (void)name;
    return nullptr;
  }
  // The task's code group of that name, or none; never raises.
  virtual ICodeGroup* FindCodeGroup(const std::string& name) {
    (void)name;
    return nullptr;
  }
  // The task's cell factory; none makes the report use the built-in kinds.
  virtual const TCellFactory* CellFactory() { return nullptr; }
  // The record set the task keeps for a report name, or none.
  virtual IDataset* ReportDataset(const std::string& reportName) {
    (void)reportName;
    return nullptr;
  }
  // The name of the unit information table and its user-name cell ('' without them).
  virtual std::string XxbName() { return {}; }
  virtual std::string UserNameCell() { return {}; }
  // The kind text the task records for a report (empty, "RpType_View", ...).
  virtual std::string ReportKind(const std::string& reportName) {
    (void)reportName;
    return {};
  }
  // A task option by name ('' when absent).
  virtual std::string GetOption(const std::string& name) {
    (void)name;
    return {};
  }
  // The task folder, no trailing separator ('' without a task).
  virtual std::string TaskFolder() { return {}; }
  // Position of a "report->cell" name in the task's calculation order; -1 when absent.
  virtual int CalcOrderPosition(const std::string& name) {
    (void)name;
    return -1;
  }
  // The host answered "true" to "GetStates initdone".
  virtual bool IsHostInitDone() { return false; }

  // Formulas of a report: compile an infix text ('' when it does not compile), evaluate a
  // compiled text formatted for its result type ('' for null or any failure).
  virtual std::string CompileExp(TReport& report, const std::string& infix) {
    (void)report;
    (void)infix;
    return {};
  }
  virtual std::string EvaluateCompiled(TReport& report, const std::string& compiled) {
    (void)report;
    (void)compiled;
    return {};
  }
  // The task's evaluation flag; answers the previous value.
  virtual bool SetEvaluating(bool on) {
    (void)on;
    return false;
  }
  // The task's and the report's macros ("@rpt" ...) expanded in a text, values in double
  // quotes when quote is set.
  virtual std::string ExpandMacros(TReport& report, const std::string& text, bool quote) {
    (void)report;
    (void)quote;
    return text;
  }
  // Decimals a number cell shows.
  virtual int GetCellDecimals(TReport& report, const TDataCell& cell);
  // GetCellDecimals for a walk over the report's cells that changes nothing in between (a
  // record-set definition), with what holds for every cell asked once; empty when every cell
  // shows its own decimals.
  virtual std::function<int(const TDataCell&)> CellDecimalsOfWalk(TReport& report);

  // Whether a report's formulas run when all are calculated: it is shown, or it is calculated
  // with a shown linked report (the option "needCalcHideRpt" calculates hidden ones too).
  virtual bool IsReportVisible(TReport& report);
  virtual bool CalcWithLinkedReports(TReport& report) {
    (void)report;
    return false;
  }

  // Cells as the task judges them. Visible: the cell-invisible condition does not give "F".
  virtual bool IsCellVisible(TReport& report, const std::string& cellName) {
    (void)report;
    (void)cellName;
    return true;
  }
  virtual bool CanEditCell(TReport& report, const std::string& cellName) {
    (void)report;
    (void)cellName;
    return true;
  }
  // Unit permissions: the cell's content is hidden from the unit.
  virtual bool IsCellHiddenByPermission(const std::string& reportName,
                                        const std::string& cellName) {
    (void)reportName;
    (void)cellName;
    return false;
  }
  // While permissions are edited: the level caption (def when none) and colour of a cell.
  virtual std::string CellLevelCaption(const std::string& reportName,
                                       const std::string& cellName, const std::string& def) {
    (void)reportName;
    (void)cellName;
    return def;
  }
  virtual uint32_t CellLevelColor(const std::string& reportName, const std::string& cellName) {
    (void)reportName;
    (void)cellName;
    return 0;
  }
  // The recently used codes of a cell, and remembering one.
  virtual std::string GetCellCodeMRU(TContextCell& cell) {
    (void)cell;
    return {};
  }
  virtual void AddCellCodeMRU(TContextCell& cell, const std::string& code) {
    (void)cell;
    (void)code;
  }

  // ---- file cells
  // The picture of a file (system path), loaded into the task's cache on first use; none when
  // it does not load.
  virtual const win::Picture* CachedCellPicture(const std::string& path) {
    (void)path;
    return nullptr;
  }
  // The picture an empty picture (G) or attachment (A) cell shows; none.
  virtual const win::Picture* GetEmptyCellPicture(char type) {
    (void)type;
    return nullptr;
  }
  // Asks for the stored file of a cell that has no local copy (its key, the report's name).
  virtual void RequestCellFile(const std::string& fileKey, const std::string& reportName) {
    (void)fileKey;
    (void)reportName;
  }

  // The task's data-fetch cache (none without a task), and the task's one-time prefetch of the
  // data fetches of its formulas, which runs before the first fetch.
  virtual TQsCache* QsCache() { return nullptr; }
  virtual void PrefetchQsData() {}

  // Colours and display switches of the task.
  virtual uint32_t AuditErrColor() { return 255; }
  virtual uint32_t AuditInfColor() { return 0xFFFF; }
  virtual bool ShowInitReportColor() { return true; }
  virtual bool ShowForbiddenEditCellBg() { return true; }
  virtual bool ShowLockState() { return true; }

  // Locks: the lock processor with lock operators exists; its mode operator id and lock mode
  // ("1" every cell, "2" by cell); a cell locked by the processor (by its id text) and by the
  // unit's lock information (by its position name).
  virtual bool HasLockProcessor() { return false; }
  virtual std::string LockModeOperatorId() { return {}; }
  virtual std::string LockMode() { return {}; }
  virtual bool IsCellLockedByProcessor(const std::string& reportName, const std::string& idText) {
    (void)reportName;
    (void)idText;
    return false;
  }
  virtual bool HasLockInfo() { return false; }
  virtual bool IsCellLockedByLockInfo(const std::string& reportName,
                                      const std::string& cellName) {
    (void)reportName;
    (void)cellName;
    return false;
  }
};

// The host a report uses before a task installs its own: every default above.
IReportHost& DefaultReportHost();

}  // namespace tw::model
