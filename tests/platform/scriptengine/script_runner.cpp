#include "script_runner.h"

namespace se::testing {

RunResult RunScript(const std::string& text, se::Engine* engine) {
  se::Engine local;
  se::Engine& e = engine ? *engine : local;
  RunResult r;
  auto prog = e.Compile(text);
  prog->SetPrintOutput([&r](const std::string& s, bool nl) {
    r.output += s;
    if (nl) r.output += "\n";
  });
  r.compiled = !prog->HasErrors();
  if (r.compiled) r.ran = prog->Execute();
  for (const auto& m : prog->messages()) r.messages += m.Info() + "\n";
  return r;
}

}  // namespace se::testing
