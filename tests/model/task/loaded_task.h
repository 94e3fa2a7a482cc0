#pragma once
// A test fixture over the task folder of task_folder.h, loaded with its reports and record
// sets, with the unit U1 (type "0") of period kBbq in the information table.
#include <gtest/gtest.h>

#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "support/temp_root.h"

namespace tw::model::testing {

inline constexpr const char* kBbq = "202401--";

class LoadedTaskTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    WriteTaskFolder();
    task_.LoadFromFolder(kTaskDir, nullptr, true, true);
    task_.AddBbhFields(kBbq, "U1", "0", "一号单位", "");
  }
  TTask task_;
};

}  // namespace tw::model::testing
