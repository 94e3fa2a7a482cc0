#pragma once
// The marks of a report row: "SHTAG" (audited: any text but "0", written "1" or "0") and
// "OPTION" (a summary row: begins with "1"). A walk over many rows reads and writes them in the
// in-memory table's current record when the data keeps them there, else through the data.
#include <string_view>

#include "model/defs/dataset.h"
#include "model/defs/mem_table.h"

namespace tw::model {

inline bool StoredShTag(const TMemTabDataSet& table, int field) {
  return table.CurrentText(field) != "0";
}

inline bool StoredOptionSet(const TMemTabDataSet& table, int field) {
  return table.CurrentText(field).starts_with('1');
}

// Writes the mark (nothing when the record holds its text already: a repeated audit finds most
// marks as they were); what StoredShTag answered before.
inline bool ExchangeStoredShTag(TMemTabDataSet& table, int field, bool value) {
  const std::string_view current = table.CurrentText(field);
  const bool was = current != "0";
  const std::string_view text = value ? "1" : "0";
  if (current != text) table.SetChangedString(field, text);
  return was;
}

class TRowMarks {
 public:
  // The data's table and mark fields are asked for once: the rows of one walk.
  explicit TRowMarks(IRpData& data) : Data_(data), Table_(data.DirectMarks(&ShTag_, &Option_)) {}

  bool ExchangeShTag(bool value) {
    return Table_ && ShTag_ >= 0 ? ExchangeStoredShTag(*Table_, ShTag_, value)
                                 : Data_.ExchangeShTag(value);
  }
  // rows: the same data seen as rows.
  bool OptionSet(IRpData2& rows) {
    return Table_ && Option_ >= 0 ? StoredOptionSet(*Table_, Option_) : rows.IsOptionSet();
  }

 private:
  IRpData& Data_;
  int ShTag_ = -1, Option_ = -1;
  TMemTabDataSet* Table_;
};

}  // namespace tw::model
