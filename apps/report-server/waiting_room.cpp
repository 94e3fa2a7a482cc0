#include "waiting_room.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "log_lines.h"

namespace report_server {

namespace {

// How often deadlines are looked at.
constexpr long long kSweepMs = 50;
// A turn of this many events or more answers what it can before any of its replies goes: its
// answers are logged in one write (the log is every loop's, and each write of it waits on the
// others').
constexpr int kGatherFrom = 4;
constexpr size_t kMostLingered = 256u << 10;
// The most bytes read or written for one connection in a turn: a long body or reply is taken
// in turns with the other connections.
constexpr size_t kReadChunk = 64u << 10;
constexpr size_t kWriteChunk = 256u << 10;
// What a connection costs besides its bytes: the object, its poll entry.
constexpr size_t kConnectionBytes = 1024;
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

uint32_t EpollEvents(short events) {
  return (events & POLLIN ? EPOLLIN : 0u) | (events & POLLOUT ? EPOLLOUT : 0u);
}

// Which connections go first when one must: the lower, the less its loss costs; a connection
// with an answering thread goes only once its thread gives it back.
int Cost(Connection::Stage stage) {
  switch (stage) {
    case Connection::Stage::kLinger: return 0;
    case Connection::Stage::kHandshake:
    case Connection::Stage::kHead:
    case Connection::Stage::kBody: return 1;
    case Connection::Stage::kIdle: return 2;
    case Connection::Stage::kQueued: return 3;
    case Connection::Stage::kReply: return 4;
    case Connection::Stage::kServing: return 5;
  }
  return 5;
}

// A kept connection's next request costs what its wait for it did: answered before, it does not
// go first when a crowd of fresh heads at its address comes in with it.
int Cost(const Connection& c) {
  const bool next = c.stage == Connection::Stage::kHead || c.stage == Connection::Stage::kBody;
  return next && c.answered ? Cost(Connection::Stage::kIdle) : Cost(c.stage);
}

// The cost a connection must be under for a bound to close it: one that has not started; also a
// reply going out where replies is given; also one being answered where served is given (a
// stranger's, closed once its thread gives it back).
int Reach(bool replies, bool served) {
  return served ? Cost(Connection::Stage::kServing) + 1
                : Cost(replies ? Connection::Stage::kServing : Connection::Stage::kReply);
}

// Which of two connections goes first: the one whose loss costs less, else the one that came in
// first, so that a client that comes with its request at once is heard.
bool CostsLess(const Connection* a, const Connection* b) {
  return a->rank != b->rank ? a->rank < b->rank : a->order < b->order;
}

// Where a connection is counted: its account's, else its address's.
std::string KeyOf(const Connection& c) { return c.owner.empty() ? c.address : "\n" + c.owner; }
bool IsAccount(const std::string& key) { return !key.empty() && key[0] == '\n'; }

void Drop(std::unordered_map<std::string, size_t>& counts, const std::string& key, size_t n) {
  if (const auto it = counts.find(key); it != counts.end() && (it->second -= std::min(n, it->second)) == 0) counts.erase(it);
}

}  // namespace

// One loop: its poll, the connections it owns, and those the room asks it to close.
class EventLoop {
 public:
  EventLoop(WaitingRoom& room, const RoomSettings& settings, size_t index)
      : room_(room), settings_(settings), index_(index), epoll_(epoll_create1(EPOLL_CLOEXEC)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = this;  // the wake
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    Listen(true);
  }
  ~EventLoop() {
    while (!held_.empty()) Close(held_.begin()->first);
    close(epoll_);
    close(wake_);
  }

  void Run();
  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
  }
  // Arms the connection's socket for what its channel waits for (the loop's poll reports each
  // socket once per arming).
  void Watch(Connection* c, short events);
  std::vector<Connection*>& doomed() { return doomed_; }  // under the room's lock

 private:
  void Listen(bool on);
  void Accept();
  // Whether any loop holds a connection besides the one just taken.
  bool OthersHeld() const;
  void Enter(std::unique_ptr<Connection> connection);
  // Takes what the connection has for its stage, or sends what it has to send.
  void Advance(Connection* c);
  void Gather(Connection* c);
  void Write(Connection* c);
  // Hands a whole request to a thread, or queues it behind those of its address or account;
  // one that needs neither the disk nor long work is answered here.
  void Dispatch(Connection* c);
  void AnswerHere(Connection* c);
  void SendReply(Connection* c);
  // Logs the answers the turn made, in one write, then sends their replies.
  void SendAnswered();
  // Decides what of the request the room takes once its head is whole; false when the
  // connection was closed.
  bool TakeHead(Connection* c);
  void StartIdle(Connection* c);
  void Refuse(Connection* c, HeadOutcome outcome);
  void StartLinger(Connection* c);
  // What the connection holds and where it stands, counted again where they changed (only this
  // loop changes them while it has the connection).
  void Recount(Connection* c, bool ownerMayChange = false) {
    if (!ownerMayChange && room_.Held(*c) == c->counted && Cost(*c) == c->rank) return;
    std::lock_guard<std::mutex> lock(room_.mutex_);
    room_.Recount(c);
  }
  void Close(Connection* c);
  void Expire(long long now);

  WaitingRoom& room_;
  const RoomSettings& settings_;
  const size_t index_;
  const int epoll_, wake_;
  std::unordered_map<Connection*, std::unique_ptr<Connection>> held_;
  std::vector<Connection*> doomed_;
  // Answered in this turn, their replies not sent yet.
  std::vector<Connection*> answered_;
  HeldLogLines lines_;
  bool gathering_ = false;
  bool listening_ = false;
  // How many connections it holds, for the other loops to see.
  std::atomic<size_t> holding_{0};
  long long acceptPausedUntil_ = 0;
  char scratch_[kReadChunk];
};

Connection::Connection(std::unique_ptr<Channel> c, std::string a, size_t requests)
    : channel(std::move(c)), address(std::move(a)), requestsLeft(requests) {}

Connection::~Connection() {
  if (!channel) return;
  const int sock = channel->Socket();
  if (answered) channel->End();
  channel.reset();
  close(sock);
}

WaitingRoom::WaitingRoom(RoomSettings settings, int listenSocket) : settings_(std::move(settings)), listen_(listenSocket) {
  fcntl(listen_, F_SETFL, fcntl(listen_, F_GETFL) | O_NONBLOCK);
  for (size_t i = 0; i < std::max<size_t>(settings_.loops, 1); ++i) loops_.push_back(std::make_unique<EventLoop>(*this, settings_, i));
}

WaitingRoom::~WaitingRoom() {
  Stop();
  loops_.clear();
}

void WaitingRoom::Run() {
  std::vector<std::thread> threads;
  for (size_t i = 1; i < loops_.size(); ++i) threads.emplace_back([loop = loops_[i].get()] { loop->Run(); });
  loops_[0]->Run();
  for (std::thread& thread : threads) thread.join();
}

void WaitingRoom::Stop() {
  stopping_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    roomFreed_.notify_all();
  }
  for (const std::unique_ptr<EventLoop>& loop : loops_) loop->Wake();
}

void WaitingRoom::Answered(Connection* c) {
  const short events = SendAnswer(c);
  bool startable = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The reply made is counted as it is from here.
    c->building = 0;
    Recount(c);
    if (!c->flightKey.empty()) startable = Land(std::exchange(c->flightKey, std::string()));
    c->busy.store(false, std::memory_order_release);
    if (c->doomed) {
      c->loop->doomed().push_back(c);
      c->loop->Wake();
    } else {
      c->loop->Watch(c, events);
    }
  }
  if (startable) settings_.ready();
}

short WaitingRoom::SendAnswer(Connection* c, bool made) {
  // What the socket takes now goes from this thread: most replies go whole at once (none to one
  // a bound closed meanwhile).
  bool broken = false;
  if (!c->endsAfterReply) c->channel->SendAtOnce();
  else c->channel->HoldForEnd();
  while (!c->reply.Empty() && (made || !c->doomed)) {
    const auto [data, size] = c->reply.Next(kWriteChunk);
    // A reply that cannot go on (its file was cut short) ends its connection.
    if (size == 0) {
      broken = true;
      break;
    }
    const ssize_t n = c->channel->WriteNow(data, size);
    if (n > 0) {
      c->reply.Sent(static_cast<size_t>(n));
      c->answered = true;
      continue;
    }
    broken = n != Channel::kWouldBlock;
    break;
  }
  c->unsent = -1;
  c->deadline = MonotonicMs() + settings_.stallTimeoutMs;
  short events = POLLOUT;
  if (broken || (c->reply.Empty() && c->endsAfterReply)) {
    // Its loop closes it, or says goodbye.
    c->stage = Connection::Stage::kReply;
  } else if (c->reply.Empty() && c->buffer.empty() && !c->channel->Buffered()) {
    // Kept alive with nothing of its next request yet: its loop waits for one.
    c->stage = Connection::Stage::kIdle;
    c->deadline = MonotonicMs() + settings_.idleTimeoutMs;
    c->scan = HeadScan();
    c->whole = c->headSize = 0;
    c->continued = false;
    events = POLLIN;
  } else {
    c->stage = Connection::Stage::kReply;
    if (!c->reply.Empty()) events = c->channel->Wants();
  }
  if (broken) c->endsAfterReply = true, c->reply = ReplyBytes();
  return events;
}

// Under mutex_ from here.

size_t WaitingRoom::Held(const Connection& c) const {
  // A long body's buffer is taken whole at once: the system gives its pages as they are written.
  return kConnectionBytes + std::min(c.buffer.capacity(), c.buffer.size() + kReadChunk) + c.reply.Owned() +
         c.building + settings_.tlsBytes;
}

void WaitingRoom::Register(Connection* c) {
  all_.insert(c);
  c->counts = true;
  c->counted = 0;
  c->countedKey = KeyOf(*c);
  if (IsAccount(c->countedKey)) ++ofOwner_[c->owner];
  else ++strangersAt_[c->address], ++strangers_;
  Recount(c);
}

// Called by the thread that has the connection: its loop's, or its answering thread.
void WaitingRoom::Recount(Connection* c) {
  if (!c->counts) return;
  std::string key = KeyOf(*c);
  if (key != c->countedKey) {
    // A new owner: the connection counts where its last request came from.
    if (IsAccount(c->countedKey)) Drop(ofOwner_, c->countedKey.substr(1), 1);
    else Drop(strangersAt_, c->countedKey, 1), --strangers_;
    if (IsAccount(key)) ++ofOwner_[c->owner];
    else ++strangersAt_[c->address], ++strangers_;
  }
  Drop(bytesBy_, c->countedKey, c->counted);
  bytes_ -= c->counted;
  const size_t was = c->counted;
  c->counted = Held(*c);
  if (roomWaiters_ > 0 && c->counted < was) roomFreed_.notify_all();
  c->countedKey = std::move(key);
  c->rank = Cost(*c);
  bytesBy_[c->countedKey] += c->counted;
  bytes_ += c->counted;
  KeepBounds(c->countedKey);
}

void WaitingRoom::Unregister(Connection* c) {
  if (c->doomed) {
    std::vector<Connection*>& doomed = c->loop->doomed();
    doomed.erase(std::remove(doomed.begin(), doomed.end(), c), doomed.end());
  }
  if (!c->counts) return;
  c->counts = false;
  all_.erase(c);
  if (IsAccount(c->countedKey)) Drop(ofOwner_, c->countedKey.substr(1), 1);
  else Drop(strangersAt_, c->countedKey, 1), --strangers_;
  Drop(bytesBy_, c->countedKey, c->counted);
  bytes_ -= c->counted;
  if (roomWaiters_ > 0 && c->counted > 0) roomFreed_.notify_all();
  if (c->rank == Cost(Connection::Stage::kQueued))
    if (const auto it = queued_.find(c->countedKey); it != queued_.end()) {
      std::erase(it->second, c);
      if (it->second.empty()) queued_.erase(it);
    }
}

bool WaitingRoom::HoldForReply(Connection* c, size_t bytes, long long waitMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto fits = [&] {
    if (!c->counts) return true;  // closed for a bound meanwhile: counted nowhere
    const auto it = bytesBy_.find(c->countedKey);
    const size_t holder = it == bytesBy_.end() ? 0 : it->second;
    return (bytes_ + bytes <= settings_.maxBytes || bytes_ == c->counted) &&
           (holder + bytes <= settings_.perOwnerBytes || holder == c->counted);
  };
  ++roomWaiters_;
  const bool fit = roomFreed_.wait_for(lock, std::chrono::milliseconds(std::max(0LL, waitMs)),
                                       [&] { return stopping_ || fits(); });
  --roomWaiters_;
  if (!fit || stopping_ || c->doomed) return false;
  c->building += bytes;
  Recount(c);
  return true;
}

void WaitingRoom::Doom(Connection* c) {
  Unregister(c);
  c->doomed = true;
  // One being answered is closed once its thread gives it back.
  if (c->busy.load(std::memory_order_relaxed)) return;
  c->loop->doomed().push_back(c);
  c->loop->Wake();
}

void WaitingRoom::KeepBounds(const std::string& key) {
  const auto countOf = [](const std::unordered_map<std::string, size_t>& counts, const std::string& k) {
    const auto it = counts.find(k);
    return it == counts.end() ? size_t{0} : it->second;
  };
  const bool account = IsAccount(key);
  const std::string name = account ? key.substr(1) : key;
  // The key's own: a stranger's connections by their address, an account's by the account. An
  // account's reply going out goes only for another of its own replies (it asked for more than
  // its bound at once), never when it is the only one.
  const auto ownReplies = [&] {
    if (!account) return true;
    size_t replies = 0;
    for (const Connection* c : all_) replies += c->countedKey == key && c->rank == Cost(Connection::Stage::kReply);
    return replies > 1;
  };
  while (countOf(account ? ofOwner_ : strangersAt_, name) > settings_.perAddress) {
    Connection* c = Least([&](const std::string& k) { return k == key; }, Reach(ownReplies(), false));
    if (!c) break;
    Doom(c);
  }
  while (countOf(bytesBy_, key) > settings_.perOwnerBytes) {
    Connection* c = Largest([&](const std::string& k) { return k == key; }, Reach(ownReplies(), false));
    if (!c) break;
    Doom(c);
  }
  // In all: a connection of whoever holds the most.
  while (all_.size() > settings_.maxConnections) {
    Connection* c = Heaviest(false);
    if (!c) break;
    Doom(c);
  }
  while (bytes_ > settings_.maxBytes) {
    Connection* c = Heaviest(true);
    if (!c) break;
    Doom(c);
  }
}

namespace {

// Whether a bound may close the connection: one whose loss costs less than below (Reach).
bool MayGo(const Connection& c, int below) { return c.rank < below; }

}  // namespace

// Past a total bound what has not started goes first, and strangers before any account: a crowd
// of addresses holding one each never makes an account "the one holding the most". Strangers'
// connections that have not started go first (those waiting for a thread among them), then
// strangers' replies, then strangers' being answered (closed once their threads give them back),
// then accounts' connections that have not started; within each, the address or account holding
// the most of what may go gives one up: for a count the one whose loss costs least and came
// first, for bytes the one holding the most. Past the bound of bytes, whoever holds more than
// its share (everything it holds counted, its replies going out too) gives way first: strangers
// beyond theirs, then accounts beyond theirs (the bound split among the accounts holding any),
// what has not started and then a reply going out where the account has more than one; then
// the rest of strangers. An account within its share gives nothing up: another's large replies
// never shut it out.
Connection* WaitingRoom::Heaviest(bool bytes) const {
  struct Pass {
    bool accounts;
    int below;
    bool beyondShare;
  };
  // The stranger's connection that came in last is heard (it may be an account's login) even
  // while accounts hold every connection: an older one of strangers goes before it, else one of
  // an account.
  const Connection* newcomer = nullptr;
  for (const Connection* c : all_)
    if (!newcomer || c->order > newcomer->order) newcomer = c;
  if (newcomer && IsAccount(newcomer->countedKey)) newcomer = nullptr;
  spared_ = newcomer;
  struct Unspare {
    const Connection*& spared;
    ~Unspare() { spared = nullptr; }
  } unspare{spared_};
  // The shares, and the accounts with more than one reply going out (one of them may go), are
  // looked at only past the bound of bytes: a count's bound costs no more than its passes.
  size_t strangersShare = 0, accountsShare = 0;
  std::unordered_map<std::string, int> replies;
  const int reply = Cost(Connection::Stage::kReply);
  if (bytes) {
    size_t accounts = 0;
    for (const auto& [key, held] : bytesBy_) accounts += IsAccount(key);
    strangersShare = settings_.maxBytes / std::max<size_t>(bytesBy_.size(), 1);
    accountsShare = settings_.maxBytes / std::max<size_t>(accounts, 1);
    for (const Connection* c : all_)
      if (c->rank == reply && IsAccount(c->countedKey)) ++replies[c->countedKey];
  }
  const auto beyondShare = [&](const std::string& key) {
    const auto it = bytesBy_.find(key);
    return it != bytesBy_.end() && it->second > (IsAccount(key) ? accountsShare : strangersShare);
  };
  const auto canGo = [&](const Connection& c, const Pass& pass) {
    if (IsAccount(c.countedKey) != pass.accounts || !MayGo(c, pass.below) || &c == spared_) return false;
    if (!pass.beyondShare) return true;
    if (!beyondShare(c.countedKey)) return false;
    if (c.rank != reply || !pass.accounts) return true;
    const auto it = replies.find(c.countedKey);
    return it != replies.end() && it->second > 1;
  };
  const int none = 0;
  const Pass passes[] = {
      {false, Reach(false, false), bytes}, {false, Reach(true, false), bytes}, {false, Reach(true, true), bytes},
      {true, Reach(false, false), bytes},  {true, bytes ? Reach(true, false) : none, true},
      {false, bytes ? Reach(false, false) : none, false}, {false, bytes ? Reach(true, false) : none, false},
      {false, bytes ? Reach(true, true) : none, false}};
  for (const Pass& pass : passes) {
    std::unordered_map<std::string, size_t> held;
    size_t most = 0;
    for (const Connection* c : all_)
      if (canGo(*c, pass)) most = std::max(most, held[c->countedKey] += bytes ? c->counted : 1);
    if (held.empty()) continue;
    const auto among = [&](const std::string& key) {
      const auto it = held.find(key);
      return it != held.end() && it->second == most;
    };
    if (!bytes) {
      if (Connection* c = HeldLongest(among, pass.below)) return c;
      continue;
    }
    // Bytes are freed where they are held: the connection holding the most, the one that came
    // first among equals.
    Connection* largest = nullptr;
    for (Connection* c : all_)
      if (among(c->countedKey) && canGo(*c, pass) &&
          (!largest || c->counted > largest->counted || (c->counted == largest->counted && c->order < largest->order)))
        largest = c;
    if (largest) return largest;
  }
  return nullptr;
}

// Of the holders holding as much, the one holding a connection longest gives up the one whose
// loss costs it least (a closing one of any of them first): among strangers holding one each, a
// newcomer's only connection would otherwise go before another's next request.
Connection* WaitingRoom::HeldLongest(const std::function<bool(const std::string& key)>& among, int below) const {
  Connection *oldest = nullptr, *closing = nullptr;
  for (Connection* c : all_)
    if (MayGo(*c, below) && c != spared_ && among(c->countedKey)) {
      if (!oldest || c->order < oldest->order) oldest = c;
      if (c->rank == Cost(Connection::Stage::kLinger) && (!closing || c->order < closing->order)) closing = c;
    }
  if (closing) return closing;
  return oldest ? Least([key = oldest->countedKey](const std::string& k) { return k == key; }, below) : nullptr;
}

// Bytes are freed where they are held: the connection that holds the most goes (a stranger's
// reply its client reads slowest, or not at all), the one that came first among equals.
Connection* WaitingRoom::Largest(const std::function<bool(const std::string& key)>& among, int below) const {
  Connection* largest = nullptr;
  const auto before = [&](const Connection* a, const Connection* b) {
    return a->counted != b->counted ? a->counted > b->counted : a->order < b->order;
  };
  for (Connection* c : all_)
    if (MayGo(*c, below) && c != spared_ && among(c->countedKey) && (!largest || before(c, largest))) largest = c;
  return largest;
}

Connection* WaitingRoom::Least(const std::function<bool(const std::string& key)>& among, int below) const {
  Connection* least = nullptr;
  for (Connection* c : all_)
    if (MayGo(*c, below) && c != spared_ && among(c->countedKey) && (!least || CostsLess(c, least))) least = c;
  return least;
}

bool WaitingRoom::TakeTurn(Connection* c) {
  const std::string& key = c->countedKey;
  const bool strangers = !IsAccount(key);
  const auto flying = inFlight_.find(key);
  // The way is free when none of its own waits or flies at its bound, and no one of its kind waits
  // for a turn (a stranger also within the strangers' bound): it crosses to a thread at once.
  if (settings_.start && turns_[strangers].empty() && !queued_.count(key) &&
      (flying == inFlight_.end() || flying->second < settings_.perOwnerInFlight) &&
      (!strangers || strangersServing_ < settings_.strangersAtOnce)) {
    Serve(c, key);
    return true;
  }
  c->stage = Connection::Stage::kQueued;
  c->rank = Cost(*c);
  queued_[key].push_back(c);
  Offer(key);
  return false;
}

void WaitingRoom::Serve(Connection* c, const std::string& key) {
  ++inFlight_[key];
  strangersServing_ += !IsAccount(key);
  c->flightKey = key;
  c->busy.store(true, std::memory_order_relaxed);
  c->stage = Connection::Stage::kServing;
  c->rank = Cost(*c);
}

void WaitingRoom::Offer(const std::string& key) {
  const auto waiting = queued_.find(key);
  if (waiting == queued_.end() || listed_.count(key)) return;
  if (const auto flying = inFlight_.find(key); flying != inFlight_.end() && flying->second >= settings_.perOwnerInFlight)
    return;
  turns_[IsAccount(key) ? 0 : 1].push_back(key);
  listed_.insert(key);
}

bool WaitingRoom::Startable() const {
  return !turns_[0].empty() || (!turns_[1].empty() && strangersServing_ < settings_.strangersAtOnce);
}

Connection* WaitingRoom::Next() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Once the room stops, what waits is not answered: its connection closes with the room.
  if (stopping_) return nullptr;
  for (const bool strangers : {false, true}) {
    std::deque<std::string>& turns = turns_[strangers];
    while (!turns.empty() && (!strangers || strangersServing_ < settings_.strangersAtOnce)) {
      const std::string key = std::move(turns.front());
      turns.pop_front();
      listed_.erase(key);
      // A key listed stays listed when its last waiting connection is closed.
      const auto it = queued_.find(key);
      if (it == queued_.end()) continue;
      // The turn passes to the one that waited longest; the key goes to the back of the line.
      Connection* next = it->second.front();
      it->second.pop_front();
      if (it->second.empty()) queued_.erase(it);
      Serve(next, key);
      Offer(key);
      return next;
    }
  }
  return nullptr;
}

bool WaitingRoom::Land(const std::string& key) {
  Drop(inFlight_, key, 1);
  if (!IsAccount(key)) --strangersServing_;
  Offer(key);
  return Startable();
}

// The loop's own from here.

void EventLoop::Listen(bool on) {
  if (on == listening_) return;
  epoll_event event{};
  // Each fresh connection wakes one loop.
  event.events = EPOLLIN | EPOLLEXCLUSIVE;
  event.data.ptr = nullptr;
  // A loop whose poll could not take the socket back counts as not listening: its next sweep
  // tries again. One that has it already (a letting go that failed) listens.
  if (epoll_ctl(epoll_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, room_.listen_, on ? &event : nullptr) == 0 || !on ||
      errno == EEXIST)
    listening_ = on;
}

void EventLoop::Run() {
  epoll_event events[256];
  long long swept = MonotonicMs();
  while (!room_.stopping_) {
    const int count = epoll_wait(epoll_, events, 256, static_cast<int>(kSweepMs));
    // A turn of few events answers each at once: its clients wait for no other's answer.
    gathering_ = count >= kGatherFrom;
    // Nothing here closes a connection but the one it advances: the batch's pointers hold.
    for (int i = 0; i < count; ++i) {
      void* what = events[i].data.ptr;
      if (what == this) {
        uint64_t value = 0;
        [[maybe_unused]] const ssize_t n = read(wake_, &value, sizeof value);
      } else if (what == nullptr) {
        Accept();
      } else {
        Connection* c = static_cast<Connection*>(what);
        // Given back by its answering thread: what that thread wrote is seen here.
        if (c->busy.load(std::memory_order_acquire)) continue;
        Advance(c);
      }
    }
    SendAnswered();
    std::vector<Connection*> doomed;
    {
      std::lock_guard<std::mutex> lock(room_.mutex_);
      doomed.swap(doomed_);
    }
    for (Connection* c : doomed) Close(c);
    if (const long long now = MonotonicMs(); now - swept >= kSweepMs) {
      Expire(now);
      swept = now;
      if (!listening_ && now >= acceptPausedUntil_) Listen(true);
    }
  }
  Listen(false);
}

void EventLoop::Accept() {
  // One connection a turn: the listening socket stays ready while more wait, and is looked at
  // again after this loop's other connections, so that a crowd coming at once is shared among
  // the loops and no call asks for one that is not there. Connections of this loop that a bound
  // gave up (most often for the one just taken) are closed at the turn's end, before another
  // comes in.
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  const int sock = accept4(room_.listen_, reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (sock < 0) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // No descriptor to take one with: the listening socket rests until the next sweep
      // rather than wake this loop for nothing.
      Listen(false);
      acceptPausedUntil_ = MonotonicMs() + kSweepMs;
    }
    return;
  }
  // To the back of the listening socket's line while other connections are held: the system
  // hands a connection to the first loop in that line, which would otherwise take most of a crowd,
  // and serve one after another what other loops could serve at once. A lone client's
  // connections, one at a time, stay with one warm loop.
  if (settings_.loops > 1 && OthersHeld()) {
    Listen(false);
    Listen(true);
  }
  int port = 0;
  auto connection = std::make_unique<Connection>(settings_.channel(sock, index_), Address(address, size, &port),
                                                 settings_.requestsPerConnection);
  connection->port = port;
  Enter(std::move(connection));
}

bool EventLoop::OthersHeld() const {
  for (const std::unique_ptr<EventLoop>& loop : room_.loops_)
    if (loop->holding_.load(std::memory_order_relaxed) > 0) return true;
  return false;
}

void EventLoop::Enter(std::unique_ptr<Connection> connection) {
  Connection* c = connection.get();
  c->loop = this;
  c->order = ++room_.entered_;
  c->stage = Connection::Stage::kHandshake;
  c->deadline = MonotonicMs() + settings_.headTimeoutMs;
  held_.emplace(c, std::move(connection));
  holding_.store(held_.size(), std::memory_order_relaxed);
  // Put in the poll by this loop only once it waits (see Watch and Dispatch): one whose request
  // came with it, answered and closed in this turn, never is.
  {
    std::lock_guard<std::mutex> lock(room_.mutex_);
    room_.Register(c);
  }
  Advance(c);
}

void EventLoop::Advance(Connection* c) {
  if (c->doomed) return;
  switch (c->stage) {
    case Connection::Stage::kHandshake:
      switch (c->channel->Open()) {
        case Channel::Handshake::kDone:
          c->stage = Connection::Stage::kHead;
          c->deadline = MonotonicMs() + settings_.headTimeoutMs;
          return Gather(c);
        case Channel::Handshake::kWaiting: return Watch(c, c->channel->Wants());
        case Channel::Handshake::kFailed: return Close(c);
      }
      return;
    case Connection::Stage::kLinger: {
      for (;;) {
        const ssize_t n = c->channel->ReadNow(scratch_, sizeof scratch_);
        if (n == Channel::kWouldBlock) return Watch(c, c->channel->Wants());
        if (n <= 0 || (c->drained += static_cast<size_t>(n)) >= kMostLingered) return Close(c);
      }
    }
    case Connection::Stage::kReply:
      // A request the server had nothing to say to, or whose reply could not go, ends its
      // connection.
      if (c->reply.Empty() && c->endsAfterReply && !c->answered) return Close(c);
      return Write(c);
    case Connection::Stage::kQueued:
    case Connection::Stage::kServing: return;
    default: return Gather(c);
  }
}

void EventLoop::Gather(Connection* c) {
  // A connection is read a turn at a time: one that sends fast never keeps the others waiting.
  for (int turn = 0;; ++turn) {
    if (!c->buffer.empty()) {
      // The first byte of a kept connection's next head starts its time.
      if (c->stage == Connection::Stage::kIdle) {
        c->stage = Connection::Stage::kHead;
        c->deadline = MonotonicMs() + settings_.headTimeoutMs;
      }
      if (c->whole == 0) {
        if (const std::optional<HeadOutcome> outcome = c->scan.Scan(c->buffer, settings_.limits, &c->headSize)) {
          if (*outcome != HeadOutcome::kComplete) return Refuse(c, *outcome);
          if (!TakeHead(c)) return;
        }
      }
      if (c->whole != 0 && c->buffer.size() >= c->whole) return Dispatch(c);
      if (c->doomed) return;
    }
    // What it holds is counted once a turn, as it waits: a request that came whole is counted
    // where it goes next (its answer, or its turn for a thread).
    if (turn == 4) {
      Recount(c);
      return Watch(c, POLLIN | POLLOUT);  // comes back at once, after the others
    }
    const size_t had = c->buffer.size();
    const size_t most = std::max(settings_.limits.maxHeadBytes + 1, c->whole);
    // Read into the loop's own buffer and appended: the connection's grows by doubling, and no
    // byte of it is written twice.
    const ssize_t n = c->channel->ReadNow(scratch_, std::min(sizeof scratch_, most - had));
    if (n > 0) {
      c->buffer.append(scratch_, static_cast<size_t>(n));
      if (c->stage == Connection::Stage::kIdle) {
        c->stage = Connection::Stage::kHead;
        c->deadline = MonotonicMs() + settings_.headTimeoutMs;
      }
      // A long body is cut only when it stalls.
      if (c->stage == Connection::Stage::kBody && c->whole - c->headSize > settings_.smallBody)
        c->deadline = MonotonicMs() + settings_.stallTimeoutMs;
      continue;
    }
    if (n == Channel::kWouldBlock) {
      Recount(c);
      return Watch(c, c->channel->Wants());
    }
    if (had == 0) return Close(c);  // the client ended, or broke off, between requests
    return Refuse(c, HeadOutcome::kFailed);
  }
}

bool EventLoop::TakeHead(Connection* c) {
  c->whole = c->headSize;
  std::string owner;
  c->held.reset();
  const size_t allowed = settings_.bodyAllowed ? settings_.bodyAllowed(*c, &owner, &c->held) : settings_.smallBody;
  // A request naming no session leaves the connection its account's.
  const bool ownerChanged = !owner.empty() && owner != c->owner;
  if (ownerChanged) c->owner = std::move(owner);
  const std::optional<size_t> body = StatedLength(c->buffer, c->headSize);
  // A body not taken here is never read: its request is refused on its head.
  if (body && *body != 0 && *body <= allowed) {
    c->whole += *body;
    c->stage = Connection::Stage::kBody;
    if (*body > settings_.smallBody) {
      c->deadline = MonotonicMs() + settings_.stallTimeoutMs;
      // Never grown and copied again as it comes.
      c->buffer.reserve(c->whole);
    }
  }
  // A new owner is counted at once, where its bounds hold; the rest where the request goes next.
  if (ownerChanged) Recount(c, true);
  if (c->stage != Connection::Stage::kBody) return true;
  // A client that waits to be told to go on is told so here; the server's own word is dropped.
  const std::optional<std::string> expect = HeaderValue(c->buffer, c->headSize, "expect");
  c->continued = expect && strcasecmp(expect->c_str(), "100-continue") == 0;
  if (c->continued && c->buffer.size() < c->whole &&
      c->channel->WriteNow(kContinue, sizeof kContinue - 1) != static_cast<ssize_t>(sizeof kContinue - 1)) {
    Close(c);
    return false;
  }
  return true;
}

void EventLoop::Dispatch(Connection* c) {
  // One the room closes for a bound is not answered.
  if (c->doomed) return;
  // Answered by this loop at once, it waits for no thread, and is counted once its reply is sent
  // (one a bound closes meanwhile is sent what the socket takes of it first).
  if (settings_.light && settings_.light(*c)) return AnswerHere(c);
  // In the poll, armed for nothing, before a thread may have it: the thread only arms it. One
  // that added it itself would race this loop, which may already be reading the next request
  // it armed for.
  if (!c->polled) Watch(c, 0);
  bool started = false;
  {
    std::lock_guard<std::mutex> lock(room_.mutex_);
    room_.Recount(c);
    if (c->doomed) return;
    // A thread takes it now, or it waits its turn, its socket unarmed, until one does.
    started = room_.TakeTurn(c);
  }
  if (started) return settings_.start(c);
  settings_.ready();
}

void EventLoop::AnswerHere(Connection* c) {
  if (!gathering_) {
    settings_.answer(c);
    return SendReply(c);
  }
  // In a busy turn its reply goes at the turn's end, after the log lines of every answer the
  // turn made, written at once.
  lines_.Hold();
  settings_.answer(c);
  lines_.Release();
  answered_.push_back(c);
}

void EventLoop::SendReply(Connection* c) {
  // Its line is in the log: what the socket takes of its reply goes even to one a bound closed
  // after the answer was made (in a busy turn it still counts as waiting for its request, and
  // may be the one that goes), and it closes at the turn's end.
  const short events = room_.SendAnswer(c, true);
  Recount(c);
  // One that ends is closed or said goodbye to now; the others come back after the rest of the
  // loop's connections (one that sent requests ahead never keeps them waiting).
  if (c->stage == Connection::Stage::kReply && c->endsAfterReply) return Advance(c);
  Watch(c, events);
}

void EventLoop::SendAnswered() {
  // Answered at once from here: sending adds none to the list.
  gathering_ = false;
  lines_.Write();
  for (Connection* c : answered_) SendReply(c);
  answered_.clear();
}

void EventLoop::Write(Connection* c) {
  for (;;) {
    if (c->reply.Empty()) {
      // A client that said it closes after this reply, and has sent nothing after its request,
      // leaves nothing unread that would reset the connection and take the reply with it.
      if (c->endsAfterReply && c->closeAsked && c->buffer.empty() && !c->channel->Buffered() && !c->channel->Unread())
        return Close(c);
      if (c->endsAfterReply) return StartLinger(c);
      return StartIdle(c);
    }
    const auto [data, size] = c->reply.Next(kWriteChunk);
    if (size == 0) return Close(c);  // it cannot go on
    if (c->endsAfterReply) c->channel->HoldForEnd();
    const ssize_t n = c->channel->WriteNow(data, size);
    if (n > 0) {
      c->reply.Sent(static_cast<size_t>(n));
      c->answered = true;
      c->deadline = MonotonicMs() + settings_.stallTimeoutMs;
      c->unsent = -1;
      Recount(c);
      continue;
    }
    if (n == Channel::kWouldBlock) return Watch(c, c->channel->Wants());
    return Close(c);
  }
}

void EventLoop::StartIdle(Connection* c) {
  c->stage = Connection::Stage::kIdle;
  c->deadline = MonotonicMs() + settings_.idleTimeoutMs;
  c->scan = HeadScan();
  c->whole = 0;
  c->headSize = 0;
  c->continued = false;
  Recount(c);
  Gather(c);
}

void EventLoop::Refuse(Connection* c, HeadOutcome outcome) {
  const int status = RefusalStatus(outcome);
  if (status == 0 || !settings_.refusal) return Close(c);
  // A refusal is short: one the socket does not take at once goes to a client that reads none.
  const std::string reply = settings_.refusal(status);
  c->channel->HoldForEnd();
  if (c->channel->WriteNow(reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) return Close(c);
  StartLinger(c);
}

void EventLoop::StartLinger(Connection* c) {
  c->channel->End();
  shutdown(c->channel->Socket(), SHUT_WR);
  c->stage = Connection::Stage::kLinger;
  c->deadline = MonotonicMs() + settings_.lingerMs;
  c->unsent = -1;
  c->drained = 0;
  c->buffer.clear();
  c->buffer.shrink_to_fit();
  Recount(c);
  Advance(c);
}

void EventLoop::Watch(Connection* c, short events) {
  epoll_event event{};
  event.events = EpollEvents(events) | EPOLLONESHOT;
  event.data.ptr = c;
  epoll_ctl(epoll_, c->polled ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c->channel->Socket(), &event);
  c->polled = true;
}

void EventLoop::Close(Connection* c) {
  {
    std::lock_guard<std::mutex> lock(room_.mutex_);
    room_.Unregister(c);
  }
  // Closing the socket takes it out of the poll.
  held_.erase(c);
  holding_.store(held_.size(), std::memory_order_relaxed);
}

void EventLoop::Expire(long long now) {
  std::vector<Connection*> due;
  {
    // Those with an answering thread, or given one by another thread, are passed over.
    std::lock_guard<std::mutex> lock(room_.mutex_);
    for (const auto& [c, owned] : held_)
      if (!c->busy.load(std::memory_order_acquire) && c->stage != Connection::Stage::kQueued && !c->doomed &&
          now >= c->deadline)
        due.push_back(c);
  }
  for (Connection* c : due) {
    switch (c->stage) {
      case Connection::Stage::kHead: Refuse(c, HeadOutcome::kTimedOut); break;
      // A body too slow is a request cut short.
      case Connection::Stage::kBody: Refuse(c, HeadOutcome::kFailed); break;
      case Connection::Stage::kReply:
      case Connection::Stage::kLinger: {
        // The socket says it takes more only once a good part of its queue has gone, which on a
        // slow link can take longer than a stall may: the queue going down is progress too. A
        // closing connection waits so until its client has taken the whole reply.
        const int unsent = c->channel->Unsent();
        const bool linger = c->stage == Connection::Stage::kLinger;
        if ((!linger || unsent > 0) && (c->unsent < 0 || unsent < c->unsent)) {
          c->unsent = unsent;
          c->deadline = now + (linger ? settings_.lingerMs : settings_.stallTimeoutMs);
        } else {
          Close(c);
        }
        break;
      }
      default: Close(c);
    }
  }
}

}  // namespace report_server
