#pragma once
// The rows a unit has in the record sets of reports, kept before an import first changes each
// report and put back when the import is stopped: what she stopped changes nothing.
#include <string>
#include <vector>

#include "core/ref.h"

namespace tw::model {
class ITask;
}

namespace tw::output {

class TKeptUnitRows {
 public:
  explicit TKeptUnitRows(core::Ref<model::ITask> task);
  ~TKeptUnitRows();
  TKeptUnitRows(const TKeptUnitRows&) = delete;
  TKeptUnitRows& operator=(const TKeptUnitRows&) = delete;

  // Keeps the unit's rows of the report as they are now; a report kept already for the unit
  // keeps its first rows. An unknown report, or one without record set, keeps nothing.
  void Keep(const std::string& report, const std::string& period, const std::string& unit, const std::string& btype);
  // The same of every data report (a unit about to be added brings rows into many of them).
  void KeepAll(const std::string& period, const std::string& unit, const std::string& btype);
  // The kept reports' rows of their unit are the kept ones again: rows kept that are still
  // there as they were stay (with the files they name), the others go and the kept ones come
  // back. Answers the names of the reports. Nothing is kept afterwards.
  std::vector<std::string> PutBack();

 private:
  struct Kept;
  core::Ref<model::ITask> task_;
  std::vector<Kept> kept_;
};

}  // namespace tw::output
