/*
 * Ties the unit table to the record set its task keeps and holds the report periods as a sorted
 * list without duplicates. Lookups search that list by halves, so insertions must go through
 * AddBbq. Without a task the key width falls back to 18 and no current period is known, while
 * RequireDataset raises.
 */
#include "model/task/data/xxb.h"

#include <algorithm>

#include "core/exception.h"
#include "core/key_value.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/task/bbh_browser.h"

namespace tw::model {

// The width is that of the "BBQ" field: "202401" becomes "202401--".
std::string MakeBbqKey(const std::string& bbq) { return FitToWidth(bbq, 8, '-'); }

TXXb::TXXb() : TDataReport("xxb") {}
TXXb::~TXXb() = default;

void TXXb::SetUserNameCell(const std::string& name) {
  TDataCell* cell = FindDataCell(name);
  if (!cell) throw core::Exception("can not find data cell :" + name);
  // The unit name lives in "USERNAME" whatever field the cell's definition names.
  cell->FixFieldName("USERNAME");
  // The cell's field name has just changed, so the indexes are rebuilt before the cell is
  // recorded.
  RebuildIndexes();
  UserNameCell = name;
}

core::Ref<IDataset> TXXb::RequireDataset() {
  core::Ref<IDataset> dataset;
  if (Task) dataset = Task->GetReportDataset(Name);
  if (!dataset) throw core::Exception("can not get the xxb's IDataset");
  // Set on every call, since the record set belongs to the task and may stand on another tag.
  dataset->setTag("MAININDEX");
  return dataset;
}

core::Ref<IBbhBrowser> TXXb::GetBbhBrowser(const std::string& bbq) {
  return core::Ref<IBbhBrowser>(new TBBhBrowser(*this, bbq));
}

core::Ref<core::IIterator> TXXb::GetChildrenIterator(const std::string& bbq,
                                                     const std::string& upid) {
  return core::Ref<core::IIterator>(new TXxbChildrenIterator(*this, bbq, upid));
}

std::string TXXb::GetBbq(int index) const {
  if (index < 0 || index >= GetBbqCount()) return {};
  return BbqList_[index];
}

bool TXXb::HasBbq(const std::string& bbq) const {
  return std::binary_search(BbqList_.begin(), BbqList_.end(), bbq);
}

int TXXb::AddBbq(const std::string& bbq) {
  // With "202401" and "202403" in the list, "202402" goes between them and the answer is 1.
  auto at = std::lower_bound(BbqList_.begin(), BbqList_.end(), bbq);
  if (at != BbqList_.end() && *at == bbq) throw core::Exception("报表期已经存在！");
  const auto index = at - BbqList_.begin();
  BbqList_.insert(at, bbq);
  return static_cast<int>(index);
}

void TXXb::ResetBbqList(bool /*flag*/, const std::string& options) {
  // Emptied first, so AddBbq cannot meet a duplicate below.
  BbqList_.clear();
  const std::string bbq = core::GetParam(options, "bbq");
  if (!bbq.empty()) {
    AddBbq(bbq);
    return;
  }
  const std::string current = Task ? Task->GetCurrentBbq() : std::string();
  if (!current.empty()) AddBbq(current);
}

int TXXb::UseridLen() const { return Task ? Task->GetUseridLen() : 18; }

}  // namespace tw::model
