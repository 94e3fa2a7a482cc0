// A report of a task from outside, calculated and exported: one report file of the road task
// is the input (its name on the first line), the task is loaded with it, a unit chosen, every
// report calculated (planar ones too) and all written to a workbook.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "engine/calc/task_calc_engine.h"
#include "fuzz_runner.h"
#include "model/api/task_interfaces.h"
#include "model/task/task.h"
#include "output/excel/export_excel.h"
#include "platform/text/win_path.h"
#include "platform/vcl/errors.h"
#include "platform/win/answers.h"
#include "platform/xls/workbook.h"

namespace tw::fuzz {
namespace {

const std::vector<std::string> kCalcReports = {"JB", "BB", "XXB", "SHMX"};

const std::string& CalcRoot() {
  static const std::string* root = [] {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/tw_fuzz_XXXXXX";
    auto* made = new std::string(mkdtemp(tmpl.data()));
    text::SetRootFolder(*made);
    win::SetAnswerProvider([](win::Question&) { return 0; });
    engine::RegisterCalcEngine();
    core::ShellCopyOrMove(FixturePath("road"), "C:\\tasks\\road", false);
    core::ForceDir("c:\\out");
    std::atexit([] { std::filesystem::remove_all(CalcRoot()); });
    return made;
  }();
  return *root;
}

std::string ReportFile(const std::string& name) { return CalcRoot() + "/c/tasks/road/_Reports/" + name + ".rpf"; }

Register taskCalc(
    {"taskcalc",
     [] {
       std::vector<std::string> out;
       for (const std::string& name : kCalcReports)
         out.push_back(name + "\n" + ReadFile(FixturePath("road/_Reports/" + name + ".rpf")));
       return out;
     },
     [](const std::string& s) {
       const size_t line = s.find('\n');
       std::string name = s.substr(0, line);
       if (std::find(kCalcReports.begin(), kCalcReports.end(), name) == kCalcReports.end()) name = "JB";
       const std::string original = ReadFile(FixturePath("road/_Reports/" + name + ".rpf"));
       std::ofstream(ReportFile(name), std::ios::binary | std::ios::trunc)
           << (line == std::string::npos ? std::string() : s.substr(line + 1));
       try {
         model::TTask task;
         task.LoadFromFolder("C:\\tasks\\road", nullptr, true, true);
         task.AddBbhFields("202405--", "U1", "0", "\xd2\xbb", "");
         task.SelectBbh("202405--", "U1", "0");
         task.CalcAll(nullptr, true);
         const core::Ref<model::ITask> itask = task.GetITask(false);
         std::vector<core::Ref<model::IReport>> reports;
         for (int i = 0; i < itask->getReportCount(); ++i) reports.push_back(itask->getReportbyIndex(i));
         output::ExportReportsToExcel(reports, "c:\\out\\calc.xlsx", nullptr);
         // TW_FUZZ_SHOW=1 with --replay: how far the run came.
         if (getenv("TW_FUZZ_SHOW")) fprintf(stderr, "%zu reports calculated and exported\n", reports.size());
       } catch (const core::Exception&) {
       } catch (const vcl::Exception&) {  // a report file that cannot be read
       }
       std::ofstream(ReportFile(name), std::ios::binary | std::ios::trunc) << original;
     },
     [](const std::string& s, uint64_t& random) {
       // The name kept, the report's bytes mutated.
       const size_t line = s.find('\n');
       if (line == std::string::npos) return MutateBytes(s, {s}, random);
       const std::string body = s.substr(line + 1);
       return s.substr(0, line + 1) + MutateBytes(body, {body}, random);
     }});

}  // namespace
}  // namespace tw::fuzz
