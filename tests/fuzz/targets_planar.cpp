// Rows of a planar report whose fields hold any bytes, walked by a formula from outside: its row
// program must give on every row what evaluating its text gives, the audit of all rows must
// mark the rows auditing each on its own marks, and the report is calculated. The input is the
// formula on the first line, then one row a line with its three fields (code, number, number)
// split by tabs.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/string_map.h"
#include "engine/audit/audit_results.h"
#include "engine/audit/planar_audit_mgr.h"
#include "engine/audit/task_audit.h"
#include "engine/calc/exp_calc_provider.h"
#include "engine/calc/planar_row_programs.h"
#include "engine/calc/report_exp_mgr.h"
#include "engine/calc/task_calc_engine.h"
#include "formula/calc_exp.h"
#include "formula/data_rec.h"
#include "fuzz_runner.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "road/road_task.h"

namespace tw::fuzz {
namespace {

// A Windows path, resolved below the root folder that RowsTask sets, so it is usable only after
// SetRootFolder has run.
constexpr const char* kDir = "C:\\tasks\\fuzzrows";

// Built on the first call and kept for all later runs, so each input starts from the rows and
// rules the last one left; the run below replaces both. The task is never deleted.
model::TTask& RowsTask() {
  static model::TTask* task = [] {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/tw_fuzz_XXXXXX";
    // Static, so the exit handler can use it without a capture. The handler is registered after
    // this string is built and therefore runs before the string is destroyed.
    static const std::string root = mkdtemp(tmpl.data());
    text::SetRootFolder(root);
    std::atexit([] { std::filesystem::remove_all(root); });
    win::SetAnswerProvider([](win::Question&) { return 0; });
    engine::RegisterCalcEngine();
    road::WriteRoadTaskFolderTo(kDir);
    auto* made = new model::TTask;
    road::OpenRoadAuditUnit(*made, kDir, "202405--");
    return made;
  }();
  return *task;
}

// Discards every reported result: the comparison reads the rows' tags and the return value of the
// single-row audit instead. The counts are constant because the object lives on the stack of one
// run.
class Marks : public engine::IOutputAuditInfo {
 public:
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  void AddExpResult(model::TAuditItem*, int, const std::string&, const std::string&, const std::string&,
                    const std::string&, const std::vector<std::string>&, const core::TStringMap&) override {}
  void AddNotNullResult(const std::string&, const std::vector<std::string>&, const core::TStringMap&) override {}
  void AddPlanarResult(const std::string&, int, engine::TAuditKindSet, const core::TStringMap&) override {}
  void AddRowResult(const std::string&, int, engine::TAuditKindSet, const engine::TPlanarAuditAllResultList&,
                    const core::TStringMap&) override {}
};

// Joins kind, display text and decimals, so two values count as equal only when all three agree;
// the same number with different decimals is a difference.
std::string Described(const engine::TDataRec& value) {
  return std::to_string(value.Kind) + "|" + engine::DataRecToDisplayText(&value) + "|" +
         std::string(value.Decimals.View());
}

[[noreturn]] void Differ(const std::string& what, const std::string& formula, int row) {
  fprintf(stderr, "[planarrows] %s differs for \"%s\" on row %d\n", what.c_str(), formula.c_str(), row);
  abort();
}

// Replaces all rows of the report. A line with too few tabs leaves its remaining fields unset:
// "0001\t1" sets A2 and B2 but not C2. An empty line still adds a row, with an empty A2.
void FillRows(model::IRpData2& rows, const std::string& text) {
  rows.First();
  while (!rows.Eof()) rows.Delete();
  size_t at = 0;
  // At most eight rows are taken, which is what the seeds hold; further lines are ignored.
  for (int count = 0; at < text.size() && count < 8; ++count) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    rows.AppendRow();
    size_t field = 0;
    for (const char* name : {"A2", "B2", "C2"}) {
      const size_t tab = line.find('\t', field);
      // Without a further tab the field runs to the end of the line. Text after a third tab is
      // dropped.
      rows.SetStringByName(name, line.substr(field, tab == std::string::npos ? std::string::npos : tab - field));
      if (tab == std::string::npos) break;
      field = tab + 1;
    }
    rows.Post();
  }
}

Register planarRows(
    {"planarrows",
     [] {
       // Rows at the edges of the formulas: zero divisors, empty fields, text in a number field,
       // and near misses such as 2.5*2=5 against 5.004, or 1234567.891*2=2469135.782 against
       // 2469135.78.
       const std::string rows = "0001\t1\t2\n0002\t-1\t-2\n0003\t0\t0\n0004\t\t\n0005\t2.5\t5.004\n"
                                "0006\t0.333\t0\n0007\t3\tx\n0008\t1234567.891\t2469135.78";
       std::vector<std::string> out;
       for (const char* formula : {"C2>=0", "B2*2=C2", "B2/C2>=0.5", "ROUND(B2/3,2)<=0.5",
                                   "IF(B2>0,C2,B2)>=1", "A2<>\"0003\"", "A2^\"-\"<\"0005-\"",
                                   "(B2>0)&(C2<5)", "!(C2>0)", "B2+0.004=B2", "-B2<=C2", "ABS(B2)-C2"})
         out.push_back(std::string(formula) + "\n" + rows);
       return out;
     },
     [](const std::string& s) {
       model::TTask& task = RowsTask();
       model::TReport& report = *task.FindReport("BB");
       model::IRpData2& rows = *task.FindReportProxy("BB")->GetPlanarData();
       const size_t line = s.find('\n');
       const std::string formula = s.substr(0, line);
       // With no line break the whole input is the formula and the report is left without rows.
       FillRows(rows, line == std::string::npos ? std::string() : s.substr(line + 1));
       std::string compiled;
       try {
         compiled = road::CompileFor(report, formula);
       } catch (const core::Exception&) {
         // An empty text skips the row comparison below; the formula is still tried as an audit
         // rule.
         compiled.clear();
       }
       auto& mgr = dynamic_cast<engine::TReportExpMgr&>(*report.GetExpMgr());
       int row = 0;
       if (!compiled.empty()) {
         for (rows.First(); !rows.Eof(); rows.Next(), ++row) {
           engine::TRowPrograms programs(mgr.Provider());
           engine::TDataRec byText, byProgram;
           // The reference value, taken before the pass below exists. It has no row argument: the
           // row is the one the cursor stands on.
           mgr.CalcExpValue(compiled, &byText);
           const bool holds = mgr.CalcPostfix(compiled) == "T";
           // When Run returns false there is no program value to compare, so the row is passed
           // over here.
           if (programs.Run(mgr.Evaluator(), compiled, &byProgram) && Described(byProgram) != Described(byText))
             Differ("row program " + Described(byProgram) + " against text " + Described(byText), formula, row);
           // Lives until the end of this iteration, so the same formula is evaluated once outside
           // a pass and once inside on every row.
           engine::TReportExpMgr::TRowsPass pass(mgr);
           engine::TDataRec inWalk;
           mgr.CalcExpValue(compiled, &inWalk);
           if (Described(inWalk) != Described(byText)) Differ("value in a walk", formula, row);
           if (mgr.CalcCondition(compiled) != holds) Differ("condition in a walk", formula, row);
         }
       }
       // The formula as an audit rule: all rows at once against each row on its own.
       report.AuditItems().Clear();
       try {
         road::AddAuditItem(report, "R1", 0, formula, "B2", "C2", "%A2%");
       } catch (const core::Exception&) {
         // A rule that is refused ends the run, without audit or calculation.
         return;
       }
       auto& audit = dynamic_cast<engine::TReportAuditMgr2&>(*report.GetAuditMgr());
       Marks marks;
       try {
         engine::AuditReport(task, "BB", engine::kAllAuditKinds, &marks, nullptr);
         std::vector<bool> all, each;
         // The tags are collected in a loop of their own, before any row is audited singly, so
         // they are the ones AuditReport left.
         for (rows.First(); !rows.Eof(); rows.Next()) all.push_back(rows.GetShTag());
         for (rows.First(); !rows.Eof(); rows.Next())
           each.push_back(audit.AuditCurrentRowByKinds(engine::kAllAuditKinds, &marks));
         for (size_t i = 0; i < all.size() && i < each.size(); ++i)
           if (all[i] != each[i]) Differ("audit mark", formula, static_cast<int>(i));
         // Nothing is compared after this; it runs last so that the calculation cannot affect the
         // marks checked above.
         task.CalcAll(nullptr, true);
       } catch (const core::Exception&) {
       }
     }});

}  // namespace
}  // namespace tw::fuzz
