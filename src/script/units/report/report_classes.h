#pragma once
// The members of the report script classes of "RpTask", one registration function per class;
// the unit declares the classes in their order and calls these on them.
#include "platform/scriptengine/host_api.h"

namespace tw::script {

void AddReportMembers(se::HostClassDecl& cls);
void AddReportDataMembers(se::HostClassDecl& cls);
void AddReportData2Members(se::HostClassDecl& cls);
void AddCellMembers(se::HostClassDecl& cls);
void AddContextCellMembers(se::HostClassDecl& cls);
void AddReportDrawMembers(se::HostClassDecl& cls);
void AddReportDraw2Members(se::HostClassDecl& cls);
// With its constructor "create", which makes a client of its own.
void AddServerCtrlMembers(se::Unit& unit, se::HostClassDecl& cls);
// getPlugInServerCtrl (server_ctrl.h says where it finds the client).
void AddPlugInServerFunction(se::Unit& unit);
// With its constructor "create(task :TTask)".
void AddReportBuilderMembers(se::Unit& unit, se::HostClassDecl& cls);

}  // namespace tw::script
