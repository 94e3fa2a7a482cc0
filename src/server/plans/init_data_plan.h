#pragma once
// TinitplaDataPlan: one initial-data plan of a variable-length report, the base of the plan
// kinds. It reads and writes its option text (name=value lines), says which units and
// occasions it serves, and runs (Execute) for a period and unit while a report is attached.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "server/plans/plan_words.h"

namespace tw::core {
class TMyInterfacedObject;
class TStringMap;
}  // namespace tw::core

namespace tw::model {
class IReport;
}

namespace tw::server {

class TinitplaDataPlan;

// Called after every row a plan adds or changes, with the report's implementing object.
using TPlanRowAdded = std::function<void(TinitplaDataPlan& sender, core::TMyInterfacedObject*)>;
// Asked before a copied value is stored; may rewrite the value; false rejects it and message
// says why.
using TPlanConvertValue =
    std::function<bool(TinitplaDataPlan& sender, bool flag, const std::string& reportName,
                       std::string& message, std::string& value, const std::string& targetCell)>;

class TinitplaDataPlan {
 public:
  TinitplaDataPlan();
  virtual ~TinitplaDataPlan();
  TinitplaDataPlan(const TinitplaDataPlan&) = delete;
  TinitplaDataPlan& operator=(const TinitplaDataPlan&) = delete;

  // The kind's "type" word and class name.
  virtual std::string TypeWord() const = 0;
  virtual std::string ClassName() const = 0;
  virtual std::string Description() const { return {}; }
  virtual std::string DisplayName() const { return {}; }
  virtual std::string Help() const { return {}; }

  // The option text: "type", "when", "whenbbh", "rptchangedataexists", then the kind's keys.
  virtual std::string GetText() const;
  // Reads an option text. Raises class name + "can not load type!" for another kind's type
  // word and class name + " has no whentype!" when no occasion is given.
  virtual void SetText(const std::string& text);
  // Fills the attached report for the unit; the number of rows added or changed.
  virtual int Execute(const std::string& period, const std::string& unitId,
                      const std::string& unitName, const std::string& unitType) = 0;

  // The other plan (of the same kind, else raises "can not assign to " + its class name) gets
  // this plan's report and settings.
  void AssignTo(TinitplaDataPlan& other) const;
  bool ServesUnitType(const std::string& unitType) const;
  // Sets the report (none detaches); with a report asks the task's host whether the server is
  // new and notes it in options "isnewserver".
  void AttachReport(const core::Ref<model::IReport>& report);
  // Calls RowAdded, keeping the report data's row position.
  void NotifyRowAdded();
  // The ";"-joined pairs with every value that compiles to a text formula replaced by its value.
  std::string EvaluateParams(const std::string& params) const;

  TPlanWhenSet When = 0;
  int WhenBbh = kWhenBbhAll;
  bool RptChangeDataExists = false;
  std::vector<std::string> Messages;  // rejected values of the row copying
  TPlanRowAdded RowAdded;
  TPlanConvertValue ConvertValue;

  const core::Ref<model::IReport>& Report() const { return Report_; }
  // The host said the server is a new one when the report was attached (options "isnewserver").
  bool IsNewServer() const;
  core::TStringMap& Options() { return *Options_; }

 protected:
  // Writes the kind's own keys after the base keys / reads them after the base keys.
  virtual void WriteOwnKeys(std::string& /*text*/) const {}
  virtual void ReadOwnKeys(const std::string& /*text*/) {}

 private:
  core::Ref<model::IReport> Report_;
  std::unique_ptr<core::TStringMap> Options_;
};

}  // namespace tw::server
