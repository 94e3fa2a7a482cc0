/*
 * Assembles the script unit RpTask once, in the constructor: first the units it depends on, then
 * the classes and records, then the global functions. BuildClasses only fixes names, ancestors and
 * order, while the members come from one registration function per class. Forwards stand before
 * classes whose members mention a type that is added further down. TBBQType is declared between
 * the two groups of functions because the second group uses it in its declarations.
 */
#include "script/units/rptask/rptask_unit.h"

#include "platform/scriptengine/host_api.h"
#include "script/units/report/report_classes.h"
#include "script/units/rptask/rptask_classes.h"
#include "script/units/workspace/workspace_classes.h"
#include "script/units/unit_builders.h"

namespace tw::script {

TScriptUnit_rpTask::TScriptUnit_rpTask() : TScriptUnit("RpTask") {
  se::Unit& unit = Unit();
  unit.AddDependency("Graphics");
  unit.AddDependency("Rpsystem");
  unit.AddDependency("Classes");
  BuildClasses(unit);
  AddContextFunctions(unit);
  // Scripts and model exchange these values as plain integers by position, from Pro_Type_year = 0
  // to Pro_Type_YWeek = 10. A name inserted in the middle would shift the later ones, so the order
  // must not change.
  AddScriptEnumeration(unit,
                       "TBBQType=(Pro_Type_year, Pro_Type_month, Pro_Type_quarter,Pro_Type_HalfYear,"
                       "Pro_Type_HalfMonth,Pro_Type_10Days,Pro_Type_Week,Pro_Type_Day,Pro_Type_Anny,"
                       "Pro_Type_5Days,Pro_Type_YWeek);");
  AddHelperFunctions(unit);
}

// Classes without a registration function here get their members from the units of the
// report, cell, drawing, sheet, workspace and server classes.
void TScriptUnit_rpTask::BuildClasses(se::Unit& unit) {
  unit.AddForward("TContextCell");
  unit.AddForward("TReportDraw");
  // The underscore in type_ avoids the Pascal reserved word type; TBbh below does the same.
  AddScriptRecord(unit, "TDataCellInfo = record id :integer; name :string; type_:string; len :integer; dec :integer; end;");
  AddCodeMembers(unit.AddClass("TCode"));
  se::HostClassDecl& dictionary = unit.AddClass("TCodeDictionary");
  AddCodeDictionaryMembers(dictionary);
  // Added after GetCodebyi, which it reads through: Codes[2] in a script runs GetCodebyi(2).
  AddScriptProperty(dictionary, "property Codes[Index:Integer]:TCode read GetCodebyi;");
  AddReportSheetMembers(unit.AddClass("TReportSheet"));
  AddReportDrawMembers(unit.AddClass("TReportDraw"));
  AddReportDraw2Members(unit.AddClass("TReportDraw2", "TReportDraw"));
  AddScriptEnumeration(unit, "THoriAlignOption=(alignmaManual,alignleft,alignright,alignCenter);");
  AddContextCellMembers(unit.AddClass("TContextCell", "TCell"));
  // Needs the unit as well as the class, because it registers a constructor besides the methods.
  AddServerCtrlMembers(unit, unit.AddClass("TServerCtrl"));
  AddTaskRegMgrMembers(unit.AddClass("TTaskRegMgr"));
  AddScriptEnumeration(unit, "TCellDrawStage=(CDS_BKGRD,CDS_BORDER,CDS_CONTENT);");
  unit.AddForward("TReportData");
  AddWorkSpaceMembers(unit.AddClass("TWorkSpace"));
  AddUseridFormatMembers(unit.AddClass("TUseridFormat"));
  // The model's wrapper classes, so an object handed over by its class name finds its class.
  AddScriptSynonym(unit, "TRpTaskWraper", "TTask");
  AddScriptSynonym(unit, "TRpReportWraperData", "TReportData");
  AddScriptSynonym(unit, "TRpReportWraperData2", "TReportData2");
  AddScriptSynonym(unit, "TRpReportWraper", "TReport");
  AddScriptSynonym(unit, "TRpCellWraper", "TCell");
  AddTaskDataSetMembers(unit.AddClass("TTaskDataSet"));
  AddTaskDataSetMgrMembers(unit.AddClass("TTaskDataSetMgr"));
  AddScriptRecord(unit, "TBbh = record bm :integer; id, name, type_, upid :string; end;");
  AddScriptRecord(unit,
                  "TTaskEntry = record Caption:String; FileName:String; Guid:String; "
                  "majorVersion,minorVersion:String; end;");
  AddReportDataMembers(unit.AddClass("TReportData"));
  AddReportData2Members(unit.AddClass("TReportData2", "TReportData"));
  AddCellMembers(unit.AddClass("TCell"));
  // Has no members here; it gives the result type of TTask's getUserList a name.
  unit.AddClass("TUserList");
  // TTask's methods return TReport, which is only added after TTask.
  unit.AddForward("TReport");
  se::HostClassDecl& task = unit.AddClass("TTask");
  AddTaskMembers(task);
  AddScriptEnumeration(unit, "TTaskRegType = (stHz, rtBase);");
  AddReportMembers(unit.AddClass("TReport"));
  AddReportBuilderMembers(unit, unit.AddClass("TReportBuilder"));
}

}  // namespace tw::script
