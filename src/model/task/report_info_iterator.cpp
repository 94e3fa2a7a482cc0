/*
 * Walks a task's report entries by index. HasNext does the moving and filtering, and Next merely
 * hands back what it found, so call HasNext exactly once per item.
 */
#include "model/task/report_info_iterator.h"

#include <algorithm>

#include "model/task/report_proxy.h"
#include "model/task/task.h"

namespace tw::model {

TReportInfoIterator::TReportInfoIterator(TTask& task, bool forward,
                                         std::vector<std::string> types)
    : core::TMyInterfacedObject(true),  // handed out counted: the last reference frees it
      Task_(&task),
      Forward_(forward),
      BackwardPos_(task.GetEntryCount() - 1),
      Types_(std::move(types)) {}

TReportInfoIterator::~TReportInfoIterator() = default;

bool TReportInfoIterator::Wanted(const TReportProxy& entry) const {
  return Types_.empty() || std::find(Types_.begin(), Types_.end(), entry.RptType) != Types_.end();
}

bool TReportInfoIterator::HasNext() {
  // Cleared first, so Next gives null once the walk has ended.
  Current_ = nullptr;
  if (Forward_) {
    while (ForwardPos_ < Task_->GetEntryCount()) {
      // The position moves on before the test, so a null or unwanted entry is not visited twice.
      TReportProxy* entry = Task_->GetEntry(ForwardPos_++);
      if (entry && Wanted(*entry)) {
        Current_ = entry;
        return true;
      }
    }
    return false;
  }
  while (BackwardPos_ >= 0) {
    TReportProxy* entry = Task_->GetEntry(BackwardPos_--);
    if (entry && Wanted(*entry)) {
      Current_ = entry;
      return true;
    }
  }
  return false;
}

void* TReportInfoIterator::Next() { return Current_; }

}  // namespace tw::model
