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
class TReport;
}  // namespace tw::model

namespace tw::output {

enum class TChangedBy { kNeither, kLocal, kServer, kBoth };

// Who changed a value since the base: a side whose value left the base changed it; where both
// now agree, neither differs from the other and nothing is to merge. While a TUnknownBase lives
// on the thread, every difference is changed by both: a base nobody can name is never guessed.
TChangedBy WhoChanged(const std::string& base, const std::string& local, const std::string& server);

// The merge of the thread has no base it can trust (its copy gone or torn) for the scope.
class TUnknownBase {
 public:
  TUnknownBase();
  ~TUnknownBase();
  TUnknownBase(const TUnknownBase&) = delete;
  TUnknownBase& operator=(const TUnknownBase&) = delete;

 private:
  bool was_;
};

// The mark a merge form's line ends with ("" for neither).
std::string ChangedByMark(TChangedBy by);

// Whether the server's side is taken unless the person says otherwise: what only the server's
// side changed, and where both changed, a server value for a local one left empty.
bool ServerSideByDefault(TChangedBy by, bool localEmpty, bool serverEmpty);

// The rows of one unit in a variable-length report, as base, local and server hold them, matched
// by the report's key fields (its code and key cells), or by their whole figures for a report
// without keys. Only rows that differ between local and server are listed.
class TListMerge {
 public:
  struct TRowChoice {
    std::string key;
    std::string localText, serverText;  // the row's figures; "" when the side has no such row
    TChangedBy by = TChangedBy::kNeither;
  };

  // base may be null (nothing seen): every row counts as added by the side that holds it.
  TListMerge(model::TReport& report, model::IDataset* base, model::IDataset& local, model::IDataset& server,
             const std::string& unitKey);

  const std::vector<TRowChoice>& Choices() const { return choices_; }
  // The local rows of the choices at the positions given take the server's side: its row, or
  // none where the server has none. The local rows are posted.
  void TakeServerRows(const std::vector<size_t>& chosen);

 private:
  struct TRow {
    int recNo = -1;
    std::string text;
  };
  using TRows = std::map<std::string, TRow>;
  TRows Read(model::IDataset& rows) const;
  std::string KeyOf(model::IDataset& rows, const std::string& text) const;

  model::IDataset& local_;
  model::IDataset& server_;
  std::string unitKey_;
  std::vector<std::string> fields_, keyFields_;
  TRows localRows_, serverRows_;
  std::vector<TRowChoice> choices_;
};

}  // namespace tw::output
