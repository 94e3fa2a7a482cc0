#pragma once
// A loopback HTTP server for the targets that fuzz what the client makes of the report server's
// replies: it answers every request with the reply last set, whatever was asked.
#include <mutex>
#include <string>

namespace tw::fuzz {

class ReplyServer {
 public:
  // Made once per process and never destroyed: its thread serves until the process ends.
  static ReplyServer& Get();
  // "http://127.0.0.1:<port>/"
  std::string Url() const;
  void SetReply(std::string reply);

 private:
  ReplyServer();
  void Serve();
  int fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string reply_;
};

// A whole HTTP answer around the body, with its true length.
std::string HttpReply(const std::string& body);
// The report server's reply form: result block, optional option block, then the payload.
std::string ServerReply(const std::string& result, const std::string& payload,
                        const std::string& option = {});
// Mutates the body of an HTTP answer and gives it its true length again, so that the reply
// parsers behind the HTTP layer are reached.
std::string MutateReplyBody(const std::string& reply, uint64_t& random);

}  // namespace tw::fuzz
