#pragma once
// The native objects behind the database classes of "ExClasses": a connection (TADOConnection),
// a data set that reads a query's rows into memory and writes edits back to the one table it
// reads, by that table's primary key (TADODataSet), and one field of a data set (TDBField).
#include <memory>
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace tw::script {

class TAdoDatasetObj;

class TADODataBaseObj : public std::enable_shared_from_this<TADODataBaseObj> {
 public:
  std::string ConnectionString;
  int CommandTimeout = 15;
  int RowsAffected = 0;

  void Open();
  void Close();
  bool IsOpen() const { return connection_ != nullptr; }
  // The open connection; raises "Operation is not allowed when the object is closed".
  db::Connection& Live();
  // A data set the connection owns (freed with it) over the SQL text.
  std::shared_ptr<TAdoDatasetObj> NewOwnedDataset(const std::string& sql);
  void Attach(const std::shared_ptr<TAdoDatasetObj>& dataset);
  void Detach(const TAdoDatasetObj* dataset);
  int DatasetCount();

 private:
  std::unique_ptr<db::Connection> connection_;
  std::vector<std::shared_ptr<TAdoDatasetObj>> owned_;
  std::vector<std::weak_ptr<TAdoDatasetObj>> attached_;
};

// One field of a data set: its position in the field list.
struct TFieldObj {
  TAdoDatasetObj* Dataset = nullptr;
  int Index = 0;
};

class TAdoDatasetObj : public std::enable_shared_from_this<TAdoDatasetObj> {
 public:
  enum class TState { Browse, Edit, Insert };
  ~TAdoDatasetObj();

  std::string Sql;
  int CommandTimeout = 30;

  void SetConnection(const std::shared_ptr<TADODataBaseObj>& connection);
  std::shared_ptr<TADODataBaseObj> ConnectionObj() const { return connection_.lock(); }
  // Runs the SQL on the connection and shows what comes back.
  void Open();
  // Shows a result that was read already (a command run by the connection).
  void Show(db::ResultSet result);
  void Close();

  bool Eof() const { return pos_ >= RecordCount(); }
  int RecordCount() const { return static_cast<int>(data_.rows.size()); }
  bool First();  // answers Eof
  bool Next();   // answers whether a record is current
  bool Last();

  void Edit();
  void Insert();
  void Post();
  void Cancel();
  void Delete();

  int FieldCount() const { return static_cast<int>(data_.columns.size()); }
  const db::Column& Column(int index) const;
  // The field at a position; "List index out of bounds (%d)" outside.
  TFieldObj& Field(int index);
  // "Field '<name>' not found" for a name no column has (without regard to case).
  int FieldIndex(const std::string& name) const;
  // The value of the current record (the edit buffer while editing); null past the end.
  db::Value FieldValue(int index) const;
  // Raises "Dataset not in edit or insert mode" outside Edit and Insert.
  void SetFieldValue(int index, db::Value value);
  // Followed by TDBField script objects: a new one with every Open.
  const std::shared_ptr<int>& FieldsLife() const { return fieldsLife_; }

 private:
  void CheckActive() const;
  void CheckCurrent() const;
  void Reset(db::ResultSet result);
  db::Connection& Writer();
  // The table the data set reads and the positions of its key columns; raises when the data
  // set reads more than one table or holds no key of it.
  std::string WriteTable(std::vector<int>* keyColumns);
  std::string KeyCondition(const std::vector<int>& keyColumns, const std::vector<db::Value>& row,
                           std::vector<db::Value>* params) const;

  std::weak_ptr<TADODataBaseObj> connection_;
  bool active_ = false;
  db::ResultSet data_;
  int pos_ = 0;
  TState state_ = TState::Browse;
  std::vector<db::Value> buffer_;
  std::vector<std::unique_ptr<TFieldObj>> fields_;
  std::shared_ptr<int> fieldsLife_ = std::make_shared<int>(0);
};

}  // namespace tw::script
