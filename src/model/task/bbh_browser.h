#pragma once
// Walks over the units of the information table (TXXb): the browser over the units of one
// period, the iterator over the children of a parent unit, and the one-unit iterator over the
// task's current unit. They share the table's record set with the task and every other user, so
// a walk moves the table's current row. Items are TBbh records owned by the walk.
#include <string>

#include "core/interfaced_object.h"
#include "core/guid.h"
#include "core/iterator.h"
#include "core/ref.h"
#include "model/defs/task_vocabulary.h"

namespace tw::model {

class IDataset;
class TXXb;

class IBbhBrowser : public virtual core::IInterface {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{550123AE-737B-4468-999C-A33C5DCFCE96}");

  // Positions on the first unit of the period; Bof and Eof both true when it has none.
  virtual void First() = 0;
  // Positions on the last unit of the period; Eof is then true (Bof false) while standing on it.
  virtual void Last() = 0;
  // Moves up to n units within the period; answers the units moved, signed. A step that leaves
  // the period stops the walk with the record set on that row.
  virtual int MoveBy(int n) = 0;
  virtual int Next() { return MoveBy(1); }
  virtual int Prior() { return MoveBy(-1); }
  virtual bool Eof() = 0;
  virtual bool Bof() = 0;
  virtual int GetRecNo() = 0;
  virtual bool SetRecNo(int recNo) = 0;
  // True when the unit's row of the period exists (the record set stands on it).
  virtual bool Seek(const std::string& id, const std::string& type_) = 0;
  // The unit of the current row (id, name, type, parent, row number), kept by the browser.
  virtual const TBbh& GetBbh() = 0;
};

// Reads the unit of the record set's current row; name and parent stay empty in a report's
// record set, which has no such fields.
void ReadBbhRow(IDataset& dataset, TBbh* bbh);

class TBBhBrowser : public core::TMyInterfacedObject, public IBbhBrowser {
 public:
  TBBhBrowser(TXXb& xxb, const std::string& bbq);
  ~TBBhBrowser() override;

  void First() override;
  void Last() override;
  int MoveBy(int n) override;
  bool Eof() override;
  bool Bof() override;
  int GetRecNo() override;
  bool SetRecNo(int recNo) override;
  bool Seek(const std::string& id, const std::string& type_) override;
  const TBbh& GetBbh() override;

 private:
  std::string BbqKey_;
  TXXb& Xxb_;
  core::Ref<IDataset> Dataset_;
  TBbh Bbh_;
  bool Bof_ = true;
  bool Eof_ = true;
};

class TXxbChildrenIterator : public core::TMyInterfacedObject, public core::IIterator {
 public:
  TXxbChildrenIterator(TXXb& xxb, const std::string& bbq, const std::string& upid);
  ~TXxbChildrenIterator() override;

  // Finds the next child; leaves the record set on "MAININDEX" either way.
  bool HasNext() override;
  // The TBbh of the child found last.
  void* Next() override;

 private:
  core::Ref<IDataset> Dataset_;
  std::string ChildKey_;
  int LastRecNo_ = -1;
  bool FirstCall_ = true;
  TBbh Bbh_;
};

// One pass over a single unit: HasNext is true until Next (or ReservedOp5) was called.
class TCurrentBbhIterator : public core::TMyInterfacedObject, public core::IIterator {
 public:
  explicit TCurrentBbhIterator(const TBbh& bbh);
  ~TCurrentBbhIterator() override;

  bool HasNext() override { return Pending_; }
  void* Next() override;
  void ReservedOp5() override { Pending_ = false; }

 private:
  TBbh Bbh_;
  bool Pending_ = true;
};

}  // namespace tw::model
