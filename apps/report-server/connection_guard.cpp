#include "connection_guard.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <sched.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "answering_threads.h"
#include "channels.h"
#include "waiting_room.h"

namespace report_server {

namespace {

// What a handler may ask of the connection its request came on, and how much of the request
// the library has read.
struct RequestState {
  bool closeAfterReply = false;
  bool closeAsked = false;  // by the request itself
  bool dropReply = false;
  std::string account;  // the connection carries it from now on
  std::shared_ptr<void> held;  // tied to the request as its head came
  std::optional<std::string> range;  // its Range header, hidden from the library
  // Where a reply's bytes are counted before it is made: none for a request answered by its
  // loop, which never waits.
  std::function<bool(size_t)> holdForReply;
  size_t headSize = 0, consumed = 0;
  std::vector<std::shared_ptr<const std::string>> shared;
  std::shared_ptr<const OpenedFile> file;  // sent for the placeholder's bytes, from fileAt on
  unsigned long long fileAt = 0;

  // Whether the connection ends after the reply to req: asked so, or the library answers before
  // it has read the whole request (head and stated body), whose rest would be read as another.
  bool EndsAfterReply(const httplib::Request& req) const {
    // A body of a transfer coding is never gathered: what of it follows the head is unread.
    if (closeAfterReply || req.has_header("Transfer-Encoding")) return true;
    const std::string declared = req.get_header_value("Content-Length");
    size_t body = 0;
    if (!declared.empty()) {
      if (declared.size() > 18 || declared.find_first_not_of("0123456789") != std::string::npos) return true;
      body = std::stoull(declared);
    }
    return consumed < headSize + body;
  }
};

thread_local RequestState* tRequest = nullptr;

// The cores the process may run on: a loop for each, however many the machine has.
size_t CoresGiven() {
  cpu_set_t given;
  CPU_ZERO(&given);
  if (sched_getaffinity(0, sizeof given, &given) == 0 && CPU_COUNT(&given) > 0) return static_cast<size_t>(CPU_COUNT(&given));
  return std::max(1u, std::thread::hardware_concurrency());
}

// What the library reads a request from and writes its reply to: the bytes the room gathered,
// and the reply the room will send. Nothing here waits on the socket: what the room did not
// gather is never read.
class GuardedStream : public httplib::Stream {
 public:
  // Where connections come to: the listening socket's address.
  struct Local {
    std::string address;
    int port = 0;
  };

  GuardedStream(Connection& connection, const Local& local, size_t& taken, RequestState& request)
      : c_(connection), local_(local), taken_(taken), request_(request) {}

  bool is_readable() const override { return taken_ < c_.buffer.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    if (taken_ >= c_.buffer.size()) {
      // A body the room did not take: the connection is out of step and ends after the reply.
      request_.closeAfterReply = true;
      return -1;
    }
    const size_t n = std::min(size, c_.buffer.size() - taken_);
    std::memcpy(ptr, c_.buffer.data() + taken_, n);
    taken_ += n;
    request_.consumed += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    // The room told the client to go on already.
    if (c_.continued && std::string_view(ptr, size).starts_with("HTTP/1.1 100 ")) return static_cast<ssize_t>(size);
    if (const std::string_view placeholder = FilePlaceholder(); request_.file &&
        std::less_equal<const char*>()(placeholder.data(), ptr) &&
        std::less_equal<const char*>()(ptr + size, placeholder.data() + placeholder.size())) {
      c_.reply.File(request_.file, request_.fileAt, size);
      request_.fileAt += size;
      return static_cast<ssize_t>(size);
    }
    for (const std::shared_ptr<const std::string>& bytes : request_.shared)
      if (std::less_equal<const char*>()(bytes->data(), ptr) &&
          std::less_equal<const char*>()(ptr + size, bytes->data() + bytes->size())) {
        c_.reply.Share(bytes, ptr, size);
        return static_cast<ssize_t>(size);
      }
    c_.reply.Copy(ptr, size);
    return static_cast<ssize_t>(size);
  }
  // Both known since the connection came: no call to the system per request.
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = c_.address;
    port = c_.port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = local_.address;
    port = local_.port;
  }
  socket_t socket() const override { return c_.channel->Socket(); }

 private:
  Connection& c_;
  const Local& local_;
  size_t& taken_;
  RequestState& request_;
};

const char* Reason(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
  }
  return "Error";
}

// What serves a guarded server's listening socket, whatever its kind.
class Hall {
 public:
  virtual ~Hall() = default;
  virtual void Serve(int listenSocket) = 0;
  virtual void Halt() = 0;
};

template <class Base>
class GuardedServer : public Base, public Hall {
 public:
  template <class... Args>
  explicit GuardedServer(GuardSettings settings, std::string certFile, std::string keyFile, Args&&... args)
      : Base(std::forward<Args>(args)...), settings_(std::move(settings)), certFile_(std::move(certFile)),
        keyFile_(std::move(keyFile)) {
    this->set_keep_alive_max_count(settings_.requestsPerConnection);
    this->set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      // Read whole, and not ended by the server for a cause of its own.
      if (tRequest) tRequest->closeAsked = req.get_header_value("Connection") == "close" && !tRequest->EndsAfterReply(req);
      if (tRequest && (res.get_header_value("Connection") == "close" || tRequest->EndsAfterReply(req))) {
        tRequest->closeAfterReply = true;
        res.headers.erase("Connection");
        res.headers.erase("Keep-Alive");
        res.set_header("Connection", "close");
      }
      if (settings_.beforeReply) settings_.beforeReply(req, res);
    });
  }

  // The loops take connections off the socket until Halt; then the requests being answered
  // end, and the connections close.
  void Serve(int listenSocket) override {
    RoomSettings room;
    room.limits = settings_.limits;
    room.loops = settings_.eventLoops ? settings_.eventLoops : CoresGiven();
    room.headTimeoutMs = settings_.headTimeoutMs;
    room.idleTimeoutMs = this->keep_alive_timeout_sec_ * 1000LL;
    room.stallTimeoutMs = settings_.stallTimeoutMs;
    room.lingerMs = std::min(settings_.headTimeoutMs, 2000LL);
    room.perAddress = settings_.connectionsPerAddress;
    room.maxConnections = settings_.waitingConnections;
    room.perOwnerBytes = settings_.perOwnerBytes;
    room.maxBytes = settings_.waitingBytes;
    room.smallBody = settings_.smallBody;
    room.requestsPerConnection = static_cast<size_t>(std::max(this->keep_alive_max_count_, size_t{1}));
    // Outlives the room, whose connections hold its contexts.
    std::unique_ptr<TlsContexts> tls;
    if constexpr (std::is_base_of_v<httplib::SSLServer, Base>) {
      room.tlsBytes = kTlsBytes;
      tls = std::make_unique<TlsContexts>(this->ssl_context(), certFile_, keyFile_, room.loops);
      room.channel = [contexts = tls.get()](int sock, size_t loop) -> std::unique_ptr<Channel> {
        return std::make_unique<TlsChannel>(sock, contexts->At(loop));
      };
    } else {
      room.channel = [](int sock, size_t) -> std::unique_ptr<Channel> { return std::make_unique<PlainChannel>(sock); };
    }
    if (settings_.bodyAllowed)
      room.bodyAllowed = [this](const Connection& c, std::string* owner, std::shared_ptr<void>* held) {
        return settings_.bodyAllowed(std::string_view(c.buffer.data(), c.headSize), owner, held);
      };
    room.refusal = [this](int status) { return RefusalReply(status); };
    AnsweringThreads pool(settings_.workerThreads);
    std::unique_ptr<WaitingRoom> waiting;
    room.strangersAtOnce = std::max<size_t>(1, std::min(settings_.workerThreads / 2, settings_.strangerThreads));
    // Each task answers the request the room gives it then, not one chosen as it was queued.
    room.ready = [this, &pool, &waiting] {
      pool.Enqueue([this, &waiting] {
        if (Connection* c = waiting->Next()) {
          MakeReply(*c, waiting.get());
          waiting->Answered(c);
        }
      });
    };
    room.start = [this, &pool, &waiting](Connection* c) {
      pool.Enqueue([this, &waiting, c] {
        MakeReply(*c, waiting.get());
        waiting->Answered(c);
      });
    };
    if (settings_.answersAtOnce) {
      room.light = [this](const Connection& c) {
        return settings_.answersAtOnce(std::string_view(c.buffer.data(), c.headSize));
      };
      room.answer = [this](Connection* c) {
        if (!QuickAnswer(*c)) MakeReply(*c);
      };
    }
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getsockname(listenSocket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      local_.address = Address(address, size, &local_.port);
    {
      std::lock_guard<std::mutex> lock(hallMutex_);
      if (halted_) return;
      waiting = std::make_unique<WaitingRoom>(room, listenSocket);
      room_ = waiting.get();
    }
    waiting->Run();
    // No connection is taken any more; those waiting in the listen queue are reset.
    shutdown(listenSocket, SHUT_RDWR);
    // The requests being answered end (their connections given back to the stopped loops),
    // then every connection closes.
    pool.Finish();
    {
      std::lock_guard<std::mutex> lock(hallMutex_);
      room_ = nullptr;
    }
    waiting.reset();
  }

  void Halt() override {
    std::lock_guard<std::mutex> lock(hallMutex_);
    halted_ = true;
    if (room_) room_->Stop();
  }

 private:
  // What one TLS conversation keeps in the middle of its handshake, which a stranger can
  // bring it to with one message: its state, and the buffers of the records it reads and writes.
  static constexpr size_t kTlsBytes = 96u << 10;

  // Makes the reply to the request at the start of the connection's buffer, and takes the
  // request out of it. An answering thread gives the room, where a reply may wait for bytes.
  void MakeReply(Connection& c, WaitingRoom* room = nullptr) {
    RequestState request;
    request.headSize = c.headSize;
    request.held = std::move(c.held);
    request.range = TakeHeader(c.buffer, c.headSize, "range");
    if (room)
      request.holdForReply = [this, room, &c](size_t bytes) { return room->HoldForReply(&c, bytes, settings_.replyRoomWaitMs); };
    struct Current {
      explicit Current(RequestState* r) { tRequest = r; }
      ~Current() { tRequest = nullptr; }
    } current(&request);
    size_t taken = 0;
    GuardedStream stream(c, local_, taken, request);
    bool closed = false;
    const bool served = this->process_request(stream, c.requestsLeft == 1, closed, nullptr);
    c.buffer.erase(0, taken);
    // A buffer that held a long body goes back to the system once the body is taken.
    if (c.buffer.capacity() > (64u << 10) && c.buffer.size() < c.buffer.capacity() / 4) c.buffer.shrink_to_fit();
    if (request.dropReply) c.reply = ReplyBytes();
    if (!request.account.empty()) c.owner = request.account;
    // A connection that ends lingers however it came to end: requests its client sent on ahead
    // and that are never read would reset it, and take the end of the reply with them.
    c.endsAfterReply = !served || closed || --c.requestsLeft == 0 || request.closeAfterReply || c.reply.Empty();
    c.closeAsked = request.closeAsked;
  }

  // Answers the request at the start of the connection's buffer from memory, as the library
  // would, when the server makes its reply so; false leaves it to the library.
  bool QuickAnswer(Connection& c) {
    GuardSettings::QuickReply quick;
    if (!settings_.quickReply || !settings_.quickReply(std::string_view(c.buffer.data(), c.headSize), &quick)) return false;
    const bool ends = quick.close || c.requestsLeft == 1;
    std::string head = "HTTP/1.1 200 OK\r\n";
    if (ends) head += "Connection: close\r\n";
    head += "Content-Length: " + std::to_string(quick.body->size()) + "\r\nContent-Type: " + quick.contentType +
            "\r\nDate: " + HttpDate(std::time(nullptr)) + "\r\n";
    if (!ends)
      head += "Keep-Alive: timeout=" + std::to_string(this->keep_alive_timeout_sec_) +
              ", max=" + std::to_string(this->keep_alive_max_count_) + "\r\n";
    head += "\r\n";
    c.reply.Copy(head.data(), head.size());
    c.reply.Share(quick.body, quick.body->data(), quick.body->size());
    c.buffer.erase(0, c.headSize);
    c.held.reset();
    --c.requestsLeft;
    c.endsAfterReply = ends;
    c.closeAsked = quick.close;
    return true;
  }

  std::string RefusalReply(int status) const {
    const std::string body = settings_.refusalBody ? settings_.refusalBody(status) : std::string();
    return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
           "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: " + settings_.refusalType + "\r\nDate: " + HttpDate(std::time(nullptr)) +
           "\r\n\r\n" + body;
  }

  GuardSettings settings_;
  const std::string certFile_, keyFile_;
  GuardedStream::Local local_;
  std::mutex hallMutex_;
  bool halted_ = false;
  WaitingRoom* room_ = nullptr;
};

}  // namespace

std::unique_ptr<httplib::Server> MakeGuardedServer(const GuardSettings& settings, const std::string& certFile,
                                                   const std::string& keyFile) {
  if (!certFile.empty() && !keyFile.empty())
    return std::make_unique<GuardedServer<httplib::SSLServer>>(settings, certFile, keyFile, certFile.c_str(),
                                                               keyFile.c_str());
  return std::make_unique<GuardedServer<httplib::Server>>(settings, std::string(), std::string());
}

void ServeGuarded(httplib::Server& server, int listenSocket) {
  if (Hall* hall = dynamic_cast<Hall*>(&server)) hall->Serve(listenSocket);
}

void StopGuarded(httplib::Server& server) {
  if (Hall* hall = dynamic_cast<Hall*>(&server)) hall->Halt();
}

void CloseAfterReply() {
  if (tRequest) tRequest->closeAfterReply = true;
}

void CarriesAccount(const std::string& id) {
  if (tRequest) tRequest->account = id;
}

void ReleaseHeadHold() {
  if (tRequest) tRequest->held.reset();
}

void DropReply() {
  if (tRequest) tRequest->dropReply = true;
}

bool HoldForReply(size_t bytes) { return !tRequest || !tRequest->holdForReply || tRequest->holdForReply(bytes); }

std::optional<std::string> AskedRange() { return tRequest ? tRequest->range : std::nullopt; }

void ShareReplyBytes(std::shared_ptr<const std::string> bytes) {
  if (tRequest && bytes) tRequest->shared.push_back(std::move(bytes));
}

void SendReplyFromFile(std::shared_ptr<const OpenedFile> file, unsigned long long offset) {
  if (!tRequest) return;
  tRequest->file = std::move(file);
  tRequest->fileAt = offset;
}

std::string_view FilePlaceholder() {
  // Never sent: only where its bytes lie counts.
  static const std::string placeholder(64u << 10, '\0');
  return placeholder;
}

std::string HttpDate(std::time_t when) {
  // Made once a second on each thread: the system's conversion takes a lock all threads share.
  thread_local std::time_t made = -1;
  thread_local std::string text;
  if (when == made) return text;
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  gmtime_r(&when, &utc);
  char formatted[64];
  std::snprintf(formatted, sizeof formatted, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  made = when;
  text = formatted;
  return text;
}

}  // namespace report_server
