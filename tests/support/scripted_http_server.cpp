/*
 * Plays an HTTP server on a loopback port whose answers come from a function the test supplies.
 * One background thread polls the listener, the open connections and a wake pipe, cuts whole
 * requests out of each connection's buffer, parses their fields, records them and then asks the
 * script for the answer. The record is shared with the test's thread under a mutex. The destructor
 * writes to the wake pipe to end the loop, and joins the thread before it closes the descriptors.
 */
#include "support/scripted_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace tw::testing {
namespace {

// Undoes form encoding: "a%20b+c" becomes "a b c". A percent sign without two characters after it
// is kept as it stands.
std::string Decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits before decoding, so an encoded "&" or "=" stays inside its value. "a=1&&b" gives a with
// "1" and b with an empty value; the empty pair between them is dropped.
void AddEncodedFields(const std::string& text, ScriptedHttpServer::Request* r) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t amp = text.find('&', pos);
    if (amp == std::string::npos) amp = text.size();
    const std::string pair = text.substr(pos, amp - pos);
    const size_t eq = pair.find('=');
    if (!pair.empty())
      r->fields.emplace_back(Decode(pair.substr(0, eq)), eq == std::string::npos ? "" : Decode(pair.substr(eq + 1)));
    pos = amp + 1;
  }
}

// The parts of a multipart body: each part's name and content (a file's content for a file).
void AddMultipartFields(const std::string& body, const std::string& boundary, ScriptedHttpServer::Request* r) {
  const std::string delimiter = "--" + boundary;
  size_t pos = body.find(delimiter);
  while (pos != std::string::npos) {
    pos += delimiter.size();
    // Two dashes right after the delimiter mark the end of the body.
    if (body.compare(pos, 2, "--") == 0) break;
    const size_t headEnd = body.find("\r\n\r\n", pos);
    if (headEnd == std::string::npos) break;
    const std::string head = body.substr(pos, headEnd - pos);
    // The search starts right after the blank line, so an empty part is found too, with a content
    // of length 0. The line break before the delimiter belongs to the delimiter, not to the
    // content.
    const size_t next = body.find("\r\n" + delimiter, headEnd + 4);
    if (next == std::string::npos) break;
    const size_t at = head.find("name=\"");
    if (at != std::string::npos)
      r->fields.emplace_back(head.substr(at + 6, head.find('"', at + 6) - at - 6),
                             body.substr(headEnd + 4, next - headEnd - 4));
    // Skips only the line break, so that pos stands on the next delimiter as the loop expects.
    pos = next + 2;
  }
}

// Compares at each line break without regard to case, as HTTP header names require. The request
// line comes first in head, so every header has a line break before it. A missing header gives an
// empty string.
std::string HeaderValue(const std::string& head, const char* name) {
  const std::string key = std::string("\r\n") + name + ":";
  size_t at = 0;
  for (; (at = head.find("\r\n", at)) != std::string::npos; at += 2)
    if (strncasecmp(head.c_str() + at, key.c_str(), key.size()) == 0) break;
  if (at == std::string::npos) return {};
  size_t start = at + key.size();
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

void WriteAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that has
    // gone into an error return instead of a SIGPIPE that would end the test program.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

// Must be joined before it is destroyed: destroying a std::thread that is still joinable ends the
// program.
struct ScriptedHttpServer::Thread {
  std::thread thread;
};

// The first field of that name wins. A missing field and an empty one both give an empty string;
// Has tells them apart.
std::string ScriptedHttpServer::Request::Field(const std::string& name) const {
  for (const auto& [n, v] : fields)
    if (n == name) return v;
  return {};
}

bool ScriptedHttpServer::Request::Has(const std::string& name) const {
  for (const auto& field : fields)
    if (field.first == name) return true;
  return false;
}

ScriptedHttpServer::ScriptedHttpServer(Script script) : script_(std::move(script)) {
  // The port in the zeroed address is 0, so the system picks a free one at bind, and getsockname
  // reads it back.
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe(wake_) != 0)
    throw std::runtime_error("scripted server: no loopback socket");
  port_ = ntohs(address.sin_port);
  thread_ = std::make_unique<Thread>();
  // Started last, since Serve uses the listener and the wake pipe from its first step.
  thread_->thread = std::thread([this] { Serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
  const char stop = 1;
  // Without this byte the thread could stay in poll forever and the join below would hang, so a
  // failed write aborts.
  if (::write(wake_[1], &stop, 1) != 1) std::abort();
  thread_->thread.join();
  for (int fd : {listener_, wake_[0], wake_[1]}) ::close(fd);
}

std::string ScriptedHttpServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

// Gives a copy taken under the lock, so the caller can go through it while the server keeps
// recording.
std::vector<ScriptedHttpServer::Request> ScriptedHttpServer::Requests() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return requests_;
}

// The message block is left out when message is empty. The detail block is opened but not closed:
// the payload runs to the end of the reply.
std::string ScriptedHttpServer::Reply(const std::string& result, const std::string& message,
                                      const std::string& payload) {
  std::string reply = "<result>\r\n" + result + "\r\n</result>\r\n";
  if (!message.empty()) reply += "<message>\r\n" + message + "\r\n</message>\r\n";
  return reply + "<detail>\r\n" + payload;
}

void ScriptedHttpServer::Serve() {
  struct Connection {
    int fd, number;
    std::string buffer;
  };
  std::vector<Connection> connections;
  int opened = 0;
  for (;;) {
    // Rebuilt on each round: entries 0 and 1 are fixed, and entry i from 2 on belongs to
    // connections[i - 2].
    std::vector<pollfd> polled{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const Connection& c : connections) polled.push_back({c.fd, POLLIN, 0});
    if (::poll(polled.data(), polled.size(), -1) < 0) continue;
    if (polled[0].revents) break;
    if (polled[1].revents & POLLIN) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      // Goes to the end of the list, so the indexes of this round still match; the new connection
      // is polled from the next round on. Numbers start at 1 and are not reused, which lets a test
      // see whether a client kept its connection.
      if (fd >= 0) connections.push_back({fd, ++opened, {}});
    }
    for (size_t i = 2; i < polled.size(); ++i) {
      if (!polled[i].revents) continue;
      Connection& c = connections[i - 2];
      char block[65536];
      const ssize_t n = ::recv(c.fd, block, sizeof block, 0);
      // The peer's close (0) and an error (negative) both end the connection.
      bool closing = n <= 0;
      if (n > 0) c.buffer.append(block, static_cast<size_t>(n));
      // Every whole request in the buffer, in turn.
      for (size_t headEnd; !closing && (headEnd = c.buffer.find("\r\n\r\n")) != std::string::npos;) {
        // Keeps the line break of the last header, so each header line in head is complete.
        const std::string head = c.buffer.substr(0, headEnd + 2);
        const size_t bodyLength = std::strtoul(HeaderValue(head, "Content-Length").c_str(), nullptr, 10);
        // The body has not fully arrived; the buffer stays untouched until more bytes come.
        // Without a Content-Length the length is 0.
        if (c.buffer.size() < headEnd + 4 + bodyLength) break;
        const std::string body = c.buffer.substr(headEnd + 4, bodyLength);
        // Takes out exactly one request; what remains is the start of the next one on the same
        // connection.
        c.buffer.erase(0, headEnd + 4 + bodyLength);
        Request r;
        r.connection = c.number;
        const size_t blank = head.find(' ');
        r.method = head.substr(0, blank);
        // "POST /a?x=1 HTTP/1.1" gives the target "/a?x=1", from which come the path "/a" and the
        // field x. Query fields thus stand before those of the body.
        const std::string target = head.substr(blank + 1, head.find(' ', blank + 1) - blank - 1);
        const size_t query = target.find('?');
        r.path = target.substr(0, query);
        if (query != std::string::npos) AddEncodedFields(target.substr(query + 1), &r);
        const std::string type = HeaderValue(head, "Content-Type");
        const size_t boundary = type.find("boundary=");
        if (boundary != std::string::npos) {
          std::string mark = type.substr(boundary + 9);
          mark = mark.substr(0, mark.find(';'));
          AddMultipartFields(body, mark, &r);
        } else {
          AddEncodedFields(body, &r);
        }
        {
          std::lock_guard<std::mutex> guard(mutex_);
          // Recorded before the script runs and the answer goes out, so a client that has its
          // answer can count on finding its request here.
          requests_.push_back(r);
        }
        // Runs on the server's thread with the mutex released, so the script may call Requests,
        // but it must guard data it shares with the test. Other connections wait until it returns.
        const Answer answer = script_(r);
        if (answer.close) {
          // The client gets no reply at all, and further requests in the buffer are dropped.
          closing = true;
          break;
        }
        WriteAll(c.fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                           std::to_string(answer.body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + answer.body);
      }
      if (closing) {
        ::close(c.fd);
        // Only marks the entry; removing it inside the loop would shift the indexes that tie
        // connections to polled.
        c.fd = -1;
      }
    }
    std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
  }
  for (const Connection& c : connections) ::close(c.fd);
}

}  // namespace tw::testing
