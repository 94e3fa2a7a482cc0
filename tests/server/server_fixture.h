#pragma once
// A report server with one account ("u1" / "secret", named Alice) and the units it reports for,
// two tasks and two code groups, started for each test on a free loopback port, and a client pointed at it.
#include <memory>
#include <string>

#include "server/rp_server.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"

namespace tw::server::testing {

class ServerTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The server's folder (local path).
  std::string serverRoot() const { return root() + "/server"; }
  // Logs in to task "t1" as u1.
  void LoginU1();

  std::unique_ptr<tw::testing::ReportServerProcess> server;
  std::unique_ptr<TRpServer> client;
};

}  // namespace tw::server::testing
