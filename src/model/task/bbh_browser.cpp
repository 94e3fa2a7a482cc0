/*
 * Reads units from the information table by moving the current row of its shared record set. The
 * browser confines itself to one period by comparing each row's period key with its own, and keeps
 * its own begin and end flags because the record set's ends are those of the whole table. The
 * children iterator searches by period and parent on "TREEINDEX" and remembers its row number, so
 * other users may move the record set between its steps.
 */
#include "model/task/bbh_browser.h"

#include <cstdlib>

#include "model/defs/dataset.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/data/xxb.h"

namespace tw::model {

void ReadBbhRow(IDataset& dataset, TBbh* bbh) {
  bbh->id = dataset.GetStringByName("USERID");
  bbh->name = FieldIfAny(dataset, "USERNAME");
  bbh->type_ = dataset.GetStringByName("BTYPE");
  bbh->upid = FieldIfAny(dataset, "UPID");
  bbh->bm = dataset.GetRecNo();
}

// ---- period browser

TBBhBrowser::TBBhBrowser(TXXb& xxb, const std::string& bbq)
    : core::TMyInterfacedObject(true),
      BbqKey_(MakeBbqKey(bbq)),
      Xxb_(xxb),
      Dataset_(xxb.RequireDataset()) {}

TBBhBrowser::~TBBhBrowser() = default;

void TBBhBrowser::First() { Bof_ = Eof_ = !Dataset_->Seek(BbqKey_); }

// A key search finds the first match, so the walk visits each row of the period to learn the last
// one, then returns to it by number.
void TBBhBrowser::Last() {
  int last = -1;
  for (bool found = Dataset_->Seek(BbqKey_); found; found = Dataset_->SeekNext(BbqKey_))
    last = Dataset_->GetRecNo();
  if (last < 0) {
    Bof_ = Eof_ = true;
    return;
  }
  Dataset_->SetRecNo(last);
  Bof_ = false;
  Eof_ = true;
}

// With two units left in the period, MoveBy(5) answers 2, sets Eof_ and clears Bof_. If no unit
// could be moved, the flag of the opposite end stays as it was.
int TBBhBrowser::MoveBy(int n) {
  if (n == 0) return 0;
  const int step = n > 0 ? 1 : -1;
  const int wanted = std::abs(n);
  int count = 0;
  while (count < wanted) {
    if (Dataset_->MoveBy(step) != step) break;
    // Rows of the next period end the walk; the record set stays on that row.
    if (MakeBbqKey(Dataset_->GetStringByName("BBQ")) != BbqKey_) break;
    ++count;
  }
  if (step < 0) {
    Bof_ = count < wanted;
    if (count > 0) Eof_ = false;
  } else {
    Eof_ = count < wanted;
    if (count > 0) Bof_ = false;
  }
  return step * count;
}

bool TBBhBrowser::Eof() { return Eof_ || Dataset_->Eof(); }
bool TBBhBrowser::Bof() { return Bof_ || Dataset_->Bof(); }
int TBBhBrowser::GetRecNo() { return Dataset_->GetRecNo(); }
bool TBBhBrowser::SetRecNo(int recNo) { return Dataset_->SetRecNo(recNo); }

// Bof_ and Eof_ are not touched, so after a Seek they still tell of the last First, Last or
// MoveBy.
bool TBBhBrowser::Seek(const std::string& id, const std::string& type_) {
  return Dataset_->Seek(MakeBbhKeyText(BbqKey_, id, type_, 8, Xxb_.UseridLen(), 1));
}

// The next call overwrites the returned record; copy it to keep it.
const TBbh& TBBhBrowser::GetBbh() {
  ReadBbhRow(*Dataset_, &Bbh_);
  return Bbh_;
}

// ---- children of a parent unit

TXxbChildrenIterator::TXxbChildrenIterator(TXXb& xxb, const std::string& bbq,
                                           const std::string& upid)
    : core::TMyInterfacedObject(true),
      Dataset_(xxb.RequireDataset()),
      ChildKey_(MakeBbqKey(bbq) + FitToWidth(upid, xxb.UseridLen(), ' ')) {}

TXxbChildrenIterator::~TXxbChildrenIterator() = default;

// Each call advances, so calling it twice without Next skips a child.
bool TXxbChildrenIterator::HasNext() {
  Dataset_->setTag("TREEINDEX");
  bool found;
  if (FirstCall_) {
    FirstCall_ = false;
    found = Dataset_->Seek(ChildKey_);
  } else {
    // Returns to the last child before searching on. If the first search failed, LastRecNo_ is
    // still -1 and later calls answer false.
    found = LastRecNo_ >= 0 && Dataset_->SetRecNo(LastRecNo_) && Dataset_->SeekNext(ChildKey_);
  }
  if (found) LastRecNo_ = Dataset_->GetRecNo();
  Dataset_->setTag("MAININDEX");
  return found;
}

// Reads whatever row is current, so call it right after a successful HasNext, before anything else
// moves the record set.
void* TXxbChildrenIterator::Next() {
  Dataset_->setTag("TREEINDEX");
  ReadBbhRow(*Dataset_, &Bbh_);
  Dataset_->setTag("MAININDEX");
  return &Bbh_;
}

// ---- the current unit

TCurrentBbhIterator::TCurrentBbhIterator(const TBbh& bbh)
    : core::TMyInterfacedObject(true), Bbh_(bbh) {}

TCurrentBbhIterator::~TCurrentBbhIterator() = default;

void* TCurrentBbhIterator::Next() {
  Pending_ = false;
  return &Bbh_;
}

}  // namespace tw::model
