/*
 * Keeps a query's rows in memory and turns edits of them into parameterised INSERT, UPDATE and
 * DELETE statements. Open or Show fills the rows through Reset, Edit or Insert fills an edit
 * buffer, SetFieldValue changes that buffer, and Post writes it to the database first and to the
 * rows in memory after. The connection holds its own data sets strongly and the attached ones
 * weakly, while a data set refers back weakly, so neither side keeps the other alive in a circle.
 * The connection must have been opened before a data set can query or write.
 */
#include "script/units/exclasses/ado_objects.h"

#include <algorithm>

#include "core/exception.h"
#include "platform/text/gbk.h"
#include "platform/vcl/errors.h"

namespace tw::script {

// ---- connection

void TADODataBaseObj::Open() {
  // An open connection stays as it is, so a changed ConnectionString takes effect only after Close
  // and another Open.
  if (connection_) return;
  connection_ = db::Connect(ConnectionString);
  connection_->SetTimeout(CommandTimeout);
}

void TADODataBaseObj::Close() { connection_.reset(); }

db::Connection& TADODataBaseObj::Live() {
  if (!connection_) throw core::Exception("Operation is not allowed when the object is closed");
  return *connection_;
}

// SetConnection also attaches the data set, so it stands in both lists: owned_ keeps it alive,
// attached_ makes it count in DatasetCount.
std::shared_ptr<TAdoDatasetObj> TADODataBaseObj::NewOwnedDataset(const std::string& sql) {
  auto dataset = std::make_shared<TAdoDatasetObj>();
  dataset->Sql = sql;
  dataset->SetConnection(shared_from_this());
  owned_.push_back(dataset);
  return dataset;
}

void TADODataBaseObj::Attach(const std::shared_ptr<TAdoDatasetObj>& dataset) { attached_.push_back(dataset); }

// Gives up the connection's own reference too, so the data set lives on only while someone else
// holds it. Expired entries are dropped along the way.
void TADODataBaseObj::Detach(const TAdoDatasetObj* dataset) {
  std::erase_if(owned_, [dataset](const auto& d) { return d.get() == dataset; });
  std::erase_if(attached_, [dataset](const auto& d) { return d.expired() || d.lock().get() == dataset; });
}

int TADODataBaseObj::DatasetCount() {
  std::erase_if(attached_, [](const auto& d) { return d.expired(); });
  return static_cast<int>(attached_.size());
}

// ---- data set

TAdoDatasetObj::~TAdoDatasetObj() = default;

// A null connection just leaves the data set unconnected. Attaching uses shared_from_this, so the
// data set must already be held by a shared_ptr.
void TAdoDatasetObj::SetConnection(const std::shared_ptr<TADODataBaseObj>& connection) {
  if (auto old = connection_.lock()) old->Detach(this);
  connection_ = connection;
  if (connection) connection->Attach(shared_from_this());
}

void TAdoDatasetObj::Open() {
  auto connection = connection_.lock();
  if (!connection) throw core::Exception("Missing Connection or ConnectionString");
  db::Connection& live = connection->Live();
  live.SetTimeout(CommandTimeout);
  // The query runs before Reset touches anything, so when it raises, the earlier rows and position
  // remain.
  Reset(live.Query(Sql));
}

void TAdoDatasetObj::Show(db::ResultSet result) { Reset(std::move(result)); }

void TAdoDatasetObj::Reset(db::ResultSet result) {
  data_ = std::move(result);
  active_ = true;
  pos_ = 0;
  state_ = TState::Browse;
  buffer_.clear();
  fields_.clear();
  // Field objects of an earlier opening are gone: their script objects follow this.
  fieldsLife_ = std::make_shared<int>(0);
  // Each field is allocated separately, so the references Field hands out stay valid until the
  // next Reset or Close.
  for (int i = 0; i < FieldCount(); ++i) fields_.push_back(std::make_unique<TFieldObj>(TFieldObj{this, i}));
}

// With the columns gone FieldCount is 0, so Column, and every field access that goes through it,
// raises for any index.
void TAdoDatasetObj::Close() {
  active_ = false;
  data_ = {};
  pos_ = 0;
  state_ = TState::Browse;
  fields_.clear();
  fieldsLife_ = std::make_shared<int>(0);
}

void TAdoDatasetObj::CheckActive() const {
  if (!active_) throw core::Exception("Operation is not allowed when the object is closed");
}

void TAdoDatasetObj::CheckCurrent() const {
  CheckActive();
  if (Eof()) throw core::Exception("Either BOF or EOF is True, or the current record has been deleted");
}

bool TAdoDatasetObj::First() {
  CheckActive();
  state_ = TState::Browse;
  pos_ = 0;
  return Eof();
}

// Moving drops an unposted edit without writing it. With 3 rows, Next at position 2 goes to 3 and
// answers false; further calls stay at 3.
bool TAdoDatasetObj::Next() {
  CheckActive();
  state_ = TState::Browse;
  if (pos_ < RecordCount()) ++pos_;
  return !Eof();
}

bool TAdoDatasetObj::Last() {
  CheckActive();
  state_ = TState::Browse;
  // An empty set gives max(0, -1) = 0, which is Eof, so the answer is false.
  pos_ = std::max(0, RecordCount() - 1);
  return !Eof();
}

const db::Column& TAdoDatasetObj::Column(int index) const {
  if (index < 0 || index >= FieldCount())
    throw vcl::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return data_.columns[index];
}

TFieldObj& TAdoDatasetObj::Field(int index) {
  Column(index);
  return *fields_[index];
}

int TAdoDatasetObj::FieldIndex(const std::string& name) const {
  for (int i = 0; i < FieldCount(); ++i)
    if (text::AnsiSameText(data_.columns[i].name, name)) return i;
  throw core::Exception("Field '" + name + "' not found");
}

db::Value TAdoDatasetObj::FieldValue(int index) const {
  // Called only for its range check, before the index reaches the buffer or the row.
  Column(index);
  if (state_ != TState::Browse) return buffer_[index];
  return Eof() ? db::Value::Null() : data_.rows[pos_][index];
}

void TAdoDatasetObj::SetFieldValue(int index, db::Value value) {
  Column(index);
  if (state_ == TState::Browse) throw core::Exception("Dataset not in edit or insert mode");
  buffer_[index] = std::move(value);
}

void TAdoDatasetObj::Edit() {
  CheckCurrent();
  // A second Edit keeps the values already entered instead of reloading the row.
  if (state_ != TState::Browse) return;
  buffer_ = data_.rows[pos_];
  state_ = TState::Edit;
}

void TAdoDatasetObj::Insert() {
  CheckActive();
  if (state_ != TState::Browse) Cancel();
  // The position stays where it is; Post later puts the new row there.
  buffer_.assign(FieldCount(), db::Value::Null());
  state_ = TState::Insert;
}

void TAdoDatasetObj::Cancel() {
  state_ = TState::Browse;
  buffer_.clear();
}

db::Connection& TAdoDatasetObj::Writer() {
  auto connection = connection_.lock();
  if (!connection) throw core::Exception("Missing Connection or ConnectionString");
  return connection->Live();
}

std::string TAdoDatasetObj::WriteTable(std::vector<int>* keyColumns) {
  std::string table;
  for (const db::Column& c : data_.columns) {
    // Columns that belong to no table, such as computed ones, neither count as a second table nor
    // get written.
    if (c.table.empty()) continue;
    if (!table.empty() && !text::AnsiSameText(table, c.table))
      throw core::Exception("The data set reads more than one table and cannot write its rows back");
    table = c.table;
  }
  if (table.empty()) throw core::Exception("The data set reads no table it could write its rows back to");
  db::Connection& live = Writer();
  std::vector<std::string> key = live.PrimaryKey(table);
  // A table without a primary key is addressed by its row id where the database has one; the query
  // must then have selected it.
  if (key.empty() && live.HasRowId()) key.push_back("rowid");
  keyColumns->clear();
  for (const std::string& name : key) {
    int found = -1;
    for (int i = 0; i < FieldCount() && found < 0; ++i)
      if (text::AnsiSameText(data_.columns[i].table, table) && text::AnsiSameText(data_.columns[i].baseColumn, name))
        found = i;
    if (found < 0) throw core::Exception("The data set does not hold the key column \"" + name + "\" of \"" + table + "\"");
    keyColumns->push_back(found);
  }
  return table;
}

// Appends to params rather than replacing them, so the caller's earlier placeholders keep their
// order. Key positions 0 and 2 give two comparisons joined by AND, bound to row[0] and row[2].
std::string TAdoDatasetObj::KeyCondition(const std::vector<int>& keyColumns, const std::vector<db::Value>& row,
                                         std::vector<db::Value>* params) const {
  std::string where;
  for (int k : keyColumns) {
    if (!where.empty()) where += " AND ";
    where += db::QuoteIdentifier(data_.columns[k].baseColumn) + " = ?";
    params->push_back(row[k]);
  }
  return where;
}

void TAdoDatasetObj::Post() {
  CheckActive();
  if (state_ == TState::Browse) throw core::Exception("Dataset not in edit or insert mode");
  std::vector<int> key;
  const std::string table = WriteTable(&key);
  db::Connection& live = Writer();
  std::string columns, values;
  std::vector<db::Value> params;
  if (state_ == TState::Insert) {
    for (int i = 0; i < FieldCount(); ++i) {
      const db::Column& c = data_.columns[i];
      // Null fields are left out so that the database applies its own defaults; if nothing
      // remains, the statement becomes DEFAULT VALUES.
      if (c.table.empty() || buffer_[i].IsNull()) continue;
      columns += (columns.empty() ? "" : ", ") + db::QuoteIdentifier(c.baseColumn);
      values += values.empty() ? "?" : ", ?";
      params.push_back(buffer_[i]);
    }
    const std::string sql = columns.empty() ? "INSERT INTO " + db::QuoteIdentifier(table) + " DEFAULT VALUES"
                                            : "INSERT INTO " + db::QuoteIdentifier(table) + " (" + columns +
                                                  ") VALUES (" + values + ")";
    live.Execute(sql, params);
    pos_ = std::min(pos_, RecordCount());
    // The new row goes before the one that was current and becomes current itself: position 1 in
    // A, B gives A, new, B.
    data_.rows.insert(data_.rows.begin() + pos_, buffer_);
  } else {
    const std::vector<db::Value>& old = data_.rows[pos_];
    for (int i = 0; i < FieldCount(); ++i) {
      const db::Column& c = data_.columns[i];
      // Only changed columns are set; if none changed, no statement is sent.
      if (c.table.empty() || buffer_[i] == old[i]) continue;
      columns += (columns.empty() ? "" : ", ") + db::QuoteIdentifier(c.baseColumn) + " = ?";
      params.push_back(buffer_[i]);
    }
    if (!columns.empty()) {
      // The key comes from the old row, so an edit of a key column still finds its record. Two
      // changed columns and one key column bind as new, new, old key, matching SET before WHERE.
      const std::string where = KeyCondition(key, old, &params);
      if (live.Execute("UPDATE " + db::QuoteIdentifier(table) + " SET " + columns + " WHERE " + where, params) == 0)
        throw core::Exception("Row cannot be located for updating. Some values may have been changed since it was last read.");
    }
    data_.rows[pos_] = buffer_;
  }
  // Reached only on success: after a failed statement the state and buffer remain, so Post can be
  // repeated or Cancel called.
  state_ = TState::Browse;
  buffer_.clear();
}

void TAdoDatasetObj::Delete() {
  CheckCurrent();
  // A row not yet posted exists only in the buffer, so deleting it means cancelling the insert.
  if (state_ == TState::Insert) {
    Cancel();
    return;
  }
  state_ = TState::Browse;
  std::vector<int> key;
  const std::string table = WriteTable(&key);
  std::vector<db::Value> params;
  const std::string where = KeyCondition(key, data_.rows[pos_], &params);
  if (Writer().Execute("DELETE FROM " + db::QuoteIdentifier(table) + " WHERE " + where, params) == 0)
    throw core::Exception("Row cannot be located for updating. Some values may have been changed since it was last read.");
  // The position is unchanged, so the following row becomes current; deleting the last row leaves
  // the set at Eof.
  data_.rows.erase(data_.rows.begin() + pos_);
}

}  // namespace tw::script
