#pragma once
// Runs a script text on a fresh engine with every registered unit (the standard ones and the
// test kit, whose Note(s) records texts) and answers what happened.
#include <string>
#include <vector>

#include "script/script_engine.h"
#include "script/script_test_kit.h"

namespace tw::script::testing {

struct ScriptRun {
  bool compiled = false;
  std::string messages;            // compiler messages and the run's error, if any
  std::vector<std::string> notes;  // what Note recorded, in order
};

inline ScriptRun RunUnitScript(const std::string& text) {
  RegisterTestKit();
  Notes().clear();
  ScriptRun run;
  TScriptEngine engine;
  run.compiled = engine.Compile(text);
  if (run.compiled) engine.Run();
  run.messages = engine.MessagesText();
  run.notes = Notes();
  return run;
}

// The notes of a script that must compile and run without error.
inline std::vector<std::string> NotesOf(const std::string& text) {
  ScriptRun run = RunUnitScript(text);
  EXPECT_TRUE(run.compiled) << run.messages;
  EXPECT_EQ(run.messages, "") << text;
  return run.notes;
}

}  // namespace tw::script::testing
