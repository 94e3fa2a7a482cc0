#pragma once
// The report server: the client's paths on a loopback HTTP (or HTTPS) server.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "balance_runs.h"
#include "cell_files.h"
#include "connection_guard.h"
#include "data_locks.h"
#include "jobs.h"
#include "latest_figures.h"
#include "device_tokens.h"
#include "login_throttle.h"
#include "part_uploads.h"
#include "reply_pairs.h"
#include "request_reach.h"
#include "sessions.h"
#include "shared_files.h"
#include "store.h"
#include "switches.h"
#include "uploads_going.h"

namespace httplib {
class Server;
class ContentReader;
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
  size_t maxAccountSessions = 20;  // and per account
  // How repeated wrong passwords are slowed.
  ThrottleLimits throttle;
  // A request body over this is refused before it is read: a few times the part limit.
  size_t maxBodyBytes = 4 * 5242880;
  // A url-encoded form of a session over this is refused; one without a session (a login)
  // over kOpenFormBytes.
  size_t maxFormBytes = 1 << 20;
  static constexpr size_t kOpenFormBytes = 8192;
  // Leftovers of jobs (abandoned part uploads, balance runs) older than this are removed at
  // the start and every sweepIntervalSeconds.
  long long leftoverAgeSeconds = 86400;
  long long sweepIntervalSeconds = 3600;
  // Fresh connections waiting to be taken: a burst of clients beyond it would have their
  // connection attempts dropped and retried only a second later.
  int listenBacklog = 1024;
  // Threads answering requests. A connection takes one only once its request has come whole,
  // and gives it back with the reply's bytes, which the waiting room sends: no client, however
  // slowly it sends or reads, holds one.
  size_t workerThreads = 64;
  // Connections waiting for a request's head (or kept alive between requests) from one client
  // address, and from all (at most three quarters of the open-file limit): past either bound
  // the one that has waited longest (of that address, or of the address with the most) is
  // closed, so a client that comes with its request at once is always heard.
  size_t connectionsPerAddress = 256;
  size_t waitingConnections = 4096;
  // The bytes those connections hold in all (requests gathered, replies' own bytes not sent,
  // what TLS keeps), 96 MiB of them at most per address or account (three eighths of a lower
  // bound): past it the connection holding the most is closed, a stranger's first.
  size_t waitingBytes = 256u << 20;
  // The bytes of skin files kept read between requests (a larger file is read for the replies
  // sending it at the time).
  size_t skinBytes = SharedFiles::kKeptBytes;
  // Event loops that own the connections; 0: one per core.
  size_t eventLoops = 0;
  // A unit-list download merges at most this many units into packages of at most this many
  // bytes.
  size_t maxBatchUnits = 1000;
  size_t maxMergedBytes = 64u << 20;
  // A request's head must be whole this long after its first byte (a small body, a login's
  // form, too).
  long headTimeoutMs = 10000;
  // A reply is cut when its client takes none of it for this long (however long it takes
  // whole); so is a long body its client stops sending.
  long stallTimeoutMs = 5000;
};

class ReportServer {
 public:
  explicit ReportServer(const Options& options);
  ~ReportServer();
  // Binds 127.0.0.1 (port 0: a free one) and answers the port; -1 when binding fails.
  int Bind();
  // Serves until Stop; sweeps leftovers meanwhile.
  void Run();
  void Stop();

 private:
  using Handler = void (ReportServer::*)(const httplib::Request&, httplib::Response&);

  // Serves the path with the handler, once the request's account is found to reach what the
  // need says the request asks (JudgeAsked).
  void Route(const std::string& path, Handler handler, ReachNeed need);
  // Refuses, before any of the body is read, a body over its limit or of no stated length (a
  // transfer coding, or no length where the library would read to the connection's end), and
  // any body to a path that needs a session the request lacks; a refusal ends the connection
  // after its reply. Answers whether it refused.
  bool RefuseBody(const httplib::Request& req, httplib::Response& res);
  // The longest body a request to the path takes, with or without a session, of the content
  // type; 0 where none is read.
  size_t BodyLimit(const std::string& path, bool session, const std::string& type) const;
  // For the waiting room, on a request's whole head: the most body bytes it gathers (a body the
  // request states longer is refused unread), and the account of the request's session in
  // *owner.
  // *held counts a data upload as going from then on (see UploadsGoing).
  size_t BodyAllowed(std::string_view head, std::string* owner, std::shared_ptr<void>* held);
  // Answers a GET or HEAD of a skin file (under the root's "skins" folder) from one copy shared
  // by every reply; false when the request asks for none (or for a file there is not).
  bool ServeSkin(const httplib::Request& req, httplib::Response& res);
  // A skin's plain GET, answered from the copy held without the HTTP library.
  bool QuickSkin(std::string_view head, GuardSettings::QuickReply* reply);
  // Reads the body of a POST into the request's fields and files; without the session the path
  // needs, reads it away unkept and answers the refusal. Answers whether the request goes on.
  bool TakeBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
  // The reply's message pairs in the form the job paths write.
  std::string JobPairs(const Pairs& pairs) const;
  // A refusal in the path's form: a "msg" pair on the job paths, the bare text elsewhere.
  std::string Failure(const std::string& path, const std::string& text) const;
  // Logs a handler's fault and answers the path's failure form in its place.
  void AnswerFault(const httplib::Request& req, httplib::Response& res, const std::string& what);
  // Removes leftovers older than maxAgeSeconds; answers how many.
  int SweepLeftovers(long long maxAgeSeconds);
  void SweepHourly();
  void ApplyAfter(const Switch& s, httplib::Response& res);
  // Whether the path stores data packages.
  static bool IsUploadPath(const std::string& path);
  // The account of a data upload's session (the paths that store data packages); empty for
  // other requests.
  std::string UploadAccount(const std::string& path, const httplib::Request& req);
  // The first live session of the request's cookies (its id in *id), if any. A session whose
  // account's password changed since its login is no session: it ends, with every other session
  // of the account opened before the change. When the account's file cannot be read, nothing
  // ends: it throws a refusal (Refusal) the client is answered.
  std::optional<Session> FindSession(const httplib::Request& req, std::string* id = nullptr);
  // The account of the request's "id" and password field, its attempt slowed as the throttle
  // says; none, with the refusal's text, when it is refused.
  std::optional<Account> CheckLogin(const httplib::Request& req, const char* passwordField, std::string* refusal);
  // The unit list of the session's account in the request's task (else the session's task).
  std::optional<std::string> UnitList(const Session& session, const httplib::Request& req);
  // The units the session's account reaches in a task: the ones its unit list of that task
  // names, and the units below its summary units there. None without a list.
  std::vector<std::string> ReachedUnits(const Session& session, const std::string& task);
  // The seam every route goes through before its handler: what the request asks (the need's
  // tasks and units) judged for its session's account (CheckAsked). A request that asks nothing
  // passes; one that asks without a session is refused as such.
  void JudgeAsked(const httplib::Request& req, const ReachNeed& need);
  // Throws Refusal unless the account reaches every task and unit asked: each named unit is one
  // it reaches in the task, and a task asked with no unit named is one it has a unit in. A task
  // the need wants published that is not, or that the account has no unit in, is refused as a
  // task there is not.
  void CheckAsked(const Session& session, const std::vector<AskedUnits>& asked, const ReachNeed& need);
  // The same for units of a task a package (or a file) carries, where it is read.
  void CheckReach(const Session& session, const std::string& task, const std::vector<std::string>& units);
  // The same for every unit a package carries data for: its head's and its records'.
  void CheckPackageReach(const Session& session, const std::string& task, std::string_view package);
  // The package an upload brings, read once (ReadReceivedPackage) and its units reached by the
  // account in the task: throws Refusal for a package the server does not keep or reach.
  ReceivedPackage ReadUpload(const Session& session, const std::string& task, std::string_view sent);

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
  void ListBbhOfUser(const httplib::Request&, httplib::Response&);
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
  // Takes the package of a submit upload (the joined file of its parts, else its file field) and
  // answers the reply: judged, kept or refused. A joined file not kept goes.
  std::string TakeUpload(const httplib::Request& req, const Session& session, const std::optional<std::string>& joined);
  void DownloadJob(const httplib::Request&, httplib::Response&);
  void DownloadSingle(const httplib::Request&, httplib::Response&);
  // The units' packages merged, in memory only; nothing when no unit has one. Throws Refusal.
  std::optional<std::string> MergedUnitsPackage(const httplib::Request& req, const Session& session);
  struct AskedFile {
    std::optional<std::string> path;  // a stored package; none for a merged one
    std::string bytes;
  };
  // The package a download asks for: a batch ("downtype" = "bbhparam") or one unit's latest
  // figures of every report (no unit named: the unit of the account's latest package), with
  // records only of the units the account reaches. Throws Refusal.
  std::optional<AskedFile> AskedPackage(const httplib::Request& req, const Session& session);
  // The same before the answer's units are judged.
  std::optional<AskedFile> GatheredPackage(const httplib::Request& req, const Session& session);
  // Whether the session's account reaches a unit of the task.
  Reaches ReachesOf(const Session& session, const std::string& task);
  // The package without the records of units the account does not reach in the task (as a
  // download answers them); Refusal when it cannot be judged and carries such a unit.
  std::string ReachedRecords(const Session& session, const std::string& task, const std::string& package);
  // LatestFigures, a report that cannot be gathered refused with the text that names it.
  Figures AnsweredFigures(const std::string& path, const std::string& identity, const Reaches& reaches);
  void UploadCellFile(const httplib::Request&, httplib::Response&);
  void LockData(const httplib::Request&, httplib::Response&);
  void Echo(const httplib::Request&, httplib::Response&);
  void SetSwitch(const httplib::Request&, httplib::Response&);
  void Sweep(const httplib::Request&, httplib::Response&);

  Options options_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<httplib::Server> http_;
  int listenSocket_ = -1;  // the socket Bind listens on, once it is made
  Switches switches_;
  CellFileParts cellFileParts_;
  Sessions sessions_;
  LoginThrottle throttle_;
  DeviceTokens devices_;
  PartUploads partUploads_;
  SharedFiles skins_;
  BalanceRuns balanceRuns_;
  Jobs jobs_;
  DataLocks locks_;
  UploadsGoing uploadsGoing_;
  std::atomic<bool> stopping_{false};
  std::mutex sweepMutex_;
  std::condition_variable sweepWake_;
};

}  // namespace report_server
