#pragma once
// The device tokens report servers gave this machine's user (see device_token_field.h), per
// server (TRpServer::ServerKey) and account, kept in the plug-in folder in a file only she may
// read or write (0600), so that a later start of the program is heard as her device. A token
// is never written to a log. Without a plug-in folder nothing is kept (each login is heard as
// one of a new device, as with a server that gives no token).
#include <string>
#include <string_view>

namespace tw::server {

// The file the tokens are kept in.
std::string DeviceTokenFile();
// The token kept for the account at the server; "" when none.
std::string KeptDeviceToken(std::string_view serverKey, std::string_view account);
// Keeps the token for the account at the server, in place of the one before; a text that is no
// token (empty, too long, with a blank or a control byte) is not kept. A token that cannot be
// written is let go: the next login is one without.
void KeepDeviceToken(std::string_view serverKey, std::string_view account, std::string_view token);

}  // namespace tw::server
