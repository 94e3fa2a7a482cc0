#pragma once
// The device token, shared by the program and the report server: after a right password at
// login the server's reply option names a token of the account under this key; the program
// keeps it (per server and account) and sends it under the same field with later logins, so
// that the server hears her device whatever strangers send. A server that gives none (an older
// one) is logged in to as before; a token a server does not know counts as none there.
namespace tw::server {

inline constexpr const char* kDeviceTokenField = "devicetoken";

}  // namespace tw::server
