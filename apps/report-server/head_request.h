#pragma once
// The request a whole head (request line and header lines) makes before any of its body is
// read: method, path and headers, as the HTTP library would parse them, for what is judged on the
// head alone.
#include <string_view>

namespace httplib {
struct Request;
}

namespace report_server {

// Fills the request's method, path (its query left out, percent escapes decoded) and headers.
void ParseHead(std::string_view head, httplib::Request* req);

}  // namespace report_server
