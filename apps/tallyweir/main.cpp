// The host program. Until the control exists it shows what the built layers do: the path
// mapping of the system's folders, formulas compiled and calculated, report periods and a task
// script run by the script engine. Texts are GBK inside and UTF-8 on the terminal. With
// --desktop it then opens its window on the display (headless when there is none).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/exception.h"
#include "demo_cells.h"
#include "desktop_window.h"
#include "engine/balance/task_balance_link.h"
#include "engine/calc/task_calc_engine.h"
#include "formula/calc_exp.h"
#include "formula/zz2hz.h"
#include "model/defs/report_period.h"
#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/program.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/win/desktop/desktop.h"
#include "script/task_script_mgr.h"
#include "server/plans/plan_classes.h"
#include "server/server_codes.h"
#include "server/server_connection.h"
#include "ui/dialogs/res_progress.h"

namespace {

void Say(const std::string& gbk) { std::printf("%s\n", text::GbkToUtf8(gbk).c_str()); }

void ShowPaths(int argc, char** argv) {
  Say("== 路径");
  Say("root folder: " + text::Utf8ToGbk(text::RootFolder()));
  Say("plug-in log: " + text::Utf8ToGbk(text::LocalPath("c:\\plugin\\pluginlog.txt")));
  for (int i = 1; i < argc; ++i) {
    std::string path = text::Utf8ToGbk(argv[i]);
    Say(path + " -> " + text::Utf8ToGbk(text::LocalPath(path)));
  }
}

void ShowFormulas() {
  Say("== 公式");
  tallyweir::DemoCells cells;
  cells.SetNumber("A1", 1200);
  cells.SetNumber("A2", 34.56L);
  cells.SetNumber("A3", 1000);
  tw::engine::TZz2Hz converter;
  converter.Checker = &cells;
  tw::engine::TCalcExp calc;
  calc.Provider = &cells;
  const char* formulas[] = {"SUM(A1:A2)", "RMBDX(A1+A2)", "A2*100/A3",
                            "IF(A1>A3, \"超出\", \"正常\")", "A1+"};
  for (const char* formula : formulas) {
    try {
      std::string compiled = converter.Convert(formula);
      Say(std::string(formula) + " = " + calc.Evaluate(compiled));
    } catch (const tw::core::Exception& e) {
      Say(std::string(formula) + ": " + e.what());
    }
  }
}

void ShowPeriods() {
  Say("== 报表期");
  struct Sample { const char* value; int kind; };
  const Sample samples[] = {{"2026----", 0}, {"202612--", 1}, {"202604--", 2}, {"20261203", 5}, {"20261231", 7}};
  for (const Sample& s : samples) {
    Say(std::string(s.value) + " -> " + tw::model::BbqDisplayText(s.value, s.kind) +
        ", next " + tw::model::ShiftBbqText(s.value, s.kind, 1));
  }
}

void ShowScript() {
  Say("== 脚本");
  se::Engine engine;
  auto program = engine.Compile(
      "function Total(a, b: Integer): Integer;\n"
      "begin\n"
      "  Result := a + b;\n"
      "end;\n"
      "var i: Integer;\n"
      "for i := 1 to 3 do PrintLn('第' + IntToStr(i) + '行: ' + IntToStr(Total(i, 10)));\n");
  if (program->HasErrors()) {
    for (const auto& m : program->messages()) Say(m.Info());
    return;
  }
  program->SetPrintOutput([](const std::string& s, bool newline) {
    std::printf("%s%s", text::GbkToUtf8(s).c_str(), newline ? "\n" : "");
  });
  if (!program->Execute()) Say(program->last_error());
}

// The server layer reaches the toolkit through hooks: its connecting progress shows in the
// shared progress window, code groups it serves feed the code dictionaries, and its plan kinds
// read the reports' initial-data plans.
void InstallServerHooks() {
  tw::server::SetConnectingProgressView(tw::ui::ShowSharedProgress);
  tw::server::RegisterServerCodeMgr();
  tw::server::RegisterInitDataPlans();
}

// A task opened by this program calculates through the engine's formula managers, makes its
// rounding balance through the engine and fires its events into its scripts.
void InstallEngine() {
  tw::engine::RegisterCalcEngine();
  tw::engine::RegisterTaskBalance();
  tw::script::RegisterTaskScripts();
}

}  // namespace

int main(int argc, char** argv) {
  bool desktop = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--desktop") == 0)
      desktop = true;
    else
      args.push_back(argv[i]);
  }
  InstallServerHooks();
  InstallEngine();
  Say("Tallyweir 报表采集客户端 (host program)");
  ShowPaths(static_cast<int>(args.size()), args.data());
  ShowFormulas();
  ShowPeriods();
  ShowScript();
  if (!desktop) return 0;
  if (!win::StartDesktop()) {
    Say("no display can be opened: staying headless");
    return 0;
  }
  int code = tallyweir::RunDesktopWindow();
  win::StopDesktop();
  return code;
}
