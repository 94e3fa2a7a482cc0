#include "channels.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <linux/sockios.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace report_server {

int Channel::Unsent() const {
  int bytes = 0;
  return ioctl(sock_, SIOCOUTQ, &bytes) == 0 ? bytes : 0;
}

bool Channel::Unread() const {
  char byte;
  return recv(sock_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

void Channel::SendAtOnce() {
  if (atOnce_) return;
  const int yes = 1;
  setsockopt(sock_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  atOnce_ = true;
}

ssize_t PlainChannel::ReadNow(char* data, size_t size) {
  for (;;) {
    const ssize_t n = recv(sock_, data, size, MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wants_ = POLLIN;
      return kWouldBlock;
    }
    if (errno != EINTR) return -1;
  }
}

ssize_t PlainChannel::WriteNow(const char* data, size_t size) {
  for (;;) {
    const ssize_t n = send(sock_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL | (holding_ ? MSG_MORE : 0));
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wants_ = POLLOUT;
      return kWouldBlock;
    }
    if (errno != EINTR) return -1;
  }
}

TlsChannel::TlsChannel(int sock, SSL_CTX* context) : Channel(sock), ssl_(context ? SSL_new(context) : nullptr) {
  if (ssl_ && SSL_set_fd(ssl_, sock_) != 1) {
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  // A write that could not go on is taken up again from wherever its bytes are by then, and
  // what the socket takes of a long one counts as progress.
  // The record buffers of a connection between requests go back until it reads or writes again.
  if (ssl_) SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
  // A record is taken from the socket in one call, not its head and then the rest: what comes
  // with it waits in the conversation's buffer (see Buffered).
  if (ssl_) SSL_set_read_ahead(ssl_, 1);
  ERR_clear_error();
  // The handshake's flights go as they are made.
  SendAtOnce();
}

TlsChannel::~TlsChannel() {
  if (!ssl_) return;
  // A conversation that ended without a goodbye, or whose goodbye went unanswered, ended all the
  // same: its session lives on for the client's next connection, as long as its ticket or store
  // says. Only one the protocol failed loses it.
  if (!failed_ && SSL_is_init_finished(ssl_)) SSL_set_shutdown(ssl_, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
  SSL_free(ssl_);
}

Channel::Handshake TlsChannel::Open() {
  if (!ssl_) return Handshake::kFailed;
  ERR_clear_error();
  const int r = SSL_accept(ssl_);
  if (r == 1) return Handshake::kDone;
  return Retry(r) == kWouldBlock ? Handshake::kWaiting : Handshake::kFailed;
}

ssize_t TlsChannel::ReadNow(char* data, size_t size) {
  ERR_clear_error();
  const int r = SSL_read(ssl_, data, static_cast<int>(std::min<size_t>(size, INT_MAX)));
  return r > 0 ? r : Retry(r);
}

ssize_t TlsChannel::WriteNow(const char* data, size_t size) {
  ERR_clear_error();
  const int r = SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(size, INT_MAX)));
  return r > 0 ? r : Retry(r);
}

bool TlsChannel::Buffered() const { return SSL_has_pending(ssl_) == 1; }

void TlsChannel::End() {
  if (!ended_ && ssl_) {
    ERR_clear_error();
    SSL_shutdown(ssl_);
    // What the goodbye left on the thread's queue is this connection's alone.
    ERR_clear_error();
  }
  ended_ = true;
}

void TlsChannel::HoldForEnd() {
  if (holding_) return;
  // The goodbye is a write of its own: the socket holds both until the end pushes them.
  const int yes = 1;
  setsockopt(sock_, IPPROTO_TCP, TCP_CORK, &yes, sizeof yes);
  holding_ = true;
}

// Called right after the call that answered r: the thread's error queue holds that call's
// errors only (each call clears it first), and they are cleared before the next connection's.
ssize_t TlsChannel::Retry(int r) {
  const int error = SSL_get_error(ssl_, r), sysError = errno;
  ERR_clear_error();
  switch (error) {
    case SSL_ERROR_WANT_READ: wants_ = POLLIN; return kWouldBlock;
    case SSL_ERROR_WANT_WRITE: wants_ = POLLOUT; return kWouldBlock;
    // The peer's goodbye, or its end of the connection without one.
    case SSL_ERROR_ZERO_RETURN: return 0;
    case SSL_ERROR_SYSCALL: return r == 0 || sysError == 0 ? 0 : -1;
    default:
      failed_ = true;
      return -1;
  }
}

namespace {
// The server's order of the TLS 1.3 suites, AES-128 with SHA-256 first: a handshake's many hashes
// and a record's rounds cost the client as much as the server, and SHA-256 has the processor's
// own instructions where SHA-384 has none. A client that puts ChaCha20 first (one without AES
// instructions) keeps it.
constexpr char kSuites[] = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
}  // namespace

TlsContexts::TlsContexts(SSL_CTX* model, const std::string& certFile, const std::string& keyFile, size_t count)
    : model_(model) {
  // One ticket key for all: a client resumes on whichever loop takes its next connection.
  unsigned char tickets[80];
  if (!model || RAND_bytes(tickets, sizeof tickets) != 1) return;
  // As many as the contexts' own caches would hold together.
  mostSessions_ = static_cast<size_t>(std::max(SSL_CTX_sess_get_cache_size(model), 1L)) * std::max<size_t>(count, 1);
  for (size_t i = 0; i < count; ++i) {
    OSSL_LIB_CTX* library = OSSL_LIB_CTX_new();
    SSL_CTX* context = library ? SSL_CTX_new_ex(library, nullptr, TLS_server_method()) : nullptr;
    own_.push_back({library, context});
    if (!context || SSL_CTX_set_min_proto_version(context, SSL_CTX_get_min_proto_version(model)) != 1 ||
        SSL_CTX_set_max_proto_version(context, SSL_CTX_get_max_proto_version(model)) != 1 ||
        SSL_CTX_use_certificate_chain_file(context, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1 ||
        SSL_CTX_set_ciphersuites(context, kSuites) != 1 ||
        SSL_CTX_set_tlsext_ticket_keys(context, tickets, sizeof tickets) != 1) {
      Free();
      break;
    }
    // One store of sessions for all, none in a context's own.
    SSL_CTX_set_app_data(context, this);
    SSL_CTX_set_session_cache_mode(context, SSL_CTX_get_session_cache_mode(model) | SSL_SESS_CACHE_NO_INTERNAL);
    SSL_CTX_sess_set_new_cb(context, &TlsContexts::Keep);
    SSL_CTX_sess_set_get_cb(context, &TlsContexts::Find);
    SSL_CTX_sess_set_remove_cb(context, &TlsContexts::Forget);
    // A client's end without a goodbye is its end, not a failure of the protocol that would
    // forget its session: every request and reply here says its own length.
    SSL_CTX_set_options(context, SSL_CTX_get_options(model) | SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_PRIORITIZE_CHACHA |
                                     SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(model), nullptr);
  }
  OPENSSL_cleanse(tickets, sizeof tickets);
  ERR_clear_error();
}

TlsContexts::~TlsContexts() {
  Free();
  for (auto& [id, encoded] : sessions_) OPENSSL_cleanse(encoded.data(), encoded.size());
}

void TlsContexts::Free() {
  for (const Own& own : own_) {
    // A conversation that outlives these keeps its context, without the store of sessions.
    if (own.context) SSL_CTX_set_app_data(own.context, nullptr);
    SSL_CTX_free(own.context);
    OSSL_LIB_CTX_free(own.library);
  }
  own_.clear();
}

int TlsContexts::Keep(SSL* ssl, SSL_SESSION* session) {
  // A TLS 1.3 session goes in its ticket.
  if (SSL_SESSION_get_protocol_version(session) >= TLS1_3_VERSION) return 0;
  auto* self = static_cast<TlsContexts*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
  unsigned int size = 0;
  const unsigned char* id = SSL_SESSION_get_id(session, &size);
  const int length = i2d_SSL_SESSION(session, nullptr);
  if (!self || size == 0 || length <= 0) return 0;
  std::string encoded(static_cast<size_t>(length), '\0');
  auto* out = reinterpret_cast<unsigned char*>(encoded.data());
  if (i2d_SSL_SESSION(session, &out) != length) return 0;
  const long long now = std::time(nullptr), ends = SSL_SESSION_get_time(session) + SSL_SESSION_get_timeout(session);
  std::lock_guard<std::mutex> lock(self->sessionsMutex_);
  // The oldest go first: those ended, then those past the bound.
  while (!self->sessionOrder_.empty() &&
         (self->sessionOrder_.front().second <= now || self->sessionOrder_.size() >= self->mostSessions_)) {
    self->Drop(self->sessionOrder_.front().first);
    self->sessionOrder_.pop_front();
  }
  std::string key(reinterpret_cast<const char*>(id), size);
  self->sessionOrder_.emplace_back(key, ends);
  self->sessions_[std::move(key)] = std::move(encoded);
  return 0;
}

SSL_SESSION* TlsContexts::Find(SSL* ssl, const unsigned char* id, int size, int* copy) {
  *copy = 0;
  auto* self = static_cast<TlsContexts*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
  if (!self || size <= 0) return nullptr;
  std::lock_guard<std::mutex> lock(self->sessionsMutex_);
  const auto it = self->sessions_.find(std::string(reinterpret_cast<const char*>(id), static_cast<size_t>(size)));
  if (it == self->sessions_.end()) return nullptr;
  // The library looks at its time itself, and forgets one that ended.
  const auto* in = reinterpret_cast<const unsigned char*>(it->second.data());
  return d2i_SSL_SESSION(nullptr, &in, static_cast<long>(it->second.size()));
}

void TlsContexts::Forget(SSL_CTX* context, SSL_SESSION* session) {
  auto* self = static_cast<TlsContexts*>(SSL_CTX_get_app_data(context));
  unsigned int size = 0;
  const unsigned char* id = SSL_SESSION_get_id(session, &size);
  if (!self || size == 0) return;
  std::lock_guard<std::mutex> lock(self->sessionsMutex_);
  self->Drop(std::string(reinterpret_cast<const char*>(id), size));
}

void TlsContexts::Drop(const std::string& id) {
  const auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  // It holds the session's master key: wiped, as the library wipes its own.
  OPENSSL_cleanse(it->second.data(), it->second.size());
  sessions_.erase(it);
}

std::string Address(const sockaddr_storage& address, socklen_t size, int* port) {
  if (address.ss_family == AF_INET && size >= sizeof(sockaddr_in)) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    char host[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host)) return {};
    *port = ntohs(v4.sin_port);
    return host;
  }
  char host[NI_MAXHOST], service[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), size, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return {};
  *port = std::atoi(service);
  return host;
}

}  // namespace report_server
