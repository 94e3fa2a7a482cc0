#pragma once
// What the reporting-unit information table (TXXb) asks of its task.
#include <string>

#include "core/ref.h"

namespace tw::model {

class IDataset;

// What the information table asks of its task. The task implements it and sets TXXb::Task when
// it loads the table.
class IXxbTask {
 public:
  virtual ~IXxbTask() = default;
  // The record set the task keeps for a report name; empty when there is none.
  virtual core::Ref<IDataset> GetReportDataset(const std::string& name) = 0;
  // The current report period ('' when none is selected).
  virtual std::string GetCurrentBbq() = 0;
  // Task option "useridLen" (default 18).
  virtual int GetUseridLen() = 0;
};

}  // namespace tw::model
