#include "waiting_room.h"

#include <poll.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace report_server {

namespace {

// How often deadlines are looked at.
constexpr long long kSweepMs = 50;
constexpr size_t kMostLingered = 256u << 10;
// The most bytes read or written at once: a long body or reply is taken in turns with the
// other connections.
constexpr size_t kBodyReadChunk = 64u << 10;
constexpr size_t kWriteChunk = 256u << 10;
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

uint32_t EpollEvents(short events) {
  return (events & POLLIN ? EPOLLIN : 0u) | (events & POLLOUT ? EPOLLOUT : 0u);
}

// Which connections go first when one must: the lower, the less its loss costs.
int Cost(Connection::Stage stage) {
  switch (stage) {
    case Connection::Stage::kLinger: return 0;
    case Connection::Stage::kHandshake:
    case Connection::Stage::kHead: return 1;
    case Connection::Stage::kIdle: return 2;
    case Connection::Stage::kBody:
    case Connection::Stage::kQueued: return 3;
    case Connection::Stage::kReply: return 4;
  }
  return 4;
}

// Where a connection's bytes are counted: its account's, else its address's.
std::string KeyOf(const Connection& c) { return c.owner.empty() ? c.address : "\n" + c.owner; }

}  // namespace

Connection::Connection(std::unique_ptr<Channel> c, std::string a, size_t requests)
    : channel(std::move(c)), address(std::move(a)), requestsLeft(requests) {}

Connection::~Connection() {
  if (!channel) return;
  const int sock = channel->Socket();
  if (answered) channel->End();
  channel.reset();
  shutdown(sock, SHUT_RDWR);
  close(sock);
}

WaitingRoom::WaitingRoom(RoomSettings settings)
    : settings_(std::move(settings)), epoll_(epoll_create1(EPOLL_CLOEXEC)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.ptr = nullptr;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
  thread_ = std::thread([this] { Loop(); });
}

WaitingRoom::~WaitingRoom() {
  Stop();
  close(epoll_);
  close(wake_);
}

void WaitingRoom::Admit(std::unique_ptr<Connection> connection) { Hand(std::move(connection), Connection::Stage::kHandshake); }
void WaitingRoom::Send(std::unique_ptr<Connection> connection) { Hand(std::move(connection), Connection::Stage::kReply); }

void WaitingRoom::Hand(std::unique_ptr<Connection> connection, Connection::Stage stage) {
  connection->stage = stage;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return;  // closed as it goes
    incoming_.push_back(std::move(connection));
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
}

void WaitingRoom::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
  thread_.join();
}

void WaitingRoom::Loop() {
  epoll_event events[256];
  long long swept = MonotonicMs();
  for (;;) {
    const int count = epoll_wait(epoll_, events, 256, static_cast<int>(kSweepMs));
    // Nothing here closes a connection but the one it advances: the batch's pointers hold.
    for (int i = 0; i < count; ++i) {
      if (events[i].data.ptr == nullptr) {
        uint64_t value = 0;
        [[maybe_unused]] const ssize_t n = read(wake_, &value, sizeof value);
        continue;
      }
      Advance(static_cast<Connection*>(events[i].data.ptr));
    }
    std::vector<std::unique_ptr<Connection>> incoming;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_) break;
      incoming.swap(incoming_);
    }
    for (std::unique_ptr<Connection>& connection : incoming) Enter(std::move(connection));
    KeepTotals();
    if (const long long now = MonotonicMs(); now - swept >= kSweepMs) {
      Expire(now);
      swept = now;
    }
  }
  std::vector<std::unique_ptr<Connection>> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    left.swap(incoming_);
  }
  while (!held_.empty()) Close(held_.begin()->first);
}

void WaitingRoom::Enter(std::unique_ptr<Connection> connection) {
  Connection* c = connection.get();
  c->order = ++entered_;
  c->watched = 0;
  c->counted = 0;
  c->countedKey.clear();
  held_.emplace(c, std::move(connection));
  ++perAddress_[c->address];
  if (!c->owner.empty()) ++perOwner_[c->owner];
  Count(c);
  switch (c->stage) {
    case Connection::Stage::kHandshake:
      c->deadline = MonotonicMs() + settings_.headTimeoutMs;
      c->scan = HeadScan();
      c->whole = 0;
      return Advance(c);
    case Connection::Stage::kReply:
      if (!c->flightKey.empty()) Land(std::exchange(c->flightKey, std::string()));
      // A request the server had nothing to say to ends its connection.
      if (c->reply.Empty() && c->endsAfterReply) return Close(c);
      c->answered = true;
      c->deadline = MonotonicMs() + settings_.stallTimeoutMs;
      c->unsent = -1;
      return Write(c);
    default: return Close(c);
  }
}

void WaitingRoom::Advance(Connection* c) {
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
      char sink[4096];
      for (;;) {
        const ssize_t n = c->channel->ReadNow(sink, sizeof sink);
        if (n == Channel::kWouldBlock) return Watch(c, c->channel->Wants());
        if (n <= 0 || (c->drained += static_cast<size_t>(n)) >= kMostLingered) return Close(c);
      }
    }
    case Connection::Stage::kReply: return Write(c);
    case Connection::Stage::kQueued: return;
    default: return Gather(c);
  }
}

void WaitingRoom::Gather(Connection* c) {
  for (;;) {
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
    }
    const size_t had = c->buffer.size();
    const size_t most = std::max(settings_.limits.maxHeadBytes + 1, c->whole);
    const size_t chunk = c->stage == Connection::Stage::kBody ? kBodyReadChunk : kHeadReadChunk;
    c->buffer.resize(had + std::min(chunk, most - had));
    const ssize_t n = c->channel->ReadNow(c->buffer.data() + had, c->buffer.size() - had);
    c->buffer.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n > 0) {
      // A long body is cut only when it stalls.
      if (c->stage == Connection::Stage::kBody && c->whole - c->headSize > settings_.smallBody)
        c->deadline = MonotonicMs() + settings_.stallTimeoutMs;
      Count(c);
      continue;
    }
    if (n == Channel::kWouldBlock) return Watch(c, c->channel->Wants());
    if (had == 0) return Close(c);  // the client ended, or broke off, between requests
    return Refuse(c, HeadOutcome::kFailed);
  }
}

bool WaitingRoom::TakeHead(Connection* c) {
  c->whole = c->headSize;
  std::string owner;
  const size_t allowed = settings_.bodyAllowed ? settings_.bodyAllowed(*c, &owner) : settings_.smallBody;
  if (owner != c->owner) {
    if (!c->owner.empty() && --perOwner_[c->owner] == 0) perOwner_.erase(c->owner);
    if (!owner.empty()) ++perOwner_[owner];
    c->owner = owner;
  }
  Count(c);
  const std::optional<size_t> body = StatedLength(c->buffer, c->headSize);
  // A body not taken here is never read: its request is refused on its head.
  if (!body || *body == 0 || *body > allowed) return true;
  c->whole += *body;
  c->stage = Connection::Stage::kBody;
  if (*body > settings_.smallBody) c->deadline = MonotonicMs() + settings_.stallTimeoutMs;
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

void WaitingRoom::Dispatch(Connection* c) {
  std::string key = KeyOf(*c);
  size_t& flying = inFlight_[key];
  if (flying >= settings_.perOwnerInFlight) {
    // Waits its turn, its socket unwatched, until one of those ahead comes back.
    if (c->watched) epoll_ctl(epoll_, EPOLL_CTL_DEL, c->channel->Socket(), nullptr);
    c->watched = 0;
    c->stage = Connection::Stage::kQueued;
    c->deadline = LLONG_MAX;
    return;
  }
  ++flying;
  c->flightKey = std::move(key);
  settings_.ready(Leave(c));
}

void WaitingRoom::Land(const std::string& key) {
  if (const auto it = inFlight_.find(key); it != inFlight_.end() && --it->second == 0) inFlight_.erase(it);
  Connection* next = nullptr;
  for (const auto& [c, owned] : held_)
    if (c->stage == Connection::Stage::kQueued && KeyOf(*c) == key && (!next || c->order < next->order)) next = c;
  if (next) Dispatch(next);
}

void WaitingRoom::Write(Connection* c) {
  for (;;) {
    if (c->reply.Empty()) {
      if (c->endsAfterReply) return StartLinger(c);
      return StartIdle(c);
    }
    const auto [data, size] = c->reply.Next(kWriteChunk);
    const ssize_t n = c->channel->WriteNow(data, size);
    if (n > 0) {
      c->reply.Sent(static_cast<size_t>(n));
      c->deadline = MonotonicMs() + settings_.stallTimeoutMs;
      c->unsent = -1;
      Count(c);
      continue;
    }
    if (n == Channel::kWouldBlock) return Watch(c, c->channel->Wants());
    return Close(c);
  }
}

void WaitingRoom::StartIdle(Connection* c) {
  c->stage = Connection::Stage::kIdle;
  c->deadline = MonotonicMs() + settings_.idleTimeoutMs;
  c->scan = HeadScan();
  c->whole = 0;
  c->headSize = 0;
  c->continued = false;
  Gather(c);
}

void WaitingRoom::Refuse(Connection* c, HeadOutcome outcome) {
  const int status = RefusalStatus(outcome);
  if (status == 0 || !settings_.refusal) return Close(c);
  // A refusal is short: one the socket does not take at once goes to a client that reads none.
  const std::string reply = settings_.refusal(status);
  if (c->channel->WriteNow(reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) return Close(c);
  StartLinger(c);
}

void WaitingRoom::StartLinger(Connection* c) {
  c->channel->End();
  shutdown(c->channel->Socket(), SHUT_WR);
  c->stage = Connection::Stage::kLinger;
  c->deadline = MonotonicMs() + settings_.lingerMs;
  c->unsent = -1;
  c->drained = 0;
  c->buffer.clear();
  c->buffer.shrink_to_fit();
  Count(c);
  Advance(c);
}

void WaitingRoom::Watch(Connection* c, short events) {
  if (c->watched == events) return;
  epoll_event event{};
  event.events = EpollEvents(events);
  event.data.ptr = c;
  epoll_ctl(epoll_, c->watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c->channel->Socket(), &event);
  c->watched = events;
}

void WaitingRoom::Count(Connection* c) {
  const size_t bytes = c->buffer.size() + c->reply.Owned();
  std::string key = KeyOf(*c);
  if (!c->countedKey.empty() || c->counted) {
    if (const auto it = bytesBy_.find(c->countedKey); it != bytesBy_.end() && (it->second -= c->counted) == 0)
      bytesBy_.erase(it);
  }
  bytes_ = bytes_ - c->counted + bytes;
  c->counted = bytes;
  if (bytes) bytesBy_[key] += bytes;
  c->countedKey = std::move(key);
}

std::unique_ptr<Connection> WaitingRoom::Leave(Connection* c) {
  if (c->watched) epoll_ctl(epoll_, EPOLL_CTL_DEL, c->channel->Socket(), nullptr);
  c->watched = 0;
  if (const auto it = bytesBy_.find(c->countedKey); it != bytesBy_.end() && (it->second -= c->counted) == 0)
    bytesBy_.erase(it);
  bytes_ -= c->counted;
  c->counted = 0;
  if (const auto it = perAddress_.find(c->address); it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
  if (const auto it = perOwner_.find(c->owner); it != perOwner_.end() && --it->second == 0) perOwner_.erase(it);
  const auto it = held_.find(c);
  std::unique_ptr<Connection> owned = std::move(it->second);
  held_.erase(it);
  return owned;
}

void WaitingRoom::Expire(long long now) {
  std::vector<Connection*> due;
  for (const auto& [c, owned] : held_)
    if (now >= c->deadline) due.push_back(c);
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

void WaitingRoom::KeepTotals() {
  const auto trim = [this](const std::unordered_map<std::string, size_t>& counts, size_t bound,
                           const std::function<bool(const Connection&, const std::string&)>& of) {
    for (const std::string& key : Over(counts, bound))
      while (counts.count(key) && counts.at(key) > bound) {
        Connection* least = Least([&](const Connection& c) { return of(c, key); });
        if (!least) break;
        Close(least);
      }
  };
  trim(perAddress_, settings_.perAddress, [](const Connection& c, const std::string& key) { return c.address == key; });
  trim(perOwner_, settings_.perAddress, [](const Connection& c, const std::string& key) { return c.owner == key; });
  for (const std::string& key : Over(bytesBy_, settings_.perOwnerBytes))
    while (bytesBy_.count(key) && bytesBy_.at(key) > settings_.perOwnerBytes)
      Close(Largest([&](const Connection& c) { return c.countedKey == key; }));
  while (held_.size() > settings_.maxConnections) {
    const auto busiest = std::max_element(perAddress_.begin(), perAddress_.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    const std::string address = busiest->first;
    Close(Least([&](const Connection& c) { return c.address == address; }));
  }
  while (bytes_ > settings_.maxBytes && !bytesBy_.empty()) {
    const auto busiest = std::max_element(bytesBy_.begin(), bytesBy_.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    const std::string key = busiest->first;
    Close(Largest([&](const Connection& c) { return c.countedKey == key; }));
  }
}

std::vector<std::string> WaitingRoom::Over(const std::unordered_map<std::string, size_t>& counts, size_t bound) {
  std::vector<std::string> over;
  for (const auto& [key, count] : counts)
    if (count > bound) over.push_back(key);
  return over;
}

// Bytes are freed where they are held: the connection that holds the most goes (a reply its
// client reads slowest, or not at all), the one that has waited longest among equals.
Connection* WaitingRoom::Largest(const std::function<bool(const Connection&)>& among) const {
  Connection* largest = nullptr;
  for (const auto& [c, owned] : held_)
    if (among(*c) && c->counted > 0 &&
        (!largest || c->counted > largest->counted || (c->counted == largest->counted && c->order < largest->order)))
      largest = c;
  return largest;
}

Connection* WaitingRoom::Least(const std::function<bool(const Connection&)>& among) const {
  Connection* least = nullptr;
  for (const auto& [c, owned] : held_) {
    if (!among(*c)) continue;
    if (!least || Cost(c->stage) < Cost(least->stage) ||
        (Cost(c->stage) == Cost(least->stage) && c->order < least->order))
      least = c;
  }
  return least;
}

}  // namespace report_server
