#pragma once
// A report server folder with the account u1 ("secret"), the task t1 and the units u1 reports
// for in it, and the server process started on it.
#include <memory>
#include <string>

#include "apps/report-server/http_client.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"

namespace report_server::testing {

// Whether the server's memory figures mean what they say: under the address checker what is
// freed stays in its quarantine for a while.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryFiguresHold = false;
#else
inline constexpr bool kMemoryFiguresHold = true;
#endif

// Why this machine cannot give a test what it needs, empty when it can: free local ports to
// connect from one address (the range the system gives less those in use), and a load that
// leaves the test's timing to the server (the load average per core at most the one given).
std::string TooFewLocalPorts(size_t needed);
std::string TooBusy(double mostLoadPerCore);
// Enough descriptors for the connections of a test, and the server's (it inherits the limit);
// why there cannot be, empty when there are.
std::string RaiseOpenFileLimit(size_t wanted);

// The MD5 of bytes in capital hex, as a client names a package it saw.
std::string Md5(const std::string& bytes);

// The GUID numbered n ("{00000000-0000-0000-0000-000000000007}"), as a client may name a package.
std::string NumberedGuid(int n);
// The value of a "key=value" pair of a message (pairs ended by a line end or ";"); "" when none.
std::string PairValue(const std::string& message, const std::string& key);

class ReportServerTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string serverRoot() const { return root() + "/server"; }
  void Start(const tw::testing::ServerLaunch& launch = {});
  std::unique_ptr<HttpClient> NewClient() const;
  // Logs the client in as u1; answers the reply.
  std::string Login(HttpClient& client, const std::string& taskId = "t1",
                    const std::string& password = "secret") const;
  // A memory figure of the server process in KiB ("VmRSS" resident now, "VmHWM" the most it
  // was ever resident); -1 when it cannot be read.
  long ServerKiB(const std::string& field) const;
  // Names of the files in a folder of the server's root, sorted.
  std::vector<std::string> FilesIn(const std::string& folder) const;
  // Sends part index of the package cut into total parts of equal size (the last one shorter)
  // to client/uploadfile.do, its number written as indexText when given; answers the reply.
  std::string SendPart(HttpClient& client, const std::string& guid, int index, int total,
                       const std::string& package, const std::string& indexText = {}) const;

  std::unique_ptr<tw::testing::ReportServerProcess> server;
};

}  // namespace report_server::testing
