// Two programs share the program's log: one sets its full log.txt aside as log.old.txt, and the
// other takes a new log.txt before the first could. The log set aside keeps every entry it had,
// and the first program's later entries follow them there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apps/tallyweir/program_run.h"
#include "core/logger.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::testing {
namespace {

namespace fs = std::filesystem;

class SharedLogTest : public TempRootTest {};

TEST_F(SharedLogTest, ALogSetAsideKeepsItsEntriesWhenAnotherProgramTakesTheNameMeanwhile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::string home = root() + "/home", plugin = home + "/c/temp/brelkin/plugin/";
  fs::create_directories(plugin);
  // A log a few bytes short of its cap: the program's first entry sets it aside.
  std::string before;
  for (int n = 0; before.size() + 64 < core::kLogCapBytes; ++n)
    before += "2026-12-17 03:00:00:an entry of the day before " + std::to_string(n) + "\r\n";
  std::ofstream(plugin + "log.txt", std::ios::binary) << before;
  ProgramRun first(home, {"setprogress null", "GetCellValue rpt=JB;cell=A1"},
                   {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_PAUSE_AFTER_ON", "log.old.txt"}});
  ASSERT_TRUE(first.Stopped()) << ReadAll(first.outputFile);
  ASSERT_EQ(ReadAll(plugin + "log.old.txt"), before);
  // The other program starts now: the name is free, and its log takes it.
  core::Ref<core::TRpLoger> other = core::MakeRef<core::TRpLoger>(plugin + "log.txt");
  other->WriteEntry("the other program's entry");
  first.Continue();
  ASSERT_FALSE(first.Killed()) << ReadAll(first.outputFile);
  const std::string aside = ReadAll(plugin + "log.old.txt");
  ASSERT_GT(aside.size(), before.size()) << aside.size();
  EXPECT_EQ(aside.substr(0, before.size()), before);
  EXPECT_NE(aside.find("initializeworkspace", before.size()), std::string::npos) << aside.substr(before.size());
  const std::string log = ReadAll(plugin + "log.txt");
  EXPECT_NE(log.find(":the other program's entry\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("initializeworkspace"), std::string::npos) << log;
}

}  // namespace
}  // namespace tw::testing
