#pragma once
// Starts tallyweir-server on a free loopback port for a test and stops it again.
#include <string>
#include <vector>

namespace tw::testing {

class ReportServerProcess {
 public:
  // root: the server's folder (local path). extraArguments follow "--root R --port 0".
  explicit ReportServerProcess(const std::string& root,
                               const std::vector<std::string>& extraArguments = {"--test-switches"});
  ~ReportServerProcess();
  ReportServerProcess(const ReportServerProcess&) = delete;
  ReportServerProcess& operator=(const ReportServerProcess&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT/" (or https).
  std::string url(bool https = false) const;
  // Sets a test switch of a path ("status=500", "slow=2000&deflate=on", "clear=1").
  void SetSwitch(const std::string& path, const std::string& fields) const;

  // Writes an account (through the server's own command).
  static void AddUser(const std::string& root, const std::string& id, const std::string& password,
                      const std::string& name);

 private:
  int pid_ = -1;
  int port_ = 0;
};

}  // namespace tw::testing
