#pragma once
// An Excel import script read for the workbooks of one import: the definitions evaluated for
// the open workbook, the unit-code map and one section per report.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "platform/xls/workbook.h"

namespace tw::model {
class ITask;
}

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
  std::vector<std::string> reportCells;
  std::vector<std::string> excelCells;

  int PairCount() const { return static_cast<int>(reportCells.size()); }
  // Position of a report cell name (ASCII case ignored); -1 when the section does not map it.
  int IndexOfReportCell(const std::string& name) const;
  // Smallest and largest 0-based row and column over the workbook cells (255 / 65535 / 0 when
  // the section has none).
  int MinRow() const;
  int MaxRow() const;
  int MinCol() const;
  int MaxCol() const;
};

class TExcelScriptItem {
 public:
  explicit TExcelScriptItem(core::Ref<model::ITask> task);
  ~TExcelScriptItem();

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

  core::Ref<model::ITask> task_;
  xls::Workbook book_;
  std::string fileName_;
  std::string baseName_;
  std::map<std::string, IdEntry> idMap_;  // key upper-cased
  std::vector<std::unique_ptr<TReport2Sheet>> sections_;
};

// The lines of a script without its blank ones, trimmed.
std::vector<std::string> NonBlankLines(const std::vector<std::string>& lines);

}  // namespace tw::output
