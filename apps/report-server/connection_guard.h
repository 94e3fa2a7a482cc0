#pragma once
// The report server's connections: each request's head is read under bounds (request_head.h)
// before the HTTP library parses it, a head that breaks them is answered and the connection
// closed. Heads are read, and kept-alive connections wait for their next request, in one
// waiting room (waiting_room.h): an answering thread is taken only by a request whose head has
// come whole. A reply after which the connection ends says "Connection: close": one the library
// gave before it read all of its request (a refused head, a body left unread or cut short), one
// a handler ends, one that says so itself. What is left unread is never read as the next
// request.
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "request_head.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace report_server {

struct GuardSettings {
  HeadLimits limits;
  // A head (and, where a handler asks, a body) must arrive within this time of its first byte.
  long long headTimeoutMs = 10000;
  // The body and content type of the answer to a refused head of this status.
  std::function<std::string(int status)> refusalBody;
  std::string refusalType;
  // A reply waits at most this long for the client to take any more of it: a slow reader is
  // served however long the whole reply takes, a stalled one is cut.
  long long stallTimeoutMs = 5000;
  // Threads answering requests whose heads came whole.
  size_t workerThreads = 64;
  // Connections waiting for a head (or, kept alive, for their next request) from one client
  // address, and from all; and the bytes of heads they hold in all. Past a bound the
  // connection that has waited longest (of that address, or of the address with the most) is
  // closed.
  size_t connectionsPerAddress = 256;
  size_t waitingConnections = 4096;
  size_t waitingHeadBytes = 64u << 20;
  // A body stated this long or shorter is read before a thread is taken, within the head time.
  size_t waitingBodyBytes = 8192;
  // Called with every reply before its head is written (the server's post-routing handler;
  // the guard keeps that place for itself).
  std::function<void(const httplib::Request&, httplib::Response&)> beforeReply;
};

// An HTTP server, or HTTPS with a certificate and key file, whose connections are guarded.
std::unique_ptr<httplib::Server> MakeGuardedServer(const GuardSettings& settings, const std::string& certFile,
                                                   const std::string& keyFile);

// From a handler, for the request being answered on this thread: the connection ends after the
// reply.
void CloseAfterReply();
// From a handler: the rest of this request's body must come within the head time limit.
void LimitBodyTime();

// The HTTP date of a moment ("Tue, 15 Dec 2026 04:16:07 GMT").
std::string HttpDate(std::time_t when);

}  // namespace report_server
