#pragma once
// TinitplaDataPlan_FixRows: adds the rows the report designer typed into the plan, copied
// through the row copier.
#include <memory>
#include <string>
#include <vector>

#include "server/plans/init_data_plan.h"

namespace tw::core {
class TMemoGrid;
}

namespace tw::server {

class TCopyCellsCalcFactory;

class TinitplaDataPlan_FixRows : public TinitplaDataPlan {
 public:
  static constexpr const char* kClassName = "TinitplaDataPlan_FixRows";
  static constexpr const char* kTypeWord = "_fixrows";

  TinitplaDataPlan_FixRows();
  ~TinitplaDataPlan_FixRows() override;

  std::string TypeWord() const override { return kTypeWord; }
  std::string ClassName() const override { return kClassName; }
  std::string Description() const override;
  std::string DisplayName() const override;
  std::string Help() const override;
  int Execute(const std::string& period, const std::string& unitId, const std::string& unitName,
              const std::string& unitType) override;

  // The preset rows, each cut or padded to one value per copied cell.
  void FillFromPresetRows(TCopyCellsCalcFactory& copier, core::TMemoGrid& grid) const;

  // Copy-cell entries ("*" key mark, source, ">" target).
  std::vector<std::string> Cells;
  core::TMemoGrid& PresetRows() { return *PresetRows_; }

 protected:
  void WriteOwnKeys(std::string& text) const override;
  void ReadOwnKeys(const std::string& text) override;

 private:
  std::unique_ptr<core::TMemoGrid> PresetRows_;
};

}  // namespace tw::server
