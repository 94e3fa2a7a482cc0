#pragma once
// A loopback HTTP/1.1 server whose answers a test scripts, for protocol tests that the report
// server program cannot stage: each request (its form fields read from the query, a url-encoded
// or a multipart body) goes to the script, which answers a body (status 200, the connection
// kept alive) or has the connection closed without an answer. Connections are served on one
// thread of the server's own; the script runs there.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tw::testing {

class ScriptedHttpServer {
 public:
  struct Request {
    std::string method, path;  // path without the query
    std::vector<std::pair<std::string, std::string>> fields;  // query, then body, in order
    int connection = 0;  // the number of the connection it came on, from 1
    // The value of the first field of that name, "" when absent; Has tells them apart.
    std::string Field(const std::string& name) const;
    bool Has(const std::string& name) const;
  };
  struct Answer {
    std::string body;
    bool close = false;  // close the connection without answering
  };
  using Script = std::function<Answer(const Request&)>;

  explicit ScriptedHttpServer(Script script);
  // Closes every connection and ends the thread.
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT/".
  std::string url() const;
  // Every request so far, in the order they came.
  std::vector<Request> Requests() const;

  // A reply of the report server's form: "<result>" (and "<message>" when given) blocks, then
  // "<detail>" and the payload.
  static std::string Reply(const std::string& result, const std::string& message = {},
                           const std::string& payload = {});

 private:
  void Serve();

  Script script_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  struct Thread;
  std::unique_ptr<Thread> thread_;
};

}  // namespace tw::testing
