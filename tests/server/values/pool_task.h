#pragma once
// The task folder of the values-pool tests: the fixture task (monthly, related task "last") with
// its information table, the variable-length report "BB" and a fixed report "JB" whose formulas
// ask the server for every kind of value.
#include <memory>
#include <string>
#include <utility>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "formula/zz2hz.h"
#include "model/report/data_report.h"
#include "model/report/exp_compile_helper.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"

namespace tw::server::testing {

inline void SetCellFormula(model::TReport& report, const std::string& cell, const std::string& zz) {
  model::TZZ2HzCheck check(report);
  engine::TZz2Hz converter;
  converter.Checker = &check;
  report.FindDataCell(cell)->EnsureCellExp().Exp = {zz, converter.Convert(zz)};
  report.HasExpressions = true;
}

// JB: A1 a number, B1 text, then one formula cell per kind of server question.
inline std::unique_ptr<model::TReport> MakeAskingReport() {
  using model::testing::PlaceData;
  auto report = std::make_unique<model::TDataReport>();
  report->Name = "JB";
  report->SetRowCount(1);
  report->SetColCount(10);
  const char* names[] = {"A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "I1", "J1"};
  const char types[] = "NCNNNNCNCN";
  for (int i = 0; i < 10; ++i) PlaceData(*report, 0, i, types[i], names[i], 3 + i);
  report->RebuildIndexes();
  SetCellFormula(*report, "C1", "PC(\"JB->A1\",-1)");
  SetCellFormula(*report, "D1", "@-1A1+1");
  SetCellFormula(*report, "E1", "TC(\":JB:A1\",\"\",\"U2\")");
  SetCellFormula(*report, "F1", "TASK_CELL(\"last@\",\"JB\",\"\",\"U2\",\"A1\")");
  SetCellFormula(*report, "G1", "UINF(\"dept\")");
  SetCellFormula(*report, "H1", "SUMCHILD(\"JB\",\"A1\",\"\")");
  SetCellFormula(*report, "I1", "W(\"WEXIST\",\"A1>0\",\"bbh=U9\")");
  SetCellFormula(*report, "J1", "GETHJH(\"@-1BB->B2\")");
  return report;
}

// Writes the folder into dir: task file, information table, JB and BB.
inline void WriteAskingTaskFolder(const std::string& dir) {
  using namespace model::testing;
  core::ForceDir(dir);
  core::str2file(kTaskFileText, dir + "\\Task.TSK");
  model::TTask writer;
  writer.TaskDir = dir;
  std::pair<const char*, std::unique_ptr<model::TReport>> made[] = {
      {"xxb", MakeXxb()}, {"basic", MakeAskingReport()}, {"planar", MakePlanar()}};
  for (auto& [type, report] : made) {
    const std::string name = report->Name;
    model::TReportProxy& entry =
        writer.AddReportEntry(name, type, "", "", "", "_Reports\\" + name + ".rpf");
    entry.AdoptReport(std::move(report));
    entry.SaveReport(nullptr, nullptr);
  }
}

}  // namespace tw::server::testing
