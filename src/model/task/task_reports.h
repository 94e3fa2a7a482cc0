#pragma once
// What the permission sets and the lock processor ask of their task: its data reports in order
// and any report by name. The task lives above these classes and implements this.
#include <string>

namespace tw::model {

class TReport;

class ITaskReports {
 public:
  virtual ~ITaskReports() = default;
  // The data reports ("xxb", "basic", "planar") in the task's order.
  virtual int GetDataReportCount() = 0;
  // The name of data report index; '' outside the list.
  virtual std::string GetDataReportName(int index) = 0;
  // The task's report of that name (any case), loaded when needed; none when there is none.
  virtual TReport* FindReport(const std::string& name) = 0;
};

}  // namespace tw::model
