#pragma once
// The bytes of one accepted connection, plain or TLS: reads and writes that never block.
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "request_head.h"

namespace report_server {

class Channel {
 public:
  // What a call that could not go on now waits for; kFailed: the connection is of no more use.
  static constexpr ssize_t kWouldBlock = -2;
  enum class Handshake { kDone, kWaiting, kFailed };

  explicit Channel(int sock) : sock_(sock) {}
  virtual ~Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // One step of the handshake, where there is one: kWaiting until the socket is ready for
  // Wants().
  virtual Handshake Open() { return Handshake::kDone; }
  // Up to size bytes of what has come: the count, 0 at the peer's end, -1 on failure,
  // kWouldBlock when none is there yet (then Wants() tells what to wait for).
  virtual ssize_t ReadNow(char* data, size_t size) = 0;
  // Some of the bytes, as many as the socket takes now: the count, -1 on failure, kWouldBlock.
  virtual ssize_t WriteNow(const char* data, size_t size) = 0;
  // Bytes taken from the socket but not read yet.
  virtual bool Buffered() const { return false; }
  // Says goodbye where the protocol has a word for it.
  virtual void End() {}
  // What is written from now on ends the connection: its last part waits to leave with the
  // goodbye and the end, in one packet where there would be two or three. Only for a connection
  // closed or shut for writing as soon as its reply has gone.
  virtual void HoldForEnd() { holding_ = true; }
  // The poll events the last call that could not go on waits for.
  short Wants() const { return wants_; }
  int Socket() const { return sock_; }

  // The bytes sent that the client has not acknowledged yet, and those still to send.
  int Unsent() const;
  // Whether bytes have come on the socket that no read has taken yet.
  bool Unread() const;
  // Sends each write at once from now on, without waiting for the acknowledgement of what went
  // before: a reply that leaves in parts on a connection that stays open never waits for the
  // client's delayed one. (A connection that ends pushes its last part with its end.)
  void SendAtOnce();

 protected:
  int sock_;
  short wants_ = 0;
  bool atOnce_ = false;
  bool holding_ = false;
};

class PlainChannel : public Channel {
 public:
  using Channel::Channel;
  ssize_t ReadNow(char* data, size_t size) override;
  ssize_t WriteNow(const char* data, size_t size) override;
};

class TlsChannel : public Channel {
 public:
  // Over a socket in non-blocking mode (as the loops accept them).
  TlsChannel(int sock, SSL_CTX* context);
  ~TlsChannel() override;
  Handshake Open() override;
  ssize_t ReadNow(char* data, size_t size) override;
  ssize_t WriteNow(const char* data, size_t size) override;
  bool Buffered() const override;
  void End() override;
  void HoldForEnd() override;

 private:
  // What a call that answered r comes to: kWouldBlock (wants_ set) or -1.
  ssize_t Retry(int r);
  SSL* ssl_;
  bool ended_ = false;
  // A call failed in the protocol itself (not a socket's end): the session is not resumed.
  bool failed_ = false;
};

// Server contexts alike, one for each event loop, each over a library context of its own: one
// loop's handshakes never wait on the locks and counts of the algorithms another's use, and a
// session any of them made is resumed by every other, by its ticket or by its id.
class TlsContexts {
 public:
  // Set as the model is, with the certificate chain and key of the files; where they cannot be
  // made, every loop has the model.
  TlsContexts(SSL_CTX* model, const std::string& certFile, const std::string& keyFile, size_t count);
  ~TlsContexts();
  TlsContexts(const TlsContexts&) = delete;
  TlsContexts& operator=(const TlsContexts&) = delete;
  // The context of loop i.
  SSL_CTX* At(size_t i) const { return own_.empty() ? model_ : own_[i % own_.size()].context; }

 private:
  struct Own {
    OSSL_LIB_CTX* library;
    SSL_CTX* context;
  };
  void Free();
  // The sessions a client resumes by their id (one that takes no ticket), kept for all the
  // contexts: its next connection may come to any loop.
  static int Keep(SSL* ssl, SSL_SESSION* session);
  static SSL_SESSION* Find(SSL* ssl, const unsigned char* id, int size, int* copy);
  static void Forget(SSL_CTX* context, SSL_SESSION* session);
  // Under sessionsMutex_.
  void Drop(const std::string& id);
  SSL_CTX* const model_;
  std::vector<Own> own_;
  std::mutex sessionsMutex_;
  // Each encoded, by its id; and the ids as they came, with when each ends.
  std::unordered_map<std::string, std::string> sessions_;
  std::deque<std::pair<std::string, long long>> sessionOrder_;
  size_t mostSessions_ = 0;
};

// The numeric host of a socket address ("127.0.0.1"), its port in *port; empty when it has none.
std::string Address(const sockaddr_storage& address, socklen_t size, int* port);

}  // namespace report_server
