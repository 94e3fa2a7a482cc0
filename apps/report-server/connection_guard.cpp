#include "connection_guard.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

namespace report_server {

namespace {

// What a handler may ask of the connection its request came on, and how much of the request
// the library has read.
struct RequestState {
  long long headTimeoutMs = 0;
  bool closeAfterReply = false;
  std::optional<Deadline> bodyDeadline;
  size_t headSize = 0, consumed = 0;

  // Whether the connection ends after the reply to req: asked so, or the library answers before
  // it has read the whole request (head and stated body), whose rest would be read as another.
  bool EndsAfterReply(const httplib::Request& req) const {
    if (closeAfterReply) return true;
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

// The bytes of one accepted connection, every wait bounded by a deadline.
class Channel {
 public:
  explicit Channel(int sock) : sock_(sock) {}
  virtual ~Channel() = default;
  // The handshake, where there is one.
  virtual bool Open(Deadline) { return true; }
  // Up to size bytes: the count, 0 at the peer's end, -1 on failure or past the deadline.
  virtual ssize_t Read(char* data, size_t size, Deadline deadline) = 0;
  // Some of the bytes: the count, -1 on failure or when the client took none of the bytes
  // queued for it for stallMs.
  virtual ssize_t Write(const char* data, size_t size, long long stallMs) = 0;
  // Bytes taken from the socket but not read yet.
  virtual bool Buffered() const { return false; }
  // Says goodbye where the protocol has a word for it.
  virtual void End() {}
  int Socket() const { return sock_; }

  // Waits for the events; false when the deadline passed first or the wait failed.
  bool Wait(short events, Deadline deadline) const {
    for (;;) {
      const long long left = deadline - MonotonicMs();
      pollfd p{sock_, events, 0};
      const int r = poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
      if (r > 0) return true;
      if (r == 0 || errno != EINTR) return false;
    }
  }
  // Waits until the socket takes more bytes; false when the client has taken none of those
  // queued for stallMs. The socket says it takes more only once a good part of its queue has
  // gone, which on a slow link can take longer than a stall may: the queue going down is
  // progress too.
  bool WaitForRoom(long long stallMs) const {
    int queued = Unsent();
    Deadline deadline = MonotonicMs() + stallMs;
    for (;;) {
      if (Wait(POLLOUT, std::min(deadline, MonotonicMs() + 100))) return true;
      const int left = Unsent();
      if (left < queued) {
        queued = left;
        deadline = MonotonicMs() + stallMs;
      } else if (MonotonicMs() >= deadline) {
        return false;
      }
    }
  }
  // All the bytes, failing when the client takes none of them for stallMs.
  bool WriteAll(const char* data, size_t size, long long stallMs) {
    for (size_t done = 0; done < size;) {
      const ssize_t n = Write(data + done, size - done, stallMs);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 protected:
  // The bytes sent that the client has not acknowledged yet, and those still to send.
  int Unsent() const {
    int bytes = 0;
    return ioctl(sock_, SIOCOUTQ, &bytes) == 0 ? bytes : 0;
  }
  int sock_;
};

class PlainChannel : public Channel {
 public:
  using Channel::Channel;
  ssize_t Read(char* data, size_t size, Deadline deadline) override {
    for (;;) {
      if (!Wait(POLLIN, deadline)) return -1;
      const ssize_t n = recv(sock_, data, size, MSG_DONTWAIT);
      if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return n;
    }
  }
  ssize_t Write(const char* data, size_t size, long long stallMs) override {
    for (;;) {
      if (!WaitForRoom(stallMs)) return -1;
      const ssize_t n = send(sock_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return n;
    }
  }
};

class TlsChannel : public Channel {
 public:
  TlsChannel(int sock, SSL_CTX* context) : Channel(sock), ssl_(context ? SSL_new(context) : nullptr) {}
  ~TlsChannel() override {
    if (ssl_) SSL_free(ssl_);
  }
  bool Open(Deadline deadline) override {
    if (!ssl_ || SSL_set_fd(ssl_, sock_) != 1) return false;
    fcntl(sock_, F_SETFL, fcntl(sock_, F_GETFL) | O_NONBLOCK);
    for (;;) {
      const int r = SSL_accept(ssl_);
      if (r == 1) return true;
      if (!Retry(r, deadline)) return false;
    }
  }
  ssize_t Read(char* data, size_t size, Deadline deadline) override {
    for (;;) {
      const int r = SSL_read(ssl_, data, static_cast<int>(std::min<size_t>(size, INT_MAX)));
      if (r > 0) return r;
      const int error = SSL_get_error(ssl_, r);
      if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && r == 0)) return 0;
      if (!Retry(r, deadline)) return -1;
    }
  }
  ssize_t Write(const char* data, size_t size, long long stallMs) override {
    for (;;) {
      const int r = SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(size, INT_MAX)));
      if (r > 0) return r;
      const bool waited = SSL_get_error(ssl_, r) == SSL_ERROR_WANT_WRITE ? WaitForRoom(stallMs)
                                                                          : Retry(r, MonotonicMs() + stallMs);
      if (!waited) return -1;
    }
  }
  bool Buffered() const override { return SSL_pending(ssl_) > 0; }
  void End() override {
    if (!ended_) SSL_shutdown(ssl_);
    ended_ = true;
  }

 private:
  // Waits for what the library asks for after a call that answered r.
  bool Retry(int r, Deadline deadline) const {
    switch (SSL_get_error(ssl_, r)) {
      case SSL_ERROR_WANT_READ: return Wait(POLLIN, deadline);
      case SSL_ERROR_WANT_WRITE: return Wait(POLLOUT, deadline);
      default: return false;
    }
  }
  SSL* ssl_;
  bool ended_ = false;
};

std::string Address(const sockaddr_storage& address, socklen_t size, int* port) {
  char host[NI_MAXHOST], service[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), size, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return {};
  *port = std::atoi(service);
  return host;
}

// What the library reads a request from: the bytes of the head read already, then the
// connection.
class GuardedStream : public httplib::Stream {
 public:
  GuardedStream(Channel& channel, std::string& buffer, size_t& taken, RequestState& request,
                long long readTimeoutMs, long long stallTimeoutMs)
      : channel_(channel), buffer_(buffer), taken_(taken), request_(request), readTimeoutMs_(readTimeoutMs),
        stallTimeoutMs_(stallTimeoutMs) {}

  bool is_readable() const override {
    return taken_ < buffer_.size() || channel_.Buffered() || channel_.Wait(POLLIN, ReadDeadline());
  }
  bool is_writable() const override { return channel_.WaitForRoom(stallTimeoutMs_); }
  ssize_t read(char* ptr, size_t size) override {
    if (taken_ < buffer_.size()) {
      const size_t n = std::min(size, buffer_.size() - taken_);
      std::memcpy(ptr, buffer_.data() + taken_, n);
      taken_ += n;
      request_.consumed += n;
      return static_cast<ssize_t>(n);
    }
    const ssize_t n = channel_.Read(ptr, size, ReadDeadline());
    // A body cut short or too slow leaves the connection out of step: it ends after the reply.
    if (n <= 0) request_.closeAfterReply = true;
    else request_.consumed += static_cast<size_t>(n);
    return n;
  }
  // Whole or not at all: the library writes some texts, a whole body among them, with one call.
  ssize_t write(const char* ptr, size_t size) override {
    return channel_.WriteAll(ptr, size, stallTimeoutMs_) ? static_cast<ssize_t>(size) : -1;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getpeername(channel_.Socket(), reinterpret_cast<sockaddr*>(&address), &size) == 0)
      ip = Address(address, size, &port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getsockname(channel_.Socket(), reinterpret_cast<sockaddr*>(&address), &size) == 0)
      ip = Address(address, size, &port);
  }
  socket_t socket() const override { return channel_.Socket(); }

 private:
  Deadline ReadDeadline() const {
    const Deadline each = MonotonicMs() + readTimeoutMs_;
    return request_.bodyDeadline ? std::min(each, *request_.bodyDeadline) : each;
  }
  Channel& channel_;
  std::string& buffer_;
  size_t& taken_;
  RequestState& request_;
  long long readTimeoutMs_, stallTimeoutMs_;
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

template <class Base>
class GuardedServer : public Base {
 public:
  template <class... Args>
  explicit GuardedServer(GuardSettings settings, Args&&... args)
      : Base(std::forward<Args>(args)...), settings_(std::move(settings)) {
    this->set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (tRequest && (res.get_header_value("Connection") == "close" || tRequest->EndsAfterReply(req))) {
        tRequest->closeAfterReply = true;
        res.headers.erase("Connection");
        res.headers.erase("Keep-Alive");
        res.set_header("Connection", "close");
      }
      if (settings_.beforeReply) settings_.beforeReply(req, res);
    });
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    std::unique_ptr<Channel> channel;
    if constexpr (std::is_base_of_v<httplib::SSLServer, Base>)
      channel = std::make_unique<TlsChannel>(sock, this->ssl_context());
    else
      channel = std::make_unique<PlainChannel>(sock);
    bool served = false;
    if (channel->Open(MonotonicMs() + settings_.headTimeoutMs)) served = Serve(*channel);
    if (served) channel->End();
    channel.reset();
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return served;
  }

  bool Serve(Channel& channel) {
    RequestState request;
    request.headTimeoutMs = settings_.headTimeoutMs;
    struct Current {
      explicit Current(RequestState* r) { tRequest = r; }
      ~Current() { tRequest = nullptr; }
    } current(&request);
    const ReadBytes read = [&channel](char* data, size_t size, Deadline deadline) {
      return channel.Read(data, size, deadline);
    };
    std::string buffer;
    size_t taken = 0;
    bool served = false;
    for (size_t count = this->keep_alive_max_count_; count > 0; --count) {
      buffer.erase(0, taken);
      taken = 0;
      if (buffer.empty() && !channel.Buffered() && !AwaitRequest(channel)) break;
      size_t headSize = 0;
      const HeadOutcome outcome =
          ReadHead(read, settings_.limits, MonotonicMs() + settings_.headTimeoutMs, &buffer, &headSize);
      if (outcome != HeadOutcome::kComplete) {
        if (const int status = RefusalStatus(outcome)) Refuse(channel, status);
        return false;
      }
      request.closeAfterReply = false;
      request.bodyDeadline.reset();
      request.headSize = headSize;
      request.consumed = 0;
      GuardedStream stream(channel, buffer, taken, request, this->read_timeout_sec_ * 1000LL,
                           settings_.stallTimeoutMs);
      bool closed = false;
      served = this->process_request(stream, count == 1, closed, nullptr);
      if (!served || closed) break;
      if (request.closeAfterReply) {
        Linger(channel);
        break;
      }
    }
    return served;
  }

  // Waits, while the server runs, for the next request on a kept connection.
  bool AwaitRequest(Channel& channel) const {
    const Deadline end = MonotonicMs() + this->keep_alive_timeout_sec_ * 1000LL;
    while (this->svr_sock_ != INVALID_SOCKET) {
      if (channel.Wait(POLLIN, std::min(end, MonotonicMs() + 100))) return true;
      if (MonotonicMs() >= end) return false;
    }
    return false;
  }

  void Refuse(Channel& channel, int status) {
    const std::string body = settings_.refusalBody ? settings_.refusalBody(status) : std::string();
    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                              "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nContent-Type: " + settings_.refusalType + "\r\nDate: " +
                              HttpDate(std::time(nullptr)) + "\r\n\r\n" + body;
    if (channel.WriteAll(reply.data(), reply.size(), settings_.stallTimeoutMs)) Linger(channel);
  }

  // Before a connection closes with bytes of the client still unread, its end of the
  // conversation goes first and a bounded amount of what comes is read away: a close with
  // unread bytes would reset the connection and could take the reply with it.
  void Linger(Channel& channel) const {
    channel.End();
    shutdown(channel.Socket(), SHUT_WR);
    const Deadline end = MonotonicMs() + std::min(settings_.headTimeoutMs, 2000LL);
    char sink[4096];
    for (size_t drained = 0; drained < (256u << 10);) {
      const ssize_t n = channel.Read(sink, sizeof sink, end);
      if (n <= 0) break;
      drained += static_cast<size_t>(n);
    }
  }

  GuardSettings settings_;
};

}  // namespace

std::unique_ptr<httplib::Server> MakeGuardedServer(const GuardSettings& settings, const std::string& certFile,
                                                   const std::string& keyFile) {
  if (!certFile.empty() && !keyFile.empty())
    return std::make_unique<GuardedServer<httplib::SSLServer>>(settings, certFile.c_str(), keyFile.c_str());
  return std::make_unique<GuardedServer<httplib::Server>>(settings);
}

void CloseAfterReply() {
  if (tRequest) tRequest->closeAfterReply = true;
}

void LimitBodyTime() {
  if (tRequest) tRequest->bodyDeadline = MonotonicMs() + tRequest->headTimeoutMs;
}

std::string HttpDate(std::time_t when) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

}  // namespace report_server
