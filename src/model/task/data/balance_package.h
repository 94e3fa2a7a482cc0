#pragma once
// The balance data package: the line-per-tag document in which the report server returns
// balanced data for reporting units. One <dbc> block holds <dbcItem> blocks, one per unit and
// period; each carries what was balanced (<dbcMeta>: the supported reports and those left
// unbalanced, with their formulas) and the balanced values as a data package (<ndtdata>).
// Every block ends at its closing tag; the text between is taken as it stands.
#include <memory>
#include <string>
#include <vector>

namespace tw::core {
class ICommander;
}

namespace tw::model {

inline constexpr const char* kMsgBadBalancePackage = "舍位平衡数据包不合法!";

// A report named in the package: its calculation and audit formulas.
struct TBalaceReportInfo {
  std::string Name;
  std::string CalcExp;
  std::string AuditExp;
  // Reads a <rpt> block (its tag line, the lines inside and the closing tag).
  void Parse(const std::string& block);
};

// Reports by name, in file order.
class TBalaceTaskInfo {
 public:
  int Count() const { return static_cast<int>(reports_.size()); }
  const TBalaceReportInfo& Item(int index) const { return *reports_[index]; }
  // The first report of that name (any case), or none.
  const TBalaceReportInfo* Find(const std::string& name) const;
  // Adds every <rpt> block of the text.
  void Parse(const std::string& text);

 private:
  std::vector<std::unique_ptr<TBalaceReportInfo>> reports_;
};

struct TUsersurportedItems {
  TBalaceTaskInfo Reports;
};

struct TUserunBalnceItems {
  bool IsAllOk = false;
  TBalaceTaskInfo Reports;
};

struct TUserBalaceDataMeta {
  TUsersurportedItems SupportedItems;
  TUserunBalnceItems UnBalanceItems;
  void Parse(const std::string& text);
};

// The balanced data of one unit in one period.
struct TUserBalanceData {
  std::string Bbq, Bbh, Btype, Ds, TaskId;
  TUserBalaceDataMeta Meta;
  std::string PackageData;  // the <ndtdata> text: a data package
  std::string Key() const { return Bbq + ";" + Bbh + ";" + Btype; }
  // Reads a <dbcItem> block.
  void Parse(const std::string& block);
};

class TUserBalanceDataS {
 public:
  // Removes every item; then, when the file exists, parses its whole text.
  void LoadFromFile(const std::string& fileName);
  // Adds the items of a package text. A block without its closing tag raises the reader's
  // "not find </tag>!"; the items read before it stay.
  void Parse(const std::string& text);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  const TUserBalanceData& Item(int index) const { return *items_[index]; }
  // The first item of the unit (keys compared without regard to case), or none / -1.
  const TUserBalanceData* Find(const std::string& bbq, const std::string& bbh,
                               const std::string& btype) const;
  int IndexOf(const std::string& bbq, const std::string& bbh, const std::string& btype) const;

 private:
  std::vector<std::unique_ptr<TUserBalanceData>> items_;
};

// Loads the package file into the task's package and hands the unit's balanced values to the
// host's data-package loader ("LoadDataPackage fn=...;lockload=false") through a temporary
// file, which is removed afterwards. Raises kMsgBadBalancePackage when the unit has no item,
// and the loader's message when it fails; nothing is loaded then.
void LoadUnitBalanceData(TUserBalanceDataS& package, const std::string& fileName,
                         const std::string& bbq, const std::string& bbh, const std::string& btype,
                         core::ICommander& host);

}  // namespace tw::model
