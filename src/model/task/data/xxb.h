#pragma once
// TXXb: the reporting-unit information table of a task. Its record set holds one row per unit
// and report period ("BBQ", "USERID", "BTYPE", "OPTION", "SHTAG", "UPID", the cell fields with
// the unit name under "USERNAME", "SUBMITDATE"), indexed by "MAININDEX" (BBQ+USERID+BTYPE) and
// "TREEINDEX" (BBQ+UPID+USERID). The table also keeps the task's sorted list of report periods
// and hands out the walks over its units (bbh_browser.h).
#include <string>
#include <vector>

#include "core/ref.h"
#include "model/report/data_report.h"
#include "model/task/data/xxb_task.h"

namespace tw::core {
class IIterator;
}

namespace tw::model {

class IBbhBrowser;
class IDataset;

// The period fitted to the key width: cut or right-filled with "-" to 8 characters.
std::string MakeBbqKey(const std::string& bbq);

class TXXb : public TDataReport {
 public:
  TXXb();
  ~TXXb() override;

  IXxbTask* Task = nullptr;  // borrowed; set by the task when it loads the table
  std::string UserNameCell;

  // The named cell must be a data cell of the table, else raises "can not find data cell :" +
  // name; its field becomes "USERNAME".
  void SetUserNameCell(const std::string& name);

  // A walk over the units of a period. Raises "can not get the xxb's IDataset" when the task
  // keeps no record set for the table (or the table has no task).
  core::Ref<IBbhBrowser> GetBbhBrowser(const std::string& bbq);
  // A walk over the children of a parent unit in a period (same error).
  core::Ref<core::IIterator> GetChildrenIterator(const std::string& bbq, const std::string& upid);
  // The table's record set, made current on "MAININDEX"; raises as above.
  core::Ref<IDataset> RequireDataset();

  // The sorted period list.
  int GetBbqCount() const { return static_cast<int>(BbqList_.size()); }
  // The i-th period, '' outside 0..count-1.
  std::string GetBbq(int index) const;
  bool HasBbq(const std::string& bbq) const;
  // Inserts in sorted position and answers the index; "报表期已经存在！" when present.
  int AddBbq(const std::string& bbq);
  // Empties the list, then adds the options' "bbq" value (";" and "=" text) when it has one,
  // else the task's current period when there is one. The flag has no effect.
  void ResetBbqList(bool flag, const std::string& options);

  // The unit-code width of the keys (the task's, 18 without a task).
  int UseridLen() const;

 private:
  std::vector<std::string> BbqList_;
};

}  // namespace tw::model
