#pragma once
// What a server's address names, whatever its spelling: the origin a request goes to, and the
// server a task was installed from (what its folders are named and kept by).
#include <string>

namespace tw::server {

// "scheme://host:port" of an http or https address as a request goes to it (scheme and host
// lower-case, the port written out); "" for a text that is no such address (a connection
// string, a host with characters no host name has, an authority no request would take).
std::string AddressOrigin(const std::string& address);

// The server an address names: its origin and its path without the closing "/" (two servers
// may share a host under two paths); the address as given when it has no origin.
std::string ServerIdentity(const std::string& address);

}  // namespace tw::server
