#pragma once
// The data factories of a task: each gives every data report the object through which the
// report and its formulas read and write the values of the current unit. The default factory
// keeps the values in the report's own cells and copies a unit's row into them; the record-set
// factory works on the record set's rows directly. Variable-length reports always get a
// TReportData2Impl. The task makes each factory once and installs the active one.
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"

namespace tw::model {

class IDataset;
class IReportDataTask;
class IRpData;
class TDataReport;
class TReport2;
class TReportDataImpl;
class TReportData2Impl;
struct TBbh;

class TReportDataFactory {
 public:
  explicit TReportDataFactory(IReportDataTask& task);
  virtual ~TReportDataFactory();
  TReportDataFactory(const TReportDataFactory&) = delete;
  TReportDataFactory& operator=(const TReportDataFactory&) = delete;

  // Makes the missing data objects, binds every data report (and its formulas) to its object,
  // then binds the task's current unit.
  void Install();
  // Binds a unit: every variable-length report's rows; with dataOnly false the other reports
  // too (how depends on the factory).
  virtual void BindUnit(const std::string& bbq, const TBbh& bbh, bool dataOnly);
  // The data object of the data report with exactly that name; none when none.
  IRpData* FindData(const std::string& reportName);
  // The data object of data report index; none before Install or outside the list.
  IRpData* GetData(int index) const;
  int DataCount() const { return static_cast<int>(Data_.size()); }

 protected:
  // The data object of a fixed report over its record set.
  virtual core::Ref<IRpData> MakeFixedData(TDataReport& report, core::Ref<IDataset> dataset) = 0;
  // The rows of a variable-length report over its record set.
  virtual core::Ref<IRpData> MakePlanarData(TReport2& report, core::Ref<IDataset> dataset);
  // The base step of BindUnit: the variable-length reports.
  void BindPlanarUnits(const std::string& bbq, const TBbh& bbh);
  // The TReportDataImpl behind data report index, none when it has another kind.
  TReportDataImpl* DataImpl(int index) const;
  TReportData2Impl* PlanarDataImpl(int index) const;

  IReportDataTask& Task_;

 private:
  std::vector<core::Ref<IRpData>> Data_;
};

// Values in the reports' own cells; a unit's row is copied into them when the unit is bound.
class TReportDataFactory_default : public TReportDataFactory {
 public:
  using TReportDataFactory::TReportDataFactory;
  // Nothing at all for an empty unit code.
  void BindUnit(const std::string& bbq, const TBbh& bbh, bool dataOnly) override;

 protected:
  core::Ref<IRpData> MakeFixedData(TDataReport& report, core::Ref<IDataset> dataset) override;
};

// Values read and written in the record sets' rows.
class TReportDataFactory_db : public TReportDataFactory {
 public:
  using TReportDataFactory::TReportDataFactory;
  void BindUnit(const std::string& bbq, const TBbh& bbh, bool dataOnly) override;

 protected:
  core::Ref<IRpData> MakeFixedData(TDataReport& report, core::Ref<IDataset> dataset) override;
};

}  // namespace tw::model
