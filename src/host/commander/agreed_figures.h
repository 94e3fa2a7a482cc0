#pragma once
// What the server last gave or took of each unit's figures: a digest of every data report's
// figures of the unit, kept per task, data set, period and unit when a download loaded them or a
// submission was accepted. Whether a unit's figures are unsubmitted is their digest now against
// that record; no flag of another road (another unit opened, a list cleared) enters it. A unit
// with no record is judged by the changes noted for it.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tw::model {
class TTask;
}

namespace tw::host {

// A unit of a task and data set, as the record keeps it.
struct TFiguresUnit {
  std::string task, dataset, bbq, id, type;
  std::string Key() const { return task + "\t" + dataset + "\t" + bbq + "\t" + id + "\t" + type; }
};

// The digest of each data report's figures of the unit (upper-cased report name; a report
// holding no row of the unit is left out). Formula cells and the row bookkeeping (audit marks,
// tags, submission date) are no figures. The record sets keep their current rows.
std::map<std::string, std::string> UnitFigureDigests(model::TTask& task, const std::string& bbq,
                                                     const std::string& id, const std::string& type);

class TAgreedFigures {
 public:
  // The unit's figures are the server's: as they are now, or as given (UnitFigureDigests when a
  // package was made of them); all reports, or only those named (the reports a submission sent).
  void Agree(model::TTask& task, const TFiguresUnit& unit, const std::vector<std::string>* reports = nullptr,
             const std::map<std::string, std::string>* figures = nullptr);
  // A change was noted while the unit was current (judges a unit without a record).
  void NoteChanged(const TFiguresUnit& unit) { noted_.insert(unit.Key()); }
  // The reports whose figures differ from the record (with a record), or every report holding
  // figures of a unit with a change noted; empty when the unit's figures are submitted. A unit
  // the task holds no figures of has none to submit.
  std::vector<std::string> ChangedReports(model::TTask& task, const TFiguresUnit& unit) const;
  bool Unsubmitted(model::TTask& task, const TFiguresUnit& unit) const { return !ChangedReports(task, unit).empty(); }

 private:
  std::map<std::string, std::map<std::string, std::string>> agreed_;
  std::set<std::string> noted_;
};

}  // namespace tw::host
