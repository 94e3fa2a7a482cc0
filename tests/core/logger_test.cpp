/*
 * Exercises the process-wide logger and its file loggers on real files in a temporary root.
 * GetLogger opens the log lazily and moves on to a numbered name when "log.txt" is held by another
 * writer, so the tests steer it by keeping loggers alive or dropping them. The fixture releases
 * the shared logger before and after each test, as it would otherwise carry an open file from one
 * root into the next. Logger calls take backslash paths on drive C:, while stat and chmod use the
 * same places as root() plus "/c/...".
 */
#include "core/logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/datetime.h"
#include "core/exception.h"
#include "core/plugin_folder.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace tw::core {
namespace {

class LoggerTest : public tw::testing::TempRootTest {
 protected:
  // The base class goes first, as it sets up the root; the shared logger is then dropped so that
  // the test's first GetLogger opens its file there.
  void SetUp() override {
    TempRootTest::SetUp();
    ReleaseLogger();
  }
  // The logger goes before the base class takes the root down. The result of chmod is ignored, so
  // a test that left no plugin folder behind passes through here as well.
  void TearDown() override {
    ReleaseLogger();
    chmod((root() + "/c/temp/brelkin/plugin").c_str(), 0700);
    TempRootTest::TearDown();
  }
  // The result of the read is dropped, so a failed read is not reported here: the caller gets the
  // string that began empty. An expected "" therefore does not tell an empty file from a missing
  // one.
  std::string Read(const std::string& name) {
    std::string bytes;
    vcl::TryReadFileBytes(GetPluginFolder() + name, &bytes);
    return bytes;
  }
};

TEST_F(LoggerTest, PluginFolderUnderTheWorkingRoot) {
  EXPECT_EQ(GetPluginFolder(), "C:\\temp\\brelkin\\plugin\\");
  struct stat st;
  EXPECT_EQ(stat((root() + "/c/temp/brelkin/plugin").c_str(), &st), 0);
  // No entry of this name may be left in the folder once GetPluginFolder has answered.
  EXPECT_NE(stat((root() + "/c/temp/brelkin/plugin/testcancreate").c_str(), &st), 0);
}

TEST_F(LoggerTest, EntriesGoToLogTxt) {
  // The entry time comes from the core's clock, so a pinned clock gives exact lines.
  FixedClock clock(EncodeDate(2024, 3, 15) + EncodeTime(8, 5, 9, 250));
  // The pinned time has 250 milliseconds, which entries do not show: 8:05:09.250 is written as
  // 08:05:09.
  ScopedClock pinned(clock);
  Ref<IRpLoger> log = GetLogger();
  log->WriteEntry("打开任务");
  log->WriteEntryOf(Exception("boom"));
  EXPECT_EQ(GetLogger(), log) << "one process-wide logger";
  EXPECT_GBK_EQ(Read("log.txt"), "2024-03-15 08:05:09:打开任务\r\n2024-03-15 08:05:09:boom\r\n");
}

TEST_F(LoggerTest, WriteAndWriteLine) {
  Ref<TFileLoger> log = MakeRef<TFileLoger>(GetPluginFolder() + "raw.txt");
  EXPECT_EQ(log->Write(""), 0);
  struct stat st;
  ASSERT_EQ(stat((root() + "/c/temp/brelkin/plugin/raw.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0) << "an empty write leaves the file untouched";
  EXPECT_EQ(log->Write("ab"), 2);
  // The count returned takes in the line end: two bytes of "cd" and two of CR LF.
  EXPECT_EQ(log->WriteLine("cd"), 4);
  // Gives up this test's one reference, so the next logger opens the file anew and its "e" lands
  // behind the six bytes already there.
  log = nullptr;
  // Reopening appends.
  MakeRef<TFileLoger>(GetPluginFolder() + "raw.txt")->Write("e");
  EXPECT_EQ(Read("raw.txt"), "abcd\r\ne");
}

TEST_F(LoggerTest, SecondWriterMovesToNumberedFile) {
  // Has to stay alive to the end of the test: while it holds "log.txt", a second TRpLoger on that
  // name throws, and GetLogger answers with one on "log0.txt" instead.
  Ref<TRpLoger> first = MakeRef<TRpLoger>(GetPluginFolder() + "log.txt");
  EXPECT_THROW(MakeRef<TRpLoger>(GetPluginFolder() + "log.txt"), Exception);
  GetLogger()->WriteEntry("second");
  EXPECT_NE(Read("log0.txt").find(":second\r\n"), std::string::npos);
  EXPECT_EQ(Read("log.txt"), "");
}

TEST_F(LoggerTest, EveryNameHeldStopsAfterBoundedTriesAndNeverRaises) {
  std::string plugin = root() + "/c/temp/brelkin/plugin";
  GetPluginFolder();
  // Every name is held by a writer: the tries end at the bound.
  std::vector<Ref<TRpLoger>> holders;
  holders.push_back(MakeRef<TRpLoger>(GetPluginFolder() + "log.txt"));
  // Together with "log.txt" this takes the names log0 up to kMaxNumberedLogs - 1, so GetLogger
  // finds none free.
  for (int i = 0; i < kMaxNumberedLogs; ++i)
    holders.push_back(MakeRef<TRpLoger>(GetPluginFolder() + "log" + std::to_string(i) + ".txt"));
  Ref<IRpLoger> log = GetLogger();
  ASSERT_TRUE(log);
  log->WriteEntry("goes nowhere");
  // A logger without a file still answers calls; it reports zero bytes written instead of
  // throwing.
  EXPECT_EQ(log->Write("x"), 0);
  struct stat st;
  // The name is fixed to the bound: were kMaxNumberedLogs above 100, the loop above would open
  // this file itself.
  EXPECT_NE(stat((plugin + "/log100.txt").c_str(), &st), 0);
}

TEST_F(LoggerTest, ThreadsWriteWholeLines) {
  Ref<IRpLoger> log = GetLogger();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([log, t] {
      // The lambda holds its own reference to the logger, and all four threads write through the
      // same object.
      for (int i = 0; i < 200; ++i) log->WriteEntry("thread" + std::to_string(t) + "-line");
    });
  for (auto& th : threads) th.join();
  std::string text = Read("log.txt");
  int lines = 0;
  for (size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos; pos += 2) ++lines;
  // Four threads with 200 entries each.
  EXPECT_EQ(lines, 800);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    std::string line = text.substr(start, end - start);
    EXPECT_EQ(line.substr(line.size() - 5), "-line");
    // The stamp "2024-03-15 08:05:09:" takes 20 characters and "thread0-line" takes 12. Two
    // entries mixed into one line would break this length or the ending checked above.
    EXPECT_EQ(line.size(), 20u + 12u);
    start = end + 2;
  }
}

// The program started again and again beside another one that holds "log.txt": each log stays
// within its cap, set aside once as ".old", and the two files hold the latest entries whole and
// in order, the newest last.
TEST_F(LoggerTest, ALogPastItsCapIsSetAsideOnceAndKeepsTheLatestEntries) {
  Ref<TRpLoger> other = MakeRef<TRpLoger>(GetPluginFolder() + "log.txt");
  // The text before the number has no digit, which the search for the number further down relies
  // on.
  auto entry = [](int number) { return "an entry of the day " + std::string(40, '.') + " " + std::to_string(number); };
  const int starts = 300, entriesAStart = 100;
  int written = 0;
  for (int start = 0; start < starts; ++start) {
    Ref<IRpLoger> log = GetLogger();
    for (int i = 0; i < entriesAStart; ++i) {
      log->WriteEntry(entry(++written));
      other->WriteEntry("the other program's entry " + std::to_string(written));
    }
    // Both references have to go, this one and the shared one, for "log0.txt" to be free again at
    // the next start. Otherwise the next logger would move on to another number and the entries
    // would be spread over more files.
    log = nullptr;
    ReleaseLogger();
  }
  struct Case {
    std::string file, older, last;
  } cases[] = {{"log0.txt", "log0.old.txt", entry(written)},
               {"log.txt", "log.old.txt", "the other program's entry " + std::to_string(written)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string now = Read(c.file), older = Read(c.older);
    EXPECT_LE(now.size(), kLogCapBytes);
    EXPECT_LE(older.size(), kLogCapBytes);
    // As neither file exceeds the cap, a sum above it also proves that both hold something.
    EXPECT_GT(older.size() + now.size(), kLogCapBytes) << "the latest entries stay";
    // Guards the subtraction below, which would wrap around for a file shorter than the expected
    // last entry.
    ASSERT_GE(now.size(), c.last.size() + 2);
    EXPECT_EQ(now.substr(now.size() - c.last.size() - 2), c.last + "\r\n");
    // Whole lines, each following the one before across the two files.
    const std::string both = older + now;
    std::vector<long> numbers;
    for (size_t at = 0; at < both.size();) {
      const size_t end = both.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      const std::string line = both.substr(at, end - at);
      // The fifth character of a whole line is the dash after the year, so a line that lost its
      // beginning fails here.
      ASSERT_EQ(line.substr(4, 1), "-") << line;
      // Starts at 20 to skip the time stamp, whose digits would be found first.
      numbers.push_back(std::stol(line.substr(line.find_first_of("0123456789", 20))));
      at = end + 2;
    }
    // The first number is left open, since earlier entries may be gone; from there on each has to
    // be one more than the last, also across the border between the two files.
    for (size_t i = 1; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << i;
  }
  // ".old" goes in front of the extension. A dot in a folder name is no extension, so in the next
  // case it is appended.
  EXPECT_EQ(OlderLogName("C:\\plugin\\log3.txt"), "C:\\plugin\\log3.old.txt");
  EXPECT_EQ(OlderLogName("C:\\v1.2\\log"), "C:\\v1.2\\log.old");
}

// The program's log lost its name while it ran (set aside, and another program took "log.txt"):
// when the program's log passes its cap, the other program's log stays where and as it is, and
// both go on writing their own entries.
TEST_F(LoggerTest, ALogThatLostItsNameNeverSetsAsideTheLogThatTookIt) {
  const std::string folder = GetPluginFolder();
  Ref<TRpLoger> mine = MakeRef<TRpLoger>(folder + "log.txt");
  mine->WriteEntry("mine before");
  // An open file follows its inode and not its name, so "mine" goes on writing into what is now
  // "log.old.txt", and "log.txt" is free for the next writer.
  ASSERT_EQ(::rename(text::LocalPath(folder + "log.txt").c_str(), text::LocalPath(folder + "log.old.txt").c_str()), 0);
  Ref<TRpLoger> theirs = MakeRef<TRpLoger>(folder + "log.txt");
  theirs->WriteEntry("theirs first");
  const std::string line(1000, '.');
  // Counts the 1000 characters of text and leaves out stamp and line end, so the bytes written
  // pass the cap for certain.
  for (unsigned long long written = 0; written <= kLogCapBytes; written += line.size()) mine->WriteEntry(line);
  mine->WriteEntry("mine after");
  theirs->WriteEntry("theirs last");
  const std::string log = Read("log.txt");
  EXPECT_TRUE(log.substr(0, log.find("\r\n")).ends_with(":theirs first")) << log.substr(0, 80);
  EXPECT_NE(log.find("theirs last"), std::string::npos);
  EXPECT_EQ(log.find("mine"), std::string::npos);
  EXPECT_NE(Read("log.old.txt").find("mine after"), std::string::npos);
}

}  // namespace
}  // namespace tw::core
