// TTaskDataSet and TTaskDataSetMgr: declared for scripts written against them, without
// behaviour. Procedures do nothing; functions answer their result type's default.
#include <initializer_list>

#include "script/units/rptask/rptask_classes.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

// Registers each declaration with the same empty handler. Since it never sets a result, a function
// returns whatever the engine presets for its type, and arguments are accepted but not read.
void AddInertMethods(se::HostClassDecl& cls, std::initializer_list<const char*> decls) {
  for (const char* decl : decls) AddScriptMethod(cls, decl, [](se::CallContext&) {});
}

}  // namespace

// The setters store nothing: after setRegUpid('A') a script still reads an empty string from
// getRegUpid. The pairs exist so that such scripts compile and run through.
void AddTaskDataSetMembers(se::HostClassDecl& cls) {
  AddInertMethods(cls, {"procedure setRegUpid(const value :string);", "function getRegUpid:string;",
                        "procedure setRegUsername(const value :string);", "Function getRegUsername:string;",
                        "procedure setRegUserid(const value :string);", "Function getRegUserid:string;",
                        "procedure setLinkDataset(const value :string);", "function getLinkDataset:string;",
                        "function isSameBbh:boolean;", "function isCommon:boolean;", "function isSelectSum :boolean;",
                        "function isAdjust:boolean;", "function isMain:boolean;", "function getName :string;"});
}

// With the defaults, count is 0, the boolean functions answer False and those returning a
// TTaskDataSet answer nil. A loop from 0 to count - 1 therefore runs no pass, and createDataset
// reports False.
void AddTaskDataSetMgrMembers(se::HostClassDecl& cls) {
  AddInertMethods(cls, {"function getCurrentTaskDataset:TTaskDataSet",
                        "function setCurrentTaskDatasetByName(const name :string):boolean;",
                        "function setCurrentTaskDatasetByIndex(i :integer):boolean;",
                        "function getTaskDatasetByName(const name :string):TTaskDataSet;",
                        "function getTaskDatasetByIndex(i :integer):TTaskDataSet;",
                        "function createSameBbhDataset(const name ,linkedDsName,regid,regname,regupid:string):boolean;",
                        "function createDataset(const name ,regid,regname,regupid:string):boolean;",
                        "function count :integer;"});
}

}  // namespace tw::script
