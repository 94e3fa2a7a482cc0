#pragma once
// What each side changed of a unit's data since the package this person saw (the base): a cell
// or row only the other side changed takes theirs, one only this person changed keeps this
// person's, one both changed is this person's to choose. The merge form shows each with who
// changed it and ticks the server's side where it should win.
#include <map>
#include <string>
#include <vector>

#include "core/ref.h"

namespace tw::model {
class IDataset;
class TDataCell;
class TReport;
}  // namespace tw::model

namespace tw::output {

enum class TChangedBy { kNeither, kLocal, kServer, kBoth };

// Who changed a value since the base: a side whose value left the base changed it; where both
// now agree, neither differs from the other and nothing is to merge. While a TUnknownBase lives
// on the thread, every difference is changed by both: a base nobody can name is never guessed.
TChangedBy WhoChanged(const std::string& base, const std::string& local, const std::string& server);

// The merge of the thread has no base it can trust (its copy gone or torn, or none kept) for the
// scope; with unknown false, it has one for the scope (a report the person did not change stands
// on her own figures).
class TUnknownBase {
 public:
  explicit TUnknownBase(bool unknown = true);
  ~TUnknownBase();
  TUnknownBase(const TUnknownBase&) = delete;
  TUnknownBase& operator=(const TUnknownBase&) = delete;

 private:
  bool was_;
};

// Whether the merge of the thread has no base it can trust now.
bool BaseUnknown();

// The mark a merge form's line ends with ("" for neither).
std::string ChangedByMark(TChangedBy by);

// Whether the server's side is taken unless the person says otherwise: what only the server's
// side changed, and where both changed, a server value for a local one left empty.
bool ServerSideByDefault(TChangedBy by, bool localEmpty, bool serverEmpty);

// Whether the task's calculation gives the cell's value: a formula without a condition, while
// formulas are calculated. Such a cell follows the merged figures after the merge and is no one's
// to choose.
bool IsComputedCell(const model::TDataCell& cell, bool formulasOff = false);

// The mark of a row whose counterpart on the other side cannot be told ("" for one that can).
std::string UnsureMark(bool unsure);

// The rows of one unit in a variable-length report, as base, local and server hold them, matched
// by the report's key fields (its code and key cells), or by their whole figures for a report
// without keys. The rows of one key pair as a line diff pairs lines: the longest run of rows of
// equal figures in order, and between two such rows as many rows on each side as changed rows;
// where the two sides there hold different numbers of rows, which row became which cannot be
// told, and those rows are listed unsure, unless one side left the key's rows as the base holds
// them (all of the other side's rows then are that side's change). A row both sides gave another
// key (its other figures kept) is one row changed by both, the person's to decide. Rows compare
// field by field. Only rows that differ between local and server are listed.
class TListMerge {
 public:
  struct TRowChoice {
    std::string key;
    std::string localText, serverText;  // the row's figures; "" when the side has no such row
    TChangedBy by = TChangedBy::kNeither;
    bool unsure = false;  // its pairing with the base or the other side cannot be told
  };

  // base may be null (nothing seen): every row counts as added by the side that holds it.
  // formulasOff: the task's formulas are switched off, every cell being typed.
  TListMerge(model::TReport& report, model::IDataset* base, model::IDataset& local, model::IDataset& server,
             const std::string& unitKey, bool formulasOff = false);

  const std::vector<TRowChoice>& Choices() const { return choices_; }
  // The local rows of the choices at the positions given take the server's side: its row, its
  // computed columns too, or none where the server has none. The local rows are posted.
  void TakeServerRows(const std::vector<size_t>& chosen);

 private:
  struct TRow {
    int recNo = -1;
    std::string text;     // as the form shows it
    std::string figures;  // what rows compare by: every typed field with its length
    std::string rest;     // the same without the key fields
  };
  // The rows of each key in the order the set holds them.
  using TRows = std::map<std::string, std::vector<TRow>>;
  TRows Read(model::IDataset& rows) const;
  std::string KeyOf(model::IDataset& rows, const std::string& text) const;
  void Choose(const std::string& key, const std::string& baseFigures, const TRow* local, const TRow* server,
              bool unsure);

  model::IDataset& local_;
  model::IDataset& server_;
  std::string unitKey_;
  // The typed fields (what the rows are compared by) and every figure field of a row.
  std::vector<std::string> fields_, figureFields_, keyFields_;
  std::vector<TRowChoice> choices_;
  // The local and server record of each choice (-1 for none).
  std::vector<std::pair<int, int>> places_;
  std::map<std::string, size_t> listedOfKey_;
};

}  // namespace tw::output
