#pragma once
// Every byte a connection reads or writes goes through one thread, the room's: the handshake,
// each request's head and the body the server takes, each reply, what a closing connection
// reads away. A connection takes an answering thread only once its request has come whole, and
// gives the thread back with the reply's bytes: slow clients, whether they send or read slowly
// or not at all, hold no thread.
//
// Bounds, each as some servers keep them: connections per client address, per account and in
// all; the bytes held (requests gathered, replies' own bytes not sent yet) per address or
// account and in all; the time a head may take, and the time a body or a reply may go without
// progress; the requests of one address or account answered at once (the rest wait whole).
// Past a count bound one connection of the address or account (or, of all, of the address with
// the most) is closed: the one that has waited longest among those whose loss costs least, a
// fresh connection that has sent no whole head before a kept-alive one that has, those before
// one taking its request's body or waiting its turn, and a reply going out last. Past a byte
// bound the connection holding the most goes. A new client at a crowded address still gets in:
// a request that comes at once is passed on before it could be the longest waiting.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "channels.h"
#include "reply_bytes.h"
#include "request_head.h"

namespace report_server {

// An accepted connection, with the bytes read from it and not taken yet, and the reply not
// sent yet.
struct Connection {
  Connection(std::unique_ptr<Channel> channel, std::string address, size_t requests);
  // Ends the conversation and closes the socket.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::unique_ptr<Channel> channel;
  const std::string address;  // the client's
  std::string owner;          // the account whose request came last, if any
  std::string buffer;         // a whole request first when it is passed on, what came after it behind
  size_t headSize = 0;
  size_t whole = 0;           // the head's and the body's the room takes, once the head is whole
  bool continued = false;     // the client that waited to send its body was told to go on
  size_t requestsLeft;        // on this connection, this one among them
  bool answered = false;      // a reply went out: closing says goodbye
  ReplyBytes reply;
  bool endsAfterReply = false;

  // The room's own.
  // kQueued: whole, waiting for a thread behind others of its address or account.
  enum class Stage { kHandshake, kHead, kBody, kQueued, kIdle, kReply, kLinger } stage = Stage::kHandshake;
  long long deadline = 0;
  unsigned long long order = 0;  // when it came in, by the room's count
  size_t counted = 0;            // its bytes in the room's totals
  std::string countedKey;        // where they are counted
  std::string flightKey;         // whose requests in flight it is counted among, while it is
  int unsent = -1;               // what the socket still held of its reply at the last look
  size_t drained = 0;            // read away while lingering
  short watched = 0;             // the events it is registered for
  HeadScan scan;
};

struct RoomSettings {
  HeadLimits limits;
  long long headTimeoutMs = 10000;  // from a fresh connection, or a kept one's first byte
  long long idleTimeoutMs = 5000;   // a kept-alive connection without a byte of its next head
  long long stallTimeoutMs = 5000;  // a body or a reply without progress
  long long lingerMs = 2000;
  size_t perAddress = 256;          // connections, also per account
  size_t maxConnections = 4096;
  size_t perOwnerBytes = 96u << 20;  // per address or account: above the largest single reply
  size_t maxBytes = 256u << 20;
  // Requests of one address or account being answered at once: the rest wait whole, so that
  // one client's many requests never take every thread, nor the memory of as many replies
  // being made.
  size_t perOwnerInFlight = 4;
  // A body stated this long or shorter must come whole within the head time; a longer one is
  // cut only when it stalls.
  size_t smallBody = 8192;
  // The most body bytes the room takes for a whole head (buffer, headSize), the account it
  // comes from in *owner (left empty for none); a body stated longer is not read: the request is
  // passed on with its head alone, to be refused. Called on the room's thread.
  std::function<size_t(const Connection& c, std::string* owner)> bodyAllowed;
  // The whole reply to a refused head of this status.
  std::function<std::string(int status)> refusal;
  // Takes a connection whose request came whole (buffer, headSize, whole), on the room's thread.
  std::function<void(std::unique_ptr<Connection>)> ready;
};

class WaitingRoom {
 public:
  explicit WaitingRoom(RoomSettings settings);
  ~WaitingRoom();
  WaitingRoom(const WaitingRoom&) = delete;
  WaitingRoom& operator=(const WaitingRoom&) = delete;

  // A fresh connection: its handshake and first request.
  void Admit(std::unique_ptr<Connection> connection);
  // A connection with its reply: the room sends it, then waits for the next request (what is in
  // its buffer already is looked at first) or, when it ends, says goodbye and reads away a
  // bounded amount of what its client still sends, so that the close does not reset the
  // connection and take the reply with it.
  void Send(std::unique_ptr<Connection> connection);
  // Closes every waiting connection; those handed in later are closed at once.
  void Stop();

 private:
  void Hand(std::unique_ptr<Connection> connection, Connection::Stage stage);
  void Loop();
  void Enter(std::unique_ptr<Connection> connection);
  // Takes what the connection has for its stage, or sends what it has to send.
  void Advance(Connection* c);
  void Gather(Connection* c);
  void Write(Connection* c);
  // Hands a whole request to a thread, or queues it behind those of its address or account.
  void Dispatch(Connection* c);
  // One of the key's requests came back: the next queued one goes.
  void Land(const std::string& key);
  // Decides what of the request the room takes once its head is whole; false when the
  // connection was closed.
  bool TakeHead(Connection* c);
  void StartIdle(Connection* c);
  void Refuse(Connection* c, HeadOutcome outcome);
  void StartLinger(Connection* c);
  void Watch(Connection* c, short events);
  void Count(Connection* c);
  std::unique_ptr<Connection> Leave(Connection* c);
  void Close(Connection* c) { Leave(c); }
  void Expire(long long now);
  void KeepBounds(Connection* c);
  void KeepTotals();
  // The connection to close among those the test picks: for a count, the one whose loss costs
  // least; for bytes, the one holding the most.
  Connection* Least(const std::function<bool(const Connection&)>& among) const;
  Connection* Largest(const std::function<bool(const Connection&)>& among) const;
  static std::vector<std::string> Over(const std::unordered_map<std::string, size_t>& counts, size_t bound);

  const RoomSettings settings_;
  int epoll_ = -1, wake_ = -1;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> incoming_;
  bool stopped_ = false;
  std::thread thread_;
  // The room thread's own.
  std::unordered_map<Connection*, std::unique_ptr<Connection>> held_;
  std::unordered_map<std::string, size_t> perAddress_, perOwner_, bytesBy_, inFlight_;
  size_t bytes_ = 0;
  unsigned long long entered_ = 0;
};

}  // namespace report_server
