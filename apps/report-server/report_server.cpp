// The server's making, its route table and the wrapper every handler is called through, and its sweeps.
#include "report_server.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>

#include "connection_guard.h"
#include "leftovers.h"
#include "light_requests.h"
#include "reply_forms.h"
#include "request_fields.h"
#include "request_log.h"
#include "server_clock.h"
#include "server_identity.h"

namespace report_server {
namespace {

bool Authorized(const httplib::Request& req, const std::string& userPassword) {
  std::string header = req.get_header_value("Authorization");
  if (header.compare(0, 6, "Basic ") != 0) return false;
  std::string encoded = header.substr(6);
  std::string decoded(encoded.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                          reinterpret_cast<const unsigned char*>(encoded.data()),
                          static_cast<int>(encoded.size()));
  if (n < 0) return false;
  decoded.resize(n);
  while (!decoded.empty() && decoded.back() == '\0') decoded.pop_back();
  return decoded == userPassword;
}

// The process's open-file limit: each waiting connection takes a descriptor.
size_t OpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<size_t>(limit.rlim_cur);
}
}  // namespace

ReportServer::ReportServer(const Options& options)
    : options_(options),
      store_(std::make_unique<Store>(options.root)),
      sessions_(options.sessionIdleSeconds, options.maxSessions, options.maxAccountSessions),
      throttle_(options.throttle, nullptr, options.root + "/known_addresses"),
      devices_(options.root + "/device_key"),
      partUploads_(options.root),
      skins_(options.root + "/skins", options.skinBytes) {
  GuardSettings guard;
  guard.headTimeoutMs = options.headTimeoutMs;
  guard.refusalBody = [](int status) {
    return Reply("FAIL", status == 408 ? "请求超时!" : status == 400 ? "请求格式不正确!" : "请求头过大!");
  };
  guard.refusalType = kReplyType;
  guard.stallTimeoutMs = options.stallTimeoutMs;
  guard.workerThreads = options.workerThreads;
  guard.connectionsPerAddress = options.connectionsPerAddress;
  guard.smallBody = Options::kOpenFormBytes;
  guard.bodyAllowed = [this](std::string_view head, std::string* owner, std::shared_ptr<void>* held) {
    return BodyAllowed(head, owner, held);
  };
  guard.waitingConnections = std::min(options.waitingConnections, OpenFileLimit() / 4 * 3);
  guard.waitingBytes = options.waitingBytes;
  guard.perOwnerBytes = std::min(guard.perOwnerBytes, options.waitingBytes / 8 * 3);
  guard.eventLoops = options.eventLoops;
  guard.answersAtOnce = [this](std::string_view head) { return AnsweredFromMemory(head, skins_); };
  guard.quickReply = [this](std::string_view head, GuardSettings::QuickReply* reply) { return QuickSkin(head, reply); };
  // Every reply tells the server's time (clients take a unit's open time from it). The
  // request's line is written before its answer leaves: a client that has its answer finds the
  // line in the log.
  // And who the server is, whatever address reached it (a skin file's reply is the same whoever
  // makes it, the loop from memory or the library).
  guard.beforeReply = [id = ServerIdentity(options.root)](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Date", HttpDate(std::time(nullptr)));
    if (!req.path.starts_with("/skins/")) res.set_header(kServerIdentityHeader, id);
    LogRequest(req.method, req.path, res.status);
  };
  http_ = MakeGuardedServer(guard, options.certFile, options.keyFile);
  // Headers and body leave in two sends; without this the second waits for the client's
  // delayed acknowledgement on a kept-alive connection.
  http_->set_tcp_nodelay(true);
  // The library's listen queue is fixed small when it is built: it is chosen once the socket is
  // bound (see Bind). The port is this server's alone: a second server on it fails to start (no
  // SO_REUSEPORT, which would let the system split connections between the two).
  http_->set_socket_options([this](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (listenSocket_ < 0) listenSocket_ = sock;
  });
  // RefuseBody checks every body first; this bounds what it cannot see.
  http_->set_payload_max_length(options.maxBodyBytes);
  // A fault outside the handlers' own catch: logged, never shown to the client.
  http_->set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      AnswerFault(req, res, e.what());
    } catch (...) {
      AnswerFault(req, res, "unknown exception");
    }
  });
  // A client that waits before it sends its body hears a refusal instead of "continue".
  http_->set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!RefuseBody(req, res)) return 100;
    // This answer goes out without the length the others get: without it the client would
    // wait for the connection's end, and send its body meanwhile.
    res.set_header("Content-Length", std::to_string(res.body.size()));
    return res.status;
  });
  // The client writes "; charset=GBK" after the multipart boundary; the form parser would take
  // it for part of the boundary, so the parameter is dropped before the body is read. Url-encoded
  // bodies are renamed so that they arrive whole (see kLargeFormType).
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (RefuseBody(req, res)) return httplib::Server::HandlerResponse::Handled;
    if (ServeSkin(req, res)) return httplib::Server::HandlerResponse::Handled;
    auto it = const_cast<httplib::Request&>(req).headers.find("Content-Type");
    if (it != req.headers.end() && it->second.rfind("application/x-www-form-urlencoded", 0) == 0)
      it->second = kLargeFormType;
    if (it != req.headers.end() && it->second.rfind("multipart/form-data", 0) == 0) {
      size_t boundary = it->second.find("boundary=");
      size_t end = boundary == std::string::npos ? boundary : it->second.find(';', boundary);
      if (end != std::string::npos) it->second.resize(end);
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Each route declares what its requests ask of units' data and tasks, judged before its handler.
  Route("client/logintask.jsp", &ReportServer::LoginTask, NoUnitData());  // judged once the account is known
  Route("client/getlogininfo.jsp", &ReportServer::GetLoginInfo, NoUnitData());
  Route("client/needrelogin.jsp", &ReportServer::NeedRelogin, NoUnitData());
  Route("client/loginout.jsp", &ReportServer::LoginOut, NoUnitData());
  Route("client/listtask.jsp", &ReportServer::ListTask, NoUnitData());  // lists only the tasks reached
  Route("client/downloadtask.jsp", &ReportServer::DownloadTask, PublishedTask());
  Route("client/listcodes.do", &ReportServer::ListCodes, NoUnitData());
  // An upload's units are those its package carries, judged where the package is read.
  Route("client/uploaddata.jsp", &ReportServer::UploadData, TaskUnits({}));
  Route("client/downloaddata.do", &ReportServer::DownloadJob, TaskUnitsBy(DownloadJobUnits));
  Route("client/downloaddata.jsp", &ReportServer::DownloadSingle, TaskUnitsBy(DownloadUnits));
  Route("client/listcellvalue.jsp", &ReportServer::ListCellValue, ReachNeed{CellRequestUnits});
  Route("client/queryserverinfo.do", &ReportServer::QueryServerInfo, TaskUnits({"userid", "bbhid", "bbh"}));
  Route("client/querylogininfs.do", &ReportServer::QueryLoginInfs, NoUnitData());  // the account's own
  Route("querysumchild.do", &ReportServer::QuerySumChild, TaskUnits({"userid"}));
  Route("client/queryxxb.do", &ReportServer::QueryXxb, TaskUnits({"userid"}));
  Route("client/listbbhofuser.jsp", &ReportServer::ListBbhOfUser, NoUnitData());  // the account's own list
  Route("lockbbh.do", &ReportServer::LockInfo, TaskUnitsBy(LockInfoUnits));
  Route("client/qset.do", &ReportServer::Qset, TaskUnits({"bbhid"}));
  Route("client/qs.do", &ReportServer::Qs, TaskUnitsBy(QsUnits));
  Route("client/listdata.do", &ReportServer::ListData, TaskUnits({"bbh"}));
  Route("client/qsdata.do", &ReportServer::QsData, TaskUnits({"userid"}));
  // A balance's package is judged where it is read.
  Route("client/balance.do", &ReportServer::Balance, TaskUnits({"bbh"}));
  Route("client/readstreamdata.do", &ReportServer::ReadStreamData, UnitRecord({"userid"}));
  // Parts are their account's alone, judged when they are offered or taken.
  Route("client/downloadfile.do", &ReportServer::DownloadFile, NoUnitData());
  Route("client/uploadfile.do", &ReportServer::UploadFile, NoUnitData());
  Route("client/uploaddata.do", &ReportServer::UploadJob, TaskUnitsBy(UploadJobUnits));
  Route("client/uploadstreamdata.do", &ReportServer::UploadCellFile, FiledUnitRecord({"userid"}));
  Route("client/lockdata.jsp", &ReportServer::LockData, TaskUnitsBy(LockDataUnits));
  if (options.testSwitches) {
    Route("_test/echo", &ReportServer::Echo, NoUnitData());
    http_->Post("/_test/switch", [this](const httplib::Request& q, httplib::Response& r) {
      TakeFormBody(q);
      SetSwitch(q, r);
    });
    http_->Post("/_test/sweep", [this](const httplib::Request& q, httplib::Response& r) {
      TakeFormBody(q);
      Sweep(q, r);
    });
  }
  SweepLeftovers(options_.leftoverAgeSeconds);
}

ReportServer::~ReportServer() = default;

int ReportServer::Bind() {
  int port = -1;
  if (options_.port == 0) port = http_->bind_to_any_port("127.0.0.1");
  else if (http_->bind_to_port("127.0.0.1", options_.port)) port = options_.port;
  // A second listen on a listening socket only sets its queue length.
  if (port <= 0 || listenSocket_ < 0 || listen(listenSocket_, options_.listenBacklog) != 0) return -1;
  // A connection is taken once its first bytes have come: a loop wakes once for it, and reads
  // its request at once. One that sends nothing is taken after a second, as before.
  const int seconds = 1;
  setsockopt(listenSocket_, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds);
  return port;
}

void ReportServer::Run() {
  std::thread sweeper([this] { SweepHourly(); });
  ServeGuarded(*http_, listenSocket_);
  {
    std::lock_guard<std::mutex> lock(sweepMutex_);
    stopping_ = true;
  }
  sweepWake_.notify_all();
  sweeper.join();
}

void ReportServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(sweepMutex_);
    stopping_ = true;
  }
  sweepWake_.notify_all();
  StopGuarded(*http_);
}

void ReportServer::SweepHourly() {
  std::unique_lock<std::mutex> lock(sweepMutex_);
  while (!sweepWake_.wait_for(lock, std::chrono::seconds(options_.sweepIntervalSeconds),
                              [this] { return stopping_.load(); })) {
    lock.unlock();
    SweepLeftovers(options_.leftoverAgeSeconds);
    lock.lock();
  }
}

int ReportServer::SweepLeftovers(long long maxAgeSeconds) {
  // Balance runs keep their package as balance/process-<id>.NDT (and a temporary file beside
  // while it is written); the balanced packages of tasks stay.
  const auto balanceRun = [](const std::string& name) {
    return name.rfind("process-", 0) == 0 || name.rfind(".process-", 0) == 0;
  };
  const auto any = [](const std::string&) { return true; };
  int removed = partUploads_.Sweep(maxAgeSeconds);
  removed += RemoveOlderThan(options_.root + "/balance", maxAgeSeconds, balanceRun);
  // Jobs and runs nobody asked about for that long were left by their clients.
  const long long moment = ServerNow() - maxAgeSeconds;
  jobs_.DropUnaskedSince(moment);
  for (const std::string& id : balanceRuns_.EndStartedBefore(moment)) {
    std::error_code ignored;
    if (std::filesystem::remove(options_.root + "/balance/process-" + id + ".NDT", ignored)) ++removed;
  }
  // Merged packages are no longer written; older servers left them here.
  removed += RemoveOlderThan(options_.root + "/merged", maxAgeSeconds, any);
  if (removed > 0) std::fprintf(stderr, "%s swept %d leftovers\n", NowText().c_str(), removed);
  return removed;
}

std::string ReportServer::JobPairs(const Pairs& pairs) const {
  const std::string form = switches_.For("*").pairs;
  return PairText(pairs, form == "oneline" ? PairForm::kOneLine : form == "lines" ? PairForm::kLines : kJobPairForm);
}

std::string ReportServer::Failure(const std::string& path, const std::string& text) const {
  return IsJobPath(path) ? JobPairs({{"msg", text}}) : text;
}

void ReportServer::AnswerFault(const httplib::Request& req, httplib::Response& res, const std::string& what) {
  std::fprintf(stderr, "%s %s failed: %s\n", NowText().c_str(), OneLine(req.path).c_str(), OneLine(what).c_str());
  res = httplib::Response();
  res.status = 200;
  Answer(res, Reply("FAIL", Failure(req.path.empty() ? req.path : req.path.substr(1), "服务器处理请求时出错!")));
}

void ReportServer::Route(const std::string& path, Handler handler, ReachNeed need) {
  auto wrapped = [this, path, handler, need = std::move(need)](const httplib::Request& req, httplib::Response& res,
                                                               UploadsGoing::Guard& going) {
    // The upload counted as going since its head came is counted by going from here.
    ReleaseHeadHold();
    TakeFormBody(req);
    Switch s = switches_.For(path);
    // "*" slows every path that has no pace of its own: a server that answers late throughout.
    const int slowMs = s.slowMs ? s.slowMs : switches_.For("*").slowMs;
    for (int waited = 0; waited < slowMs && !stopping_; waited += 10)
      usleep(10000);
    // A held request waits for the test to release it; a forgotten one gives up after a minute.
    for (int waited = 0; s.hold && waited < 60000 && !stopping_; waited += 10) {
      usleep(10000);
      s.hold = switches_.For(path).hold;
    }
    if (!s.auth.empty() && !Authorized(req, s.auth)) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"tallyweir\"");
      res.set_content("authorization required", "text/plain");
      return;
    }
    if (!s.redirect.empty()) {
      res.status = 302;
      res.set_header("Location", s.redirect);
      return;
    }
    if (s.status) {
      res.status = s.status;
      res.set_content("status " + std::to_string(s.status), "text/plain");
      return;
    }
    if (s.html) {
      res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>",
                      "text/html");
      return;
    }
    if (s.busy) {
      Answer(res, Reply("FAIL", "net busy!"));
      return;
    }
    try {
      JudgeAsked(req, need);
      (this->*handler)(req, res);
      going.End();
      // The request was acted on; its answer waits for the test to release it.
      for (int waited = 0; s.holdAfter && waited < 60000 && !stopping_; waited += 10) {
        usleep(10000);
        s.holdAfter = switches_.For(path).holdAfter;
      }
      ApplyAfter(s, res);
    } catch (const Refusal& refused) {
      Answer(res, Reply("FAIL", Failure(path, refused.what())));
    } catch (const UnreadableTask& e) {
      std::fprintf(stderr, "%s %s: %s\n", NowText().c_str(), path.c_str(), OneLine(e.what()).c_str());
      Answer(res, Reply("FAIL", Failure(path, kTaskUnreadable)));
    } catch (const std::exception& e) {
      AnswerFault(req, res, e.what());
    }
    // A lost reply is lost whatever it said, a refusal too: its client sends the request again.
    if (s.drop > 0 && switches_.TakeDrop(path, Field(req, "act"))) DropReply();
  };
  http_->Get("/" + path, [this, path, wrapped](const httplib::Request& req, httplib::Response& res) {
    UploadsGoing::Guard going(uploadsGoing_, UploadAccount(path, req));
    wrapped(req, res, going);
  });
  // An upload counts as going from before its body is read: its sender may have sent it whole.
  http_->Post("/" + path, [this, path, wrapped](const httplib::Request& req, httplib::Response& res,
                                                const httplib::ContentReader& reader) {
    UploadsGoing::Guard going(uploadsGoing_, UploadAccount(path, req));
    if (TakeBody(req, res, reader)) wrapped(req, res, going);
  });
}

}  // namespace report_server
