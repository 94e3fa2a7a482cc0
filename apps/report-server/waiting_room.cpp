#include "waiting_room.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace report_server {

namespace {

// How often deadlines are looked at.
constexpr long long kSweepMs = 50;
constexpr size_t kMostLingered = 256u << 10;

uint32_t EpollEvents(short events) {
  return (events & POLLIN ? EPOLLIN : 0u) | (events & POLLOUT ? EPOLLOUT : 0u);
}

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
void WaitingRoom::Return(std::unique_ptr<Connection> connection) { Hand(std::move(connection), Connection::Stage::kIdle); }
void WaitingRoom::Linger(std::unique_ptr<Connection> connection) { Hand(std::move(connection), Connection::Stage::kLinger); }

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
    for (std::unique_ptr<Connection>& connection : incoming) {
      const std::string address = connection->address;
      Enter(std::move(connection));
      KeepBounds(address);
    }
    KeepBounds({});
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
  held_.emplace(c, std::move(connection));
  ++perAddress_[c->address];
  Count(c);
  const long long now = MonotonicMs();
  switch (c->stage) {
    case Connection::Stage::kHandshake:
    case Connection::Stage::kHead: c->deadline = now + settings_.headTimeoutMs; break;
    case Connection::Stage::kIdle: c->deadline = now + settings_.idleTimeoutMs; break;
    case Connection::Stage::kLinger: StartLinger(c); return;
  }
  c->scan = HeadScan();
  c->whole = 0;
  Advance(c);
}

void WaitingRoom::Advance(Connection* c) {
  if (c->stage == Connection::Stage::kHandshake) {
    switch (c->channel->Open()) {
      case Channel::Handshake::kDone:
        c->stage = Connection::Stage::kHead;
        c->deadline = MonotonicMs() + settings_.headTimeoutMs;
        break;
      case Channel::Handshake::kWaiting: Watch(c, c->channel->Wants()); return;
      case Channel::Handshake::kFailed: Close(c); return;
    }
  }
  if (c->stage == Connection::Stage::kLinger) {
    char sink[4096];
    for (;;) {
      const ssize_t n = c->channel->ReadNow(sink, sizeof sink);
      if (n == Channel::kWouldBlock) return Watch(c, c->channel->Wants());
      if (n <= 0 || (c->drained += static_cast<size_t>(n)) >= kMostLingered) return Close(c);
    }
  }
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
          // A client that waits to be told to go on sends its body only after the head's answer.
          const std::optional<size_t> body = StatedLength(c->buffer, c->headSize);
          const bool waits = HeaderValue(c->buffer, c->headSize, "expect").has_value();
          c->whole = c->headSize + (body && *body <= settings_.smallBody && !waits ? *body : 0);
        }
      }
      if (c->whole != 0 && c->buffer.size() >= c->whole) {
        settings_.ready(Leave(c));
        return;
      }
    }
    const size_t had = c->buffer.size();
    const size_t most = std::max(settings_.limits.maxHeadBytes + 1, c->whole);
    c->buffer.resize(had + std::min(kHeadReadChunk, most - had));
    const ssize_t n = c->channel->ReadNow(c->buffer.data() + had, c->buffer.size() - had);
    c->buffer.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n > 0) {
      Count(c);
      continue;
    }
    if (n == Channel::kWouldBlock) return Watch(c, c->channel->Wants());
    if (had == 0) return Close(c);  // the client ended, or broke off, between requests
    return Refuse(c, HeadOutcome::kFailed);
  }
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
  bytes_ = bytes_ - c->counted + c->buffer.size();
  c->counted = c->buffer.size();
}

std::unique_ptr<Connection> WaitingRoom::Leave(Connection* c) {
  if (c->watched) epoll_ctl(epoll_, EPOLL_CTL_DEL, c->channel->Socket(), nullptr);
  c->watched = 0;
  bytes_ -= c->counted;
  c->counted = 0;
  if (const auto it = perAddress_.find(c->address); it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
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
    // A body too slow is a request cut short.
    if (c->stage == Connection::Stage::kHead) Refuse(c, c->whole ? HeadOutcome::kFailed : HeadOutcome::kTimedOut);
    else Close(c);
  }
}

void WaitingRoom::KeepBounds(const std::string& address) {
  if (!address.empty())
    while (perAddress_.count(address) && perAddress_[address] > settings_.perAddress) Close(LongestWaiting(address));
  while (held_.size() > settings_.maxConnections || bytes_ > settings_.maxHeadBytes) {
    const auto busiest = std::max_element(perAddress_.begin(), perAddress_.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    Close(LongestWaiting(busiest->first));
  }
}

Connection* WaitingRoom::LongestWaiting(const std::string& address) const {
  Connection* longest = nullptr;
  for (const auto& [c, owned] : held_)
    if (c->address == address && (!longest || c->order < longest->order)) longest = c;
  return longest;
}

}  // namespace report_server
