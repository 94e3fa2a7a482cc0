#pragma once
// TinitplaDataPlan_othertable ("outtable"): fills rows of a variable-length report from the rows
// of another variable-length report of the same task (read locally once that unit's data is
// there) or of a related task (asked from the server), through the row copier. The rows are
// gathered by the registry's fetch handler (TRpGetplanaroutCells, other_table_fetch.h).
#include <string>
#include <vector>

#include "server/plans/init_data_plan.h"
#include "server/plans/plan_classes.h"

namespace tw::core {
class TMemoGrid;
}

namespace tw::server {

class TCopyCellsCalcFactory;

class TinitplaDataPlan_othertable : public TinitplaDataPlan {
 public:
  static constexpr const char* kClassName = "TinitplaDataPlan_othertable";
  static constexpr const char* kTypeWord = "outtable";

  // Takes the registry's fetch handler.
  TinitplaDataPlan_othertable();

  std::string TypeWord() const override { return kTypeWord; }
  std::string ClassName() const override { return kClassName; }
  std::string Description() const override;
  std::string DisplayName() const override { return "跨任务初始化数据行"; }
  std::string Help() const override;
  int Execute(const std::string& period, const std::string& unitId, const std::string& unitName,
              const std::string& unitType) override;

  // The period whose rows are copied: the formula's text value (8 characters), or the run's
  // period shifted by its number of periods; the run's period without a formula.
  std::string SourcePeriod(const std::string& period);
  void FillFromOtherTable(TCopyCellsCalcFactory& copier, core::TMemoGrid& grid);

  std::string OtherTask, OtherRpt, SourceUnit, SourcePeriodExp, SelectExp;
  std::vector<std::string> Cells;
  TPlanFetchHandler Fetch;

 protected:
  void WriteOwnKeys(std::string& text) const override;
  void ReadOwnKeys(const std::string& text) override;

 private:
  std::string period_, sourcePeriod_, unitId_, unitType_, unitName_;
};

}  // namespace tw::server
