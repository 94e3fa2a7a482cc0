#pragma once
// TinitplaDataPlan_CODEGROUP: adds one row per code of a code dictionary to a variable-length
// report, the code written into the report's code cell.
#include <string>
#include <vector>

#include "core/ref.h"
#include "server/plans/init_data_plan.h"

namespace tw::model {
class IContextCell;
class TCode;
}  // namespace tw::model

namespace tw::server {

class TinitplaDataPlan_CODEGROUP : public TinitplaDataPlan {
 public:
  static constexpr const char* kClassName = "TinitplaDataPlan_CODEGROUP";
  static constexpr const char* kTypeWord = "_codegroup";

  TinitplaDataPlan_CODEGROUP();

  std::string TypeWord() const override { return kTypeWord; }
  std::string ClassName() const override { return kClassName; }
  std::string Description() const override;
  std::string DisplayName() const override;
  std::string Help() const override;
  int Execute(const std::string& period, const std::string& unitId, const std::string& unitName,
              const std::string& unitType) override;

  // The report's data cell whose unique id is CellId; none without one.
  core::Ref<model::IContextCell> GetCodeCell() const;
  // The dictionary named by the code cell's property "code"; none without one.
  model::TCode* GetCodeGroup() const;
  // The codes to add, in order.
  const std::vector<std::string>& SelectCodes();
  // The trimmed code-cell values of the unit's rows, each once, sorted.
  std::vector<std::string> ReadExistingCodes(const std::string& period, const std::string& unitId,
                                             const std::string& unitType) const;

  int CellId = -1;
  std::vector<std::string> Codes;
  std::string FilterExp;
  bool SelectByExp = false;
  bool LeafOnly = false;

 protected:
  void WriteOwnKeys(std::string& text) const override;
  void ReadOwnKeys(const std::string& text) override;

 private:
  std::vector<std::string> SelectedCodes_;
  std::string CompiledFilter_;
};

}  // namespace tw::server
