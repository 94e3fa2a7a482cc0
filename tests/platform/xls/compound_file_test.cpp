// The reader library's complaints about a damaged .xls stay off the host's log while the file
// is read; what other threads log meanwhile outside the library's domains reaches the host's
// handler as before, and the host's default handler keeps its own data.
#include <gtest/gtest.h>

#include <glib.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-input-memory.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "support/biff8_writer.h"
#include "support/temp_root.h"

namespace xls {
namespace {

struct Heard {
  std::string domain;
  std::thread::id thread;
};

// The host's log: a default handler that keeps what it is given, the earlier one back at the end.
class HostLog {
 public:
  HostLog() { previous_ = g_log_set_default_handler(Keep, nullptr); }
  ~HostLog() {
    EXPECT_EQ(g_log_set_default_handler(previous_, nullptr), &Keep) << "the host's handler was not given back";
    const std::lock_guard<std::mutex> lock(mutex_);
    heard_.clear();
  }
  static std::vector<Heard> From(std::thread::id thread) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Heard> out;
    for (const Heard& h : heard_)
      if (h.thread == thread) out.push_back(h);
    return out;
  }

 private:
  static void Keep(const gchar* domain, GLogLevelFlags, const gchar*, gpointer) {
    const std::lock_guard<std::mutex> lock(mutex_);
    heard_.push_back({domain != nullptr ? domain : "", std::this_thread::get_id()});
  }
  static inline std::mutex mutex_;
  static inline std::vector<Heard> heard_;
  GLogFunc previous_ = nullptr;
};

// Workbooks the library complains about: a header naming a FAT sector far past the file's end
// (in the library's domain), a mini-stream cutoff above the workbook stream's size, which puts the
// stream in a mini stream that is not there (without a domain).
std::vector<std::string> DamagedBooks() {
  tw::testing::Biff8Writer xls;
  xls.Number(xls.AddSheet("Sheet1"), 0, 0, 1);
  const std::string good = xls.Bytes();
  std::string farFat = good;
  farFat[0x4C + 3] = static_cast<char>(farFat[0x4C + 3] ^ 0xA5);
  std::string highCutoff = good;
  highCutoff[0x38 + 1] = static_cast<char>(highCutoff[0x38 + 1] ^ 0xA5);
  return {farFat, highCutoff};
}

// Reads the workbook stream straight through the library.
void ReadThroughTheLibrary(const std::string& bytes) {
  GsfInput* input = gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), FALSE);
  if (GsfInfile* ole = gsf_infile_msole_new(input, nullptr)) {
    if (GsfInput* stream = gsf_infile_child_by_name(ole, "Workbook")) g_object_unref(stream);
    g_object_unref(ole);
  }
  g_object_unref(input);
}

using CompoundFileTest = tw::testing::TempRootTest;

TEST_F(CompoundFileTest, TheLibrarysComplaintsOnTheReadingThreadAreDroppedOtherThreadsAreHeard) {
  const std::vector<std::string> books = DamagedBooks();
  HostLog log;
  std::set<std::string> domains;
  for (const std::string& bytes : books) {
    const size_t before = HostLog::From(std::this_thread::get_id()).size();
    ReadThroughTheLibrary(bytes);
    const std::vector<Heard> heard = HostLog::From(std::this_thread::get_id());
    ASSERT_GT(heard.size(), before) << "the damage must be one the library complains about";
    for (size_t i = before; i < heard.size(); ++i) domains.insert(heard[i].domain);
  }
  EXPECT_EQ(domains, (std::set<std::string>{"libgsf:msole", ""}));
  const size_t complained = HostLog::From(std::this_thread::get_id()).size();

  for (size_t i = 0; i < books.size(); ++i) WriteLocal("c/damaged" + std::to_string(i) + ".xls", books[i]);
  std::atomic<bool> reading{false}, done{false};
  std::atomic<int> sent{0}, sentWhileReading{0};
  std::thread other([&] {
    const char* logDomains[] = {nullptr, "GLib-GObject"};
    while (!done) {
      const bool during = reading;
      g_log(logDomains[sent % 2], G_LOG_LEVEL_WARNING, "another thread's message %d", sent.load());
      ++sent;
      if (during) ++sentWhileReading;
      std::this_thread::yield();
    }
  });
  const std::thread::id otherId = other.get_id();
  int reads = 0;
  while (sentWhileReading < 200 && reads < 20000) {
    reading = true;
    EXPECT_THROW(ReadWorkbook("c:\\damaged" + std::to_string(reads % books.size()) + ".xls"), WorkbookError);
    reading = false;
    ++reads;
  }
  done = true;
  other.join();
  EXPECT_GE(sentWhileReading, 200) << "the other thread logged while a file was read";
  EXPECT_EQ(HostLog::From(std::this_thread::get_id()).size(), complained) << "the reads were quiet";
  EXPECT_EQ(HostLog::From(otherId).size(), static_cast<size_t>(sent)) << "every message of the other thread was heard";
}

// A host's default handler set with data of its own: reading good and damaged workbooks leaves
// it in place with that data, and the reads do not speak to it.
TEST_F(CompoundFileTest, AHostsDefaultHandlerKeepsItsDataAcrossReads) {
  static int withoutData = 0;
  struct Host {
    int messages = 0;
    static void Heard(const gchar*, GLogLevelFlags, const gchar*, gpointer data) {
      if (data != nullptr) ++static_cast<Host*>(data)->messages;
      else ++withoutData;
    }
  } host;
  tw::testing::Biff8Writer good;
  good.Number(good.AddSheet("Sheet1"), 0, 0, 1);
  WriteLocal("c/good.xls", good.Bytes());
  std::vector<std::string> paths{"c:\\good.xls"};
  const std::vector<std::string> books = DamagedBooks();
  for (size_t i = 0; i < books.size(); ++i) {
    WriteLocal("c/damaged" + std::to_string(i) + ".xls", books[i]);
    paths.push_back("c:\\damaged" + std::to_string(i) + ".xls");
  }
  const GLogFunc before = g_log_set_default_handler(Host::Heard, &host);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    try {
      ReadWorkbook(path);
      EXPECT_EQ(path, paths.front()) << "a damaged book was read";
    } catch (const WorkbookError&) {
      EXPECT_NE(path, paths.front());
    }
    EXPECT_EQ(host.messages, 0) << "the read spoke to the host's handler";
    g_log("Host", G_LOG_LEVEL_MESSAGE, "the host's own message");
    EXPECT_EQ(host.messages, 1) << "the host's handler did not get its data";
    EXPECT_EQ(withoutData, 0);
    host.messages = 0;
  }
  EXPECT_EQ(g_log_set_default_handler(before, nullptr), &Host::Heard);
}

}  // namespace
}  // namespace xls
