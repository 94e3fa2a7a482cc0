#pragma once
// The data grid's window of records: as many consecutive records of a variable-length report's
// rows as the grid has visible rows, copied into TRecord rows that the grid paints and edits.
// Paging reads further records before or after the window; posting writes a row back into the
// rows (IRpData2) and turns a new row into an appended or inserted record.
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "platform/vcl/string_list.h"

namespace tw::model {
class IRpData2;
}

namespace tw::view {

class TRpDataview;

// One window position: one text per field of the rows, in field order.
class TRecord : public vcl::TStringList {
 public:
  explicit TRecord(TRpDataview* owner) : Dataview(owner) {}

  // For a new row: the record it goes before; -1 or 0 appends it at the end.
  int InsertPos = -1;
  // The row's record; -1 for a new row that is not stored yet.
  int RecNo = -1;
  bool ShTag = true;
  std::string Option;
  TRpDataview* Dataview;

  // Every column text empty (a row without texts too). Hides the list's test for no entries.
  bool IsEmpty() const;
  bool IsNew() const { return RecNo == -1; }
};

// What the data view tells its grid while it deletes and posts records.
class TRpDataviewHooks {
 public:
  virtual ~TRpDataviewHooks() = default;
  virtual void BeforeDeleteRecord() {}
  virtual void AfterDeleteRecord() {}
  virtual void BeforePost(int /*row*/, bool /*isNew*/) {}
  virtual void AfterPost(int /*row*/, bool /*isNew*/) {}
};

class TRpDataview {
 public:
  explicit TRpDataview(TRpDataviewHooks* grid = nullptr);
  ~TRpDataview();
  TRpDataview(const TRpDataview&) = delete;
  TRpDataview& operator=(const TRpDataview&) = delete;

  // Binds other rows; the window keeps its rows until the next reload.
  void SetData(model::IRpData2* data);
  model::IRpData2* Data() const { return Data_.get(); }
  // Ignored without data or when unchanged; a full window fills its new positions.
  void SetCapacity(int n);
  int Capacity() const { return Capacity_; }
  int Filled() const { return Filled_; }
  int ColumnCount = 0;

  // The data changed: the grid reloads the window from the first record at its next paint.
  bool NeedsReload() const { return Reload_; }
  void RequestReload() { Reload_ = true; }
  // Sets the reload flag and asks the rows to sort again.
  void MarkChanged();

  // The entry at a position; the position one past the end appends a new row.
  TRecord& GetRecord(int position);
  // The position showing the record; -1 when it is not in the window.
  int FindRow(int recNo) const;
  // Reads the row's record again; false when the row has no record the data can find.
  bool RereadRow(int row);
  // The record before (or after) the one at a filled position, looking past the window's
  // edge into the data; -1 when there is none. The data's position is restored.
  int NeighbourRecNo(int position, bool before);

  void LoadFirstPage();
  void LoadLastPage();
  // Moves the window by n records (forward for n > 0); answers the records moved.
  int MoveBy(int n);
  int PageDown() { return MoveBy(Capacity_); }
  int PageUp() { return MoveBy(-Capacity_); }
  // Moves the window by n records stepping past the records in between without reading them
  // (a thumb drag over many pages); answers the records passed.
  int JumpBy(int n);
  // Reloads so that the record of the row stays at that position as far as records before it
  // exist; the last page when the row has no record.
  void ReloadFrom(int position);
  void ShowRecordFirst(int recNo);
  void ShowRecordLast(int recNo);
  // Walks the rows counting them; the data's position is restored.
  int CountRecords();
  // CountRecords, remembered until the rows change through this view or MarkChanged.
  int RecordCount();

  // A new empty row before the row at the position; answers where it now shows. On the last
  // position of a full window the window scrolls up by one, so that the new row shows directly
  // above the row it will precede.
  int InsertRecordAt(int position);
  // A new empty row after the filled rows (scrolling a full window up by one); answers its
  // position.
  int AddNewRowAtEnd();
  // Deletes the row's record (a new row only leaves the window) and fills a full window again.
  void DeleteRow(int position);
  // Stores the row; answers the position that now shows its record, -1 when the row was empty
  // and was deleted instead. A stored row whose record the data can no longer find shows
  // "error:1111" and raises the silent cancel: nothing is written and the row keeps its values.
  int PostRow(int position);

 private:
  void ReadRecord(TRecord& row);
  static void ClearRecord(TRecord& row, int columns);
  TRecord& TakeSpareAt(int position);
  // The record of the first (or last) filled row that has one; -1 when none has.
  int EdgeRecNo(bool last) const;
  int LoadForward(int n);
  int LoadBackward(int n);
  int Load(bool forwardFirst, int n);
  // Reads the data's current record into position 0 as the window's only filled row.
  void StartWindowAt();
  void WriteRow(const TRecord& row);

  TRpDataviewHooks* Grid_;
  bool Reload_ = true;
  int Filled_ = 0;
  int Capacity_ = 0;
  int CountCache_ = -1;
  std::vector<std::unique_ptr<TRecord>> Records_;
  core::Ref<model::IRpData2> Data_;
};

}  // namespace tw::view
