// The record sets of an opened task: defined while each report is read (LoadFromFolder), they
// are the record sets defined after every report is read, with the same progress events; a
// damaged task fails with the same first error and leaves the same record sets and folders.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/fake_progress.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "model/defs/dataset.h"
#include "model/defs/mem_table.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

// Everything a definition decides: the fields in order, the index tags and the tag in use.
std::vector<std::string> DefinitionLines(IDataset& dataset) {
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

// Opens dir as LoadFromFolder does, or step by step with the record sets defined after every
// report has been read.
TOpenedTask OpenTaskFolder(const std::string& dir, bool whileReading) {
  TOpenedTask out;
  TTask task;
  core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
  try {
    if (whileReading) {
      task.LoadFromFolder(dir, progress.get(), true, true);
    } else {
      task.LoadFromFolder(dir, nullptr, false, false);
      task.LoadReports(progress.get());
      task.PrepareCalcSequence();
      task.DefineDatasets(progress.get());
      if (TXXb* xxb = task.Xxb()) xxb->ResetBbqList(true, "");
    }
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  out.events = progress->calls;
  out.events.insert(out.events.end(), progress->logs.begin(), progress->logs.end());
  out.events.push_back(std::to_string(progress->position[0]) + "/" +
                       std::to_string(progress->max[0]));
  for (int i = 0; i < task.GetDataReportCount(); ++i) {
    TReportProxy& proxy = *task.GetDataReportProxy(i);
    std::vector<std::string> shape = {proxy.RptName, proxy.IsLoaded() ? "loaded" : "-"};
    if (proxy.Dataset()) {
      std::vector<std::string> lines = DefinitionLines(*proxy.Dataset());
      shape.insert(shape.end(), lines.begin(), lines.end());
    }
    out.datasets.push_back(shape);
  }
  out.dataFolder = core::DirectoryExists(dir + "\\data\\main");
  return out;
}

void PlaceRowOfCells(TReport& report, int row, const std::vector<std::pair<char, int>>& cells) {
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
void WriteChangedTask(const std::string& dir, const std::function<void(TTask&)>& change) {
  WriteTaskFolderTo(dir);
  TTask task;
  task.LoadFromFolder(dir, nullptr, true, false);
  change(task);
  for (int i = 0; i < task.GetDataReportCount(); ++i)
    task.GetDataReportProxy(i)->SaveReport(nullptr, nullptr);
  task.SaveTaskFile();
}

void AddManyKindsOfCells(TTask& task) {
  PlaceRowOfCells(*task.FindReport("JB"), 1, {{'N', 0}, {'N', 4}, {'I', 2}, {'T', 3}, {'G', 0}, {'A', 0},
                                         {'D', 1}, {'N', 9}, {'G', 0}, {'C', 2}});
  PlaceRowOfCells(*task.FindReport("XXB"), 1, {{'N', 3}, {'A', 0}, {'C', 0}});
}

// The variable-length report keyed by its code cell and two key cells; with a plain code field
// false the code cell's field name holds a "+", so the key of its record set names no field.
void KeyThePlanarReport(TTask& task, bool plainCodeField) {
  auto& planar = static_cast<TReport2&>(*task.FindReport("BB"));
  PlaceRowOfCells(planar, 2, {{'C', 0}, {'N', 2}});
  if (!plainCodeField) planar.FindDataCell("A2")->SetPropText("id=5\r\nDBFieldName=K+Z");
  planar.Properties().setValue("D2HZCodeCellName", "A2");
  planar.Properties().setValue("D2KeyCells", "B2;A3");
  planar.Properties().setValue("D2KeyUnique", "true");
}

void AddBasicEntry(TTask& task, const std::string& name) {
  TReportProxy& entry =
      task.AddReportEntry(name, "basic", name, "", "", "_Reports\\E" + std::to_string(name.size()) + ".rpf");
  entry.AdoptReport(MakeBasic());
}

class TaskOpenDatasetsTest : public tw::testing::TempRootTest {};

TEST_F(TaskOpenDatasetsTest, RecordSetsDefinedWhileReadingAreThoseDefinedAfterReading) {
  const struct {
    const char* name;
    std::function<void(TTask&)> change;
    std::function<void(const std::string& dir)> damage;
    const char* error;  // the first error of the open, "" none
  } cases[] = {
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
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = "C:\\tasks\\v" + std::to_string(++n);
    WriteChangedTask(dir, c.change);
    if (c.damage) c.damage(dir);
    const TOpenedTask late = OpenTaskFolder(dir, false);
    core::DeleteFolderTree(dir + "\\data");
    const TOpenedTask early = OpenTaskFolder(dir, true);
    EXPECT_EQ(early.error, late.error);
    if (*c.error)
      EXPECT_NE(late.error.find(c.error), std::string::npos) << late.error;
    else
      EXPECT_EQ(late.error, "");
    if (std::string(c.name) == "keys")
      EXPECT_EQ(late.datasets[2].rbegin()[1], "tag MAININDEX BBQ+USERID+BTYPE+ISHJ+A2+B2+A3 10");
    EXPECT_EQ(early.events, late.events);
    EXPECT_EQ(early.datasets, late.datasets);
    EXPECT_EQ(early.dataFolder, late.dataFolder);
  }
}

}  // namespace
}  // namespace tw::model
