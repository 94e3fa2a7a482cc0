#pragma once
// The merge form "数据合并": cell by cell the user ticks the local cells that take the value
// another user submitted to the server. Cells the user may not write take the server value at
// once, without being listed.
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

// True after OK, when the ticked server values are written into the local sets.
bool ShowCombineDataDialog(model::TTask& task, model::TTaskDataSet& serverSets, model::TTaskDataSet& localSets);

}  // namespace tw::output
