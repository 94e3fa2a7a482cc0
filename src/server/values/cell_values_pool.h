#pragma once
// TPACellValuesPool: answers formula questions the open task cannot answer itself — cells of
// other units and periods, fields of related tasks and other data sets, child sums, login
// information, server-computed values and the server's information table — and caches every
// answer. Its pre-processing evaluates the server-asking formulas once in collect-only mode
// and sends one batched request per kind of question (cell_values_preprocess.cpp). One pool
// per opened task; UI thread only.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tw::core {
class TStringMap;
}
namespace tw::model {
class TReport;
class TReportProxy;
class TTask;
}
namespace tw::engine {
class TRpParser;
class TTaskExpProvider;
struct TDataRec;
}

namespace tw::server {

class IValuesPoolHost;
class TRpServer;

// Orders texts as the key=value maps do: ASCII letters without regard to case.
struct TNoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// Request lines collected in collect-only mode, each under its cache key, every key once.
struct TKeyedLines {
  std::vector<std::string> keys, lines;
  std::set<std::string> seen;
  // False when the key is there already.
  bool Add(const std::string& key, const std::string& line);
  void Clear();
};

class TPACellValuesPool {
 public:
  // After a unit's server data were loaded into the open task for a formula (period, id, type,
  // and the reports the server's package actually brought, upper-cased: only those are the
  // server's figures now).
  std::function<void(const std::string&, const std::string&, const std::string&, const std::vector<std::string>&)>
      OnUnitDataLoaded;
  // Installs the five provider hooks of the task (see InstallHooks) and takes the host's
  // server. The pool must be destroyed, or the hooks replaced, before the task goes.
  TPACellValuesPool(IValuesPoolHost& host, model::TTask& task);
  ~TPACellValuesPool();
  TPACellValuesPool(const TPACellValuesPool&) = delete;
  TPACellValuesPool& operator=(const TPACellValuesPool&) = delete;

  // Empties every answer cache and pending list and clears the collect and pre-processed
  // flags; the started unit downloads are forgotten only with all. The failed task id and the
  // gathered formulas stay.
  void Clear(bool all);

  // The value text of a cell, or of an expression over cells, of a unit and period: "NULL"
  // when it is missing; untouched while the loading flag is clear.
  void GetCellValue(const std::string& period, const std::string& report,
                    const std::string& unitId, const std::string& unitType,
                    const std::string& spec, std::string& value);
  // Hook: the current unit's cell in another period ("NULL" when missing); always handled.
  void GetPeriodCellValue(const std::string& period, const std::string& report,
                          const std::string& spec, std::string& value, bool& handled);
  // A field of a related task (spec "alias@dataset") or of another data set, typed.
  void GetFieldValue(model::TTask* task, const std::string& spec, const std::string& report,
                     const std::string& key, const std::string& names, const std::string& period,
                     const std::string& unitId, const std::string& unitType, engine::TDataRec* result);
  void GetServerValue(const std::string& options, std::string& value);
  void GetLoginInfs(const std::string& name, std::string& value);
  void GetSumChildValue(const std::string& report, const std::string& cell, engine::TDataRec* result,
                        const std::string& filter);
  // extra may be none.
  void QueryXxb(const std::string& taskId, const std::string& period, const std::string& unitId,
                const std::string& unitType, const std::string& action,
                const core::TStringMap* extra, std::string& answer);
  // Keeps an information-table answer as QueryXxb would (SetPrebbq's previous period).
  void RememberXxbAnswer(const std::string& taskId, const std::string& period, const std::string& unitId,
                         const std::string& unitType, const std::string& action, const std::string& answer);
  // Values fetched ahead (inittc): a cell value under its cell-value key, a field of a related
  // task under its field-value key; Has* tells whether one is kept already.
  bool HasCellValue(const std::string& key) const { return cellValues_.count(key) > 0; }
  void RememberCellValue(const std::string& key, const std::string& value) { cellValues_[key] = value; }
  bool HasFieldValue(const std::string& key) const { return fieldValues_.count(key) > 0; }
  void RememberFieldValue(const std::string& key, const std::string& value) { fieldValues_[key] = value; }
  TRpServer* Server() const { return server_; }
  // Makes another unit's or period's rows of the entry's report available in the open task.
  void RequestUnitData(model::TReportProxy& entry, const std::string& period,
                       const std::string& unitId, const std::string& unitType,
                       const std::string& extra);

  // ---- pre-processing (cell_values_preprocess.cpp)
  // Runs Preprocess unless it ran already or the pool is collecting; the pool counts as
  // pre-processed afterwards also when it failed (the error goes on).
  void PreprocessOnce();
  // The collect pass, then the batches: cell and field values, login information, server
  // values, unit data, child sums.
  void Preprocess();
  // Scans the task (writing "AllExpFile.txt") or replays the gathered formulas or that file.
  void CollectFormulas();
  // Tests one formula pair; one that asks the server is evaluated and recorded.
  void ConsiderFormula(model::TReport& report, const std::string& infix,
                       const std::string& compiled);
  // Records the formula's "@-N" references; true when it has one.
  bool CollectPrevPeriodRefs(model::TReport& report, const std::string& infix);
  void RecordFormula(const std::string& reportName, const std::string& formula);
  void ReplayFormulas();
  // Writes the formula file beside and renames it into place.
  void SaveFormulaFile();
  std::string FormulaFileName() const;

  bool Preprocessed() const { return preprocessed_; }
  bool Collecting() const { return collecting_; }
  const std::vector<std::string>& GatheredReports() const { return allExpReports_; }
  const std::vector<std::string>& GatheredFormulas() const { return allExpFormulas_; }
  const std::set<std::string>& PrevPeriodRefs() const { return prevPeriodRefs_; }
  IValuesPoolHost& Host() const { return host_; }
  model::TTask& Task() const { return task_; }

 private:
  // Sets the provider's hooks to this pool's operations.
  void InstallHooks(engine::TTaskExpProvider& provider);
  // The loading flag of the host; the pool's operations do nothing while it is clear.
  bool Active() const;
  // GetCellValue on the task's own unit and period.
  void OwnCellValue(const std::string& report, const std::string& spec, std::string& value);
  // A value expression after substitution, evaluated on the information table.
  std::string EvaluateValueExpression(const std::string& text);
  // The cell-value server request for the lines: reply line i answers line i (unescaped; ''
  // past the reply's end); false when the request failed.
  bool AskCellValues(const std::string& period, const std::string& unitId,
                     const std::string& unitType, const std::vector<std::string>& lines,
                     std::vector<std::string>* values);
  // One unit download for the reports (joined by ","), loaded into the open task.
  void DownloadUnitData(const std::string& reports, const std::string& period,
                        const std::string& option, const std::string& unitId,
                        const std::string& unitType);
  // The batches of the pre-processing.
  void SendValueBatch();
  void SendLoginBatch();
  void SendServerValueBatch();
  void SendUnitDataBatch();
  void SendSumChildBatch();
  // The current unit's parameter text with the options.
  std::string CurrentParameters(const std::string& options);
  // Runs a pool command and answers its result; false for an "EXCEPTION " answer.
  bool RunCommand(const std::string& command, std::string* result);
  // Walks one report of the scan (cell_values_preprocess.cpp).
  void ScanReport(model::TReportProxy& entry, model::TReport& report);
  void ConsiderCellExps(model::TReport& report, bool rowsOnly);
  void VisitPlanarRows(model::TReportProxy& entry, model::TReport& report, bool withAudits);
  void ConsiderAudits(model::TReport& report);

  IValuesPoolHost& host_;
  model::TTask& task_;
  TRpServer* server_;
  std::unique_ptr<engine::TRpParser> parser_;

  using TValueMap = std::map<std::string, std::string, TNoCaseLess>;
  // Cell-value keys are lower-cased already.
  std::map<std::string, std::string> cellValues_;
  TValueMap fieldValues_, xxbAnswers_;
  // Login information by name and server values by options text; the batches send them in
  // this (sorted) order.
  TValueMap loginInfos_, serverValues_;
  TKeyedLines pendingCells_, pendingFields_;
  std::set<std::string> prevPeriodRefs_;
  std::set<std::string> requestedUnits_;
  std::vector<std::string> pendingUnitKeys_;
  std::set<std::string> pendingUnitSet_;
  std::string failedTaskId_;
  std::vector<std::string> sumChildKeys_, sumChildValues_;
  std::map<std::string, size_t> sumChildIndex_;
  bool collecting_ = false;
  bool preprocessed_ = false;
  bool recordedMark_ = false;  // the report being scanned recorded a formula
  const std::thread::id uiThread_ = std::this_thread::get_id();
  std::vector<std::string> allExpReports_, allExpFormulas_;
};

}  // namespace tw::server
