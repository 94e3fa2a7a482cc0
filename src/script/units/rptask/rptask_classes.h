#pragma once
// The members of the "RpTask" classes, one registration function per class; the unit declares
// the classes in their order and calls these on them. Also the global functions.
#include <string>

#include "platform/scriptengine/host_api.h"

namespace tw::script {

void AddCodeMembers(se::HostClassDecl& cls);
void AddCodeDictionaryMembers(se::HostClassDecl& cls);
void AddTaskRegMgrMembers(se::HostClassDecl& cls);
void AddUseridFormatMembers(se::HostClassDecl& cls);
void AddTaskDataSetMembers(se::HostClassDecl& cls);
void AddTaskDataSetMgrMembers(se::HostClassDecl& cls);
void AddTaskMembers(se::HostClassDecl& cls);

// getCurrentTask, getWorkSpace, getPlugInServerCtrl.
void AddContextFunctions(se::Unit& unit);
// OffsetBBQ, GetIdealBbqOf, IDC, taskRegMgr, SystemOption (after the enumeration TBBQType).
void AddHelperFunctions(se::Unit& unit);

// A one-character parameter: its first character, or 0 when the text is empty or its first
// character lies below the blank.
char ParamChar(const se::CallContext& call, const std::string& name);

}  // namespace tw::script
