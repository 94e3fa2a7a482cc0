// The test paths (served only under --test-switches) and the switches' changes to replies.
#include "report_server.h"

#include <httplib.h>

#include <map>

#include "connection_guard.h"
#include "reply_forms.h"
#include "server_clock.h"

namespace report_server {

void ReportServer::ApplyAfter(const Switch& s, httplib::Response& res) {
  if (s.malformed == "noresult") res.body = "<message>\r\nno result block\r\n</message>\r\n";
  if (s.malformed == "unterminated") res.body = "<result>\r\nOK\r\n";
  if (s.deflate) {
    res.body = Deflate(res.body);
    res.set_header("Content-Encoding", "deflate");
  }
  if (s.noLength) {
    std::string body = res.body;
    res.body.clear();
    res.set_header("BRELKIN-DATA-LENGTH", std::to_string(body.size()));
    res.set_chunked_content_provider(kReplyType, [body](size_t, httplib::DataSink& sink) {
      sink.write(body.data(), body.size());
      sink.done();
      return true;
    });
  }
  if (s.malformed == "cut") {
    // Announces more than it sends, then drops the connection.
    std::string body = res.body;
    res.body.clear();
    res.set_content_provider(body.size() + 100, kReplyType,
                             [body](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset == 0) sink.write(body.data(), body.size());
                               return offset == 0;
                             });
  }
}

void ReportServer::Echo(const httplib::Request& req, httplib::Response& res) {
  std::string payload = "method=" + req.method + "\r\n";
  for (const auto& [name, value] : req.params) payload += name + "=" + value + "\r\n";
  for (const auto& [name, file] : req.files) {
    if (file.filename.empty()) payload += name + "=" + file.content + "\r\n";
    else payload += "file:" + name + "=" + file.filename + ":" + std::to_string(file.content.size()) + "\r\n";
  }
  payload += "cookie=" + req.get_header_value("Cookie") + "\r\n";
  payload += "authorization=" + req.get_header_value("Authorization") + "\r\n";
  Answer(res, Reply("OK", {}, payload));
}

// Sweeps now, leftovers older than "age" seconds (the server's age when not given).
void ReportServer::Sweep(const httplib::Request& req, httplib::Response& res) {
  const std::string age = req.get_param_value("age");
  const bool given = !age.empty() && age.size() < 10 && age.find_first_not_of("0123456789") == std::string::npos;
  const int removed = SweepLeftovers(given ? std::stoll(age) : options_.leftoverAgeSeconds);
  res.set_content("swept " + std::to_string(removed), "text/plain");
}

void ReportServer::SetSwitch(const httplib::Request& req, httplib::Response& res) {
  std::map<std::string, std::string> fields;
  for (const auto& [name, value] : req.params)
    if (name != "path") fields[name] = value;
  // The server's clock set to another moment, as an administrator may step it.
  if (req.has_param("clock")) SetServerNow(std::atoll(req.get_param_value("clock").c_str()));
  else switches_.Set(req.get_param_value("path"), fields);
  res.set_content("ok", "text/plain");
}

}  // namespace report_server
