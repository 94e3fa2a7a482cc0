#pragma once
// Tests over the road fixture's task (tests/fixtures/road), opened in a fresh root folder with
// the unit U1 of period 202405 chosen; "c:\out" exists for the files a test writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sstream>
#include <vector>

#include "core/folder_funcs.h"
#include "engine/calc/task_calc_engine.h"
#include "model/task/calc/task_engine.h"
#include "model/task/task.h"
#include "support/temp_root.h"

namespace tw::output::testing {

inline constexpr const char* kRoadDir = "C:\\tasks\\road";
inline constexpr const char* kRoadBbq = "202405--";

class RoadTaskTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    const char* fixtures = std::getenv("TW_FIXTURES");  // set by ctest
    ASSERT_NE(fixtures, nullptr) << "TW_FIXTURES names tests/fixtures";
    ASSERT_TRUE(core::ShellCopyOrMove(std::string(fixtures) + "/road", kRoadDir, false));
    std::filesystem::create_directories(root() + "/c/out");
    task_.LoadFromFolder(kRoadDir, nullptr, true, true);
    task_.AddBbhFields(kRoadBbq, "U1", "0", "一号单位", "");
    task_.SelectBbh(kRoadBbq, "U1", "0");
  }

  model::TTask task_;
};

// The road task with the calculation engine, for script expressions.
class ScriptTaskTest : public RoadTaskTest {
 protected:
  void SetUp() override {
    engine::RegisterCalcEngine();
    RoadTaskTest::SetUp();
  }
  void TearDown() override {
    model::SetTaskEngineCreator(nullptr);
    RoadTaskTest::TearDown();
  }
};

// The lines of a script text ("\n" between lines).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tw::output::testing
