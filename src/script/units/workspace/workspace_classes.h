#pragma once
// The script classes over the workspace that shows a task and over its report sheets
// (view/workspace/script_workspace.h), and how the running script reaches that workspace.
#include "platform/scriptengine/host_api.h"
#include "platform/scriptengine/value.h"

namespace tw::script {

void AddWorkSpaceMembers(se::HostClassDecl& cls);
void AddReportSheetMembers(se::HostClassDecl& cls);

// The workspace that shows the running script's task as a TWorkSpace object; nil when no
// workspace shows it.
se::Value WorkSpaceOfRunningTask(const se::CallContext& call);

}  // namespace tw::script
