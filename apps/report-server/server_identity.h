#pragma once
// Who the server is, whatever address reaches it: an id made once and kept in its folder, told on
// every reply (kServerIdentityHeader), so that a client knows a server by what it says it is.
// The id names the folder it was made in: a copy of the folder (another server started from it)
// makes an id of its own.
#include <string>

namespace report_server {

inline constexpr const char* kServerIdentityHeader = "Tallyweir-Server";

// The server's id for its folder root: the one kept there ("server-id"), made and kept anew when
// there is none or it was made in another folder. Where it cannot be kept it is made for this run
// only, and the server is then another one at its next start.
std::string ServerIdentity(const std::string& root);

}  // namespace report_server
