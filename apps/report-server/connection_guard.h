#pragma once
// The report server's connections: each request's head is read under bounds (request_head.h)
// before the HTTP library parses it, a head that breaks them is answered and the connection
// closed, and a connection whose reply says "Connection: close" ends after that reply (a
// refused body is never read as the next request).
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "request_head.h"

namespace httplib {
class Server;
}

namespace report_server {

struct GuardSettings {
  HeadLimits limits;
  // A head (and, where a handler asks, a body) must arrive within this time of its first byte.
  long long headTimeoutMs = 10000;
  // The body and content type of the answer to a refused head of this status.
  std::function<std::string(int status)> refusalBody;
  std::string refusalType;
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
