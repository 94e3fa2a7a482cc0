#pragma once
// What an open decides about a task's record sets, for comparing two ways of opening: the fields,
// tags and tag in use of each data report's record set, the progress events and whether the data
// folder was made; and task folders changed in the ways that matter to a definition.
#include <functional>
#include <string>
#include <vector>

#include "core/fake_progress.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "model/defs/dataset.h"
#include "model/defs/mem_table.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"

namespace tw::model::testing {

// Everything a definition decides: the fields in order, the index tags and the tag in use.
inline std::vector<std::string> DefinitionLines(IDataset& dataset) {
  std::vector<std::string> lines;
  core::Ref<IMetaData> meta = dataset.GetMetaData();
  for (int i = 0; i < meta->getFieldCount(); ++i) {
    const TFieldInfo f = meta->getFieldInfo(i);
    lines.push_back(f.name + " " + f.type + " " + std::to_string(f.size) + " " +
                    std::to_string(f.decimals) + " " + std::to_string(f.flag));
  }
  for (int i = 0; i < meta->getTagCount(); ++i) {
    TTagInfo tag;
    meta->getTagInfo(i, &tag);
    lines.push_back("tag " + tag.name + " " + tag.expression + " " + std::to_string(tag.unique) +
                    std::to_string(tag.descending));
  }
  auto* table = dynamic_cast<TMemTabDataSet*>(&dataset);
  lines.push_back("in use " + (table && table->CurrentTag() ? table->CurrentTag()->name : "-"));
  return lines;
}

struct TOpenedTask {
  std::string error;
  std::vector<std::string> events;
  std::vector<std::vector<std::string>> datasets;  // per data report
  bool dataFolder = false;
};

// The events the progress saw and the record sets of task (none when the open left no task).
inline void DescribeOpenedTask(const std::string& dir, TTask* task,
                               const core::testing::FakeProgress& progress, TOpenedTask* out) {
  out->events = progress.calls;
  out->events.insert(out->events.end(), progress.states.begin(), progress.states.end());
  out->events.insert(out->events.end(), progress.logs.begin(), progress.logs.end());
  out->events.push_back(std::to_string(progress.position[0]) + "/" +
                        std::to_string(progress.max[0]));
  for (int i = 0; task && i < task->GetDataReportCount(); ++i) {
    TReportProxy& proxy = *task->GetDataReportProxy(i);
    std::vector<std::string> shape = {proxy.RptName, proxy.IsLoaded() ? "loaded" : "-"};
    if (proxy.Dataset()) {
      std::vector<std::string> lines = DefinitionLines(*proxy.Dataset());
      shape.insert(shape.end(), lines.begin(), lines.end());
    }
    out->datasets.push_back(shape);
  }
  out->dataFolder = core::DirectoryExists(dir + "\\data\\main");
}

inline void PlaceRowOfCells(TReport& report, int row,
                            const std::vector<std::pair<char, int>>& cells) {
  report.SetRowCount(row + 1);
  report.SetColCount(std::max<int>(report.ColCount(), static_cast<int>(cells.size())));
  for (size_t c = 0; c < cells.size(); ++c) {
    const std::string name = "Q" + std::to_string(row) + "C" + std::to_string(c);
    TDataCell& cell = PlaceData(report, row, static_cast<int>(c), cells[c].first, name,
                                900 + row * 10 + static_cast<int>(c));
    cell.SetDecLen(cells[c].second);
    if (cells[c].first == 'G' || cells[c].first == 'A') cell.SetPropText("detailfield=D" + name);
  }
  report.RebuildIndexes();
}

// The fixture task changed by change, its reports and task file written again.
inline void WriteChangedTask(const std::string& dir, const std::function<void(TTask&)>& change) {
  WriteTaskFolderTo(dir);
  TTask task;
  task.LoadFromFolder(dir, nullptr, true, false);
  change(task);
  for (int i = 0; i < task.GetDataReportCount(); ++i)
    task.GetDataReportProxy(i)->SaveReport(nullptr, nullptr);
  task.SaveTaskFile();
}

inline void AddManyKindsOfCells(TTask& task) {
  PlaceRowOfCells(*task.FindReport("JB"), 1,
                  {{'N', 0}, {'N', 4}, {'I', 2}, {'T', 3}, {'G', 0}, {'A', 0}, {'D', 1}, {'N', 9},
                   {'G', 0}, {'C', 2}});
  PlaceRowOfCells(*task.FindReport("XXB"), 1, {{'N', 3}, {'A', 0}, {'C', 0}});
}

// The variable-length report keyed by its code cell and two key cells; with a plain code field
// false the code cell's field name holds a "+", so the key of its record set names no field.
inline void KeyThePlanarReport(TTask& task, bool plainCodeField) {
  auto& planar = static_cast<TReport2&>(*task.FindReport("BB"));
  PlaceRowOfCells(planar, 2, {{'C', 0}, {'N', 2}});
  if (!plainCodeField) planar.FindDataCell("A2")->SetPropText("id=5\r\nDBFieldName=K+Z");
  planar.Properties().setValue("D2HZCodeCellName", "A2");
  planar.Properties().setValue("D2KeyCells", "B2;A3");
  planar.Properties().setValue("D2KeyUnique", "true");
}

inline void AddBasicEntry(TTask& task, const std::string& name) {
  TReportProxy& entry = task.AddReportEntry(name, "basic", name, "", "",
                                            "_Reports\\E" + std::to_string(name.size()) + ".rpf");
  entry.AdoptReport(MakeBasic());
}

// A task folder changed and perhaps damaged after writing, and the first error its open raises
// ("" none).
struct TOpenCase {
  const char* name;
  std::function<void(TTask&)> change;
  std::function<void(const std::string& dir)> damage;
  const char* error;
};

inline std::vector<TOpenCase> OpenCases() {
  return {
    {"fixture", [](TTask&) {}, nullptr, ""},
    {"cells", AddManyKindsOfCells, nullptr, ""},
    {"keys",
     [](TTask& task) {
       AddManyKindsOfCells(task);
       KeyThePlanarReport(task, true);
     },
     nullptr, ""},
    // Decimals that follow the unit group are read from the code dictionary.
    {"unit group",
     [](TTask& task) {
       AddManyKindsOfCells(task);
       task.ApplyOptionText("unitcodename=DWDM");
     },
     nullptr, ""},
    {"key without a field", [](TTask& task) { KeyThePlanarReport(task, false); }, nullptr, "字段"},
    {"key without a field, a later report missing",
     [](TTask& task) {
       KeyThePlanarReport(task, false);
       AddBasicEntry(task, "LAST");
     },
     [](const std::string& dir) { core::DeletePathChecked(dir + "\\_Reports\\E4.rpf"); }, "E4"},
    {"data file outside",
     [](TTask& task) { AddBasicEntry(task, "..\\..\\..\\OUT"); },
     nullptr, "报表文件名不合法"},
    {"data file outside, a report missing",
     [](TTask& task) { AddBasicEntry(task, "..\\..\\..\\OUT"); },
     [](const std::string& dir) { core::DeletePathChecked(dir + "\\_Reports\\BB.rpf"); }, "BB"},
  };
}

}  // namespace tw::model::testing
