#pragma once
// Compiles and runs a script text, collecting what it prints.
#include <gtest/gtest.h>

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

// A script snippet and what it prints, for tables of cases.
struct Snippet {
  const char* name;
  const char* script;
  const char* expected;
};

// Expects the snippet to compile, run to its end and print exactly what it should.
void ExpectPrints(const Snippet& s);
std::string SnippetName(const ::testing::TestParamInfo<Snippet>& info);

}  // namespace se::testing
