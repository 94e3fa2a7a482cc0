#pragma once
// The plan kinds that take their values from a data source of the report server: "URL" appends
// rows to a variable-length report, "basicurl" fills a rectangle of a fixed report. Both send
// one "client/qset.do" request as the host command "QS ...", read the reply as tab-separated
// lines and write the columns into the cells a mapping names ("A:C=F1,F2,F3": targets, "=",
// sources; a source reads the reply column of its first occurrence).
#include <string>
#include <vector>

#include "server/plans/init_data_plan.h"

namespace tw::server {

// Targets and sources of a mapping text; ranges "X:Y" stand for every column letter from X to
// Y, a leading "*" is taken off (on a target it marks a key column).
struct TUrlMapping {
  std::vector<std::string> Targets, Sources;
  std::vector<bool> KeyTargets;
  // The reply column each source reads: the position of its first occurrence.
  std::vector<int> SourceColumns;
};
TUrlMapping ParseUrlMapping(const std::string& mapping);

// The separator token of a new server's reply lines.
inline constexpr const char* kQsLineSeparator = "ZORV_QS_LINES_SEPERATOR_20150824120000";

class TinitplaDataPlan_URL : public TinitplaDataPlan {
 public:
  static constexpr const char* kClassName = "TinitplaDataPlan_URL";
  static constexpr const char* kTypeWord = "URL";

  std::string TypeWord() const override { return kTypeWord; }
  std::string ClassName() const override { return kClassName; }
  std::string Description() const override { return "从数据源" + DataSource + "中取数"; }
  std::string DisplayName() const override { return "从指定URL的数据源中取数"; }
  std::string Help() const override { return "从指定的URL中的数据源中取数"; }
  // Rows appended or overwritten; 0 for a unit the plan does not serve, a report that is not
  // variable-length, or an empty or failed reply. "取消" in the duplicate-row question raises
  // "cancel".
  int Execute(const std::string& period, const std::string& unitId, const std::string& unitName,
              const std::string& unitType) override;
  void ParseMapping();

  std::string DataSource, OptionText, Mapping, IsBiSource;
  TUrlMapping Parsed;

 protected:
  void WriteOwnKeys(std::string& text) const override;
  void ReadOwnKeys(const std::string& text) override;

 private:
  // Writes the reply row into the data's current row.
  void WriteRow(const std::vector<std::string>& row, int n);
  bool totalRowSet_ = false;
};

class TinitBasicDataPlan_URL : public TinitplaDataPlan {
 public:
  static constexpr const char* kClassName = "TinitBasicDataPlan_URL";
  static constexpr const char* kTypeWord = "basicurl";

  std::string TypeWord() const override { return kTypeWord; }
  std::string ClassName() const override { return kClassName; }
  std::string Description() const override { return "基本表从url初始化数据"; }
  std::string DisplayName() const override { return "基本表初始化数据"; }
  std::string Help() const override { return "基本表从url初始化数据"; }
  // The number of reply lines written (the rectangle's last row ends the run).
  int Execute(const std::string& period, const std::string& unitId, const std::string& unitName,
              const std::string& unitType) override;
  void ParseMapping();

  std::string DataSource, OptionText, Mapping, Rect, IsBiSource;
  std::string FirstCell, LastCell;
  TUrlMapping Parsed;

 protected:
  void WriteOwnKeys(std::string& text) const override;
  void ReadOwnKeys(const std::string& text) override;
};

}  // namespace tw::server
