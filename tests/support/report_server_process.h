#pragma once
// Starts tallyweir-server on a free loopback port for a test and stops it again.
#include <map>
#include <string>
#include <vector>

namespace tw::testing {

struct ServerLaunch {
  std::vector<std::string> arguments{"--test-switches"};  // after "--root R --port 0"
  long fileSizeLimit = 0;  // the server's file size limit in bytes (RLIMIT_FSIZE); 0: none
  std::string timeZone = {};  // the server's TZ ("UTC", "Asia/Shanghai"); empty: this process's
  std::map<std::string, std::string> environment = {};  // set for the server besides this process's
};

class ReportServerProcess {
 public:
  // root: the server's folder (local path). extraArguments follow "--root R --port 0".
  explicit ReportServerProcess(const std::string& root,
                               const std::vector<std::string>& extraArguments = {"--test-switches"});
  ReportServerProcess(const std::string& root, const ServerLaunch& launch);
  ~ReportServerProcess();
  ReportServerProcess(const ReportServerProcess&) = delete;
  ReportServerProcess& operator=(const ReportServerProcess&) = delete;

  int port() const { return port_; }
  int pid() const { return pid_; }
  // "http://127.0.0.1:PORT/" (or https).
  std::string url(bool https = false) const;
  // Sets a test switch of a path ("status=500", "slow=2000&deflate=on", "clear=1").
  void SetSwitch(const std::string& path, const std::string& fields) const;
  // What the server wrote to its standard error (its request log) so far; it goes to a file
  // beside the root.
  std::string Log() const;
  // Stops the server and waits for it (the destructor does it too).
  void Stop();

  // Writes an account (through the server's own command).
  static void AddUser(const std::string& root, const std::string& id, const std::string& password,
                      const std::string& name);
  // Writes the account's unit list of a task: base units that its data may reach (their ids,
  // GBK, doubling as their names).
  static void GrantUnits(const std::string& root, const std::string& taskId, const std::string& id,
                         const std::vector<std::string>& units);

  struct Outcome {
    int exitCode = -1;  // -1: ended by a signal
    std::string out, err;
  };
  // Where the server program of this build lies.
  static const char* Program();
  // Runs the server program with the arguments and the input on its standard input.
  static Outcome Run(const std::vector<std::string>& arguments, const std::string& input = {},
                     long fileSizeLimit = 0);

 private:
  int pid_ = -1;
  int port_ = 0;
  std::string logPath_;
};

}  // namespace tw::testing
