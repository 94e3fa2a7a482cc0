#include "report_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "byte_ranges.h"
#include "connection_guard.h"
#include "core/exception.h"
#include "head_request.h"
#include "latest_figures.h"
#include "leftovers.h"
#include "light_requests.h"
#include "log_lines.h"
#include "package_head.h"
#include "package_records.h"
#include "package_reports.h"
#include "platform/zip/zip_archive.h"
#include "qs.h"
#include "qset.h"
#include "random_ids.h"
#include "request_head.h"
#include "server/packages/data_package_format.h"
#include "server/packages/latest_reports.h"
#include "server/packages/publication_field.h"
#include "server_clock.h"
#include "server_files.h"
#include "shared_files.h"
#include "text_lines.h"
#include "unit_lists.h"
#include "value_answers.h"

namespace report_server {
namespace fs = std::filesystem;
namespace {

constexpr const char* kCookie = "TWSESSIONID";
constexpr const char* kReplyType = "text/plain; charset=GBK";
// Url-encoded bodies are read under this type, because the form parser refuses bodies over
// 8 KiB and clients post longer forms; the wrapper of every path parses them itself.
constexpr const char* kLargeFormType = "application/x-tallyweir-form";
constexpr const char* kAccountUnreadable = "无法读取账户信息,请稍后再试!";
constexpr const char* kNoSession = "未登录或登录已超时!";
// An upload whose storing failed and could not be taken back: a start may serve it.
constexpr const char* kUnsettledUpload = "服务器保存数据时出错，无法确定数据是否已经保存!";
// The form of the job paths' message pairs when no test switch names one: one pair a line.
constexpr PairForm kJobPairForm = PairForm::kLines;

// The paths of the submit and download jobs, whose messages are "key=value" pairs.
bool IsJobPath(const std::string& path) {
  for (const char* job : {"client/uploaddata.do", "client/uploadfile.do", "client/downloaddata.do",
                          "client/downloadfile.do", "client/uploadstreamdata.do"})
    if (path == job) return true;
  return false;
}

// Paths that answer without a session (a login, or one that takes the password as fields).
bool IsOpenPath(const std::string& path) {
  for (const char* open : {"client/logintask.jsp", "client/needrelogin.jsp", "client/loginout.jsp",
                           "client/listtask.jsp", "client/listcodes.do"})
    if (path == open) return true;
  return path.rfind("_test/", 0) == 0 || path.rfind("skins/", 0) == 0;
}

// Adds the pairs of a url-encoded body (read under kLargeFormType) to the request's fields.
void TakeFormBody(const httplib::Request& request) {
  if (request.get_header_value("Content-Type") != kLargeFormType) return;
  auto& req = const_cast<httplib::Request&>(request);
  size_t pos = 0;
  while (pos < req.body.size()) {
    size_t amp = req.body.find('&', pos);
    if (amp == std::string::npos) amp = req.body.size();
    std::string pair = req.body.substr(pos, amp - pos);
    size_t eq = pair.find('=');
    if (!pair.empty())
      req.params.emplace(FormDecode(pair.substr(0, eq)),
                         eq == std::string::npos ? "" : FormDecode(pair.substr(eq + 1)));
    pos = amp + 1;
  }
}

std::string Field(const httplib::Request& req, const std::string& name) {
  if (req.has_param(name.c_str())) return req.get_param_value(name.c_str());
  if (req.has_file(name.c_str())) return req.get_file_value(name.c_str()).content;
  return {};
}

// A form's file as the request holds it (its bytes not copied); nullptr when the form has none
// of that name or it names no file.
const httplib::MultipartFormData* FileOf(const httplib::Request& req, const char* name) {
  const auto it = req.files.find(name);
  return it == req.files.end() || it->second.filename.empty() ? nullptr : &it->second;
}

// The unit of a single download: "userid", else the id of "users" ("id,type").
std::string AskedUnit(const httplib::Request& req) {
  const std::string id = Field(req, "userid");
  if (!id.empty()) return id;
  const std::string users = Field(req, "users");
  return users.substr(0, users.find(','));
}

// A request the server will not serve, with the reason the client is told.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The second of a "yyyy-mm-dd hh:mm:ss" text of the server's time, where data "changed after"
// it are asked for; any time at all for an empty or unreadable text. A field out of its range
// (a 99th day, a 25th hour, a year of five digits) or a time the zone skips makes the text
// unreadable: it is never moved to another day.
long long SinceOf(const std::string& date) {
  int year, month, day, hour, minute, second;
  char rest = 0;
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &rest) != 6)
    return LLONG_MIN;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  const bool same = local.tm_year == year - 1900 && local.tm_mon == month - 1 && local.tm_mday == day &&
                    local.tm_hour == hour && local.tm_min == minute && local.tm_sec == second;
  return year >= 1 && same ? static_cast<long long>(when) : LLONG_MIN;
}

std::string Block(const std::string& tag, const std::string& text) {
  return text.empty() ? "" : "<" + tag + ">\r\n" + text + "\r\n</" + tag + ">\r\n";
}

// The reply format every client path answers in.
std::string Reply(const std::string& result, const std::string& message = {},
                  const std::string& payload = {}, const std::string& option = {}) {
  return "<result>\r\n" + result + "\r\n</result>\r\n" + Block("message", message) +
         Block("option", option) + "<detail>\r\n" + payload;
}

void Answer(httplib::Response& res, const std::string& body) { res.set_content(body, kReplyType); }

std::string Deflate(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

// The group text with only the codes under topCode in its content (topCode itself only when
// includeSelf); the text unchanged without a top code.
std::string NarrowCodeGroup(const std::string& group, const std::string& topCode,
                            bool includeSelf) {
  if (topCode.empty()) return group;
  std::string out;
  bool inContent = false;
  size_t pos = 0;
  while (pos < group.size()) {
    size_t eol = group.find('\n', pos);
    if (eol == std::string::npos) eol = group.size() - 1;
    std::string line = group.substr(pos, eol + 1 - pos);
    pos = eol + 1;
    std::string bare = line.substr(0, line.find_last_not_of("\r\n") + 1);
    if (bare == "<content>") inContent = true;
    else if (bare == "</content>") inContent = false;
    else if (inContent) {
      std::string code = bare.substr(0, bare.find('\t'));
      if (code.compare(0, topCode.size(), topCode) != 0) continue;
      if (code == topCode && !includeSelf) continue;
    }
    out += line;
  }
  return out;
}

// Every value of the cookie: a client may hold several of one name (other paths, older
// servers on the same host).
std::vector<std::string> CookieValues(const httplib::Request& req, const std::string& name) {
  std::vector<std::string> values;
  std::string cookies = req.get_header_value("Cookie");
  size_t pos = 0;
  while (pos < cookies.size()) {
    size_t end = cookies.find(';', pos);
    if (end == std::string::npos) end = cookies.size();
    std::string item = cookies.substr(pos, end - pos);
    while (!item.empty() && item[0] == ' ') item.erase(0, 1);
    if (item.compare(0, name.size() + 1, name + "=") == 0) values.push_back(item.substr(name.size() + 1));
    pos = end + 1;
  }
  return values;
}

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

// One line per request on the standard error: time, method, path (never the query, which may
// carry a password), status. Headers and bodies (cookies, passwords) are never written.
// A moment as "yyyy-mm-dd hh:mm:ss" of the server's own zone, the text SinceOf reads.
std::string TimeText(time_t when) {
  // Made once a second on each thread: the system's conversion takes a lock all threads share.
  thread_local time_t made = -1;
  thread_local std::string text;
  if (when == made) return text;
  tm local;
  localtime_r(&when, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  made = when;
  text = stamp;
  return text;
}

std::string NowText() { return TimeText(static_cast<time_t>(ServerNow())); }

// What the client of an upload saw of its unit's data: the identity of the package it saw
// ("seenmd5", none when it saw none). A client that sends its open time ("date") tells that it
// saw what it names; the time itself is never compared.
SeenData SeenBy(const httplib::Request& req) {
  SeenData seen;
  seen.digest = Field(req, "seenmd5");
  seen.given = !Field(req, "date").empty() || !seen.digest.empty();
  seen.publication = Field(req, tw::server::kPublicationField);
  return seen;
}

// The refusal of a package built on data older than the server holds: the client downloads
// what it has not seen and asks its user.
constexpr const char* kStaleUpload = "在您填报数据期间已有其他人填报了该户数据，请选择合适的处理策略后再上报";

// Control characters made "?": one event, one log line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

void LogRequest(std::string_view method, std::string path, int status) {
  // One write of the whole line, past the stream's lock that every loop and thread would take.
  WriteLogLine(NowText() + " " + std::string(method) + " " + OneLine(std::move(path)) + " " +
               std::to_string(status) + "\n");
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
  guard.beforeReply = [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Date", HttpDate(std::time(nullptr)));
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
  Route("client/logintask.jsp", &ReportServer::LoginTask);
  Route("client/getlogininfo.jsp", &ReportServer::GetLoginInfo);
  Route("client/needrelogin.jsp", &ReportServer::NeedRelogin);
  Route("client/loginout.jsp", &ReportServer::LoginOut);
  Route("client/listtask.jsp", &ReportServer::ListTask);
  Route("client/downloadtask.jsp", &ReportServer::DownloadTask);
  Route("client/listcodes.do", &ReportServer::ListCodes);
  Route("client/uploaddata.jsp", &ReportServer::UploadData);
  Route("client/downloaddata.do", &ReportServer::DownloadJob);
  Route("client/downloaddata.jsp", &ReportServer::DownloadSingle);
  Route("client/listcellvalue.jsp", &ReportServer::ListCellValue);
  Route("client/queryserverinfo.do", &ReportServer::QueryServerInfo);
  Route("client/querylogininfs.do", &ReportServer::QueryLoginInfs);
  Route("querysumchild.do", &ReportServer::QuerySumChild);
  Route("client/queryxxb.do", &ReportServer::QueryXxb);
  Route("client/listbbhofuser.jsp", &ReportServer::ListBbhOfUser);
  Route("lockbbh.do", &ReportServer::LockInfo);
  Route("client/qset.do", &ReportServer::Qset);
  Route("client/qs.do", &ReportServer::Qs);
  Route("client/listdata.do", &ReportServer::ListData);
  Route("client/qsdata.do", &ReportServer::QsData);
  Route("client/balance.do", &ReportServer::Balance);
  Route("client/readstreamdata.do", &ReportServer::ReadStreamData);
  Route("client/downloadfile.do", &ReportServer::DownloadFile);
  Route("client/uploadfile.do", &ReportServer::UploadFile);
  Route("client/uploaddata.do", &ReportServer::UploadJob);
  Route("client/uploadstreamdata.do", &ReportServer::UploadCellFile);
  Route("client/lockdata.jsp", &ReportServer::LockData);
  if (options.testSwitches) {
    Route("_test/echo", &ReportServer::Echo);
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

bool ReportServer::RefuseBody(const httplib::Request& req, httplib::Response& res) {
  const std::string path = req.path.empty() ? std::string() : req.path.substr(1);
  // Any transfer coding (the library takes "chunked" in any case) leaves the length unknown.
  const bool coded = req.has_header("Transfer-Encoding");
  const std::string declared = req.get_header_value("Content-Length");
  const bool number = !declared.empty() && declared.size() < 19 &&
                      declared.find_first_not_of("0123456789") == std::string::npos;
  const unsigned long long length = number ? std::stoull(declared) : 0;
  if (!coded && number && length == 0) return false;  // nothing to read
  // The library reads the body of these methods, without a length up to the connection's end;
  // the body of any other stays unread, and must not be read as the next request.
  const bool bodyRead = req.method == "POST" || req.method == "PUT" || req.method == "PATCH" ||
                        req.method == "DELETE" || req.method == "PRI";
  if (!bodyRead) {
    if (coded || !declared.empty()) CloseAfterReply();
    return false;
  }
  auto refuse = [&](int status, const std::string& text) {
    res.status = status;
    // The body stays unread: the client must not send another request on this connection, and
    // what it sends of the body still is read away after the reply, whatever the client asked.
    res.set_header("Connection", "close");
    CloseAfterReply();
    Answer(res, Reply("FAIL", Failure(path, text)));
    return true;
  };
  // A path that needs a session refuses a body without one before a byte of it is read,
  // whether its client waits to be told to go on or not.
  bool session = false;
  try {
    session = FindSession(req).has_value();
  } catch (const Refusal& refused) {
    return refuse(200, refused.what());
  }
  if (!session && !IsOpenPath(path)) return refuse(200, kNoSession);
  // A body of unknown length cannot be held to a limit before it is read.
  if (coded || !number) return refuse(411, "请求没有给出数据长度!");
  if (length > BodyLimit(path, session, req.get_header_value("Content-Type"))) return refuse(413, "请求数据过大!");
  return false;
}

size_t ReportServer::BodyLimit(const std::string& path, bool session, const std::string& type) const {
  if (!session && !IsOpenPath(path)) return 0;
  // The test paths (served only under --test-switches) echo large bodies without a session.
  if (!session && path.rfind("_test/", 0) != 0) return Options::kOpenFormBytes;
  const bool form = type.rfind("application/x-www-form-urlencoded", 0) == 0 || type == kLargeFormType;
  return form ? options_.maxFormBytes : options_.maxBodyBytes;
}

size_t ReportServer::BodyAllowed(std::string_view head, std::string* owner, std::shared_ptr<void>* held) {
  // A head that names no session and states no body (a skin's GET) takes nothing, and is not
  // parsed for it.
  if (!HeaderValue(head, head.size(), "cookie") && !HeaderValue(head, head.size(), "content-length")) return 0;
  httplib::Request req;
  ParseHead(head, &req);
  std::optional<Session> session;
  try {
    session = FindSession(req);
  } catch (const Refusal&) {
    return 0;  // refused on its head
  }
  if (session) *owner = session->userId;
  const std::string path = req.path.empty() ? std::string() : req.path.substr(1);
  // An upload goes from its head until it is stored or refused: while its body is still coming
  // or waits for a thread, a question about its outcome waits for it too.
  if (session && IsUploadPath(path)) *held = std::make_shared<UploadsGoing::Guard>(uploadsGoing_, session->userId);
  // Only a body the server reads whole (see RefuseBody) is taken.
  if (req.has_header("Transfer-Encoding")) return 0;
  return BodyLimit(path, session.has_value(), req.get_header_value("Content-Type"));
}

bool ReportServer::QuickSkin(std::string_view head, GuardSettings::QuickReply* reply) {
  const std::optional<SkinGet> get = PlainSkinGet(head);
  if (!get) return false;
  const std::string path(get->path);
  const FileToSend file = skins_.Serve(path.substr(7));
  // A file sent from the disk, or an empty one, is the library's to answer.
  if (!file.bytes || file.bytes->empty()) return false;
  reply->close = get->close;
  reply->contentType = ContentTypeOf(path);
  reply->body = file.bytes;
  LogRequest("GET", path, 200);
  return true;
}

bool ReportServer::ServeSkin(const httplib::Request& req, httplib::Response& res) {
  if ((req.method != "GET" && req.method != "HEAD") || req.path.rfind("/skins/", 0) != 0) return false;
  const FileToSend file = skins_.Serve(req.path.substr(7));
  if (!file) return false;  // not found
  // The range is answered here, within the file: the library must not apply it again.
  const RangeAnswer range = AnswerRange(req.get_header_value("Range"), file.size);
  const_cast<httplib::Request&>(req).ranges.clear();
  const std::string size = std::to_string(file.size);
  if (range.kind == RangeAnswer::kUnsatisfiable) {
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + size);
    res.set_content(std::string(), ContentTypeOf(req.path));
    return true;
  }
  const size_t first = range.kind == RangeAnswer::kPart ? range.first : 0;
  const size_t length = range.kind == RangeAnswer::kPart ? range.length : file.size;
  res.status = range.kind == RangeAnswer::kPart ? 206 : 200;
  if (range.kind == RangeAnswer::kPart)
    res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) + "/" + size);
  // An empty file is an empty body of a stated length (a provider of none would be taken for
  // one of unknown length).
  if (length == 0) {
    res.set_content(std::string(), ContentTypeOf(req.path));
    return true;
  }
  // Every reply sends from the one copy, however slowly its client reads; a file too large to
  // hold goes from the disk as it is sent.
  const char* from = nullptr;
  size_t most = length;
  if (file.bytes) {
    ShareReplyBytes(file.bytes);
    from = file.bytes->data() + first;
  } else {
    SendReplyFromFile(file.opened, first);
    from = FilePlaceholder().data();
    most = FilePlaceholder().size();
  }
  res.set_content_provider(length, ContentTypeOf(req.path),
                           [holder = file.bytes, from, length, most](size_t offset, size_t count, httplib::DataSink& sink) {
                             if (offset > length || count > length - offset) return false;
                             // Held bytes from where the offset is; a file's through its placeholder.
                             const char* at = holder ? from + offset : from;
                             return sink.write(at, std::min(count, most));
                           });
  return true;
}

bool ReportServer::TakeBody(const httplib::Request& request, httplib::Response& res,
                            const httplib::ContentReader& reader) {
  auto& req = const_cast<httplib::Request&>(request);
  const std::string path = req.path.substr(1);
  // Without the session the path needs, the body is read away unkept: the client hears the
  // refusal on a connection that stays usable.
  std::string refusal;
  try {
    if (!IsOpenPath(path) && !FindSession(req)) refusal = kNoSession;
  } catch (const Refusal& refused) {
    refusal = refused.what();
  }
  const bool refused = !refusal.empty();
  bool read = false;
  if (req.is_multipart_form_data()) {
    std::vector<httplib::MultipartFormData> items;
    read = reader(
        [&](const httplib::MultipartFormData& item) {
          if (!refused) items.push_back(item);
          return true;
        },
        [&](const char* data, size_t size) {
          if (!refused && !items.empty()) items.back().content.append(data, size);
          return true;
        });
    for (httplib::MultipartFormData& item : items) req.files.emplace(item.name, std::move(item));
  } else {
    read = reader([&](const char* data, size_t size) {
      if (!refused) req.body.append(data, size);
      return true;
    });
  }
  if (read && refused) Answer(res, Reply("FAIL", Failure(path, refusal)));
  return read && !refused;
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

void ReportServer::Route(const std::string& path, Handler handler) {
  auto wrapped = [this, path, handler](const httplib::Request& req, httplib::Response& res, UploadsGoing::Guard& going) {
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
      (this->*handler)(req, res);
      going.End();
      // The request was acted on; its answer waits for the test to release it.
      for (int waited = 0; s.holdAfter && waited < 60000 && !stopping_; waited += 10) {
        usleep(10000);
        s.holdAfter = switches_.For(path).holdAfter;
      }
      ApplyAfter(s, res);
      if (s.drop > 0 && switches_.TakeDrop(path, Field(req, "act"))) DropReply();
    } catch (const Refusal& refused) {
      Answer(res, Reply("FAIL", Failure(path, refused.what())));
    } catch (const std::exception& e) {
      AnswerFault(req, res, e.what());
    }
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

void ReportServer::ApplyAfter(const Switch& s, httplib::Response& res) {
  if (s.malformed == "noresult") res.body = "<message>\r\nno result block\r\n</message>\r\n";
  if (s.malformed == "unterminated") res.body = "<result>\r\nOK\r\n";
  if (s.deflate) {
    res.body = Deflate(res.body);
    res.set_header("Content-Encoding", "deflate");
  }
  if (s.noLength) {
    std::string body = res.body;
    res.body.clear();
    res.set_header("BRELKIN-DATA-LENGTH", std::to_string(body.size()));
    res.set_chunked_content_provider(kReplyType, [body](size_t, httplib::DataSink& sink) {
      sink.write(body.data(), body.size());
      sink.done();
      return true;
    });
  }
  if (s.malformed == "cut") {
    // Announces more than it sends, then drops the connection.
    std::string body = res.body;
    res.body.clear();
    res.set_content_provider(body.size() + 100, kReplyType,
                             [body](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset == 0) sink.write(body.data(), body.size());
                               return offset == 0;
                             });
  }
}

std::optional<Session> ReportServer::FindSession(const httplib::Request& req, std::string* id) {
  for (const std::string& cookie : CookieValues(req, kCookie)) {
    std::optional<Session> session = sessions_.Find({cookie});
    if (!session) continue;
    // A credential that cannot be read tells nothing of the password: the request is refused
    // and every session of the account lives on.
    std::string credential;
    try {
      credential = store_->Credential(session->userId);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s %s\n", NowText().c_str(), OneLine(e.what()).c_str());
      throw Refusal(kAccountUnreadable);
    }
    if (credential != session->credential) {
      sessions_.CloseStale(session->userId, credential);
      continue;
    }
    if (id) *id = cookie;
    return session;
  }
  return std::nullopt;
}

std::optional<Account> ReportServer::CheckLogin(const httplib::Request& req, const char* passwordField,
                                                std::string* refusal) {
  const std::string id = Field(req, "id");
  if (const double wait = throttle_.Admit(id, req.remote_addr); wait > 0) {
    *refusal = "登录失败次数过多,请" + std::to_string(static_cast<long long>(std::ceil(wait))) + "秒后再试!";
    return std::nullopt;
  }
  std::optional<Account> account;
  try {
    account = store_->CheckPassword(id, Field(req, passwordField));
  } catch (...) {
    throttle_.Failed(id, req.remote_addr);
    throw;
  }
  if (!account) {
    throttle_.Failed(id, req.remote_addr);
    *refusal = "用户名或密码错误!";
    return account;
  }
  throttle_.Succeeded(id, req.remote_addr);
  // Her connection is hers from now on: a crowd at her address never counts it among its own.
  CarriesAccount(account->id);
  // Sessions opened under an older password end with the first login under the new one.
  sessions_.CloseStale(account->id, account->credential);
  return account;
}

std::optional<std::string> ReportServer::UnitList(const Session& session, const httplib::Request& req) {
  const std::string task = Field(req, "taskid").empty() ? session.taskId : Field(req, "taskid");
  return store_->Table("units", task, session.userId);
}

std::vector<std::string> ReportServer::ReachedUnits(const Session& session, const std::string& task) {
  std::optional<std::string> list = store_->Table("units", task, session.userId);
  if (!list) return {};
  return ReachedByList(*list, [&](const std::function<void(const std::string&)>& take) {
    std::error_code error;
    for (fs::directory_iterator it(fs::path(options_.root) / "units" / task, error), end; !error && it != end;
         it.increment(error))
      if (it->path().extension() == ".txt") take(ReadFile(it->path()));
  });
}

void ReportServer::CheckReach(const Session& session, const std::string& task, const std::vector<std::string>& units) {
  if (std::all_of(units.begin(), units.end(), [](const std::string& unit) { return unit.empty(); })) return;
  const std::vector<std::string> reached = ReachedUnits(session, task);
  for (const std::string& unit : units) {
    if (unit.empty() || std::find(reached.begin(), reached.end(), unit) != reached.end()) continue;
    std::fprintf(stderr, "%s account %s refused the unit %s of the task %s\n", NowText().c_str(),
                 OneLine(session.userId).c_str(), OneLine(unit).c_str(), OneLine(task).c_str());
    throw Refusal("无权访问单位:" + unit);
  }
}

void ReportServer::CheckPackageReach(const Session& session, const std::string& task, std::string_view package) {
  CheckReach(session, task, PackageUnits(package));
}

ReceivedPackage ReportServer::ReadUpload(const Session& session, const std::string& task, std::string_view sent) {
  try {
    return ReadReceivedPackage(sent, [&](const std::vector<std::string>& units) { CheckReach(session, task, units); });
  } catch (const PackageRefused& refused) {
    std::fprintf(stderr, "%s account %s: a package refused: %s\n", NowText().c_str(), OneLine(session.userId).c_str(),
                 refused.what());
    throw Refusal(refused.what());
  }
}

void ReportServer::CheckCellRequestReach(const Session& session, const httplib::Request& req, const std::string& lines) {
  const std::string defaultTask = Field(req, "defaulttaskid"), defaultUnit = Field(req, "defaultuserid");
  CheckReach(session, defaultTask, {defaultUnit});
  for (size_t pos = 0; pos < lines.size();) {
    size_t eol = std::min(lines.find('\n', pos), lines.size());
    // "key=value" pairs separated by ";": every task and unit a line names, else the defaults.
    std::vector<std::string> tasks, units;
    for (size_t at = pos; at < eol;) {
      const size_t end = std::min(lines.find(';', at), eol);
      std::string pair = lines.substr(at, end - at);
      if (!pair.empty() && pair.back() == '\r') pair.pop_back();
      const size_t eq = pair.find('=');
      std::string key = pair.substr(0, eq);
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (eq != std::string::npos && key == "taskid") tasks.push_back(pair.substr(eq + 1));
      if (eq != std::string::npos && key == "userid") units.push_back(pair.substr(eq + 1));
      at = end + 1;
    }
    if (tasks.empty()) tasks.push_back(defaultTask);
    if (units.empty()) units.push_back(defaultUnit);
    for (const std::string& task : tasks) CheckReach(session, task, units);
    pos = eol + 1;
  }
}

void ReportServer::LoginTask(const httplib::Request& req, httplib::Response& res) {
  std::string refusal;
  auto account = CheckLogin(req, "pw", &refusal);
  if (!account) {
    Answer(res, Reply("FAIL", refusal));
    return;
  }
  const std::string taskId = Field(req, "taskid");
  if (!taskId.empty() && !store_->HasTask(taskId)) {
    Answer(res, Reply("FAIL", "找不到任务:" + taskId));
    return;
  }
  std::string id = sessions_.Open(Session{account->id, taskId, Field(req, "group"), account->credential});
  // Over HTTPS the cookie never goes out on a plain connection.
  const bool https = !options_.certFile.empty() && !options_.keyFile.empty();
  res.set_header("Set-Cookie", std::string(kCookie) + "=" + id + "; Path=/; HttpOnly" + (https ? "; Secure" : ""));
  Answer(res, Reply("OK"));
}

void ReportServer::GetLoginInfo(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  auto account = store_->FindAccount(session->userId);
  if (!account) {
    Answer(res, Reply("FAIL", "用户不存在!"));
    return;
  }
  // Every field of the user but the password.
  std::string info = "taskid=" + session->taskId + "\r\ngroupname=" + session->group +
                     "\r\nid=" + account->id + "\r\ntp=" + account->tp +
                     "\r\ncurbbhid=" + Field(req, "bbhid") + "\r\ncurbbhtype=" +
                     Field(req, "btype") + "\r\ntitle=" + account->title + "\r\nname=" +
                     account->name + "\r\ndepartment=" + account->department + "\r\n";
  Answer(res, Reply("OK", {}, info));
}

void ReportServer::NeedRelogin(const httplib::Request& req, httplib::Response& res) {
  res.set_content(FindSession(req) ? "ok" : "need", "text/plain");
}

void ReportServer::LoginOut(const httplib::Request& req, httplib::Response& res) {
  sessions_.Close(CookieValues(req, kCookie));
  // A session's locks end with it.
  locks_.Release(CookieValues(req, kCookie));
  Answer(res, Reply("OK"));
}

void ReportServer::ListTask(const httplib::Request& req, httplib::Response& res) {
  std::string refusal;
  std::optional<Session> asker = FindSession(req);
  if (!asker) {
    const std::optional<Account> account = CheckLogin(req, "pw", &refusal);
    if (!account) {
      Answer(res, Reply("FAIL", refusal));
      return;
    }
    asker = Session{account->id, {}, {}};
  }
  std::string guid = Field(req, "guid"), major = Field(req, "majorVersion");
  std::string payload;
  const std::shared_ptr<const std::vector<TaskEntry>> tasks = store_->Tasks();
  for (const TaskEntry& task : *tasks) {
    auto value = [&](const char* key) {
      auto it = task.fields.find(key);
      return it == task.fields.end() ? std::string() : it->second;
    };
    if (!guid.empty() && value("guid") != guid) continue;
    if (!major.empty() && value("majorVersion") != major) continue;
    // A task the account has no unit in is none of its business: not even its caption.
    if (ReachedUnits(*asker, task.id).empty()) continue;
    payload.append("<task>\r\nid=").append(task.id).append("\r\n");
    for (const auto& [key, v] : task.fields)
      if (key != "id") payload.append(key).append("=").append(v).append("\r\n");
    // What a package built on this publication names it by.
    payload.append(tw::server::kListedPackageField).append("=").append(store_->PublishedPackage(task.id)).append("\r\n");
    payload.append("</task>\r\n");
  }
  Answer(res, Reply("OK", {}, payload));
}

void ReportServer::DownloadTask(const httplib::Request& req, httplib::Response& res) {
  if (!FindSession(req)) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  auto package = store_->TaskPackage(Field(req, "taskid"));
  if (!package) {
    Answer(res, Reply("FAIL", "找不到任务:" + Field(req, "taskid")));
    return;
  }
  Answer(res, Reply("OK", {}, *package));
}

void ReportServer::ListCodes(const httplib::Request& req, httplib::Response& res) {
  std::string refusal;
  if (!FindSession(req) && !CheckLogin(req, "pwd", &refusal)) {
    Answer(res, Reply("FAIL", refusal));
    return;
  }
  std::string payload;
  if (Field(req, "op") == "listall") {
    for (const std::string& name : store_->CodeGroups()) payload += name + "\r\n";
  } else {
    auto group = store_->CodeGroup(Field(req, "code"));
    if (!group) {
      Answer(res, Reply("FAIL", "找不到代码组:" + Field(req, "code")));
      return;
    }
    payload = NarrowCodeGroup(*group, Field(req, "topcode"), Field(req, "includeself") == "true");
  }
  if (Field(req, "zip") == "true") Answer(res, Reply("OK", {}, Deflate(payload), "format=zip"));
  else Answer(res, Reply("OK", {}, payload));
}

void ReportServer::UploadData(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const httplib::MultipartFormData* pkg = FileOf(req, "pkg");
  if (!pkg) {
    Answer(res, Reply("FAIL", "没有上报数据包!"));
    return;
  }
  const httplib::MultipartFormData& file = *pkg;
  const ReceivedPackage package = ReadUpload(*session, Field(req, "taskid"), file.content);
  try {
    store_->Receive(Field(req, "taskid"), Field(req, "datasetname"), session->userId, file.filename, package,
                    SeenBy(req));
  } catch (const StaleUpload&) {
    Answer(res, Reply("FAIL", kStaleUpload));
    return;
  } catch (const OtherPublication&) {
    Answer(res, Reply("FAIL", tw::server::kOtherPublicationRefused));
    return;
  } catch (const UnsettledUpload& e) {
    std::fprintf(stderr, "upload unsettled: %s\n", e.what());
    Answer(res, Reply("FAIL", kUnsettledUpload));
    return;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "upload not stored: %s\n", e.what());
    Answer(res, Reply("FAIL", "服务器保存数据失败!"));
    return;
  }
  Answer(res, Reply("OK", "上报成功!"));
}

bool ReportServer::IsUploadPath(const std::string& path) {
  return path == "client/uploaddata.jsp" || path == "client/uploaddata.do";
}

std::string ReportServer::UploadAccount(const std::string& path, const httplib::Request& req) {
  if (!IsUploadPath(path)) return {};
  std::optional<Session> session = FindSession(req);
  return session ? session->userId : std::string();
}

// OK when the unit ("bbh") has a stored package of the period and data set.
void ReportServer::HasBbhData(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (Field(req, "act") != "hasbbhdata" || !session) {
    Answer(res, Reply("FAIL", "不支持的请求!"));
    return;
  }
  const std::string unit = Field(req, "bbh");
  CheckReach(*session, Field(req, "taskid"), {unit});
  // Asked about one package ("md5"): whether the store holds it, whatever came after it, once
  // the account's uploads going now were taken or refused; "unknown" when one still goes.
  if (const std::string md5 = Field(req, "md5"); !md5.empty()) {
    const bool settled = uploadsGoing_.WaitSettled(session->userId, 60000, [this] { return stopping_.load(); });
    const bool held = settled && store_->HoldsPackage(Field(req, "taskid"), Field(req, "datasetname"), unit,
                                                      Field(req, "bbq"), md5);
    Answer(res, Reply("OK", JobPairs({{"heldmd5", settled ? (held ? "true" : "false") : "unknown"}})));
    return;
  }
  const bool has = !unit.empty() && store_->LatestPackage(Field(req, "taskid"), Field(req, "datasetname"), unit,
                                                          Field(req, "bbq"));
  Answer(res, has ? Reply("OK", JobPairs({{"hasdata", "true"}})) : Reply("FAIL", "没有数据!"));
}

// The request lines travel as the one text file of a zip archive; the reply has one line per
// request line, its stored value or an empty line.
void ReportServer::ListCellValue(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  std::string lines;
  try {
    zipfile::ZipReader archive(zipfile::ZipReader::FromBytes{}, Field(req, "package"), "package");
    if (archive.Count() != 1) throw zipfile::ZipError("one request file expected");
    lines = archive.Read(0, 16 << 20);
  } catch (const std::exception&) {
    Answer(res, Reply("FAIL", "请求包格式错误!"));
    return;
  }
  CheckCellRequestReach(*session, req, lines);
  const std::map<std::string, std::string> values = store_->CellValues(Field(req, "defaulttaskid"));
  std::string payload;
  size_t pos = 0;
  while (pos < lines.size()) {
    size_t eol = lines.find('\n', pos);
    if (eol == std::string::npos) eol = lines.size();
    std::string line = lines.substr(pos, eol - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto value = values.find(line);
    if (value != values.end()) payload += value->second;
    payload += "\r\n";
    pos = eol + 1;
  }
  Answer(res, Reply("OK", {}, payload));
}

// Server-computed values: one answer line per options text (sent percent-encoded, as clients
// do for a new server).
void ReportServer::QueryServerInfo(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  CheckReach(*session, Field(req, "taskid"), {Field(req, "userid"), Field(req, "bbhid"), Field(req, "bbh")});
  if (Field(req, "act") != "getservervalues") {
    Answer(res, Reply("FAIL", "不支持的请求!"));
    return;
  }
  Answer(res, Reply("OK", {}, AnswerEachLine(store_->Answers("servervalues", Field(req, "taskid")),
                                             Field(req, "options"), true)));
}

// Login information of the session's user: one value line per asked name, from the user's
// own list, else the account's name, title, department and type.
void ReportServer::QueryLoginInfs(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  std::map<std::string, std::string> values = store_->Answers("logininfs", session->userId);
  if (auto account = store_->FindAccount(session->userId)) {
    values.emplace("name", account->name);
    values.emplace("title", account->title);
    values.emplace("department", account->department);
    values.emplace("tp", account->tp);
  }
  Answer(res, Reply("OK", {}, AnswerEachLine(values, Field(req, "options"), false)));
}

// Child sums: one value line per child-sum key.
void ReportServer::QuerySumChild(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  CheckReach(*session, Field(req, "taskid"), {Field(req, "userid")});
  Answer(res, Reply("OK", {}, AnswerEachLine(store_->Answers("sumchild", Field(req, "taskid")),
                                             Field(req, "options"), false)));
}

// Information-table questions, kept as "action;bbq;userid;btype".
void ReportServer::QueryXxb(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  CheckReach(*session, Field(req, "taskid"), {Field(req, "userid")});
  const std::string question = Field(req, "action") + ";" + Field(req, "bbq") + ";" +
                               Field(req, "userid") + ";" + Field(req, "btype");
  const std::map<std::string, std::string> answers = store_->Answers("xxb", Field(req, "taskid"));
  auto found = answers.find(question);
  Answer(res, Reply("OK", {}, found == answers.end() ? std::string() : found->second));
}

// The units the logged-in account reports for in a task (the request's, else the session's):
// units/<task>/<account>.txt, one unit a line as the client reads it (id, name, type and parent
// id, TAB between them). An account without a list has none.
void ReportServer::ListBbhOfUser(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  std::optional<std::string> units = UnitList(*session, req);
  Answer(res, Reply("OK", {}, units ? *units : std::string()));
}

// A unit's lock information ("cmd=loadlockinfo", keyed "bbq;userid;btype") or the lock status
// of the current unit ("cmd=loadlockstatus", keyed "bbq;curbbhid;curbbhtype"), from the answers
// kept under "lockinfo" and "lockstatus"; a unit without one answers FAIL.
void ReportServer::LockInfo(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const std::string cmd = Field(req, "cmd");
  const bool status = cmd == "loadlockstatus";
  if (!status && cmd != "loadlockinfo") {
    Answer(res, Reply("FAIL", "不能识别的命令:" + cmd));
    return;
  }
  CheckReach(*session, Field(req, "taskid"), {Field(req, status ? "curbbhid" : "userid")});
  const std::string question = status ? Field(req, "bbq") + ";" + Field(req, "curbbhid") + ";" + Field(req, "curbbhtype")
                                      : Field(req, "bbq") + ";" + Field(req, "userid") + ";" + Field(req, "btype");
  const std::map<std::string, std::string> answers =
      store_->Answers(status ? "lockstatus" : "lockinfo", Field(req, "taskid"));
  auto found = answers.find(question);
  if (found == answers.end())
    Answer(res, Reply("FAIL", "没有锁定信息"));
  else
    Answer(res, Reply("OK", {}, found->second));
}

// A data source's rows for one unit and period, columns in the order of "zbs". A source the
// task does not have answers OK with an "EXCEPTION" text, as the query service does.
void ReportServer::Qset(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  CheckReach(*session, Field(req, "taskid"), {Field(req, "bbhid")});
  const std::string cls = Field(req, "cls");
  const std::string source = QsetSourceName(cls, Field(req, "option"));
  std::optional<std::string> table =
      source.empty() ? std::nullopt : store_->QueryTable(Field(req, "taskid"), source);
  std::string payload;
  if (!table) {
    payload = "EXCEPTION 找不到数据源:" + cls;
  } else {
    QsetRequest request{Field(req, "bbq"), Field(req, "bbhid"), Field(req, "btype"), {}};
    std::string zbs = Field(req, "zbs");
    for (size_t pos = 0; !zbs.empty() && pos <= zbs.size();) {
      size_t comma = std::min(zbs.find(',', pos), zbs.size());
      request.indicators.push_back(zbs.substr(pos, comma - pos));
      pos = comma + 1;
    }
    std::string sep = Field(req, "sep");
    payload = SelectQsetRows(*table, request, sep.empty() ? "\r\n" : sep, !sep.empty());
  }
  if (Field(req, "zip") == "true") Answer(res, Reply("OK", {}, Deflate(payload), "format=zip"));
  else Answer(res, Reply("OK", {}, payload));
}

// Rows of a related task's report for a unit and period, the asked cells in order: tables
// listdata/<task>/<report>.txt laid out as the query service's (columns bbq, bbhid, btype and
// the fields).
void ReportServer::ListData(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  CheckReach(*session, Field(req, "taskid"), {Field(req, "bbh")});
  std::optional<std::string> table = store_->Table("listdata", Field(req, "taskid"), Field(req, "rpt"));
  if (!table) {
    Answer(res, Reply("FAIL", "找不到报表:" + Field(req, "rpt")));
    return;
  }
  QsetRequest request{Field(req, "bbq"), Field(req, "bbh"), Field(req, "btype"), {}};
  const std::string cells = Field(req, "cells");
  for (size_t pos = 0; !cells.empty() && pos <= cells.size();) {
    size_t comma = std::min(cells.find(',', pos), cells.size());
    request.indicators.push_back(cells.substr(pos, comma - pos));
    pos = comma + 1;
  }
  Answer(res, Reply("OK", {}, SelectQsetRows(*table, request, "\r\n")));
}

// A configured data fetch: a "type" ending in "config" answers the configuration, any other the
// package of the data set that its "params" name ("dataset=...").
void ReportServer::QsData(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  CheckReach(*session, Field(req, "taskid"), {Field(req, "userid")});
  const std::string type = Field(req, "type");
  std::string params = Field(req, "params");
  if (params.size() >= 2 && params.front() == '"' && params.back() == '"')
    params = params.substr(1, params.size() - 2);
  std::string name = type + ".txt";
  if (type.size() < 6 || type.compare(type.size() - 6, 6, "config") != 0) {
    std::string dataset;
    for (size_t pos = 0; pos < params.size();) {
      size_t end = std::min(params.find(';', pos), params.size());
      const std::string item = params.substr(pos, end - pos);
      if (item.rfind("dataset=", 0) == 0) dataset = item.substr(8);
      pos = end + 1;
    }
    name = type + "." + dataset + ".NDT";
  }
  std::optional<std::string> bytes = store_->TaskFile("qsdata", Field(req, "taskid"), name);
  if (!bytes) Answer(res, Reply("FAIL", "没有数据!"));
  else Answer(res, Reply("OK", {}, *bytes));
}

// The rounding balance of a unit, its messages in lines: "getdata" keeps the uploaded package ("ndtData") under a new
// process id; "query" answers a balance package holding the balanced data package of the unit
// (balance/<taskid>.NDT under the root when there is one, else the package as sent), only for a
// task the account has a unit in and without the records of units it does not reach;
// "cancel=true" ends the process.
void ReportServer::Balance(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const std::string folder = options_.root + "/balance/";
  const std::string act = Field(req, "act");
  CheckReach(*session, Field(req, "taskid"), {Field(req, "bbh")});
  if (act == "getdata") {
    CheckPackageReach(*session, Field(req, "taskid"), Field(req, "ndtData"));
    const std::optional<std::string> id = balanceRuns_.Start(session->userId);
    if (!id) {
      Answer(res, Reply("FAIL", "正在进行的舍位平衡过多,请稍后再试!"));
      return;
    }
    std::filesystem::create_directories(folder);
    WriteFileAtomic(folder + "process-" + *id + ".NDT", Field(req, "ndtData"));
    Answer(res, Reply("OK", "status=PROCESSING\r\nprocessguid=" + *id));
    return;
  }
  const std::string id = Field(req, "processguid");
  const std::string sent = folder + "process-" + id + ".NDT";
  // A run that answered its end answers the same query sent again (its reply lost).
  if (act == "query" && IsGuid(id)) {
    if (std::optional<std::string> answered = balanceRuns_.AnswerOf(session->userId, id)) {
      Answer(res, *answered);
      return;
    }
  }
  if (act != "query" || !IsGuid(id) || !balanceRuns_.Owns(session->userId, id) || !std::filesystem::is_regular_file(sent)) {
    Answer(res, Reply("FAIL", "找不到舍位平衡进程:" + id));
    return;
  }
  // A query answers only a task the account has a unit in (the balanced file is chosen by the
  // task it names), the run going on for a query that names one.
  const std::string task = Field(req, "taskid");
  if (ReachedUnits(*session, task).empty()) {
    std::fprintf(stderr, "%s account %s refused the balance of the task %s\n", NowText().c_str(),
                 OneLine(session->userId).c_str(), OneLine(task).c_str());
    Answer(res, Reply("FAIL", "无权访问任务:" + task));
    return;
  }
  // The run ends with this answer, whichever it is (balanced, cancelled, failed): its file goes,
  // the answer is kept for the run (ended outright when none could be made).
  struct EndRun {
    BalanceRuns& runs;
    std::string id, file;
    std::string reply;
    ~EndRun() {
      if (reply.empty()) runs.End(id);
      else runs.Answered(id, std::move(reply));
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    }
  } end{balanceRuns_, id, sent, {}};
  if (Field(req, "cancel") == "true") {
    end.reply = Reply("OK", "status=CANCEL");
    Answer(res, end.reply);
    return;
  }
  const std::string balanced = folder + Field(req, "taskid") + ".NDT";
  const bool own = IsSafeName(Field(req, "taskid")) && std::filesystem::is_regular_file(balanced);
  // The answer is a balance package: one item for the unit asked about, its balanced values
  // as a data package inside.
  auto attr = [&req](const char* name) {
    const std::string value = Field(req, name);
    return IsSafeName(value) ? value : std::string();  // nothing that could end the tag
  };
  const std::string item = "<dbcItem bbq=" + attr("bbq") + " bbh=" + attr("bbh") + " btype=" + attr("btype") +
                           " taskid=" + attr("taskid") + ">\r\n";
  end.reply = Reply("OK", "status=OK",
                    "<dbc>\r\n" + item + "<ndtdata>\r\n" + ReachedRecords(*session, task, ReadFile(own ? balanced : sent)) +
                        "\r\n</ndtdata>\r\n</dbcItem>\r\n</dbc>\r\n");
  Answer(res, end.reply);
}

void ReportServer::Qs(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  // The unit of the request, and of each key.
  std::vector<std::string> units = QsKeyUnits(Field(req, "params"));
  units.push_back(Field(req, "bbhid"));
  CheckReach(*session, Field(req, "taskid"), units);
  // The task's values: qset/<taskid>/$qs.txt.
  std::optional<std::string> table = store_->QueryTable(Field(req, "taskid"), "$qs");
  Answer(res, Reply("OK", {}, AnswerQsKeys(table ? *table : std::string(), Field(req, "params"))));
}

// Reads a large cell file "out of the database" and announces its parts in the message.
void ReportServer::ReadStreamData(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  CheckReach(*session, Field(req, "taskid"), {Field(req, "userid")});
  std::optional<std::string> path =
      store_->CellFilePath(Field(req, "taskid"), Field(req, "rpt"), Field(req, "fieldname"),
                           Field(req, "bbq"), Field(req, "userid"), Field(req, "btype"));
  long long partSize = std::atoll(Field(req, "subpkgsize").c_str());
  std::optional<CellFileParts::Announcement> a;
  if (path) a = cellFileParts_.Offer(session->userId, *path, partSize > 0 ? static_cast<size_t>(partSize) : 5242880);
  if (!a) {
    Answer(res, Reply("FAIL", "没有找到大字段数据!"));
    return;
  }
  // The announcement's pairs are read as one line of "key=value;" pairs.
  Answer(res, Reply("OK", PairText({{"pkgguid", a->guid}, {"total", std::to_string(a->total)},
                                    {"totalsize", std::to_string(a->totalSize)}},
                                   PairForm::kOneLine)));
}

// One part of an announced package, the index asked as "lackpkgindexs".
void ReportServer::DownloadFile(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (Field(req, "act") != "download" || !session) {
    Answer(res, Reply("FAIL", "不支持的请求!"));
    return;
  }
  if (Field(req, "cancel") == "true") {
    Answer(res, Reply("OK", JobPairs({{"status", "CANCEL"}})));
    return;
  }
  const std::string index = Field(req, "lackpkgindexs");
  bool splitting = false;
  std::optional<std::string> part;
  if (!index.empty() && index.size() < 10 &&
      index.find_first_not_of("0123456789") == std::string::npos)
    part = cellFileParts_.Part(session->userId, Field(req, "guid"), std::atoi(index.c_str()), &splitting);
  if (!part) {
    Answer(res, Reply("FAIL", "找不到分包:" + index));
    return;
  }
  if (splitting) {
    Answer(res, Reply("OK", JobPairs({{"status", "SPLITING"}})));
    return;
  }
  const std::string message = JobPairs({{"status", "SPLITED"}, {"index", std::to_string(std::atoi(index.c_str()))}});
  if (Field(req, "zip") == "true") Answer(res, Reply("OK", message, Deflate(*part), "format=zip"));
  else Answer(res, Reply("OK", message, *part));
}

// Parts of a package ("act=upload", the part file as "fn"), then the join ("act=query").
void ReportServer::UploadFile(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const Switch s = switches_.For("client/uploadfile.do");
  const std::string act = Field(req, "act"), guid = Field(req, "guid");
  PartUploads::Answer answer;
  if (act == "upload") {
    answer = partUploads_.Upload(session->userId, guid, Field(req, "index"), Field(req, "total"), Field(req, "totalsize"),
                                 Field(req, "fn"), s.lose);
  } else if (act == "query") {
    if (Field(req, "cancel") == "true") answer = partUploads_.Cancel(session->userId, guid);
    else if (!s.join.empty()) answer = {true, {{"guid", guid}, {"status", s.join}, {"msg", "合并被终止"}}, {}};
    else {
      // A join asked again (its reply lost) is answered as it was: its parts are gone by then.
      if (std::optional<std::string> kept = partUploads_.KeptReply(session->userId, guid, PartUploads::Asked::kJoin)) {
        Answer(res, *kept);
        return;
      }
      answer = partUploads_.Join(session->userId, guid);
      const bool joined = std::any_of(answer.pairs.begin(), answer.pairs.end(),
                                      [](const auto& pair) { return pair.first == "status" && pair.second == "COMBINED"; });
      if (answer.ok && joined)
        partUploads_.KeepReply(session->userId, guid, PartUploads::Asked::kJoin, Reply("OK", JobPairs(answer.pairs)));
    }
  } else {
    answer = {false, {}, "不支持的请求!"};
  }
  Answer(res, answer.ok ? Reply("OK", JobPairs(answer.pairs)) : Reply("FAIL", answer.failure));
}

// The submit job: "checkuser" gives the part limit, "upload" takes the package (joined parts
// named by "pkgguid", or the file "fn") and starts a job, "query" reports the job (working
// once, then done; asked to cancel, done, as the package is stored already).
void ReportServer::UploadJob(const httplib::Request& req, httplib::Response& res) {
  const std::string path = "client/uploaddata.do";
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", Failure(path, kNoSession)));
    return;
  }
  const Switch s = switches_.For(path);
  const std::string act = Field(req, "act");
  if (act == "checkuser") {
    Answer(res, Reply("OK", JobPairs({{"status", "OK"},
                                      {"datafilemaxsize", s.partLimit.empty() ? std::string("5242880") : s.partLimit}})));
  } else if (act == "upload") {
    const std::string guid = Field(req, "pkgguid");
    const bool whole = FileOf(req, "fn") != nullptr;
    // Joined parts are taken where no later join reaches them and moved into received/ from
    // there; a whole package is written there. Either is checked on the very bytes kept.
    std::optional<std::string> joined = guid.empty() ? std::nullopt : partUploads_.TakeJoinedFile(session->userId, guid);
    if (!joined && !whole) {
      // The upload that took the joined package, sent again (its reply lost), is answered as it was.
      std::optional<std::string> kept =
          guid.empty() ? std::nullopt : partUploads_.KeptReply(session->userId, guid, PartUploads::Asked::kTake);
      Answer(res, kept ? *kept : Reply("FAIL", Failure(path, "没有上报数据包!")));
      return;
    }
    const std::string reply = TakeUpload(req, *session, joined);
    if (joined) partUploads_.KeepReply(session->userId, guid, PartUploads::Asked::kTake, reply);
    Answer(res, reply);
  } else if (act == "query") {
    const std::string id = Field(req, "progressguid");
    std::optional<Jobs::State> job = jobs_.Query(session->userId, id);
    auto end = [&](const std::string& reply) {
      jobs_.Finish(session->userId, id, reply);
      Answer(res, reply);
    };
    if (!job) {
      Answer(res, Reply("FAIL", Failure(path, "找不到上报任务:" + id)));
    } else if (job->answer) {
      Answer(res, *job->answer);  // asked again: its end was answered already
    } else if (Field(req, "cancel") == "true") {
      end(Reply("OK", JobPairs({{"status", "OK"}, {"max", "2"}, {"pos", "2"}, {"msg", "数据已保存，上报不能取消"}})));
    } else if (!s.submitEnd.empty()) {
      Answer(res, Reply("OK", JobPairs({{"status", s.submitEnd}, {"max", "2"}, {"pos", "1"}, {"msg", "上报被终止"}})));
    } else if (job->queries == 1) {
      Answer(res, Reply("OK", JobPairs({{"status", "PROCESSING"}, {"max", "2"}, {"pos", "1"}, {"log", "正在处理上报数据"}})));
    } else {
      end(Reply("OK", JobPairs({{"status", "OK"}, {"max", "2"}, {"pos", "2"}, {"msg", "上报成功!"}})));
    }
  } else {
    Answer(res, Reply("FAIL", Failure(path, "不支持的请求!")));
  }
}

std::string ReportServer::TakeUpload(const httplib::Request& req, const Session& session,
                                     const std::optional<std::string>& joined) {
  const std::string path = "client/uploaddata.do";
  // What is not kept goes: a refused package is not offered again.
  struct DropUnkept {
    const std::optional<std::string>& file;
    ~DropUnkept() {
      std::error_code ignored;
      if (file) std::filesystem::remove(*file, ignored);
    }
  } drop{joined};
  // A package is read once, where it arrives. A joined file's units are read in place first, so
  // that a file of a unit the sender does not reach is never held; one larger than any package
  // the server reads whole is kept as it is.
  std::error_code unsized;
  const bool large = joined && (std::filesystem::file_size(*joined, unsized) > kReportsReadBytes || unsized);
  std::string joinedBytes;
  std::optional<ReceivedPackage> package;
  try {
    if (joined) CheckReach(session, Field(req, "taskid"), PackageFileUnits(*joined));
    if (joined && !large) joinedBytes = ReadFile(*joined);
    if (!large)
      package = ReadUpload(session, Field(req, "taskid"), joined ? joinedBytes : FileOf(req, "fn")->content);
  } catch (const Refusal& refused) {
    return Reply("FAIL", Failure(path, refused.what()));
  }
  Taken taken;
  try {
    const std::string name = joined ? Field(req, "pkgguid") + ".NDT" : FileOf(req, "fn")->filename;
    if (package)
      store_->Receive(Field(req, "taskid"), Field(req, "datasetname"), session.userId, name, *package, SeenBy(req),
                      &taken);
    else
      store_->ReceiveFile("data", Field(req, "taskid"), Field(req, "datasetname"), session.userId, name, *joined,
                          SeenBy(req), &taken);
  } catch (const StaleUpload&) {
    return Reply("FAIL", Failure(path, kStaleUpload));
  } catch (const OtherPublication&) {
    return Reply("FAIL", Failure(path, tw::server::kOtherPublicationRefused));
  } catch (const UnsettledUpload& e) {
    // Not kept, and not taken back either: a start may serve it.
    std::fprintf(stderr, "upload unsettled: %s\n", OneLine(e.what()).c_str());
    return Reply("FAIL", Failure(path, kUnsettledUpload));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "upload not stored: %s\n", OneLine(e.what()).c_str());
    return Reply("FAIL", Failure(path, "服务器保存数据失败!"));
  }
  // A package the server holds already is its sender's: its time is the submission's.
  return Reply("OK", JobPairs({{"status", "OK"}, {"progressguid", jobs_.Start(session.userId)},
                               {"submittime", TimeText(static_cast<time_t>(taken.time))}, {"msg", "数据已收到"}}));
}

// A large cell file whose parts were joined ("pkgguid") goes into the unit record's field.
void ReportServer::UploadCellFile(const httplib::Request& req, httplib::Response& res) {
  const std::string path = "client/uploadstreamdata.do";
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", Failure(path, kNoSession)));
    return;
  }
  CheckReach(*session, Field(req, "taskid"), {Field(req, "userid")});
  const std::string guid = Field(req, "pkgguid");
  std::optional<std::string> bytes = partUploads_.TakeJoined(session->userId, guid);
  if (!bytes) {
    // The request that took the joined file, sent again (its reply lost), is answered as it was.
    std::optional<std::string> kept = partUploads_.KeptReply(session->userId, guid, PartUploads::Asked::kTake);
    Answer(res, kept ? *kept : Reply("FAIL", Failure(path, "找不到大字段数据包!")));
    return;
  }
  std::string reply;
  try {
    if (!store_->SaveCellFile(Field(req, "taskid"), Field(req, "rpt"), Field(req, "fieldname"),
                              Field(req, "bbq"), Field(req, "userid"), Field(req, "btype"), *bytes))
      reply = Reply("FAIL", Failure(path, "大字段的位置不正确!"));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cell file not stored: %s\n", OneLine(e.what()).c_str());
    reply = Reply("FAIL", Failure(path, "服务器保存数据失败!"));
  }
  if (reply.empty())
    reply = Reply("OK", JobPairs({{"status", "OK"}, {"progressguid", RandomGuid()},
                                  {"submittime", NowText()}, {"msg", "大字段已保存"}}));
  partUploads_.KeepReply(session->userId, guid, PartUploads::Asked::kTake, reply);
  Answer(res, reply);
}

// The single download of old: the unit's latest package as the payload (a batch: the listed
// units' packages merged).
void ReportServer::DownloadSingle(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", kNoSession));
    return;
  }
  std::optional<AskedFile> package;
  try {
    package = AskedPackage(req, *session);
  } catch (const Refusal& refused) {
    Answer(res, Reply("FAIL", refused.what()));
    return;
  }
  if (!package) {
    Answer(res, Reply("FAIL", "没有数据!"));
    return;
  }
  Answer(res, Reply("OK", "下载成功!", package->bytes));
}

// The latest figures of the units "params" lists (one a line: the unit id, then optionally ","
// and more; each unit's as a single download answers them) merged into one package; nothing
// when no unit has one. A unit named twice, more units than the server merges, or latest
// packages that merge to more than its bound are refused before a package is read, or as soon
// as the bound is passed. Units are read one at a time and the merged package lives only as long
// as the download that asked for it: it is never written to disk.
std::optional<std::string> ReportServer::MergedUnitsPackage(const httplib::Request& req, const Session& session) {
  std::vector<std::string> ids;
  std::set<std::string> named;
  const std::string units = Field(req, "params");
  for (const std::string& line : Lines(units)) {
    const std::string id = line.substr(0, line.find_first_of(",\t"));
    if (id.empty()) continue;
    if (!named.insert(id).second) throw Refusal("单位重复:" + id);
    if (ids.size() == options_.maxBatchUnits) throw Refusal("单位过多!");
    ids.push_back(id);
  }
  CheckReach(session, Field(req, "taskid"), ids);
  std::vector<std::pair<std::string, std::string>> latest;  // path and identity
  uintmax_t bytes = 0;
  for (const std::string& id : ids) {
    std::string identity;
    std::optional<std::string> path = store_->LatestPackage(Field(req, "taskid"), Field(req, "datasetname"), id,
                                                            Field(req, "bbq"), SinceOf(Field(req, "date")), &identity);
    if (!path) continue;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(*path, error);
    if (!error) bytes += size;
    if (bytes > options_.maxMergedBytes) throw Refusal(tw::server::kMergedTooLargeMessage);
    latest.emplace_back(std::move(*path), std::move(identity));
  }
  if (latest.empty()) return std::nullopt;
  const Reaches reaches = ReachesOf(session, Field(req, "taskid"));
  std::vector<std::string> figures;
  for (const auto& [path, identity] : latest) figures.push_back(AnsweredFigures(path, identity, reaches).bytes);
  try {
    tw::server::TDataPackageMerger merger(options_.maxMergedBytes);
    for (const std::string& bytes : figures) merger.Add(bytes);
    return merger.Finish();
  } catch (const std::exception& e) {
    if (std::string_view(e.what()) == tw::server::kMergedTooLargeMessage) throw Refusal(e.what());
    std::fprintf(stderr, "packages not merged: %s\n", OneLine(e.what()).c_str());
    return std::nullopt;
  }
}

Reaches ReportServer::ReachesOf(const Session& session, const std::string& task) {
  auto reached = std::make_shared<std::set<std::string>>();
  for (const std::string& unit : ReachedUnits(session, task)) reached->insert(unit);
  return [reached](const std::string& unit) { return unit.empty() || reached->count(unit) > 0; };
}

std::string ReportServer::ReachedRecords(const Session& session, const std::string& task, const std::string& package) {
  // Judged as a download is: the records of units the account does not reach are left out. A
  // file may keep whole packages one after another, each with its own head: each is judged, and
  // no byte goes out that was not read.
  try {
    const Reaches reaches = ReachesOf(session, task);
    std::string answer;
    for (std::string_view rest = package; rest.find_first_not_of(" \t\r\n") != std::string_view::npos;) {
      tw::server::TLatestReports judged(options_.maxMergedBytes);
      judged.KeepUnits(reaches);
      judged.Add(rest);
      const size_t read = judged.BytesRead();
      if (read != std::string_view::npos && !judged.UnitsLeftOut()) {
        answer += rest.substr(0, read);
      } else {
        // Built by the server, it names no stored package as the unit's latest.
        const std::string kept = judged.Finish({});
        answer += WithoutServerKeys(kept).value_or(kept);
      }
      if (read == std::string_view::npos) break;
      rest.remove_prefix(read);
    }
    return answer;
  } catch (const tw::core::Exception& e) {
    if (std::string_view(e.what()) == tw::server::kMergedTooLargeMessage) throw Refusal(e.what());
  }
  // Bytes the gathering does not read go out whole only when every unit they carry is reached.
  CheckPackageReach(session, task, package);
  return package;
}

Figures ReportServer::AnsweredFigures(const std::string& path, const std::string& identity, const Reaches& reaches) {
  try {
    return LatestFigures(*store_, path, identity, options_.maxMergedBytes, reaches);
  } catch (const Ungathered& e) {
    throw Refusal(e.what());
  } catch (const std::exception& e) {
    if (std::string_view(e.what()) == tw::server::kMergedTooLargeMessage) throw Refusal(e.what());
    throw;
  }
}

std::optional<ReportServer::AskedFile> ReportServer::AskedPackage(const httplib::Request& req,
                                                                  const Session& session) {
  std::optional<AskedFile> asked = GatheredPackage(req, session);
  // Whatever road built it, the answer is judged on its very bytes: it carries no unit the
  // account does not reach.
  if (asked) CheckPackageReach(session, Field(req, "taskid"), asked->bytes);
  return asked;
}

std::optional<ReportServer::AskedFile> ReportServer::GatheredPackage(const httplib::Request& req,
                                                                     const Session& session) {
  if (Field(req, "downtype") == "bbhparam") {
    std::optional<std::string> merged = MergedUnitsPackage(req, session);
    if (!merged) return std::nullopt;
    return AskedFile{std::nullopt, std::move(*merged)};
  }
  const std::string unit = AskedUnit(req), task = Field(req, "taskid");
  CheckReach(session, task, {unit});
  const std::vector<std::string> units = unit.empty() ? ReachedUnits(session, task) : std::vector<std::string>{unit};
  // A client that names the package it saw ("seenmd5") asks for the unit's data unless they are
  // still that package, whatever its open time says.
  const std::string seen = Field(req, "seenmd5");
  std::string identity;
  std::optional<std::string> path =
      store_->LatestPackageOf(task, Field(req, "datasetname"), units, Field(req, "bbq"),
                              seen.empty() ? SinceOf(Field(req, "date")) : LLONG_MIN, &identity);
  if (!path || (!seen.empty() && SameIdentity(identity, seen))) return std::nullopt;
  Figures figures = AnsweredFigures(*path, identity, ReachesOf(session, task));
  return AskedFile{std::move(figures.path), std::move(figures.bytes)};
}

// The download job: "checkdownload" gives the part limit; "download" answers the unit's latest
// package in the reply when it fits one part, else starts a packing job whose "query" (working
// once, then done) announces the parts that client/downloadfile.do hands out.
void ReportServer::DownloadJob(const httplib::Request& req, httplib::Response& res) {
  const std::string path = "client/downloaddata.do";
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", Failure(path, kNoSession)));
    return;
  }
  const Switch s = switches_.For(path);
  const long long limit = s.partLimit.empty() ? 5242880 : std::max(1LL, std::atoll(s.partLimit.c_str()));
  const std::string act = Field(req, "act");
  if (act == "hasbbhdata") {
    HasBbhData(req, res);
  } else if (act == "checkdownload") {
    Answer(res, Reply("OK", JobPairs({{"status", "OK"}, {"datafilemaxsize", std::to_string(limit)}})));
  } else if (act == "download") {
    std::optional<AskedFile> package;
    try {
      package = AskedPackage(req, *session);
    } catch (const Refusal& refused) {
      Answer(res, Reply("FAIL", Failure(path, refused.what())));
      return;
    }
    if (!package) {
      Answer(res, Reply("FAIL", Failure(path, "没有数据!")));
      return;
    }
    if (static_cast<long long>(package->bytes.size()) <= limit && s.submitEnd.empty()) {
      Answer(res, Reply("OK",
                        JobPairs({{"status", "OK"}, {"hasdata", "true"}, {"splitpkg", "false"},
                                  {"progressguid", RandomGuid()}, {"guid", RandomGuid()}}),
                        s.emptyPackage ? std::string() : package->bytes));
      return;
    }
    std::optional<CellFileParts::Announcement> parts =
        package->path ? cellFileParts_.Offer(session->userId, *package->path, static_cast<size_t>(limit))
                      : cellFileParts_.OfferBytes(session->userId, std::move(package->bytes), static_cast<size_t>(limit));
    if (!parts) {
      Answer(res, Reply("FAIL", Failure(path, "没有数据!")));
      return;
    }
    // The announcement travels with the job: "total" and "totalsize" of the parts.
    const Pairs announced{{"total", std::to_string(parts->total)},
                          {"totalsize", std::to_string(parts->totalSize + (s.shortParts ? 1 : 0))}};
    Answer(res, Reply("OK", JobPairs({{"status", "OK"}, {"hasdata", "false"}, {"splitpkg", "true"},
                                      {"progressguid", jobs_.Start(session->userId, announced)}, {"guid", parts->guid}})));
  } else if (act == "query") {
    const std::string id = Field(req, "progressguid");
    std::optional<Jobs::State> job = jobs_.Query(session->userId, id);
    auto end = [&](const std::string& reply) {
      jobs_.Finish(session->userId, id, reply);
      Answer(res, reply);
    };
    if (!job) {
      Answer(res, Reply("FAIL", Failure(path, "找不到打包任务:" + id)));
    } else if (job->answer) {
      Answer(res, *job->answer);  // asked again: its end was answered already
    } else if (Field(req, "cancel") == "true") {
      end(Reply("OK", JobPairs({{"status", "CANCEL"}})));
    } else if (!s.submitEnd.empty()) {
      Answer(res, Reply("OK", JobPairs({{"status", s.submitEnd}, {"msg", "打包被终止"}})));
    } else if (job->queries == 1) {
      Answer(res, Reply("OK", JobPairs({{"status", "PROCESSING"}, {"log", "正在打包"}})));
    } else {
      Pairs done{{"status", "OK"}, {"hasdata", "false"}, {"splitpkg", "true"}};
      done.insert(done.end(), job->data.begin(), job->data.end());
      end(Reply("OK", JobPairs(done)));
    }
  } else {
    Answer(res, Reply("FAIL", Failure(path, "不支持的请求!")));
  }
}

// Locks are held per session: the first live session of the request's cookies. A lock reaches no
// further than the account: no unit named locks each of the account's units, and a unit's children
// are the account's units below it.
void ReportServer::LockData(const httplib::Request& req, httplib::Response& res) {
  std::string sessionId;
  std::optional<Session> session = FindSession(req, &sessionId);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const std::string task = Field(req, "taskid"), bbq = Field(req, "bbq");
  const bool lock = Field(req, "lock") == "true";
  std::vector<std::string> units = SplitUnitList(Field(req, "bbhs"));
  CheckReach(*session, task, units);
  const std::vector<std::string> reached = ReachedUnits(*session, task);
  if (lock && units.empty()) {
    if (reached.empty()) throw Refusal("没有可以锁定的单位!");
    units = reached;
  } else if (Field(req, "lockchildren") == "true") {
    const std::vector<std::string> named = units;
    for (const std::string& unit : reached)
      if (std::find(units.begin(), units.end(), unit) == units.end() &&
          std::any_of(named.begin(), named.end(), [&](const std::string& n) { return unit.rfind(n, 0) == 0; }))
        units.push_back(unit);
  }
  // A lock outlives no session: one that idled out or was pushed out frees its units here.
  locks_.ReleaseEnded([this](const std::string& id) { return sessions_.Alive(id); });
  const std::string refusal = lock ? locks_.Lock(sessionId, task, bbq, units, false)
                                   : locks_.Unlock(sessionId, task, bbq, units);
  Answer(res, refusal.empty() ? Reply("OK") : Reply("FAIL", refusal));
}

void ReportServer::Echo(const httplib::Request& req, httplib::Response& res) {
  std::string payload = "method=" + req.method + "\r\n";
  for (const auto& [name, value] : req.params) payload += name + "=" + value + "\r\n";
  for (const auto& [name, file] : req.files) {
    if (file.filename.empty()) payload += name + "=" + file.content + "\r\n";
    else payload += "file:" + name + "=" + file.filename + ":" + std::to_string(file.content.size()) + "\r\n";
  }
  payload += "cookie=" + req.get_header_value("Cookie") + "\r\n";
  payload += "authorization=" + req.get_header_value("Authorization") + "\r\n";
  Answer(res, Reply("OK", {}, payload));
}

// Sweeps now, leftovers older than "age" seconds (the server's age when not given).
void ReportServer::Sweep(const httplib::Request& req, httplib::Response& res) {
  const std::string age = req.get_param_value("age");
  const bool given = !age.empty() && age.size() < 10 && age.find_first_not_of("0123456789") == std::string::npos;
  const int removed = SweepLeftovers(given ? std::stoll(age) : options_.leftoverAgeSeconds);
  res.set_content("swept " + std::to_string(removed), "text/plain");
}

void ReportServer::SetSwitch(const httplib::Request& req, httplib::Response& res) {
  std::map<std::string, std::string> fields;
  for (const auto& [name, value] : req.params)
    if (name != "path") fields[name] = value;
  // The server's clock set to another moment, as an administrator may step it.
  if (req.has_param("clock")) SetServerNow(std::atoll(req.get_param_value("clock").c_str()));
  else switches_.Set(req.get_param_value("path"), fields);
  res.set_content("ok", "text/plain");
}

}  // namespace report_server
