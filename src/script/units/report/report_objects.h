#pragma once
// The natives of the report script classes and how handlers hand them out. Every script object
// over a model wrapper holds a counted reference to it (model_objects.h), so a script that keeps
// one past its task raises the wrappers' "...已关闭，接口不能再使用" instead of crashing.
//   TReport       model::TRpReportWraper
//   TReportData   model::TRpReportWraperData (TReportData2 the same, a TRpReportWraperData2)
//   TCell         model::TRpCellWraper (TContextCell the same)
//   TReportDraw   model::TRpReportDrawWraper (TReportDraw2 the same, a TRpReportDrawWraper2)
// Units that hand these objects to scripts (sheets, the workspace, events) use the functions
// below, so the natives stay of one kind per class.
#include <string>

#include "core/ref.h"
#include "platform/scriptengine/host_api.h"
#include "platform/scriptengine/value.h"

namespace tw::model {
class IContextCell;
class IReport;
class IReportData;
class IReportData2;
class IReportDraw;
class IReportDraw2;
class TRpCellWraper;
class TRpReportDrawWraper;
class TRpReportWraper;
class TRpReportWraperData;
}  // namespace tw::model

namespace tw::script {

// Script objects of the class over the interface's wrapper; nil for a nil interface.
se::Value NewReportValue(const se::CallContext& call, const core::Ref<model::IReport>& report);
se::Value NewDataValue(const se::CallContext& call, const core::Ref<model::IReportData>& data,
                       const std::string& className);
// className "TCell" or "TContextCell".
se::Value NewCellValue(const se::CallContext& call, const core::Ref<model::IContextCell>& cell,
                       const std::string& className);
// className "TReportDraw" or "TReportDraw2".
se::Value NewDrawValue(const se::CallContext& call, const core::Ref<model::IReportDraw>& draw,
                       const std::string& className);

// Self's native.
model::TRpReportWraper& SelfReport(const se::CallContext& call);
model::TRpReportWraperData& SelfData(const se::CallContext& call);
// Raises "Interface not supported" when Self's data is not a planar report's.
model::IReportData2& SelfData2(const se::CallContext& call);
model::TRpCellWraper& SelfCell(const se::CallContext& call);
model::TRpReportDrawWraper& SelfDraw(const se::CallContext& call);
model::IReportDraw2& SelfDraw2(const se::CallContext& call);

// A parameter's native as its interface; empty for nil.
core::Ref<model::IReport> ReportParam(const se::CallContext& call, const std::string& name);
core::Ref<model::IContextCell> CellParam(const se::CallContext& call, const std::string& name);
core::Ref<model::IReportData> DataParam(const se::CallContext& call, const std::string& name);

inline int IntArg(const se::CallContext& call, const char* name) {
  return static_cast<int>(call.ParamInt(name));
}

}  // namespace tw::script
