#pragma once
// The merge form "数据合并": cell by cell, and row by row of the lists, the user ticks what takes
// the side another user submitted to the server. Given the base (the unit's package this user
// saw), each line says who changed it since, and what only the server's side changed is ticked.
// Cells and lists the user may not write take the server's side at once, without being listed;
// computed cells are not listed either: the merged month is calculated afterwards.
#include <set>
#include <string>

namespace tw::model {
class TTask;
class TTaskDataSet;
class TDataCell;
}  // namespace tw::model

namespace tw::output {

inline constexpr const char* kCombineTemplate = "TFRMCOMEBINEDATA";
inline constexpr int kCombineSelectAll = 1001;
inline constexpr int kCombineSelectNone = 1002;
inline constexpr int kCombineTree = 1003;

// The record behind a cell node.
struct TCombineCellNode {
  model::TDataCell* Cell = nullptr;
  std::string ServerValue;
  std::string LocalValue;
  std::string ReportName;
};

// True after OK, when the ticked server values and rows are written into the local sets. The
// lists' rows are the current unit's. herReports, when given, names (upper-case) the reports whose
// local figures this user changed since the server gave or took them: another report's local
// figures are what the unit started from (a table carried from another period too), none of them
// this user's change, so every difference there is the server's.
bool ShowCombineDataDialog(model::TTask& task, model::TTaskDataSet& serverSets, model::TTaskDataSet& localSets,
                           model::TTaskDataSet* baseSets = nullptr, const std::set<std::string>* herReports = nullptr);

}  // namespace tw::output
