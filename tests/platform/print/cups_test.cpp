// The CUPS back end against a scheduler of its own: cupsd in the foreground with private
// configuration and program folders, a loopback port and a socket, and a raw queue whose backend
// writes each job to a file. The scheduler stops when the test ends (and by itself after two
// minutes at the latest). Skipped when cupsd is not installed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/print/back_end.h"
#include "platform/print/printer.h"
#include "platform/text/encoding.h"
#include "platform/win/win.h"
#include "support/pdf_tools.h"
#include "support/temp_root.h"

namespace tw::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCupsd = "/usr/sbin/cupsd";

// Binding to port 0 lets the kernel pick a free port, which is read back and then released by the
// close. Nothing reserves it afterwards.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

// Tells whether something listens on the loopback port by connecting and closing at once; no
// request is sent.
bool Accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

class CupsScheduler : public TempRootTest {
 protected:
  // Everything the scheduler reads at its start (folders, backend, configuration, queue) is
  // written before the fork, and SetUp returns only once the port answers, so tests can talk to it
  // right away.
  void SetUp() override {
    TempRootTest::SetUp();
    // Skipping leaves SetUp here with pid still -1, so TearDown has no process to stop.
    if (access(kCupsd, X_OK) != 0) GTEST_SKIP() << "cupsd is not installed (" << kCupsd << ")";
    dir = fs::path(root()) / "cups";
    for (const char* sub : {"conf", "conf/ppd", "spool", "spool/tmp", "cache", "state", "log", "out", "bin/backend",
                            "bin/filter"})
      fs::create_directories(dir / sub);
    // The scheduler's programs: its own helpers, and a backend that copies each job to the file
    // its device names (the raw queue runs no filter).
    fs::create_directory_symlink("/usr/lib/cups/daemon", dir / "bin/daemon");
    // Run without arguments, the script announces itself as a device. For a job it strips the
    // scheme from the queue's URI, so "tofile:/t/out/job.pdf" becomes "/t/out/job.pdf", then
    // copies the file named by the sixth argument or, without one, its standard input.
    Write(dir / "bin/backend/tofile",
          "#!/bin/sh\n"
          "[ $# -eq 0 ] && { echo 'file tofile \"Unknown\" \"Job to file\"'; exit 0; }\n"
          "out=\"${DEVICE_URI#tofile:}\"\n"
          "if [ -n \"$6\" ]; then cat \"$6\" > \"$out\"; else cat > \"$out\"; fi\n");
    // A file written through a stream has no execute permission, and the scheduler could not run
    // the backend without it.
    fs::permissions(dir / "bin/backend/tofile", fs::perms::owner_all);
    // The scheduler's jobs run as its own user: the spool and output folders are open to it.
    for (const char* sub : {"spool", "spool/tmp", "out", "cache", "state"})
      fs::permissions(dir / sub, fs::perms::all);
    port = FreePort();
    socketPath = (dir / "cups.sock").string();
    output = (dir / "out" / "job.pdf").string();
    // Listens on the port and on the socket, so tests can reach the same scheduler either way.
    // Access is open and needs no login.
    Write(dir / "conf" / "cupsd.conf",
          "Listen 127.0.0.1:" + std::to_string(port) + "\nListen " + socketPath +
              "\nBrowsing No\nWebInterface No\nLogLevel warn\nDefaultAuthType None\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    // Spool, cache, state and logs all point into the test's folder, which keeps this scheduler
    // apart from one the machine may be running.
    Write(dir / "conf" / "cups-files.conf",
          "ServerBin " + (dir / "bin").string() + "\nServerRoot " + (dir / "conf").string() + "\nRequestRoot " + (dir / "spool").string() +
              "\nTempDir " + (dir / "spool/tmp").string() + "\nCacheDir " + (dir / "cache").string() +
              "\nStateDir " + (dir / "state").string() + "\nErrorLog " + (dir / "log/error_log").string() +
              "\nAccessLog " + (dir / "log/access_log").string() + "\nPageLog " + (dir / "log/page_log").string() +
              "\n");
    // Declared as the default printer, which the listing test expects to see in isDefault.
    Write(dir / "conf" / "printers.conf",
          "<DefaultPrinter raw-file>\nInfo Test queue\nDeviceURI tofile:" + output +
              "\nState Idle\nAccepting Yes\nShared No\n</DefaultPrinter>\n");
    const std::string conf = (dir / "conf" / "cupsd.conf").string();
    const std::string files = (dir / "conf" / "cups-files.conf").string();
    pid = fork();
    if (pid == 0) {
      // If the test process dies without reaching TearDown, the kernel sends this signal to the
      // child. The setting survives the exec.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      execlp("timeout", "timeout", "120", kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(),
             static_cast<char*>(nullptr));
      // Reached only when the exec fails. _exit ends the child without running the exit handlers
      // and stream flushes it inherited from the test process.
      _exit(127);
    }
    // Up to 200 tries 50 ms apart, about ten seconds; if the port still refuses, the assertion
    // shows the scheduler's log.
    for (int i = 0; i < 200 && !Accepts(port); ++i) usleep(50000);
    ASSERT_TRUE(Accepts(port)) << Log();
  }
  // The process signalled is timeout, which passes SIGTERM on to cupsd. Waiting for it leaves no
  // zombie and comes before the base class's own teardown.
  void TearDown() override {
    printing::SetBackEnd(nullptr);
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    TempRootTest::TearDown();
  }
  // Gives an empty string when the log does not exist yet, so it can be used in any failure
  // message.
  std::string Log() const {
    std::ifstream in(dir / "log/error_log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
  int port = 0;
  // Handed to MakeCupsBackEnd in place of host:port. A Unix socket path is limited to about 108
  // bytes on Linux, so the temporary root must stay short.
  std::string socketPath;
  std::string output;
  pid_t pid = -1;
};

TEST_F(CupsScheduler, ListsItsQueueAndPrintsAJobIntoTheQueuesFile) {
  for (const std::string& server : {"127.0.0.1:" + std::to_string(port), socketPath}) {
    std::vector<printing::PrinterInfo> printers = printing::MakeCupsBackEnd(server)->ListPrinters();
    ASSERT_EQ(printers.size(), 1u) << server << "\n" << Log();
    EXPECT_EQ(printers[0].name, "raw-file");
    EXPECT_TRUE(printers[0].isDefault);
  }

  // Installed for the whole process, since Printer() takes no back end; TearDown resets it.
  printing::SetBackEnd(printing::MakeCupsBackEnd(socketPath));
  printing::TPrinter& printer = printing::Printer();
  ASSERT_EQ(printer.PrinterName(), "raw-file");
  printer.Title = "作业";
  printer.BeginDoc();
  win::HFONT font = win::CreateFont(-60, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "宋体");
  win::SelectObject(printer.Handle(), font);
  const std::string text = "打印到调度程序";
  // The length counts bytes, not characters: the seven characters take fourteen bytes in GBK.
  win::TextOut(printer.Handle(), 300, 300, text.c_str(), static_cast<int>(text.size()));
  // Nothing is drawn on the second page, yet it must count: the finished file has two pages.
  printer.NewPage();
  printer.EndDoc();
  win::DeleteObject(font);

  // The job is carried out by the scheduler in its own time, so the file may be missing or half
  // written at first; waiting for the expected page count covers both.
  for (int i = 0; i < 200 && PdfPageCount(output) != 2; ++i) usleep(50000);
  ASSERT_EQ(PdfPageCount(output), 2) << Log();
  EXPECT_NE(PdfText(output, 1).find(text::GbkToUtf8(text)), std::string::npos);
}

TEST_F(CupsScheduler, AJobForAnUnknownQueueIsRefused) {
  auto backEnd = printing::MakeCupsBackEnd(socketPath);
  // The file really exists, so a missing file cannot be what raises the error.
  const std::string pdf = (dir / "blank.pdf").string();
  Write(pdf, "%PDF-1.4\n");
  EXPECT_THROW(backEnd->SubmitJob("no-such-queue", pdf, printing::JobTicket{}), printing::PrintError);
}

// Uses no fixture, so it runs even where cupsd is not installed. An unreachable scheduler gives an
// empty list when asked for printers but an exception when given a job, so a job is not lost
// silently.
TEST(CupsBackEnd, AnUnreachableSchedulerListsNoPrinter) {
  EXPECT_TRUE(printing::MakeCupsBackEnd("127.0.0.1:" + std::to_string(FreePort()))->ListPrinters().empty());
  EXPECT_THROW(printing::MakeCupsBackEnd("127.0.0.1:" + std::to_string(FreePort()))
                   ->SubmitJob("x", "/nonexistent.pdf", printing::JobTicket{}),
               printing::PrintError);
}

}  // namespace
}  // namespace tw::testing
