/*
 * Slides a window over the data's records and writes edited rows back. The first Filled_ entries
 * of Records_ show records or new rows; the entries after them are spares that get reused. Loading
 * finds the record at an edge of the window, positions the data there and reads outwards, so it
 * moves the data's current record. A new row lives only in the window, with RecNo -1, until
 * PostRow stores it and reloads around it.
 */
#include "view/grid/rp_dataview.h"

#include <algorithm>

#include "core/exception.h"
#include "model/defs/dataset.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"

namespace tw::view {

bool TRecord::IsEmpty() const {
  for (int i = 0; i < Count(); ++i)
    if (!Strings(i).empty()) return false;
  return true;
}

TRpDataview::TRpDataview(TRpDataviewHooks* grid) : Grid_(grid) {}

TRpDataview::~TRpDataview() = default;

void TRpDataview::SetData(model::IRpData2* data) {
  Data_ = core::Ref<model::IRpData2>(data);
  CountCache_ = -1;
}

void TRpDataview::MarkChanged() {
  Reload_ = true;
  CountCache_ = -1;
  if (Data_) Data_->Resort();
}

// --- window contents ---

void TRpDataview::ReadRecord(TRecord& row) {
  // Copies whatever record is current, so the data must be positioned before the call.
  row.Clear();
  for (int i = 0; i < ColumnCount; ++i) row.Add(Data_->GetStringByIndex(i));
  row.RecNo = Data_->GetRecNo();
  row.ShTag = Data_->GetShTag();
  row.Option = Data_->GetOption();
  row.InsertPos = -1;
}

void TRpDataview::ClearRecord(TRecord& row, int columns) {
  row.Clear();
  for (int i = 0; i < columns; ++i) row.Add("");
  row.RecNo = -1;
  row.ShTag = true;
  row.Option.clear();
  row.InsertPos = -1;
}

TRecord& TRpDataview::GetRecord(int position) {
  if (position == static_cast<int>(Records_.size())) Records_.push_back(std::make_unique<TRecord>(this));
  return *Records_.at(static_cast<size_t>(position));
}

int TRpDataview::FindRow(int recNo) const {
  // -1 marks new rows, so a search for it would wrongly match the first unsaved one.
  if (recNo == -1) return -1;
  for (int i = 0; i < Filled_; ++i)
    if (Records_[static_cast<size_t>(i)]->RecNo == recNo) return i;
  return -1;
}

bool TRpDataview::RereadRow(int row) {
  if (!Data_ || row < 0 || row >= Filled_) return false;
  TRecord& r = *Records_[static_cast<size_t>(row)];
  if (r.IsNew() || !Data_->SetRecNo(r.RecNo)) return false;
  ReadRecord(r);
  return true;
}

// Frees an entry and puts it at the position; the caller fills it and adjusts Filled_. With a full
// window of 5, position 4 takes entry 0, so the other rows move up and the first one leaves.
// Position 0 takes entry 4, so the others move down and the last one leaves. With room left, entry
// 4 is an unused spare and no row is lost.
TRecord& TRpDataview::TakeSpareAt(int position) {
  int donor = Capacity_ - 1;
  if (Filled_ >= Capacity_ && position >= Capacity_ - 1) donor = 0;
  std::unique_ptr<TRecord> spare;
  if (donor >= 0 && donor < static_cast<int>(Records_.size())) {
    spare = std::move(Records_[static_cast<size_t>(donor)]);
    Records_.erase(Records_.begin() + donor);
  } else {
    spare = std::make_unique<TRecord>(this);
  }
  position = std::clamp(position, 0, static_cast<int>(Records_.size()));
  Records_.insert(Records_.begin() + position, std::move(spare));
  return *Records_[static_cast<size_t>(position)];
}

// New rows are skipped because they have no record to position on; -1 makes the loaders start from
// the data's first or last record.
int TRpDataview::EdgeRecNo(bool last) const {
  for (int k = 0; k < Filled_; ++k) {
    const TRecord& r = *Records_[static_cast<size_t>(last ? Filled_ - 1 - k : k)];
    if (!r.IsNew()) return r.RecNo;
  }
  return -1;
}

int TRpDataview::NeighbourRecNo(int position, bool before) {
  if (!Data_ || position < 0 || position >= Filled_) return -1;
  // Inside the window the neighbouring row answers without touching the data; the answer is -1 if
  // that row is new.
  if (before && position > 0) return Records_[static_cast<size_t>(position - 1)]->RecNo;
  if (!before && position < Filled_ - 1) return Records_[static_cast<size_t>(position + 1)]->RecNo;
  const int saved = Data_->GetRecNo();
  int answer = -1;
  if (Data_->SetRecNo(Records_[static_cast<size_t>(position)]->RecNo)) {
    if (before) {
      Data_->Prior();
      if (!Data_->Bof()) answer = Data_->GetRecNo();
    } else {
      Data_->Next();
      if (!Data_->Eof()) answer = Data_->GetRecNo();
    }
  }
  Data_->SetRecNo(saved);
  return answer;
}

// --- moving ---

int TRpDataview::LoadForward(int n) {
  if (!Data_ || n <= 0) return 0;
  // Noted before reading, because a window that only fills up during this call is not a page turn.
  const bool wasFull = Capacity_ > 0 && Filled_ >= Capacity_;
  const int anchor = EdgeRecNo(true);
  if (anchor != -1) {
    if (!Data_->SetRecNo(anchor)) return 0;
    Data_->Next();
  } else {
    Data_->First();
  }
  int read = 0;
  while (read < n && !Data_->Eof() && Capacity_ > 0) {
    TRecord* row;
    if (Filled_ < Capacity_) {
      row = &GetRecord(Filled_);
      ++Filled_;
    } else {
      row = &TakeSpareAt(Capacity_ - 1);
    }
    ReadRecord(*row);
    ++read;
    Data_->Next();
  }
  if (wasFull && n == Capacity_ && read > 0 && read < n) {
    // The last page: only the rows just read stay, from the top.
    std::rotate(Records_.begin(), Records_.begin() + (Capacity_ - read), Records_.begin() + Capacity_);
    Filled_ = read;
    // Example: a full window of 10 pages down with 3 records left. It then holds 7 old rows and 3
    // new ones; the rotation brings the 3 to the top. The answer is 10, not 3, because the top row
    // moved on by 10 records.
    return Capacity_;
  }
  return read;
}

int TRpDataview::LoadBackward(int n) {
  if (!Data_ || n < 1) return 0;
  const int anchor = EdgeRecNo(false);
  if (anchor != -1) {
    if (!Data_->SetRecNo(anchor)) return 0;
    Data_->Prior();
  } else {
    Data_->Last();
  }
  if (Data_->Eof() || Data_->Bof()) return 0;
  int read = 0;
  while (read < n && !Data_->Bof() && !Data_->Eof() && Capacity_ > 0) {
    // Records arrive in reverse and each goes in at the top, so the rows end up in data order. A
    // full window loses its last row each time.
    ReadRecord(TakeSpareAt(0));
    Filled_ = std::min(Filled_ + 1, Capacity_);
    ++read;
    Data_->Prior();
  }
  return read;
}

// The other side only makes up the shortage: for n = 9 with 4 records ahead, 5 more are read from
// before the window.
int TRpDataview::Load(bool forwardFirst, int n) {
  int read = forwardFirst ? LoadForward(n) : LoadBackward(n);
  if (read < n) read += forwardFirst ? LoadBackward(n - read) : LoadForward(n - read);
  return read;
}

int TRpDataview::MoveBy(int n) { return n > 0 ? LoadForward(n) : LoadBackward(-n); }

int TRpDataview::JumpBy(int n) {
  const int from = EdgeRecNo(false);
  if (!Data_ || n == 0 || from == -1 || !Data_->SetRecNo(from)) return 0;
  const int moved = Data_->MoveBy(n);
  // Near the end of the data the window is filled up with earlier records, so the record reached
  // may show below the first row.
  if (moved != 0) ShowRecordFirst(Data_->GetRecNo());
  return moved;
}

void TRpDataview::LoadFirstPage() {
  Reload_ = false;
  // With no filled rows there is no edge record, so LoadForward starts at the first record.
  Filled_ = 0;
  LoadForward(Capacity_);
}

void TRpDataview::LoadLastPage() {
  Filled_ = 0;
  LoadBackward(Capacity_);
}

void TRpDataview::StartWindowAt() {
  ReadRecord(GetRecord(0));
  Filled_ = 1;
}

void TRpDataview::ReloadFrom(int position) {
  if (Data_ && position >= 0 && position < Filled_ && Capacity_ > 0) {
    const int recNo = Records_[static_cast<size_t>(position)]->RecNo;
    if (recNo != -1 && Data_->SetRecNo(recNo)) {
      // The record starts at position 0 and is pushed down by the rows loaded above it. For
      // position 3 and capacity 8 that is 1 row, then 3 above, then 4 below. With only 1 earlier
      // record it ends up at position 1.
      StartWindowAt();
      LoadBackward(position);
      Load(true, Capacity_ - Filled_);
      return;
    }
  }
  LoadLastPage();
}

void TRpDataview::ShowRecordFirst(int recNo) {
  if (!Data_ || recNo == -1 || Capacity_ == 0 || !Data_->SetRecNo(recNo)) return;
  StartWindowAt();
  Load(true, Capacity_ - 1);
}

void TRpDataview::ShowRecordLast(int recNo) {
  if (!Data_ || recNo == -1 || Capacity_ == 0 || !Data_->SetRecNo(recNo)) return;
  StartWindowAt();
  Load(false, Capacity_ - 1);
}

void TRpDataview::SetCapacity(int n) {
  n = std::max(n, 0);
  if (!Data_ || n == Capacity_) return;
  const bool wasFull = Capacity_ > 0 && Filled_ >= Capacity_;
  const int old = Capacity_;
  if (n < old) {
    // Shrinking drops rows from the bottom; the top row stays.
    if (static_cast<int>(Records_.size()) > n) Records_.resize(static_cast<size_t>(n));
    Filled_ = std::min(Filled_, n);
  } else {
    while (static_cast<int>(Records_.size()) < n) Records_.push_back(std::make_unique<TRecord>(this));
  }
  Capacity_ = n;
  if (n > old && wasFull) Load(true, n - old);
}

int TRpDataview::CountRecords() {
  if (!Data_) return 0;
  const int saved = Data_->GetRecNo();
  int count = 0;
  try {
    for (Data_->First(); !Data_->Eof(); Data_->Next()) ++count;
  } catch (...) {
    // The walk moves the current record, so it is put back on failure as well.
    Data_->SetRecNo(saved);
    throw;
  }
  Data_->SetRecNo(saved);
  return count;
}

int TRpDataview::RecordCount() {
  // Counting visits each record, so the result is kept; a value below 0 means it must be counted
  // again.
  if (CountCache_ < 0) CountCache_ = CountRecords();
  return CountCache_;
}

// --- changing ---

int TRpDataview::InsertRecordAt(int position) {
  if (Capacity_ == 0) return -1;
  position = std::clamp(position, 0, Capacity_ - 1);
  // Read before the entries are moved, since the position may show another row afterwards.
  const int before = position < Filled_ ? Records_[static_cast<size_t>(position)]->RecNo : -1;
  int at = position;
  if (Filled_ >= Capacity_ && position == Capacity_ - 1) {
    // Scroll up by one and show the new row above the row it goes before.
    Records_.push_back(std::move(Records_.front()));
    Records_.erase(Records_.begin());
    // For rows A B C D E at position 4 the entry of A goes to the back, giving B C D E and a free
    // one. The rotation swaps the last two, so the new row shows at 3, directly above E.
    at = std::max(Capacity_ - 2, 0);
    std::rotate(Records_.begin() + at, Records_.begin() + Capacity_ - 1, Records_.begin() + Capacity_);
  } else {
    TakeSpareAt(position);
  }
  TRecord& row = *Records_[static_cast<size_t>(at)];
  ClearRecord(row, Data_ ? Data_->GetFieldCount() : ColumnCount);
  Filled_ = std::min(Filled_ + 1, Capacity_);
  // Set after ClearRecord, which resets it to -1.
  row.InsertPos = before;
  return at;
}

int TRpDataview::AddNewRowAtEnd() {
  if (Capacity_ == 0) return -1;
  int at;
  if (Filled_ >= Capacity_) {
    TakeSpareAt(Capacity_ - 1);  // the window scrolls up by one
    at = Capacity_ - 1;
  } else {
    TakeSpareAt(Filled_);
    at = Filled_;
  }
  TRecord& row = *Records_[static_cast<size_t>(at)];
  ClearRecord(row, Data_ ? Data_->GetFieldCount() : ColumnCount);
  Filled_ = std::min(Filled_ + 1, Capacity_);
  // A pending reload would load the first page at the next paint and wipe out the new row.
  Reload_ = false;
  return at;
}

void TRpDataview::DeleteRow(int position) {
  if (position < 0 || position >= Filled_) return;
  const bool wasFull = Filled_ >= Capacity_;
  TRecord& row = *Records_[static_cast<size_t>(position)];
  if (Data_ && !row.IsNew() && Data_->SetRecNo(row.RecNo)) {
    if (Grid_) Grid_->BeforeDeleteRecord();
    Data_->Delete();
    CountCache_ = -1;
    if (Grid_) Grid_->AfterDeleteRecord();
  }
  auto entry = std::move(Records_[static_cast<size_t>(position)]);
  Records_.erase(Records_.begin() + position);
  // The emptied place goes to the back as a spare, so Records_ keeps its size.
  Records_.push_back(std::move(entry));
  --Filled_;
  // After deleting the top row the gap is filled from before the window if possible, otherwise
  // from after it.
  if (wasFull) Load(position != 0, 1);
}

void TRpDataview::WriteRow(const TRecord& row) {
  for (int i = 0; i < row.Count(); ++i) Data_->SetStringByIndex(i, row[i]);
  Data_->SetOption(row.Option);
  Data_->SetShTag(row.ShTag);
}

int TRpDataview::PostRow(int position) {
  if (!Data_ || position < 0 || position >= Filled_) return position;
  TRecord& row = *Records_[static_cast<size_t>(position)];
  if (row.IsEmpty()) {
    DeleteRow(position);
    return -1;
  }
  const bool isNew = row.IsNew();
  if (isNew) {
    // If the record to insert before can no longer be found, the new row is appended instead.
    if (row.InsertPos > 0 && Data_->SetRecNo(row.InsertPos))
      Data_->InsertRow();
    else
      Data_->AppendRow();
  } else {
    if (!Data_->SetRecNo(row.RecNo)) {
      // The record went away: writing here would change whatever record is current.
      win::MessageBox(nullptr, "error:1111", "", win::MB_OK);
      core::RaiseCancel();
    }
    Data_->ForwardOp33();
  }
  TRecord kept(this);
  bool haveKept = false;
  try {
    if (Grid_) Grid_->BeforePost(position, isNew);
    if (!isNew) {
      // The old values are kept so that a failed post can write them back; a new row has none.
      ReadRecord(kept);
      haveKept = true;
    }
    WriteRow(row);
    Data_->Post();
  } catch (...) {
    Data_->Cancel();
    if (haveKept) WriteRow(kept);
    Data_->ForwardOp34();
    throw;
  }
  if (isNew) CountCache_ = -1;
  const int recNo = Data_->GetRecNo();
  row.RecNo = recNo;
  row.InsertPos = -1;
  Data_->ForwardOp34();
  if (Grid_) Grid_->AfterPost(position, isNew);
  Data_->Post();
  ReloadFrom(position);
  const int shown = FindRow(recNo);
  // Reloading moved the data's current record, so it is put back on the stored one.
  if (shown >= 0) Data_->SetRecNo(recNo);
  return shown;
}

}  // namespace tw::view
