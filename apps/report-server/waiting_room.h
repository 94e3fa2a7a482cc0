#pragma once
// The server's connections live in event loops (one per core by default), each of which takes
// connections off the listening socket and owns them from then until they close: their
// handshakes, each request's head and the body the server takes, what a closing connection
// reads away, and whatever of a reply its client did not take at once. A connection takes an
// answering thread only once its request has come whole; the thread sends what the socket
// takes of the reply and gives the connection back to its loop: slow clients, whether they
// send or read slowly or not at all, hold no thread, and no byte crosses a thread it need not.
// A request that needs neither the disk nor long work takes no thread at all: the loop that read
// it answers it (one loop per core reads, answers and writes), and the room's counts are not touched.
//
// Bounds, kept over every loop at once: connections per client address (those of strangers,
// with no session) and per account (those whose last request carried its session, or that logged
// in as it), and in
// all; the bytes held (requests gathered, replies' own bytes not sent yet, what a TLS
// conversation keeps) per address or account and in all; the time a head may take, and the time
// a body or a reply may go without progress; the requests of one address or account answered at
// once (the rest wait whole). Past an address's or account's bound one of its own goes (an
// account's reply going out only for another of its own replies); past a total bound strangers
// give way before any account (a crowd of addresses holding one each never makes an account the
// one holding the most), the stranger's connection that came in last spared (it may be a login
// while accounts hold every connection), and of them the address or account holding the most of
// what may go; of holders holding as much, the one held longest gives one up. A total bound
// refuses or sheds only what has not started: a reply already going out to an account is never
// closed to make room (a stranger's goes only once nothing else of strangers is left), and no
// account's connection goes while a stranger's holds a place: a stranger's being answered is
// closed once its thread gives it back, before any of an account. A request waiting for a thread
// has not started. Among a
// holder's own, the one whose loss costs least goes first: a closing connection, then one still
// waiting for its request (a handshake, a head or a body), then a kept-alive one between
// requests, then one waiting its turn; the one that came in first among equals, so that a client
// that comes with its request at once is heard. Past a byte bound the connection holding the
// most goes.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "channels.h"
#include "reply_bytes.h"
#include "request_head.h"

namespace report_server {

class EventLoop;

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
  int port = 0;               // the client's
  std::string owner;          // the account its last request named, or that logged in on it
  std::string buffer;         // a whole request first when it is passed on, what came after it behind
  size_t headSize = 0;
  size_t whole = 0;           // the head's and the body's the room takes, once the head is whole
  bool continued = false;     // the client that waited to send its body was told to go on
  size_t requestsLeft;        // on this connection, this one among them
  bool answered = false;      // a reply went out: closing says goodbye
  ReplyBytes reply;
  bool endsAfterReply = false;
  // The request answered last asked the server to close after the reply: once it has gone, with
  // nothing more come, the connection closes without waiting for the client to close first.
  bool closeAsked = false;
  // Tied to the request from its whole head until whoever answers it takes it, or the
  // connection goes: what the request starts (an upload going) is known from its first bytes.
  std::shared_ptr<void> held;

  // The room's own.
  // kQueued: whole, waiting for a thread behind others of its address or account; kServing:
  // with an answering thread.
  enum class Stage { kHandshake, kHead, kBody, kQueued, kServing, kIdle, kReply, kLinger } stage = Stage::kHandshake;
  EventLoop* loop = nullptr;
  bool polled = false;  // in its loop's poll
  long long deadline = 0;
  unsigned long long order = 0;  // when it came in, by the room's count
  size_t counted = 0;            // its bytes in the room's totals
  size_t building = 0;           // what the reply being made will hold, counted until it is
  std::string countedKey;        // where it is counted: its account's, else its address's
  std::string flightKey;         // whose requests in flight it is counted among, while it is
  int unsent = -1;               // what the socket still held of its reply at the last look
  size_t drained = 0;            // read away while lingering
  // Under the room's lock: in its totals; what its loss costs (the lower, the sooner it goes).
  bool counts = false;
  int rank = 0;
  std::atomic<bool> doomed{false};  // to be closed by its loop for a bound
  std::atomic<bool> busy{false};    // an answering thread has it
  HeadScan scan;
};

struct RoomSettings {
  HeadLimits limits;
  size_t loops = 1;
  long long headTimeoutMs = 10000;  // from a fresh connection, or a kept one's first byte
  long long idleTimeoutMs = 5000;   // a kept-alive connection without a byte of its next head
  long long stallTimeoutMs = 5000;  // a body or a reply without progress
  long long lingerMs = 2000;
  size_t perAddress = 256;          // connections, also per account
  size_t maxConnections = 4096;
  size_t perOwnerBytes = 96u << 20;  // per address or account: above the largest single reply
  size_t maxBytes = 256u << 20;
  // What a TLS conversation keeps besides the bytes counted: its state and its record buffers.
  size_t tlsBytes = 0;
  // Requests answered on one connection at most.
  size_t requestsPerConnection = 100;
  // Requests of one address or account being answered at once: the rest wait whole, so that
  // one client's many requests never take every thread, nor the memory of as many replies
  // being made.
  size_t perOwnerInFlight = 4;
  // A body stated this long or shorter must come whole within the head time; a longer one is
  // cut only when it stalls.
  size_t smallBody = 8192;
  // A fresh connection's channel, plain or TLS, for the loop (counted from 0) that took it.
  std::function<std::unique_ptr<Channel>(int sock, size_t loop)> channel;
  // The most body bytes the room takes for a whole head (buffer, headSize), the account it
  // comes from in *owner (left empty for none); a body stated longer is not read: the request is
  // passed on with its head alone, to be refused. What it leaves in *held stays with the
  // request (Connection::held). Called on a loop's thread.
  std::function<size_t(const Connection& c, std::string* owner, std::shared_ptr<void>* held)> bodyAllowed;
  // The whole reply to a refused head of this status.
  std::function<std::string(int status)> refusal;
  // Requests answered at once of all strangers (connections with no account): their work (a
  // password hashed for a name that is no account) never takes the threads accounts need.
  size_t strangersAtOnce = 16;
  // A request that waited may start: an answering thread should come for Next, and gives the
  // connection back by Answered.
  std::function<void()> ready;
  // A request came whole and starts at once (nothing of its address or account waits before
  // it): an answering thread should answer it, and give it back by Answered.
  std::function<void(Connection*)> start;
  // Whether a whole request needs neither the disk nor long work: then the loop that read it
  // makes its reply at once by answer, as a thread would, and it never waits for a thread. Called
  // on a loop's thread: neither may wait.
  std::function<bool(const Connection& c)> light;
  std::function<void(Connection*)> answer;
};

class WaitingRoom {
 public:
  // Takes connections off the listening socket (left in non-blocking mode).
  WaitingRoom(RoomSettings settings, int listenSocket);
  ~WaitingRoom();
  WaitingRoom(const WaitingRoom&) = delete;
  WaitingRoom& operator=(const WaitingRoom&) = delete;

  // Runs the loops until Stop.
  void Run();
  // Stops taking connections and ends the loops; the connections stay until the room goes.
  void Stop();
  // From the answering thread, with the connection's reply made (reply, endsAfterReply): sends
  // what the socket takes now and gives the connection back to its loop, which sends the rest
  // and then waits for the next request (what is in its buffer already is looked at first) or,
  // when it ends, says goodbye and reads away a bounded amount of what its client still sends,
  // so that the close does not reset the connection and take the reply with it.
  void Answered(Connection* c);
  // For an answering thread: the connection whose request it answers next, nullptr when none may
  // start. Accounts' requests go before any stranger's, strangers' only while fewer than their
  // bound are answered; the addresses and accounts waiting take turns, each answered at most
  // perOwnerInFlight at once, and each one's requests go in the order they came. A connection
  // that waited counts as started only from here (one that had no cause to wait is given to a
  // thread by settings.start as it comes whole).
  Connection* Next();
  // From the answering thread, before it makes a reply that will hold about this many bytes
  // (its copies as it is made included): the bytes count as the connection's from now until the
  // reply is counted, once they fit the bounds (the holder's and the total), waited for at most
  // waitMs. A reply larger than a bound fits when nothing else of its holder's (or anyone's) is
  // held. False when they did not fit in time, or the room is stopping.
  bool HoldForReply(Connection* c, size_t bytes, long long waitMs);

 private:
  friend class EventLoop;
  // Sends what the socket takes now of a reply just made and sets where the connection stands
  // then; the events its loop waits for next. Nothing goes to one a bound closed meanwhile,
  // unless made is given: its reply was made, and logged, before the bound closed it.
  short SendAnswer(Connection* c, bool made = false);
  // The room's totals, under mutex_.
  void Register(Connection* c);
  void Recount(Connection* c);
  void Unregister(Connection* c);
  size_t Held(const Connection& c) const;
  // Closes connections (by their loops) until the key's bounds and the totals hold.
  void KeepBounds(const std::string& key);
  void Doom(Connection* c);
  // The connection to close among those the test picks (by where they are counted): for a
  // count, the one whose loss costs least; for bytes, the one holding the most. A reply going out
  // is among them only when it costs less than below (Reach).
  Connection* Least(const std::function<bool(const std::string& key)>& among, int below) const;
  Connection* Largest(const std::function<bool(const std::string& key)>& among, int below) const;
  // The connection to close past a total bound (of bytes, or of the count).
  Connection* Heaviest(bool bytes) const;
  // Of the holders the test picks, a count's connection to close (see the definition).
  Connection* HeldLongest(const std::function<bool(const std::string& key)>& among, int below) const;
  // Starts the connection, its request whole, when nothing of its key waits and the key may
  // start another; else queues it behind the others of its key. Answers whether it started.
  bool TakeTurn(Connection* c);
  // Counts the connection as being answered under its key.
  void Serve(Connection* c, const std::string& key);
  // Lists the key for a turn when one of its connections waits and it may start another.
  void Offer(const std::string& key);
  // Whether Next would find a connection.
  bool Startable() const;
  // One of the key's requests came back: whether a waiting one may start now.
  bool Land(const std::string& key);

  const RoomSettings settings_;
  const int listen_;
  std::vector<std::unique_ptr<EventLoop>> loops_;
  std::atomic<bool> stopping_{false};
  std::atomic<unsigned long long> entered_{0};

  std::mutex mutex_;
  std::unordered_set<Connection*> all_;
  std::unordered_map<std::string, size_t> strangersAt_, ofOwner_, bytesBy_, inFlight_;
  std::unordered_map<std::string, std::deque<Connection*>> queued_;
  // Keys with a connection that may start: accounts' [0], strangers' [1]; each key once.
  std::deque<std::string> turns_[2];
  std::unordered_set<std::string> listed_;
  size_t strangersServing_ = 0;
  size_t bytes_ = 0, strangers_ = 0;
  // Replies waiting for room to be made, and what tells them bytes were let go.
  size_t roomWaiters_ = 0;
  std::condition_variable roomFreed_;
  // While a total bound picks what goes: the stranger's connection that came in last, spared.
  mutable const Connection* spared_ = nullptr;
};

}  // namespace report_server
