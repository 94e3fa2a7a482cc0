#pragma once
// Test behaviours of the report server, per path: a status code, an HTML error page instead
// of the reply format, a malformed reply, a slow reply, a reply held until released,
// "net busy!", deflate, or Basic authentication, a reply without Content-Length, a redirect; for part uploads a lost part or
// a join status; a reply dropped; for the submit job its part limit and how it ends. Set through "/_test/switch" when the server runs with --test-switches.
// The path "*" holds what concerns the whole server: the form of the job paths' message pairs.
#include <map>
#include <mutex>
#include <string>

namespace report_server {

struct Switch {
  int status = 0;          // answer with this status instead
  bool html = false;       // an HTML error page
  std::string malformed;   // "noresult", "unterminated" or "cut" (a body shorter than announced)
  int slowMs = 0;          // wait before answering
  bool hold = false;       // wait until the switch is released ("hold=false" or "clear=1")
  bool holdAfter = false;  // the same once the request was acted on, before its answer goes
  bool busy = false;       // a failed reply whose message is "net busy!"
  bool deflate = false;    // Content-Encoding: deflate
  std::string auth;        // "user:password": Basic authentication required
  bool noLength = false;   // chunked, the length only in "BRELKIN-DATA-LENGTH"
  std::string redirect;    // answer "302 Found" with this Location
  int lose = -1;           // part uploads: this part is lost on its first arrival
  std::string join;        // part uploads: the join answers this status ("PROCESSING": forever)
  std::string partLimit;   // the submit job's "datafilemaxsize" (5242880 when empty)
  std::string submitEnd;   // the submit job's queries answer this status (and packing ones)
  bool emptyPackage = false;  // a download answers an empty package
  bool shortParts = false;    // a download announces one byte more than its parts hold
  std::string pairs;          // "*": the job replies' pairs as "lines" or "oneline" ("key=value;")
  int drop = 0;               // the next replies of the path, this many, are dropped after the
                              // request was acted on: the connection ends without a byte
  bool holdAfterDrop = false;  // a dropped reply holds the path's next requests (hold) until released
  std::string dropAct;         // only the requests whose "act" is this have their replies dropped
  bool older = false;  // "*": a server from before publications were named by their packages: its
                       // task list names no package digest, and an upload's publication is not judged
};

class Switches {
 public:
  // Sets the fields given (as the form sends them) for a path; "clear" removes the path's.
  void Set(const std::string& path, const std::map<std::string, std::string>& fields);
  Switch For(const std::string& path) const;
  // Whether the path's next reply (to a request of that "act") is dropped; counts it.
  bool TakeDrop(const std::string& path, const std::string& act);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Switch> byPath_;
};

}  // namespace report_server
