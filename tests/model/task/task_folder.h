#pragma once
// A small task folder written by our own writers for the task tests: the information table
// "XXB" (A1 unit name, B1 number), the fixed report "JB" (A1 number, B1 text) and the
// variable-length report "BB" (A2 code, B2 number under a caption row), plus a view.
#include <memory>
#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "model/cell.h"
#include "model/defs/task_reg_info.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/task/calc/calc_items.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/data/xxb.h"
#include "platform/text/win_path.h"

namespace tw::model::testing {

inline constexpr const char* kTaskDir = "C:\\tasks\\t1";

inline TDataCell& PlaceData(TReport& report, int row, int col, char type,
                            const std::string& name, int id) {
  auto& cell = static_cast<TDataCell&>(report.PlaceNewCell(std::string(1, type), row, col));
  cell.SetDataType(type);
  cell.SetName(name);
  cell.SetFieldName(name);
  cell.SetPropText("id=" + std::to_string(id));
  cell.SetDataLen(type == 'N' ? 12 : 20);
  return cell;
}

inline std::unique_ptr<TReport> MakeXxb() {
  auto report = std::make_unique<TXXb>();
  report->Name = "XXB";
  report->SetRowCount(1);
  report->SetColCount(2);
  PlaceData(*report, 0, 0, 'C', "A1", 1);
  PlaceData(*report, 0, 1, 'N', "B1", 2);
  report->RebuildIndexes();
  return report;
}

inline std::unique_ptr<TReport> MakeBasic() {
  auto report = std::make_unique<TDataReport>();
  report->Name = "JB";
  report->SetRowCount(1);
  report->SetColCount(3);
  PlaceData(*report, 0, 0, 'N', "A1", 3);
  PlaceData(*report, 0, 1, 'C', "B1", 4);
  auto& caption = static_cast<TFixCell&>(report->PlaceNewCell("", 0, 2));
  caption.SetPropText("Text=%USERNAME%的%YEAR%年");
  report->RebuildIndexes();
  return report;
}

inline std::unique_ptr<TReport> MakePlanar() {
  auto report = std::make_unique<TReport2>();
  report->Name = "BB";
  report->SetRowCount(2);
  report->SetColCount(2);
  static_cast<TFixCell&>(report->PlaceNewCell("", 0, 0)).SetPropText("Text=代码");
  static_cast<TFixCell&>(report->PlaceNewCell("", 0, 1)).SetPropText("Text=金额");
  PlaceData(*report, 1, 0, 'C', "A2", 5);
  PlaceData(*report, 1, 1, 'N', "B2", 6);
  report->RebuildIndexes();
  return report;
}

// The task of the fixture folder, built in code over the folder dir (entries without reports).
inline void BuildTask(TTask& task, const std::string& dir) {
  task.TaskDir = dir;
  task.Guid = "{5D1F0B7A-0000-4000-8000-000000000029}";
  task.MajorVersion = "2";
  task.MinorVersion = "7";
  task.Name = "T29";
  task.Caption = "测试任务";
  task.BbqType = 1;
  task.CalcItems().Add("ZJ", "XXB->B1+1", "", "1", "g");
  task.AddRelationTask({"{R}", "1", "上年", "last", "0"});
  task.ApplyOptionText("useridLen=10\r\nUserNameCell=A1\r\nupdateTime=2024-05-06\r\nDefaultDec=2");
  task.AddReportEntry("XXB", "xxb", "基本情况", "", "", "_Reports\\XXB.rpf");
  task.AddReportEntry("JB", "basic", "基本表", "jb", "年报", "_Reports\\JB.rpf");
  task.AddReportEntry("BB", "planar", "变长表", "", "", "_Reports\\BB.rpf");
  task.AddReportEntry("CAL", "RPType_Cal", "计算", "", "", "_Reports\\CAL.rpf");
  task.ExtraSections = "<custom>\r\nkept=1\r\n</custom>\r\n";
  task.RegInfo().regUser = "管理员";
  task.RegInfo().userId = "U0";
  task.RegInfo().userName = "总单位";
}

// Writes the fixture task folder into dir with our own writers: Task.TSK, the registration
// files and the three report files.
inline void WriteTaskFolderTo(const std::string& dir) {
  core::ForceDir(dir);
  TTask task;
  BuildTask(task, dir);
  task.FindReportProxy("XXB")->AdoptReport(MakeXxb());
  task.FindReportProxy("JB")->AdoptReport(MakeBasic());
  task.FindReportProxy("BB")->AdoptReport(MakePlanar());
  for (const char* name : {"XXB", "JB", "BB"}) task.FindReportProxy(name)->SaveReport(nullptr, nullptr);
  task.SaveTaskFile();
  task.SaveRegFiles();
  // Read back once and written again, the reports hold the styles a loaded report has.
  TTask reread;
  reread.LoadFromFolder(dir, nullptr, true, false);
  for (const char* name : {"XXB", "JB", "BB"}) reread.FindReportProxy(name)->SaveReport(nullptr, nullptr);
  for (const char* name : {"Task.TSK", "_Reports\\XXB.rpf", "_Reports\\JB.rpf", "_Reports\\BB.rpf"})
    core::DeletePathChecked(dir + "\\" + name + "~.bak");
}

// A task file of the same task written by hand (other tests edit its text).
inline const char* kTaskFileText =
    "<head>\r\n"
    "ID={8442AED7-6E28-45F1-92BD-803EA6CBD3E0}\r\n"
    "version=3.0\r\n"
    "valid=true\r\n"
    "bbqType=1\r\n"
    "guid={5D1F0B7A-0000-4000-8000-000000000029}\r\n"
    "majorVersion=2\r\n"
    "minorVersion=7\r\n"
    "name=T29\r\n"
    "caption=测试任务\r\n"
    "</head>\r\n"
    "\r\n"
    "<calcItem>\r\n"
    "nm=ZJ;zz=XXB->B1+1;hz=;md=1;grp=g\r\n"
    "</calcItem>\r\n"
    "\r\n"
    "<relationTask>\r\n"
    "guid={R};alias=last;majorVersion=1;caption=上年;bbqtype=0\r\n"
    "</relationTask>\r\n"
    "\r\n"
    "<option>\r\n"
    "useridLen=10\r\n"
    "UserNameCell=A1\r\n"
    "updateTime=2024-05-06\r\n"
    "DefaultDec=2\r\n"
    "</option>\r\n"
    "\r\n"
    "<reports>\r\n"
    "<report>\r\nname=xxb\r\ntype=xxb\r\ncaption=基本情况\r\nalias=\r\ngrp=\r\n"
    "fn=_Reports\\XXB.rpf\r\n</report>\r\n"
    "<report>\r\nname=JB\r\ntype=basic\r\ncaption=基本表\r\nalias=jb\r\ngrp=年报\r\n"
    "fn=_Reports\\JB.rpf\r\n</report>\r\n"
    "<report>\r\nname=BB\r\ntype=planar\r\ncaption=变长表\r\nalias=\r\ngrp=\r\n"
    "fn=_Reports\\BB.rpf\r\n</report>\r\n"
    "<report>\r\nname=CAL\r\ntype=RPType_Cal\r\ncaption=计算\r\nalias=\r\ngrp=\r\n"
    "fn=_Reports\\CAL.rpf\r\n</report>\r\n"
    "</reports>\r\n"
    "\r\n"
    "<custom>\r\n"
    "kept=1\r\n"
    "</custom>\r\n"
    "\r\n";

// The fixture folder in kTaskDir with the given task file text.
inline void WriteTaskFolder(const std::string& taskFileText = kTaskFileText) {
  WriteTaskFolderTo(kTaskDir);
  core::str2file(taskFileText, std::string(kTaskDir) + "\\Task.TSK");
}

// Replaces the first occurrence of from in the folder's task file.
inline void EditTaskFile(const std::string& from, const std::string& to,
                         const std::string& dir = kTaskDir) {
  const std::string fileName = dir + "\\Task.TSK";
  std::string text = core::file2str(fileName);
  text.replace(text.find(from), from.size(), to);
  core::str2file(text, fileName);
}

}  // namespace tw::model::testing
