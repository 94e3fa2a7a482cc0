#pragma once
// TUnitRowWalk: a walk over the rows of a planar report whose key begins with a given key (the
// rows of one unit), with the report's formulas reading the row walked. The task's row
// searches (WEXIST, WSAME) and the conditional count of the formula context use it. The
// record set's position and the report's formula data source are put back when the walk is
// destroyed, however it ends. The search operations themselves are members of TTask.
#include <string>
#include <vector>

namespace tw::model {

class IDataset;
class IReportExpMgr;
class IRpData;
class TReportProxy;
class TTask;

class TUnitRowWalk {
 public:
  TUnitRowWalk(TTask& task, TReportProxy& entry);
  ~TUnitRowWalk();
  TUnitRowWalk(const TUnitRowWalk&) = delete;
  TUnitRowWalk& operator=(const TUnitRowWalk&) = delete;

  // The report is planar and has its record set, formula manager and rows.
  bool Active() const { return Rows_ != nullptr; }
  // The record the set stood on when the walk began (-1 for none).
  int StartRecNo() const { return StartRecNo_; }
  // The record numbers of the rows whose key begins with key, in key order; listed before
  // any row is visited, so formulas that move the record set cannot disturb a walk.
  std::vector<int> RowsOfKey(const std::string& key);
  // Makes the record the row walked; false when it does not exist.
  bool GoTo(int recNo);
  // A field of the row walked without blanks at either end.
  std::string Field(const char* name);
  // A compiled formula of the report for the row walked, formatted for its result type; ''
  // for an error.
  std::string Evaluate(const std::string& compiled);

 private:
  TTask& Task_;
  TReportProxy& Entry_;
  IDataset* Rows_ = nullptr;
  IReportExpMgr* Mgr_ = nullptr;
  IRpData* OldData_ = nullptr;
  int StartRecNo_ = -1;
};

}  // namespace tw::model
