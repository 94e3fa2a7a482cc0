#pragma once
// Compiles and runs a script text, collecting what it prints.
#include <memory>
#include <string>

#include "platform/scriptengine/program.h"

namespace se::testing {

struct RunResult {
  bool compiled = false;
  bool ran = false;
  std::string output;    // Print and PrintLn ("\n" after PrintLn)
  std::string messages;  // compiler and run-time messages, one a line
};

RunResult RunScript(const std::string& text, se::Engine* engine = nullptr);

}  // namespace se::testing
