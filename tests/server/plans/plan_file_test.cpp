// A report file's "<initdata>" sections become its plans and are written back from them.
#include <gtest/gtest.h>

#include <string>

#include "core/file_funcs.h"
#include "model/report/init_data_plan_set.h"
#include "model/report/report.h"
#include "model/report/report_file_loader.h"
#include "model/report/report_file_saver.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_stream.h"
#include "server/plans/init_data_plans.h"
#include "server/plans/plan_classes.h"
#include "support/test_paths.h"

namespace tw::server {
namespace {

std::unique_ptr<model::TReport> LoadText(const std::string& text) {
  vcl::TMemoryStream stream;
  stream.Write(text.data(), static_cast<int64_t>(text.size()));
  // Writing leaves the position at the end of the stream, so it goes back to 0 for the loader to
  // read the whole text.
  stream.SetPosition(0);
  model::TReportLoader loader;
  loader.LoadFromStream(stream);
  return loader.TakeReport();
}

std::string SaveText(model::TReport& report) {
  vcl::TStringStream out;
  model::TReportSaver saver(report);
  saver.SaveToStream(out);
  return out.DataString();
}

// Block has no line break after its closing tag, so it can be searched for inside the kept
// sections; Section adds the break that separates sections in a file.
std::string Block(const std::string& text) { return "<initdata>\r\n" + text + "\r\n</initdata>"; }
std::string Section(const std::string& text) { return Block(text) + "\r\n"; }

TEST(PlanFileTest, AReportWithPlansLoadsSavesAndLoadsAgainUnchanged) {
  RegisterInitDataPlans();
  const std::string codeGroup =
      "type=_codegroup\r\nwhen=,wNewUser,WManual\r\nwhenbbh=whenBasic\r\n"
      "rptchangedataexists=true\r\ncellid=5\r\nsltbyexp=false\r\nfilter.zzexp=\r\n"
      "leafonly=true\r\ncodes=11,12";
  // The datas value spans two lines, so it is quoted as a whole; the line break inside it must not
  // end the option.
  const std::string fixRows =
      "type=_fixrows\r\nwhen=,WManual\r\nwhenbbh=whenAll\r\nrptchangedataexists=false\r\n"
      "cells=*A2,B2\r\ndatas=\"r1=0101,10\r\nr2=0102,calc 2*3\"";
  // Without a "when" line the text makes no plan, although its type is a registered kind.
  const std::string noOccasion = "type=_fixrows\r\nwhenbbh=whenAll";
  const std::string unknownKind = "type=nosuchkind\r\nwhen=,WManual";
  const std::string file = core::file2str(std::string(TW_FIXTURES_DIR) + "/task29/_Reports/BB.rpf") +
                           Section(codeGroup) + Section(noOccasion) + Section(fixRows) +
                           Section(unknownKind);
  auto report = LoadText(file);
  ASSERT_TRUE(report->InitPlanSet);
  // The cast is unchecked: it holds only while the set made for the report is a TinitplaDataPlans.
  auto& plans = static_cast<TinitplaDataPlans&>(*report->InitPlanSet);
  // Four sections go in and two become plans. Their indexes close up over the one without an
  // occasion, so fixRows, third in the file, is plan 1.
  ASSERT_EQ(plans.Count(), 2);
  EXPECT_EQ(plans.SectionText(0), codeGroup);
  EXPECT_EQ(plans.SectionText(1), fixRows);
  // Sections that make no plan stay with the report as they were.
  EXPECT_NE(report->KeptSections.find(Block(noOccasion)), std::string::npos);
  EXPECT_NE(report->KeptSections.find(Block(unknownKind)), std::string::npos);

  const std::string saved = SaveText(*report);
  auto again = LoadText(saved);
  ASSERT_TRUE(again->InitPlanSet);
  ASSERT_EQ(again->InitPlanSet->SectionCount(), 2);
  EXPECT_EQ(again->InitPlanSet->SectionText(0), codeGroup);
  EXPECT_EQ(again->InitPlanSet->SectionText(1), fixRows);
  // The second save is compared with the first, not with the input: the input has a kept section
  // between the two plans, and the test asks only that the saved form stays stable.
  EXPECT_EQ(SaveText(*again), saved);
}

}  // namespace
}  // namespace tw::server
