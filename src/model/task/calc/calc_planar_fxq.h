#pragma once
// TCalcPlanarFxq: walks the rows one unit holds in a variable-length report (every kind of row
// that carries the unit key, never the total row) for an analysis area, and evaluates compiled
// formulas on the current row with the report's formula manager.
#include <string>

#include "core/interfaced_object.h"
#include "core/ref.h"
#include "model/report/analysis_areas.h"

namespace tw::model {

class IDataset;
class TTask;
struct TBbh;

class TCalcPlanarFxq : public core::TMyInterfacedObject, public IPlanarFxqCalc {
 public:
  TCalcPlanarFxq(TTask& task, const TBbh& bbh, const std::string& bbq);
  ~TCalcPlanarFxq() override;

  void SetReportName(const std::string& name) override { ReportName_ = name; }
  // False for an unknown or fixed report and when the unit has no row there.
  bool Prepare() override;
  bool Next() override;
  // The result is exactly "T".
  bool IsTrue(const std::string& compiled) override;
  // The result read as a number (0 when it is none).
  long double GetNumber(const std::string& compiled) override;

 private:
  std::string Evaluate(const std::string& compiled);

  TTask* Task_;
  std::string Key_, ReportName_;
  core::Ref<IDataset> Dataset_;
};

}  // namespace tw::model
