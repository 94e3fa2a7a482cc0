#pragma once
// The task folder of the first road (tests/fixtures/road), written by our own writers: the
// fixture task of the model tests with formulas and audit items, plus an audit-detail table.
//   JB   fixed: A1, B1 numbers; C1 = A1+B1; D1 a text that must not be empty;
//        LJ01 (logical) C1=A1+B1, HL01 (reasonableness, notes allowed) B1<=A1.
//   BB   variable-length, code cell A2: B2 number, C2 = B2*2; LJ02 (logical) C2>=0.
//   SHMX the audit-detail table named by "AuditDetailRpt", keyed by RPNAME, PLANARKEY, AUDITTAG.
// Noted failures count as passed ("ignoreAuditNoteExp").
#include <memory>
#include <string>

#include "core/string_map.h"
#include "model/report/audit_item.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "support/compiled_formula.h"

namespace tw::road {

using model::testing::PlaceData;

using tw::testing::CompileFor;
using tw::testing::SetCellFormula;

inline void AddAuditItem(model::TReport& report, const std::string& tag, int kind,
                         const std::string& zz, const std::string& lzz, const std::string& rzz,
                         const std::string& note) {
  auto item = std::make_unique<model::TAuditItem>();
  item->SetAuditTag(tag);
  item->kind = static_cast<uint8_t>(kind);
  item->level = kind == 0 ? 1 : 0;
  item->zz = zz;
  item->hz = CompileFor(report, zz);
  item->lzz = lzz;
  item->lhz = CompileFor(report, lzz);
  item->rzz = rzz;
  item->rhz = CompileFor(report, rzz);
  item->note = note;
  item->canEditAuditNote = kind == 1;
  report.AuditItems().Add(std::move(item));
}

inline std::unique_ptr<model::TReport> MakeRoadBasic() {
  auto report = std::make_unique<model::TDataReport>();
  report->Name = "JB";
  report->SetRowCount(1);
  report->SetColCount(4);
  PlaceData(*report, 0, 0, 'N', "A1", 3);
  PlaceData(*report, 0, 1, 'N', "B1", 4);
  PlaceData(*report, 0, 2, 'N', "C1", 7);
  PlaceData(*report, 0, 3, 'C', "D1", 8).SetPropText("id=8\r\nAllowNull=false");
  report->RebuildIndexes();
  SetCellFormula(*report, "C1", "A1+B1");
  AddAuditItem(*report, "LJ01", 0, "C1=A1+B1", "C1", "A1+B1", "合计不等");
  AddAuditItem(*report, "HL01", 1, "B1<=A1", "B1", "A1", "B1为%B1%,大于A1");
  return report;
}

inline std::unique_ptr<model::TReport> MakeRoadPlanar() {
  auto report = std::make_unique<model::TReport2>();
  report->Name = "BB";
  report->SetRowCount(2);
  report->SetColCount(3);
  for (int col = 0; col < 3; ++col) {
    static_cast<model::TFixCell&>(report->PlaceNewCell("", 0, col))
        .SetPropText(std::string("Text=") + (col == 0 ? "代码" : col == 1 ? "金额" : "两倍"));
  }
  PlaceData(*report, 1, 0, 'C', "A2", 5).SetDataLen(4);
  PlaceData(*report, 1, 1, 'N', "B2", 6);
  PlaceData(*report, 1, 2, 'N', "C2", 9);
  report->RebuildIndexes();
  report->Properties().setValue("D2HZCodeCellName", "A2");
  SetCellFormula(*report, "C2", "B2*2");
  AddAuditItem(*report, "LJ02", 0, "C2>=0", "C2", "0", "代码%A2%为负");
  return report;
}

inline std::unique_ptr<model::TReport> MakeAuditDetail() {
  auto report = std::make_unique<model::TReport2>();
  report->Name = "SHMX";
  report->Alias = "审核明细";
  struct Field {
    const char* name;
    int length;
  };
  const Field fields[] = {{"RPNAME", 10},   {"PLANARKEY", 20}, {"AUDITTAG", 20},
                          {"AUDITEXP", 60}, {"AUDITINFO", 60}, {"AUDITNOTE", 40},
                          {"AUDITOK", 1},   {"AUDITTIME", 19}};
  report->SetRowCount(2);
  report->SetColCount(8);
  // Row 1 holds the headings, row 2 the cells with their field names.
  int col = 0;
  for (const Field& field : fields) {
    const std::string cell = std::string(1, static_cast<char>('A' + col)) + "2";
    static_cast<model::TFixCell&>(report->PlaceNewCell("", 0, col))
        .SetPropText(std::string("Text=") + field.name);
    model::TDataCell& data = PlaceData(*report, 1, col, 'C', cell, 20 + col);
    data.SetPropText("id=" + std::to_string(20 + col) + "\r\nDBFieldName=" + field.name);
    data.SetDataLen(field.length);
    ++col;
  }
  report->RebuildIndexes();
  report->Properties().setValue("D2KeyCells", "A2,B2,C2");
  return report;
}

// Writes the road's task folder into dir (a Windows-style path under the sandbox root).
inline void WriteRoadTaskFolderTo(const std::string& dir) {
  core::ForceDir(dir);
  model::TTask task;
  model::testing::BuildTask(task, dir);
  task.ApplyOptionText("AuditDetailRpt=SHMX\r\nignoreAuditNoteExp=true");
  task.AddReportEntry("SHMX", "planar", "审核明细表", "审核明细", "", "_Reports\\SHMX.rpf");
  task.FindReportProxy("XXB")->AdoptReport(model::testing::MakeXxb());
  task.FindReportProxy("JB")->AdoptReport(MakeRoadBasic());
  task.FindReportProxy("BB")->AdoptReport(MakeRoadPlanar());
  task.FindReportProxy("SHMX")->AdoptReport(MakeAuditDetail());
  const char* names[] = {"XXB", "JB", "BB", "SHMX"};
  for (const char* name : names) task.FindReportProxy(name)->SaveReport(nullptr, nullptr);
  task.SaveTaskFile();
  task.SaveRegFiles();
  core::DeletePathChecked(dir + "\\Task.TSK~.bak");
  for (const char* name : names)
    core::DeletePathChecked(dir + "\\_Reports\\" + name + ".rpf~.bak");
}

// Opens the written folder in the task, prepares it and selects unit U1 of the period with JB's
// A1 10 and B1 30 (HL01 fails, D1 stays empty) and one BB row "01" with B2 -1 (LJ02 fails),
// all calculated and saved.
inline void OpenRoadAuditUnit(model::TTask& task, const std::string& dir, const std::string& bbq) {
  task.LoadFromFolder(dir, nullptr, true, true);
  task.PrepareCalcSequence();
  task.AddBbhFields(bbq, "U1", "0", "一号单位", "");
  task.SelectBbh(bbq, "U1", "0");
  model::TReport& jb = *task.FindReport("JB");
  jb.FindDataCell("A1")->SetValue("10");
  jb.FindDataCell("B1")->SetValue("30");
  model::IRpData2& bb = *task.FindReportProxy("BB")->GetPlanarData();
  bb.AppendRow();
  bb.SetStringByName("A2", "01");
  bb.SetStringByName("B2", "-1");
  bb.Post();
  task.FindReportProxy("JB")->SaveCurrentData();
  task.CalcAll(nullptr, true);
  task.FindReportProxy("JB")->SaveCurrentData();
}

}  // namespace tw::road
