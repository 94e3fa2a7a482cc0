#pragma once
// TRpLoadDataPackage: reads a data package into a task. The whole package is read and checked
// first (head, structures against the task's reports, every unit and report element, cut-off
// text); only then are the values written, so a damaged or mismatching package changes no
// report data. Hooks let the owner decide what is loaded, mapped, skipped or overwritten.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "core/text_loader.h"
#include "server/packages/bbh_counter.h"

namespace tw::core {
class IProgress;
class TStringMap;
}
namespace tw::model {
class ITask;
class IReport;
class IReportData;
}

namespace tw::server {

class TPackageText;
struct TDataPackageHead;

class TRpLoadDataPackage : public core::TTextLoader {
 public:
  using HeadCheck = std::function<void(TRpLoadDataPackage&, bool* cancel)>;
  // Asked for a report whose structure differs from the task's (its hash, or its cells' names,
  // types and ids) or that the task lacks (taskReport empty; the report is then left out).
  // answer: 0 leave the report out, 1 load it (each value goes to the cell of its data id, or
  // of its name in a package that tells no ids; a cell gone or of another type takes nothing
  // and is noted), 2 cancel the load; preset 1.
  using StructureQuestion = std::function<void(const std::string& packageReport,
                                               const std::string& taskReport, int* answer)>;
  using InfoRowQuestion = std::function<void(const std::string& id, const std::string& name,
                                             bool* answer, bool* askAgain)>;
  using UnitHook = std::function<void(std::string* id, const std::string& name,
                                      const std::string& upid, std::string* type,
                                      std::string* bbq, bool* skip)>;
  using ReportFilter = std::function<void(model::IReport&, bool* skip)>;
  using ExistingRowsQuestion = std::function<void(const std::string& bbq, bool* ask, int* mode,
                                                  model::IReport&, model::IReportData&)>;
  using ReportLoaded = std::function<void(model::IReport&)>;
  using UnitLoaded = std::function<void(const std::string& bbq, const std::string& id,
                                        const std::string& name, const std::string& upid,
                                        const std::string& type)>;
  using ValueHook = std::function<void(const std::string& bbq, bool* skip, std::string* value,
                                       int index, const std::string& cell,
                                       const std::string& report, const std::string& type,
                                       const std::string& id)>;

  TRpLoadDataPackage();
  ~TRpLoadDataPackage();

  // Reads the file (a name ending in ".SDT" is wholly compressed) into the task.
  void LoadFromFile(const std::string& fileName);
  // Reads only the head into the map ("Guid", "MajorVersion", "Caption", "Userid",
  // "UserName", "Bbq", "Upid"); a file without a valid head raises "非法数据包格式!".
  static void ReadHeadToMap(const std::string& fileName, core::TStringMap* map);

  core::Ref<model::ITask> Task;
  core::Ref<core::IProgress> Progress;
  // 1: a variable-length report's existing rows of the unit are removed first; 2: the report
  // is left out for that unit.
  int ExistingRowsMode = 1;
  bool AskExistingRows = true;
  bool InfoRowAnswer = false;
  bool AskInfoRowAgain = true;
  // Set by a hook: the data block ends at the next unit, whose identity is kept below.
  bool Stop = false;
  std::string StopId, StopName, StopType, StopUpid;

  HeadCheck OnHeadCheck;
  StructureQuestion OnStructureQuestion;
  InfoRowQuestion OnInfoRowQuestion;
  UnitHook OnUnit;
  ReportFilter OnReportFilter;
  ExistingRowsQuestion OnExistingRows;
  ReportLoaded OnReportLoaded;
  UnitLoaded OnUnitLoaded;
  ValueHook OnValue;

  // The head of the package being read.
  const TDataPackageHead& Head() const { return *head_; }
  // What the last load left out or cut, one line each (report, cell, value and why); each line
  // also goes to the progress log and the program's log.
  const std::vector<std::string>& Notes() const { return notes_; }
  const std::string& SubmitDateText() const { return submitDate_; }
  double SubmitDate() const { return submitDateValue_; }
  TBbhCounter& Counter() { return counter_; }

 private:
  struct Structure;
  struct PackageCell;
  struct Unit;
  struct ReportElement;
  struct CellElement;

  void Load(const std::string& bytes, bool structureOnly);
  void ReadStructureBlock(TPackageText& text);
  void CheckStructures();
  Structure* UsableStructure(const std::string& name);
  void ReadDataBlock(TPackageText& text, std::vector<Unit>* units);
  void ReadReportElement(TPackageText& text, const std::string& line, Unit* unit);
  void ReadCellElements(TPackageText& text, ReportElement* element);
  void ApplyUnit(Unit& unit);
  void ApplyFixed(Unit& unit, ReportElement& element, bool* skipUnit);
  void ApplyPlanar(Unit& unit, ReportElement& element, bool skipUnit);
  void StoreRowValues(Unit& unit, ReportElement& element, model::IReportData& data,
                      const std::vector<std::string>& fields);
  void ApplyCellElement(Unit& unit, ReportElement& element, CellElement& cell,
                        model::IReportData& data);
  // Whether the value goes into the cell: asks the value hook, then whether the cell (the one
  // the package entry maps to, when the package lists it) takes the value; a text too long is cut.
  // Every value left out but by the hook is noted with its cell and reason.
  bool PassValue(Unit& unit, ReportElement& element, const PackageCell* entry,
                 const std::string& cell, std::string* value);
  static bool SameCells(Structure& s);
  void Note(const std::string& line);
  void NoteValue(const Unit& unit, const std::string& place, const std::string& value,
                 const std::string& reason);

  std::unique_ptr<TDataPackageHead> head_;
  std::vector<std::unique_ptr<Structure>> structures_;
  std::vector<std::string> notes_;
  bool hasStructureBlock_ = false;
  TBbhCounter counter_;
  std::string submitDate_;
  double submitDateValue_ = 0;
};

}  // namespace tw::server
