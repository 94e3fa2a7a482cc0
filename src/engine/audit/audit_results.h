#pragma once
// What an audit hands out: the receiver of audit results (IOutputAuditInfo), the set of audit
// kinds an audit runs over, the failed rows of a planar audit, the switch that decides which
// parts of a result are shown, and the record of one line of the audit window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"

namespace tw::core {
class TStringMap;
}
namespace tw::model {
class TAuditItem;
}

namespace tw::engine {

// Kinds 0..7 in one byte, bit n standing for kind n; an item of a kind above 7 is in no set.
using TAuditKindSet = uint8_t;
constexpr TAuditKindSet kAllAuditKinds = 3;  // logical and reasonableness
bool AuditKindInSet(TAuditKindSet kinds, int kind);

// One failed row of a planar audit: its record number (-1 until set) and its key text.
struct TPlanarAuditAllResultItem {
  int recNo = -1;
  std::string keyText;
};

class TPlanarAuditAllResultList {
 public:
  int Add(int recNo, std::string keyText);  // appends; answers 0
  int Count() const { return static_cast<int>(Items_.size()); }
  const TPlanarAuditAllResultItem& Item(int index) const { return Items_.at(index); }
  void Clear() { Items_.clear(); }

 private:
  std::vector<TPlanarAuditAllResultItem> Items_;
};

// The key texts of the list that are not empty, each followed by separator, without the final
// separator; '' when none qualifies.
std::string JoinRowResultTexts(const TPlanarAuditAllResultList& list, const std::string& separator);

// Receives the failures an audit finds. The information map holds "rptdetail", "infostr",
// "infodetail" and "bk"; it and the texts belong to the sender: copy what you keep.
class IOutputAuditInfo : public virtual core::IInterface {
 public:
  // A failing item (subIndex -1) or sub-item; the three values are '' when it has no sides.
  virtual void AddExpResult(model::TAuditItem* item, int subIndex, const std::string& report,
                            const std::string& left, const std::string& right,
                            const std::string& difference, const std::vector<std::string>& cells,
                            const core::TStringMap& info) = 0;
  // The cells of a report that must not be empty and are.
  virtual void AddNotNullResult(const std::string& report, const std::vector<std::string>& cells,
                                const core::TStringMap& info) = 0;
  // The summary line of a row result (a receiver makes it for itself).
  virtual void AddPlanarResult(const std::string& report, int failedRows, TAuditKindSet kinds,
                               const core::TStringMap& info) = 0;
  // The failed rows of a planar report, once per report when any row failed.
  virtual void AddRowResult(const std::string& report, int failedRows, TAuditKindSet kinds,
                            const TPlanarAuditAllResultList& rows,
                            const core::TStringMap& info) = 0;
};

// Parts of an audit result the audit window may show.
enum class TAuditShowPart { DetailFormula = 0, FormulaColumn = 1, ReportDetail = 2, Values = 3 };

class TAuditInfoMgr {
 public:
  std::function<bool(TAuditShowPart)> OnQueryShowOption;
  // True without a handler, else the handler's answer.
  bool QueryShowOption(TAuditShowPart part) const;
};

// One line of the audit window.
struct TCheckResultItem {
  std::string summary;
  std::string message;
  std::string infoDetail;
  int recNo = -1;
  int subIndex = -1;
  std::string tag;
  std::string reportName;
  std::string reportDetailName;
  std::string formula;
  uint8_t kind = 0;
  std::string cells;
  bool canEditNote = false;
  bool noted = false;  // the user wrote a note for this failure
  std::string expHash;
  std::vector<std::string> strings;
};

// Every text empty, both indexes -1, both flags false, an empty string list.
std::unique_ptr<TCheckResultItem> NewCheckResultItem();

}  // namespace tw::engine
