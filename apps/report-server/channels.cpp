#include "channels.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace report_server {

ssize_t Channel::Read(char* data, size_t size, Deadline deadline) {
  for (;;) {
    const ssize_t n = ReadNow(data, size);
    if (n != kWouldBlock) return n;
    if (!Wait(wants_, deadline)) return -1;
  }
}

ssize_t Channel::Write(const char* data, size_t size, long long stallMs) {
  for (;;) {
    const ssize_t n = WriteNow(data, size);
    if (n != kWouldBlock) return n;
    const bool waited = wants_ == POLLOUT ? WaitForRoom(stallMs) : Wait(wants_, MonotonicMs() + stallMs);
    if (!waited) return -1;
  }
}

bool Channel::WriteAll(const char* data, size_t size, long long stallMs) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = Write(data + done, size - done, stallMs);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool Channel::Wait(short events, Deadline deadline) const {
  for (;;) {
    const long long left = deadline - MonotonicMs();
    pollfd p{sock_, events, 0};
    const int r = poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

// The socket says it takes more only once a good part of its queue has gone, which on a slow
// link can take longer than a stall may: the queue going down is progress too.
bool Channel::WaitForRoom(long long stallMs) const {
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

int Channel::Unsent() const {
  int bytes = 0;
  return ioctl(sock_, SIOCOUTQ, &bytes) == 0 ? bytes : 0;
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
    const ssize_t n = send(sock_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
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
  fcntl(sock_, F_SETFL, fcntl(sock_, F_GETFL) | O_NONBLOCK);
}

TlsChannel::~TlsChannel() {
  if (ssl_) SSL_free(ssl_);
}

Channel::Handshake TlsChannel::Open() {
  if (!ssl_) return Handshake::kFailed;
  const int r = SSL_accept(ssl_);
  if (r == 1) return Handshake::kDone;
  return Retry(r) == kWouldBlock ? Handshake::kWaiting : Handshake::kFailed;
}

ssize_t TlsChannel::ReadNow(char* data, size_t size) {
  const int r = SSL_read(ssl_, data, static_cast<int>(std::min<size_t>(size, INT_MAX)));
  if (r > 0) return r;
  const int error = SSL_get_error(ssl_, r);
  if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && r == 0)) return 0;
  return Retry(r);
}

ssize_t TlsChannel::WriteNow(const char* data, size_t size) {
  const int r = SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(size, INT_MAX)));
  return r > 0 ? r : Retry(r);
}

bool TlsChannel::Buffered() const { return SSL_pending(ssl_) > 0; }

void TlsChannel::End() {
  if (!ended_ && ssl_) SSL_shutdown(ssl_);
  ended_ = true;
}

ssize_t TlsChannel::Retry(int r) {
  switch (SSL_get_error(ssl_, r)) {
    case SSL_ERROR_WANT_READ: wants_ = POLLIN; return kWouldBlock;
    case SSL_ERROR_WANT_WRITE: wants_ = POLLOUT; return kWouldBlock;
    default: return -1;
  }
}

std::string Address(const sockaddr_storage& address, socklen_t size, int* port) {
  char host[NI_MAXHOST], service[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), size, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return {};
  *port = std::atoi(service);
  return host;
}

}  // namespace report_server
