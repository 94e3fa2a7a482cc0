#pragma once
// What the report builder asks of its task.
#include <memory>
#include <string>

#include "core/ref.h"

namespace tw::model {

class IReport;
class IReportHost;
class TReport;

// What the builder asks of its task.
class IBuilderTask {
 public:
  virtual ~IBuilderTask() = default;
  virtual bool HasReport(const std::string& name) = 0;
  // The host new reports get (its cell factory makes the cells).
  virtual IReportHost* ReportHost() = 0;
  // Takes the report as one made at run time; answers the IReport of its new entry.
  virtual core::Ref<IReport> AddRuntimeReport(std::unique_ptr<TReport> report) = 0;
};

}  // namespace tw::model
