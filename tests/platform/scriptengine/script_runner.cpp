/*
 * Compiles a script on the caller's engine, or a fresh one if none is given, executes it only when
 * error-free, and hands tests its printed text and messages.
 */
#include "script_runner.h"

#include "support/gbk_print.h"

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
  // Read after the run, so run-time messages join the compiler's.
  for (const auto& m : prog->messages()) r.messages += m.Info() + "\n";
  return r;
}

void ExpectPrints(const Snippet& s) {
  RunResult r = RunScript(s.script);
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_TRUE(r.ran) << r.messages;
  EXPECT_GBK_EQ(r.output, s.expected);
}

std::string SnippetName(const ::testing::TestParamInfo<Snippet>& info) { return info.param.name; }

}  // namespace se::testing
