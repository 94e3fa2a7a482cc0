#pragma once
// Device tokens: after a right password the server gives the client a token of the account,
// signed with a key of its own (HMAC-SHA256), which the client keeps and sends with its later
// logins. A token this server signed for that very account shows a device where the account's
// owner logged in before: its attempts are slowed by the token's own failures only, whatever
// strangers do at her address or any (LoginThrottle). The token holds a random id and the
// signature, never the account's name or anything of its password.
//
// The key is made at the server's first start and kept in its folder (0600); removing it makes
// every token given so far worthless (each device then logs in as a new one once).
#include <string>

namespace report_server {

class DeviceTokens {
 public:
  // keyFile: where the signing key is kept; none: a key for this run only.
  explicit DeviceTokens(const std::string& keyFile);
  // A new token of the account.
  std::string Issue(const std::string& account) const;
  // The token's id when the server signed it for the account; empty for any other text.
  std::string Check(const std::string& token, const std::string& account) const;

 private:
  std::string Signature(const std::string& id, const std::string& account) const;
  std::string key_;
};

}  // namespace report_server
