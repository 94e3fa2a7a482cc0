#pragma once
// A read-only record set over separated text (values split at a column separator, lines at a
// line separator), as server replies and data plans arrive. Lines count from 0; the fields are
// named "column1", "column2", ... by the values of the first line.
#include <string>
#include <string_view>
#include <vector>

#include "core/interfaced_object.h"
#include "model/defs/dataset.h"

namespace tw::model {

class TTxtDataset : public core::TMyInterfacedObject, public IMetaData, public IDataBrowse {
 public:
  // Callers pass "\t" and "\r\n".
  TTxtDataset(std::string_view text, std::string_view colSep, std::string_view lineSep);
  ~TTxtDataset() override;

  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }

  // Renames field index; ignored for an index at or beyond the field count.
  void SetFieldName(int index, std::string_view name);

  // IMetaData
  int getFieldCount() override { return static_cast<int>(fields_.size()); }
  TFieldInfo getFieldInfo(int index) override;
  bool getFieldInfoByName(std::string_view name, TFieldInfo* info) override;
  int getTagCount() override;
  bool getTagInfo(int index, TTagInfo* info) override;
  bool getTagInfoByName(std::string_view name, TTagInfo* info) override;

  // IDataBrowse
  void First() override { SetRecNo(0); }
  void Last() override { SetRecNo(RecordCount() - 1); }
  int MoveBy(int n) override;
  void Skip(int n) override { MoveBy(n); }
  void Next() override { SetRecNo(current_ + 1); }
  void Prior() override { SetRecNo(current_ - 1); }
  bool Eof() override { return current_ >= RecordCount(); }
  bool Bof() override { return current_ < 0; }
  IDataBrowse* setFilter(DatasetFilter filter) override;
  void SetScope(std::string_view low, std::string_view high) override;
  int GetRecNo() override { return current_; }
  bool SetRecNo(int n) override;
  core::Ref<IMetaData> GetMetaData() override { return core::Ref<IMetaData>(this); }
  int RecordCount() override { return static_cast<int>(lines_.size()); }
  std::string GetStringByIndex(int index) override;
  std::string GetStringByName(std::string_view name) override;
  // The trimmed value as a float; raises the conversion error for a non-number.
  int GetIntegerByIndex(int index) override;
  int GetIntegerByName(std::string_view name) override;
  long double GetFloatByIndex(int index) override;
  long double GetFloatByName(std::string_view name) override;
  bool GetBooleanByIndex(int index) override;
  bool GetBooleanByName(std::string_view name) override;
  bool Seek(std::string_view key) override;
  bool SeekNext(std::string_view key) override;
  bool setTag(std::string_view name) override;
  std::string expValue(std::string_view exp) override;
  void addListener(bool queued, DatasetListener listener, const void* owner) override;
  void delListener(const void* owner) override;
  IDataBrowse* SetOnBeforeDelete(BeforeDeleteHandler handler) override;
  IDataBrowse* SetOwnerData(int a, int b) override;

 private:
  std::string colSep_;
  std::vector<std::string> lines_;
  std::vector<std::string> values_;
  std::vector<TFieldInfo> fields_;
  int current_ = 0;
  BeforeDeleteHandler beforeDelete_;
  int ownerA_ = 0;
  int ownerB_ = 0;
};

}  // namespace tw::model
