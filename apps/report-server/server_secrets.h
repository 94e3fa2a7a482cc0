#pragma once
// Secrets the server makes for itself at its first start and keeps in its own folder (0600),
// never built in: a new server has new ones.
#include <string>

namespace report_server {

struct KeptSecret {
  std::string hex;    // the secret as lower-case hex
  bool kept = false;  // whether it is the file's (and outlasts a restart)
};

// The secret of hexDigits lower-case hex digits in the file. When there is none, the one given
// (else a random one) is written there and answered. A file there that cannot be read, or holds
// no such secret, is never written over: the log says so and a random secret serves this run.
KeptSecret KeepSecret(const std::string& file, size_t hexDigits, const std::string& made = {});

// Whether the text is hexDigits lower-case hex digits.
bool IsHexSecret(const std::string& text, size_t hexDigits);

}  // namespace report_server
