#pragma once
// An Excel import script read for the workbooks of one import: the definitions evaluated for
// the open workbook, the unit-code map and one section per report.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ref.h"
#include "output/excel/excel_import.h"
#include "output/excel/excel_script_text.h"
#include "output/excel/import_error_log.h"
#include "output/excel/kept_unit_rows.h"
#include "platform/xls/workbook.h"

namespace tw::model {
class ITask;
class IReport;
class IReportData;
class ICell;
}  // namespace tw::model

namespace tw::output {

// One report section: "[report=sheet]" and its lines.
struct TReport2Sheet {
  std::string reportName;
  std::string sheet;  // a sheet name, or a 0-based sheet index
  int line = 0;
  bool horizontal = false;
  std::string filter;
  std::string keyTerms;
  bool overwrite = true;
  bool overwriteInherited = true;
  TCellRanges reportCells;
  TCellRanges excelCells;

  // Pairs as far as both sides go (a validated script pairs every cell).
  int64_t PairCount() const { return std::min(reportCells.Count(), excelCells.Count()); }
  // Position of a report cell name (ASCII case ignored); -1 when the section does not map it.
  int64_t IndexOfReportCell(const std::string& name) const;
  // Smallest and largest 0-based row and column over the workbook cells (255 / 65535 / 0 when
  // the section has none).
  int MinRow() const { return excelCells.MinRow(65535); }
  int MaxRow() const { return excelCells.MaxRow(0); }
  int MinCol() const { return excelCells.MinCol(255); }
  int MaxCol() const { return excelCells.MaxCol(0); }
};

// Where the data of one section go.
struct TImportTarget {
  std::string period, unit, btype, unitName;
  bool acceptHidden = false;
  int section = 0;  // position among the sections
};

// The place a log entry names: the section's sheet, a cell name, row and column.
struct TLogPlace {
  std::string sheet, cell;
  int row = -1, column = -1;
};

// The used rows of a sheet: the index + 1 of the last row (below maxRows) holding text in
// columns 0 to 200, however many empty rows come before it; 1 when no row holds text.
int CountUsedRows(const xls::Sheet& sheet, int maxRows);

class TImportPace;

class TExcelScriptItem {
 public:
  explicit TExcelScriptItem(core::Ref<model::ITask> task);
  ~TExcelScriptItem();

  // Where the reading and the writing show their pace and read her cancel (none: nowhere).
  void SetPace(TImportPace* pace) { pace_ = pace; }
  // Reads the workbook (WorkbookError when it cannot) and the whole script for it. Evaluation
  // failures raise "计算" + line + "时，发生错误！"; a compile error raises as it is.
  void OpenFirst(const std::string& fileName, const std::vector<std::string>& lines);
  // Reads a further workbook: the definitions are evaluated again, the options, the [id]
  // section and the report sections stay.
  void OpenNext(const std::string& fileName, const std::vector<std::string>& lines);

  // The unit-code map (workbook code, ASCII case ignored, to task code and unit type).
  void AddIdMap(const std::string& workbookCode, const std::string& taskCode, const std::string& type = {});
  std::string MapId(const std::string& code) const;
  std::string MapBtype(const std::string& code, const std::string& type) const;
  // Mappings "task code[,type]=workbook code" from a file (also looked for in the task
  // folder's "_Resource\"); a missing file adds nothing.
  void LoadIdFile(const std::string& name);

  // ---- the run for the open workbook (excel_import_run.cpp, excel_import_rows.cpp)
  void SetCellFilter(TExcelCellFilter filter) { filter_ = std::move(filter); }
  // 0 no section, 1 done, 2 a workbook of another period, 3 the user declined another unit.
  int Execute();
  void GetChangedReports(std::vector<std::string>* list) const;
  // The rows of every report the runs changed put back as they were before the first run;
  // answers those reports' names.
  std::vector<std::string> PutBack() { return kept_.PutBack(); }
  const TImportExcelError& Errors() const { return errors_; }
  void LogError(const std::string& sheet, const std::string& cell, int row, int column,
                const std::string& value, uint8_t kind, const std::string& explanation);
  // The workbook cell's text; for a date cell a number that is no yyyymmdd date becomes
  // "YYYY-MM-DD" of the serial.
  std::string ReadCellText(const xls::Sheet& sheet, int column, int row, model::ICell& cell) const;
  // The code a text stands for in the cell's code group by its display format (-1: the cell's
  // "input.codeDisplayFormat"); '' when none.
  std::string CodeFromText(model::ICell& cell, const std::string& group, int format,
                           const std::string& value) const;
  // Padded with "-" to 8 characters; the current period when it is then not valid.
  std::string NormalizePeriod(const std::string& period) const;
  // The number in the cell's decimals, '' when it is none or too long for the cell.
  static std::string NormalizeNumber(const std::string& text, model::ICell& cell);
  static std::string ReportDisplayName(model::IReport& report);
  // Decisions about the rows a variable-length report holds for the unit.
  static constexpr int kAppendRows = 0, kReplaceRows = 1, kKeepRows = 2, kLeaveOut = -1;
  int DecideExistingData(model::IReport& report, const TReport2Sheet& section, bool hasRows,
                         bool replace, bool ask, bool unitExisted);
  // The choice box's answer (1 replace, 2 append, 4 cancel); remembered with "不再询问".
  int AskExistingData(const std::string& name);
  void ImportRows(const TImportTarget& target, const xls::Sheet& sheet, model::IReport& report,
                  const TReport2Sheet& section);
  // The greatest serial number among the unit's rows ('' without a serial cell).
  std::string MaxSerial(model::IReport& report, const TImportTarget& target);
  // The next serial number (200000, then + 49999999999, 16 digits) unless the current row
  // holds one already ('').
  std::string NextSerial(const std::string& serialCell, model::IReportData& data);

  const std::vector<std::unique_ptr<TReport2Sheet>>& Sections() const { return sections_; }
  const xls::Workbook& Workbook() const { return book_; }
  const std::string& FileName() const { return fileName_; }
  model::ITask& Task() const { return *task_; }

  std::string bbq, userid, btype, username;
  std::string overwrite = "true";
  std::string acceptinvis = "false";
  std::string mappedId;  // MapId(userid)

 private:
  struct IdEntry {
    std::string taskCode, type;
  };

  void OpenWorkbook(const std::string& fileName);
  // Index of the first line after the comment; the lines themselves (blank ones left out).
  size_t DefinitionsStart(const std::vector<std::string>& lines) const;
  void EvalDefinitions(const std::vector<std::string>& lines, size_t first);
  void EvalTaskItem(const std::string& item, const std::string& line);
  void ApplyUnitDefaults(bool fromCurrentUnit);
  void ReadIdLine(const std::string& line);
  void ReadSection(const std::vector<std::string>& lines, size_t* i);
  // The period the script's "bbq" rule takes from a file name (without its extension).
  std::string PeriodOfName(const std::string& baseName) const;
  // The workbook names the rule takes for the current period, of those a user has at hand:
  // the period itself and the name the export proposes ("" when neither).
  std::string TakenNames() const;

  // The section's sheet; nullptr when the workbook has none of its name, or several alike to it
  // (then *unclear is set).
  const xls::Sheet* SheetOf(const TReport2Sheet& section, bool* unclear) const;
  // The text with its "$excel[sheet][cell]" reference replaced; a sheet name several sheets
  // are alike to is logged.
  std::string WithExcelRef(std::string_view text);
  // Logs that several sheets are alike to the name, none taken; what for is said after.
  void LogUnclearSheet(const std::string& name, const std::string& loss);
  void MarkChanged(const std::string& report);
  bool Skipped(const std::string& report, const std::string& cell, bool acceptHidden);
  // Reads and converts the value of a report cell; false when the cell keeps its value (a
  // fixed report's cell whose value cannot be taken, any cell whose source holds no value).
  bool ConvertValue(const TLogPlace& place, const xls::Sheet& sheet, model::ICell& cell, int row,
                    int col, bool rows, bool isSerial, std::string* out);
  void ImportFixed(const TImportTarget& target, const xls::Sheet& sheet, model::IReport& report,
                   const TReport2Sheet& section);
  bool IsRowEmpty(const xls::Sheet& sheet, int index, const TReport2Sheet& section) const;
  bool PassesKeyTerms(const xls::Sheet& sheet, int index, const TReport2Sheet& section) const;
  bool PairPosition(const TReport2Sheet& section, int64_t k, int index, int* row, int* col) const;
  bool IsNewKey(const TImportTarget& target, const TReport2Sheet& section, int index,
                const xls::Sheet& sheet, const std::vector<std::string>& keyCells,
                model::IReport& report);
  bool IsNonLeafCode(const std::string& group, const std::string& value) const;
  // Writes pair k of the row; true when it numbered the row.
  bool WritePair(const TImportTarget& target, const xls::Sheet& sheet, model::IReport& report,
                 const TReport2Sheet& section, model::IReportData& data, int index, int64_t k,
                 bool autoSum, const std::string& codeCell);

  core::Ref<model::ITask> task_;
  xls::Workbook book_;
  std::string fileName_;
  std::string baseName_;
  std::string bbqRule_;  // the script's "bbq" expression as written
  std::map<std::string, IdEntry> idMap_;  // key upper-cased
  std::vector<std::unique_ptr<TReport2Sheet>> sections_;
  TExcelCellFilter filter_;
  TImportExcelError errors_;
  std::vector<std::string> changedReports_;
  TKeptUnitRows kept_;
  TImportPace* pace_ = nullptr;
  int keptAnswer_ = 0;
  std::string lastSerial_;
  bool serialIsKey_ = false;
};

// The lines of a script without its blank ones, trimmed.
std::vector<std::string> NonBlankLines(const std::vector<std::string>& lines);

}  // namespace tw::output
