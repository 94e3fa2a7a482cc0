#pragma once
// The report server: the client's paths on a loopback HTTP (or HTTPS) server.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "cell_files.h"
#include "data_locks.h"
#include "jobs.h"
#include "part_uploads.h"
#include "sessions.h"
#include "store.h"
#include "switches.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace report_server {

struct Options {
  std::string root;
  int port = 0;
  std::string certFile, keyFile;  // both set: HTTPS
  bool testSwitches = false;
  int sessionIdleSeconds = 1800;  // an unused session expires after this time
  size_t maxSessions = 1000;
};

class ReportServer {
 public:
  explicit ReportServer(const Options& options);
  ~ReportServer();
  // Binds 127.0.0.1 (port 0: a free one) and answers the port; -1 when binding fails.
  int Bind();
  // Serves until Stop.
  void Run();
  void Stop();

 private:
  using Handler = void (ReportServer::*)(const httplib::Request&, httplib::Response&);

  void Route(const std::string& path, Handler handler);
  void ApplyAfter(const Switch& s, httplib::Response& res);
  // The session of the request's cookie, if any.
  std::optional<Session> FindSession(const httplib::Request& req);

  void LoginTask(const httplib::Request&, httplib::Response&);
  void GetLoginInfo(const httplib::Request&, httplib::Response&);
  void NeedRelogin(const httplib::Request&, httplib::Response&);
  void LoginOut(const httplib::Request&, httplib::Response&);
  void ListTask(const httplib::Request&, httplib::Response&);
  void DownloadTask(const httplib::Request&, httplib::Response&);
  void ListCodes(const httplib::Request&, httplib::Response&);
  void UploadData(const httplib::Request&, httplib::Response&);
  void HasBbhData(const httplib::Request&, httplib::Response&);
  void ListCellValue(const httplib::Request&, httplib::Response&);
  void QueryServerInfo(const httplib::Request&, httplib::Response&);
  void QueryLoginInfs(const httplib::Request&, httplib::Response&);
  void QuerySumChild(const httplib::Request&, httplib::Response&);
  void QueryXxb(const httplib::Request&, httplib::Response&);
  void LockInfo(const httplib::Request&, httplib::Response&);
  void Qset(const httplib::Request&, httplib::Response&);
  void Qs(const httplib::Request&, httplib::Response&);
  void Balance(const httplib::Request&, httplib::Response&);
  void ListData(const httplib::Request&, httplib::Response&);
  void QsData(const httplib::Request&, httplib::Response&);
  void ReadStreamData(const httplib::Request&, httplib::Response&);
  void DownloadFile(const httplib::Request&, httplib::Response&);
  void UploadFile(const httplib::Request&, httplib::Response&);
  void UploadJob(const httplib::Request&, httplib::Response&);
  void DownloadJob(const httplib::Request&, httplib::Response&);
  void DownloadSingle(const httplib::Request&, httplib::Response&);
  std::optional<std::string> MergedUnitsPackage(const httplib::Request& req);
  // The package a download asks for: a batch ("downtype" = "bbhparam") or one unit's latest.
  std::optional<std::string> AskedPackage(const httplib::Request& req);
  void UploadCellFile(const httplib::Request&, httplib::Response&);
  void LockData(const httplib::Request&, httplib::Response&);
  void Echo(const httplib::Request&, httplib::Response&);
  void SetSwitch(const httplib::Request&, httplib::Response&);

  Options options_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<httplib::Server> http_;
  Switches switches_;
  CellFileParts cellFileParts_;
  Sessions sessions_;
  PartUploads partUploads_;
  Jobs jobs_;
  DataLocks locks_;
  std::atomic<bool> stopping_{false};
};

}  // namespace report_server
