/*
 * Gives back the secret a file holds, or makes one and stores it there. KeepSecret branches on
 * what ReadFileIfThere does: a throw or damaged text leads to a random secret for this run with
 * the file left alone, and only a missing file leads to a write. Failed reads and writes are
 * logged, and the caller learns of them from kept.
 */
#include "server_secrets.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "random_ids.h"
#include "server_files.h"

namespace report_server {

bool IsHexSecret(const std::string& text, size_t hexDigits) {
  return text.size() == hexDigits && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

KeptSecret KeepSecret(const std::string& file, size_t hexDigits, const std::string& made) {
  std::optional<std::string> text;
  try {
    text = ReadFileIfThere(file);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the secret cannot be read, one for this run only: %s\n", e.what());
    // Two digits a byte: 64 digits take 32 bytes, so hexDigits must be even.
    return {RandomHex(hexDigits / 2), false};
  }
  if (text) {
    if (!text->empty() && text->back() == '\n') text->pop_back();
    if (IsHexSecret(*text, hexDigits)) return {*text, true};
    std::fprintf(stderr, "the secret is damaged, kept as it is, one for this run only: %s\n", file.c_str());
    return {RandomHex(hexDigits / 2), false};
  }
  KeptSecret secret{IsHexSecret(made, hexDigits) ? made : RandomHex(hexDigits / 2), false};
  try {
    // Written beside and renamed over: a new file of the owner's only (0600).
    WriteFileAtomic(file, secret.hex + "\n");
    // Reached only when the write did not throw; otherwise the same secret is answered with kept
    // still false.
    secret.kept = true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the secret cannot be kept, one for this run only: %s\n", e.what());
  }
  return secret;
}

}  // namespace report_server
