#pragma once
// Connections that wait for their next request's head (and a small body): fresh ones in their handshake and first
// head, kept-alive ones between requests, ones that end after a reply and read away what their
// client still sends. One thread watches them all; a connection takes an answering thread only
// once a whole head has come, so slow heads and idle connections hold none.
//
// A bound of waiting connections per client address, and one of all of them and of the bytes
// their heads hold: past one, the connection that has waited longest (of the address, or of the
// address that holds the most) is closed. A new client at a crowded address still gets in: a
// head that comes at once is passed on before it could be the longest waiting.
#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "channels.h"
#include "request_head.h"

namespace report_server {

// An accepted connection, with the bytes read from it and not taken yet.
struct Connection {
  Connection(std::unique_ptr<Channel> channel, std::string address, size_t requests);
  // Ends the conversation and closes the socket.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::unique_ptr<Channel> channel;
  const std::string address;  // the client's
  std::string buffer;         // a whole request first when it is passed on, what came after it behind
  size_t headSize = 0;
  size_t whole = 0;           // the head's and its small body's length, once the head is whole
  size_t requestsLeft;        // on this connection, this one among them
  bool answered = false;      // a reply went out: closing says goodbye

  // The room's own.
  enum class Stage { kHandshake, kHead, kIdle, kLinger } stage = Stage::kHandshake;
  long long deadline = 0;
  unsigned long long order = 0;  // when it came in, by the room's count
  size_t counted = 0;            // its bytes in the room's total
  size_t drained = 0;            // read away while lingering
  short watched = 0;             // the events it is registered for
  HeadScan scan;
};

struct RoomSettings {
  HeadLimits limits;
  long long headTimeoutMs = 10000;  // from a fresh connection, or a kept one's first byte
  long long idleTimeoutMs = 5000;   // a kept-alive connection without a byte of its next head
  long long lingerMs = 2000;
  size_t perAddress = 256;
  size_t maxConnections = 4096;
  size_t maxHeadBytes = 64u << 20;
  // A body stated this long or shorter comes whole in the room too: a login's form (what a
  // request without a session may carry) holds no thread while it trickles in.
  size_t smallBody = 8192;
  // The whole reply to a refused head of this status.
  std::function<std::string(int status)> refusal;
  // Takes a connection whose head came whole (buffer, headSize), on the room's thread.
  std::function<void(std::unique_ptr<Connection>)> ready;
};

class WaitingRoom {
 public:
  explicit WaitingRoom(RoomSettings settings);
  ~WaitingRoom();
  WaitingRoom(const WaitingRoom&) = delete;
  WaitingRoom& operator=(const WaitingRoom&) = delete;

  // A fresh connection: its handshake and first head.
  void Admit(std::unique_ptr<Connection> connection);
  // After a reply, kept alive: its next head (what is in its buffer already is looked at first).
  void Return(std::unique_ptr<Connection> connection);
  // After a reply that ends the connection with bytes of its client maybe unread: its end goes
  // first and a bounded amount of what comes is read away, so that the close does not reset
  // the connection and take the reply with it.
  void Linger(std::unique_ptr<Connection> connection);
  // Closes every waiting connection; those handed in later are closed at once.
  void Stop();

 private:
  void Hand(std::unique_ptr<Connection> connection, Connection::Stage stage);
  void Loop();
  void Enter(std::unique_ptr<Connection> connection);
  // Takes what the connection has for its stage; answers false when it left the room.
  void Advance(Connection* c);
  void Refuse(Connection* c, HeadOutcome outcome);
  void StartLinger(Connection* c);
  void Watch(Connection* c, short events);
  void Count(Connection* c);
  std::unique_ptr<Connection> Leave(Connection* c);
  void Close(Connection* c) { Leave(c); }
  void Expire(long long now);
  void KeepBounds(const std::string& address);
  Connection* LongestWaiting(const std::string& address) const;

  const RoomSettings settings_;
  int epoll_ = -1, wake_ = -1;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> incoming_;
  bool stopped_ = false;
  std::thread thread_;
  // The room thread's own.
  std::unordered_map<Connection*, std::unique_ptr<Connection>> held_;
  std::unordered_map<std::string, size_t> perAddress_;
  size_t bytes_ = 0;
  unsigned long long entered_ = 0;
};

}  // namespace report_server
