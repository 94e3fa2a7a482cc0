/*
 * Answers HTTP requests on a loopback port with one canned reply, and builds and mutates such
 * replies. The first call of Get opens the listening socket and starts a detached thread that
 * takes connections one at a time: it reads a request to its end, sends a copy of the reply and
 * closes. The reply is shared between the caller's thread and the serving one under the mutex, so
 * SetReply has to come before the client's request.
 */
#include "reply_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "fuzz_runner.h"

namespace tw::fuzz {

ReplyServer& ReplyServer::Get() {
  static ReplyServer* server = new ReplyServer;
  return *server;
}

ReplyServer::ReplyServer() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd_, 16);
  socklen_t len = sizeof a;
  // The address was bound with port 0, so the system picked a free port; it is read back here for
  // Url().
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  std::thread([this] { Serve(); }).detach();
}

std::string ReplyServer::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void ReplyServer::SetReply(std::string reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  reply_ = std::move(reply);
}

void ReplyServer::Serve() {
  for (;;) {
    int c = accept(fd_, nullptr, nullptr);
    if (c < 0) continue;
    timeval tv{2, 0};
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string request;
    char buf[65536];
    size_t headEnd = std::string::npos;
    size_t need = 0;
    for (;;) {
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, size_t(n));
      if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
        size_t cl = request.find("Content-Length:");
        if (cl == std::string::npos) cl = request.find("content-length:");
        // The 15 skips the header name and its colon; a match past headEnd lies in the body and
        // does not count. With headEnd 40 and a length of 10, need is 54 bytes.
        need = headEnd + 4 + (cl != std::string::npos && cl < headEnd ? strtoul(request.c_str() + cl + 15, nullptr, 10) : 0);
      }
      if (headEnd != std::string::npos && request.size() >= need) break;
    }
    std::string reply;
    {
      // Copied under the lock, so a slow send does not hold up SetReply.
      std::lock_guard<std::mutex> lock(mutex_);
      reply = reply_;
    }
    size_t done = 0;
    while (done < reply.size()) {
      ssize_t n = send(c, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += size_t(n);
    }
    shutdown(c, SHUT_WR);
    close(c);
  }
}

std::string HttpReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=GBK\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string ServerReply(const std::string& result, const std::string& payload,
                        const std::string& option) {
  std::string s = "<result>\r\n" + result + "\r\n</result>\r\n";
  if (!option.empty()) s += "<option>\r\n" + option + "\r\n</option>\r\n";
  return s + "<detail>\r\n" + payload;
}

std::string MutateReplyBody(const std::string& reply, uint64_t& random) {
  size_t head = reply.find("\r\n\r\n");
  if (head == std::string::npos) return MutateBytes(reply, {reply}, random);
  std::string body = reply.substr(head + 4);
  return HttpReply(MutateBytes(body, {body}, random));
}

}  // namespace tw::fuzz
