#pragma once
// TReportInfoIterator: a walk over the report entries of a task, forward or backward,
// filtered by report type words (none: every type). A backward walk covers the entries that
// existed when it was made; a forward one sees entries added meanwhile. Items are
// TReportProxy*.
#include <string>
#include <vector>

#include "core/interfaced_object.h"
#include "core/iterator.h"

namespace tw::model {

class TReportProxy;
class TTask;

class TReportInfoIterator : public core::TMyInterfacedObject, public core::IIterator {
 public:
  TReportInfoIterator(TTask& task, bool forward, std::vector<std::string> types);
  ~TReportInfoIterator() override;

  // Finds the next wanted entry; false at the end.
  bool HasNext() override;
  // The entry the last HasNext found.
  void* Next() override;

 private:
  bool Wanted(const TReportProxy& entry) const;

  TTask* Task_;
  bool Forward_;
  int ForwardPos_ = 0;
  int BackwardPos_;
  std::vector<std::string> Types_;
  TReportProxy* Current_ = nullptr;
};

}  // namespace tw::model
