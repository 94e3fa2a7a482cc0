// The task's report reader and writer: head values from the report's entry, print sections.
#include "model/task/file/task_report_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/exception.h"
#include "model/cell_factory.h"
#include "model/cells/special_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_host.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_stream.h"
#include "support/test_paths.h"

namespace tw::model {
namespace {

// Plays three parts at once: the report's entry that supplies head values, the host that takes the
// analysis areas and gives the cell factory, and the task behind special cells. The factory's
// creator receives a pointer to this object, so an entry has to outlive the reports loaded with
// it.
class Entry : public IReportEntry, public IReportHost, public ISpecialCellTask {
 public:
  Entry() { Factory.AddCreator(std::make_shared<TCellCreator>(this)); }
  std::string GetRptType() override { return Type; }
  std::string GetRptName() override { return "NEW"; }
  std::string GetCaption() override { return "新表"; }
  std::string GetAlias() override { return "xb"; }
  std::string GetGroup() override { return "年报"; }
  bool IsPlanar() override { return Type == "planar"; }
  std::unique_ptr<TReport> MakeTaskReport(const std::string& word) override {
    // Null means the word is not a kind of the task's own, and the loader goes on to the general
    // kinds, as it does for basic.
    if (word != "RpType_View") return nullptr;
    return std::make_unique<TDataReport>();
  }
  void ReadAnalysisAreas(const std::string& content) override { Areas = content; }
  const TCellFactory* CellFactory() override { return &Factory; }
  const win::Picture* GetImage(const std::string&) override { return nullptr; }

  std::string Type = "basic";
  std::string Areas;
  TCellFactory Factory;
};

std::unique_ptr<TReport> Load(const std::string& text, Entry& entry) {
  vcl::TMemoryStream stream;
  stream.Write(text.data(), static_cast<int>(text.size()));
  stream.SetPosition(0);
  TTaskReportLoader loader(&entry, entry);
  loader.LoadFromStream(stream);
  // Ownership passes to the caller here, as the loader and its stream end with this function.
  return loader.TakeReport();
}

std::string Save(TReport& report, Entry& entry) {
  vcl::TStringStream out;
  TTaskReportSaver saver(report, entry);
  saver.SaveToStream(out);
  return out.DataString();
}

// Read in binary so that the CRLF pairs, which the section checks search for, arrive unchanged.
std::string Fixture() {
  std::ifstream in(std::string(TW_FIXTURES_DIR) + "/reports/model_r1.rpf", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TaskReportFile, PrintSectionsAreWrittenAndReadBack) {
  Entry entry;
  auto report = Load(Fixture(), entry);
  EXPECT_NE(entry.Areas.find("<fxq "), std::string::npos);
  // A value of our own, so the test can follow it through the written print section and back.
  report->PrintOption.printerName = "PDF";
  const std::string text = Save(*report, entry);
  EXPECT_NE(text.find("</exp>\r\n\r\n<print>\r\n"), std::string::npos);
  EXPECT_NE(text.find("</print>\r\n\r\n<insertprint>\r\n"), std::string::npos);
  EXPECT_NE(text.find("</insertprint>\r\n<fxqs>"), std::string::npos);
  // These keys are written for a planar entry only, and this entry is basic.
  EXPECT_EQ(text.find("RowsPerPage"), std::string::npos);
  // The head comes from the entry; the hash stays the report's.
  EXPECT_NE(text.find("name=NEW\r\ncaption=新表\r\nalias=xb\r\ngrp=年报\r\nhash=A1B2\r\ntype=basic"),
            std::string::npos);
  auto again = Load(text, entry);
  EXPECT_EQ(again->PrintOption.printerName, "PDF");
  // The print section was read into PrintOption, so it must not also be kept as raw text.
  EXPECT_EQ(again->KeptSections.find("<print>"), std::string::npos);
  EXPECT_EQ(Save(*again, entry), text);
}

TEST(TaskReportFile, EntryDecidesTypeAndPlanarKeys) {
  Entry entry;
  auto report = Load(Fixture(), entry);
  // Changed after loading: on saving, the type comes from the entry and not from the report that
  // was read as basic.
  entry.Type = "planar";
  const std::string text = Save(*report, entry);
  EXPECT_NE(text.find("type=planar"), std::string::npos);
  EXPECT_NE(text.find("RowsPerPage"), std::string::npos);
}

// On loading, the word in the file picks the kind, though the entry still says basic. The task is
// asked first; a word that it and the general kinds both refuse raises an exception.
TEST(TaskReportFile, TaskKindsComeFirst) {
  Entry entry;
  std::string text = Fixture();
  const std::string view = "type=RpType_View";
  text.replace(text.find("type=basic"), 10, view);
  EXPECT_EQ(Load(text, entry)->Type, "RpType_View");
  text.replace(text.find(view), view.size(), "type=RPType_Cal");
  EXPECT_THROW(Load(text, entry), core::Exception);
}

}  // namespace
}  // namespace tw::model
