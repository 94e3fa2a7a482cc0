// Request bodies: judged on the head before a byte is read, then read into the request's fields.
#include "report_server.h"

#include <httplib.h>

#include <memory>

#include "connection_guard.h"
#include "head_request.h"
#include "reply_forms.h"
#include "request_fields.h"
#include "request_head.h"

namespace report_server {

bool ReportServer::RefuseBody(const httplib::Request& req, httplib::Response& res) {
  const std::string path = req.path.empty() ? std::string() : req.path.substr(1);
  // Any transfer coding (the library takes "chunked" in any case) leaves the length unknown.
  const bool coded = req.has_header("Transfer-Encoding");
  const std::string declared = req.get_header_value("Content-Length");
  const bool number = !declared.empty() && declared.size() < 19 &&
                      declared.find_first_not_of("0123456789") == std::string::npos;
  const unsigned long long length = number ? std::stoull(declared) : 0;
  if (!coded && number && length == 0) return false;  // nothing to read
  // The library reads the body of these methods, without a length up to the connection's end;
  // the body of any other stays unread, and must not be read as the next request.
  const bool bodyRead = req.method == "POST" || req.method == "PUT" || req.method == "PATCH" ||
                        req.method == "DELETE" || req.method == "PRI";
  if (!bodyRead) {
    if (coded || !declared.empty()) CloseAfterReply();
    return false;
  }
  auto refuse = [&](int status, const std::string& text) {
    res.status = status;
    // The body stays unread: the client must not send another request on this connection, and
    // what it sends of the body still is read away after the reply, whatever the client asked.
    res.set_header("Connection", "close");
    CloseAfterReply();
    Answer(res, Reply("FAIL", Failure(path, text)));
    return true;
  };
  // A path that needs a session refuses a body without one before a byte of it is read,
  // whether its client waits to be told to go on or not.
  bool session = false;
  try {
    session = FindSession(req).has_value();
  } catch (const Refusal& refused) {
    return refuse(200, refused.what());
  }
  if (!session && !IsOpenPath(path)) return refuse(200, kNoSession);
  // A body of unknown length cannot be held to a limit before it is read.
  if (coded || !number) return refuse(411, "请求没有给出数据长度!");
  if (length > BodyLimit(path, session, req.get_header_value("Content-Type"))) return refuse(413, "请求数据过大!");
  return false;
}

size_t ReportServer::BodyLimit(const std::string& path, bool session, const std::string& type) const {
  if (!session && !IsOpenPath(path)) return 0;
  // The test paths (served only under --test-switches) echo large bodies without a session.
  if (!session && path.rfind("_test/", 0) != 0) return Options::kOpenFormBytes;
  const bool form = type.rfind("application/x-www-form-urlencoded", 0) == 0 || type == kLargeFormType;
  return form ? options_.maxFormBytes : options_.maxBodyBytes;
}

size_t ReportServer::BodyAllowed(std::string_view head, std::string* owner, std::shared_ptr<void>* held) {
  // A head that names no session and states no body (a skin's GET) takes nothing, and is not
  // parsed for it.
  if (!HeaderValue(head, head.size(), "cookie") && !HeaderValue(head, head.size(), "content-length")) return 0;
  httplib::Request req;
  ParseHead(head, &req);
  std::optional<Session> session;
  try {
    session = FindSession(req);
  } catch (const Refusal&) {
    return 0;  // refused on its head
  }
  if (session) *owner = session->userId;
  const std::string path = req.path.empty() ? std::string() : req.path.substr(1);
  // An upload goes from its head until it is stored or refused: while its body is still coming
  // or waits for a thread, a question about its outcome waits for it too.
  if (session && IsUploadPath(path)) *held = std::make_shared<UploadsGoing::Guard>(uploadsGoing_, session->userId);
  // Only a body the server reads whole (see RefuseBody) is taken.
  if (req.has_header("Transfer-Encoding")) return 0;
  return BodyLimit(path, session.has_value(), req.get_header_value("Content-Type"));
}

bool ReportServer::TakeBody(const httplib::Request& request, httplib::Response& res,
                            const httplib::ContentReader& reader) {
  auto& req = const_cast<httplib::Request&>(request);
  const std::string path = req.path.substr(1);
  // Without the session the path needs, the body is read away unkept: the client hears the
  // refusal on a connection that stays usable.
  std::string refusal;
  try {
    if (!IsOpenPath(path) && !FindSession(req)) refusal = kNoSession;
  } catch (const Refusal& refused) {
    refusal = refused.what();
  }
  const bool refused = !refusal.empty();
  bool read = false;
  if (req.is_multipart_form_data()) {
    std::vector<httplib::MultipartFormData> items;
    read = reader(
        [&](const httplib::MultipartFormData& item) {
          if (!refused) items.push_back(item);
          return true;
        },
        [&](const char* data, size_t size) {
          if (!refused && !items.empty()) items.back().content.append(data, size);
          return true;
        });
    for (httplib::MultipartFormData& item : items) req.files.emplace(item.name, std::move(item));
  } else {
    read = reader([&](const char* data, size_t size) {
      if (!refused) req.body.append(data, size);
      return true;
    });
  }
  if (read && refused) Answer(res, Reply("FAIL", Failure(path, refusal)));
  return read && !refused;
}

bool ReportServer::IsUploadPath(const std::string& path) {
  return path == "client/uploaddata.jsp" || path == "client/uploaddata.do";
}

std::string ReportServer::UploadAccount(const std::string& path, const httplib::Request& req) {
  if (!IsUploadPath(path)) return {};
  std::optional<Session> session = FindSession(req);
  return session ? session->userId : std::string();
}

}  // namespace report_server
