#pragma once
// TRpMakeDataPackage: writes the data of a task's units into a data package: the head with the
// task's identity, the structure of every report, and for each unit the iterator yields, its
// rows of every report with their values, memo cells and file cells.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "model/api/interface_types.h"
#include "server/packages/bbh_counter.h"

namespace vcl {
class TStream;
}
namespace tw::core {
class IIterator;
class IProgress;
}
namespace tw::model {
class ITask;
class IReport;
class IReportData;
struct TBbh;
}

namespace tw::server {

class TRpMakeDataPackage {
 public:
  // Hooks; each is optional.
  using ReportFilter = std::function<void(TRpMakeDataPackage&, model::IReport&, bool* skip)>;
  using UnitHook = std::function<void(TRpMakeDataPackage&, const std::string& id,
                                      const std::string& name, const std::string& bbq,
                                      const std::string& type, const std::string& upid,
                                      bool* skip)>;
  using RowHook = std::function<void(TRpMakeDataPackage&, model::IReport&, bool* skip,
                                     model::IReportData&)>;
  using AttrHook = std::function<void(TRpMakeDataPackage&, model::IReport&, std::string* attrs,
                                      const std::string& element)>;
  using ValueHook = std::function<void(TRpMakeDataPackage&, const std::string& unitId,
                                       const std::string& type, const std::string& report,
                                       const std::string& cell, int index, std::string* value,
                                       const std::string& bbq)>;
  using HeadHook = std::function<void(TRpMakeDataPackage&, std::string* text)>;

  TRpMakeDataPackage();
  virtual ~TRpMakeDataPackage();

  // Writes the package into a new file beside fileName and renames it over fileName when
  // complete (core::WriteWholeFile: on the disk before it counts as written, unless it is a
  // temporary file of this process); a failure or cancel leaves an older file as it was. A name
  // ending in ".SDT" writes the wholly compressed structure file.
  void SaveToFile(const std::string& fileName);
  // Writes the package into the stream; raises "没有数据被打包!" when no unit was written.
  void SaveToStream(vcl::TStream& stream);
  // The head's task key lines (guid, majorVersion, userid, username, upid, caption, bbq).
  virtual void GetTaskHead(std::string* text);
  // Appends the records of the file cells left out of the package (nothing for a null list).
  void GetSeparateCellFiles(std::vector<std::string>* list) const;

  core::Ref<model::ITask> Task;
  core::Ref<core::IProgress> Progress;
  // Yields model::TBbh pointers.
  core::Ref<core::IIterator> Units;
  bool Zip = true;
  bool StructureOnly = false;
  bool SkipHiddenCells = false;
  bool KeepAllFilesInPackage = true;
  // 0 aborts on an unaudited unit, 1 asks, 2 and above write every unit.
  int AuditMode = 2;
  bool AskOnAudit = true;
  bool AuditAnswer = true;
  bool UseDisplayValues = false;
  int PresetUnitCount = 0;
  // Task id of separate cell-file records; empty means "<guid>.<majorVersion>".
  std::string TaskIdText;

  ReportFilter OnReportFilter;
  UnitHook OnUnit;
  RowHook OnRow;
  AttrHook OnAttributes;
  ValueHook OnCellValue;
  HeadHook OnHead;

  int PackedCount() const { return packedCount_; }
  TBbhCounter& Counter() { return counter_; }

 private:
  struct ReportLayout {
    core::Ref<model::IReport> report;
    std::vector<model::TRpDataCellInfo> cells;
    bool gather = false;
  };

  void WriteHead(std::string* out);
  void WriteStructure(std::string* out);
  void WriteData(std::string* out);
  void WriteUnit(std::string* out, const model::TBbh& unit);
  bool PassesAudit(model::IReportData& xxb, const model::TBbh& unit);
  void WriteFixedReport(std::string* out, ReportLayout& layout, const model::TBbh& unit);
  void WritePlanarReport(std::string* out, ReportLayout& layout, const model::TBbh& unit);
  std::string ReadValue(model::IReportData& data, ReportLayout& layout, int index,
                        const model::TBbh& unit, bool fixed);
  bool IsHidden(model::IReport& report, const std::string& cell);
  void WriteMemoCell(std::string* out, ReportLayout& layout, int index, model::IReportData& data);
  void WriteFileCell(std::string* out, ReportLayout& layout, int index, model::IReportData& data,
                     const model::TBbh& unit);
  void Flush(std::string* out);

  TBbhCounter counter_;
  std::vector<std::string> separateFiles_;
  int packedCount_ = 0;
  std::string bbq_;
  std::string unitName_;
  std::vector<ReportLayout> layouts_;
  // Where the text goes while it is written: compressed or plain, in blocks.
  std::function<void(std::string_view)> sink_;
};

}  // namespace tw::server
