#pragma once
// What the report data objects and their factories ask of their task. The task lives above
// them and implements this; a test can implement it over a few reports and record sets.
#include <string>

#include "core/ref.h"

namespace tw::model {

class IDataset;
class TDataReport;
class TReport;
struct TBbh;

class IReportDataTask {
 public:
  virtual ~IReportDataTask() = default;

  // The key of a unit row (period, unit code and type fitted to the key widths).
  virtual std::string MakeBbhKey(const std::string& bbq, const std::string& id,
                                 const std::string& type) = 0;
  // The data reports ("xxb", "basic", "planar") in the task's order; the report is loaded
  // when needed (none when it cannot be), the record set is the one the task defined for it.
  virtual int GetDataReportCount() = 0;
  virtual TDataReport* GetDataReport(int index) = 0;
  virtual core::Ref<IDataset> GetDataReportDataset(int index) = 0;
  // The current period and unit.
  virtual std::string GetCurrentBbq() = 0;
  virtual TBbh GetCurrentBbh() = 0;
  // Runs before a value of the report is written through a data object; the task's report
  // filter hook, when it has one.
  virtual void ReportFilter(TReport& report) = 0;
  // Copies the unit's row of data report index into the report's own in-memory values, or
  // empties them when the unit has no row.
  virtual void CopyRowToData(int index, const std::string& bbq, const TBbh& bbh) = 0;
};

}  // namespace tw::model
