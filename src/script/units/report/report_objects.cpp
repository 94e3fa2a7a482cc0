/*
 * Turns model interfaces into script objects and back. On the way out, a counted interface
 * reference is matched to its wrapper and put under a named script class; on the way in, the same
 * wrapper is recovered from Self or from a parameter. Both directions have to name the same
 * wrapper type for a script class. Planar members take one step more, a cast from the common
 * wrapper to the planar interface that raises when it fails.
 */
#include "script/units/report/report_objects.h"

#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/wrappers/cell_wraper.h"
#include "model/wrappers/draw_wraper.h"
#include "model/wrappers/report_data_wraper.h"
#include "model/wrappers/report_wraper.h"
#include "platform/scriptengine/errors.h"
#include "script/units/native_access.h"
#include "script/units/rptask/model_objects.h"

namespace tw::script {
namespace {

[[noreturn]] void NotSupported() { throw se::ScriptException("Interface not supported"); }

}  // namespace

se::Value NewReportValue(const se::CallContext& call, const core::Ref<model::IReport>& report) {
  return NewModelObject<model::TRpReportWraper>(call, report, "TReport");
}

se::Value NewDataValue(const se::CallContext& call, const core::Ref<model::IReportData>& data,
                       const std::string& className) {
  // The cast gives null for an empty reference as well as for data that is not this wrapper. data
  // is passed on beside the raw pointer as the counted reference to the object.
  auto* wrapper = dynamic_cast<model::TRpReportWraperData*>(data.get());
  return NewCountedObject(call, wrapper, data, className);
}

se::Value NewCellValue(const se::CallContext& call, const core::Ref<model::IContextCell>& cell,
                       const std::string& className) {
  return NewModelObject<model::TRpCellWraper>(call, cell, className);
}

se::Value NewDrawValue(const se::CallContext& call, const core::Ref<model::IReportDraw>& draw,
                       const std::string& className) {
  return NewModelObject<model::TRpReportDrawWraper>(call, draw, className);
}

model::TRpReportWraper& SelfReport(const se::CallContext& call) {
  return SelfNative<model::TRpReportWraper>(call);
}

model::TRpReportWraperData& SelfData(const se::CallContext& call) {
  return SelfNative<model::TRpReportWraperData>(call);
}

model::IReportData2& SelfData2(const se::CallContext& call) {
  // Casting a pointer gives null on failure where casting a reference would throw std::bad_cast,
  // so the script gets its own error message.
  auto* planar = dynamic_cast<model::IReportData2*>(&SelfData(call));
  if (!planar) NotSupported();
  return *planar;
}

model::TRpCellWraper& SelfCell(const se::CallContext& call) { return SelfNative<model::TRpCellWraper>(call); }

model::TRpReportDrawWraper& SelfDraw(const se::CallContext& call) {
  return SelfNative<model::TRpReportDrawWraper>(call);
}

model::IReportDraw2& SelfDraw2(const se::CallContext& call) {
  auto* planar = dynamic_cast<model::IReportDraw2*>(&SelfDraw(call));
  // NotSupported does not return, so the dereference below is reached only with a valid pointer.
  if (!planar) NotSupported();
  return *planar;
}

core::Ref<model::IReport> ReportParam(const se::CallContext& call, const std::string& name) {
  return core::Ref<model::IReport>(ParamNative<model::TRpReportWraper>(call, name));
}

core::Ref<model::IContextCell> CellParam(const se::CallContext& call, const std::string& name) {
  return core::Ref<model::IContextCell>(ParamNative<model::TRpCellWraper>(call, name));
}

core::Ref<model::IReportData> DataParam(const se::CallContext& call, const std::string& name) {
  return core::Ref<model::IReportData>(ParamNative<model::TRpReportWraperData>(call, name));
}

}  // namespace tw::script
