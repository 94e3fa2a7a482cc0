/*
 * Keeps login tokens in a small text file, one line per server and account. Saving reads the whole
 * file, replaces one entry and writes everything back; looking up reads the file afresh, so no
 * copy stays in memory. Both run under one mutex, which keeps threads from losing each other's
 * entries.
 */
#include "server/device_tokens.h"

#include <map>
#include <mutex>
#include <sstream>

#include "core/plugin_folder.h"
#include "platform/vcl/root_files.h"

namespace tw::server {
namespace {

constexpr std::string_view kHead = "# device tokens: server and account (hex), then the token\n";
constexpr size_t kLongestToken = 512;

std::mutex tokensMutex;

// Two digits per byte, "ab" giving "6162", so no blank or line break of a name can disturb the
// file's format.
std::string Hex(std::string_view text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

bool IsToken(std::string_view token) {
  if (token.empty() || token.size() > kLongestToken) return false;
  for (unsigned char c : token)
    if (c <= ' ' || c >= 0x7f) return false;
  return true;
}

// "hex(server) hex(account)" -> token, as the file holds them now.
using Tokens = std::map<std::string, std::string>;

Tokens ReadTokens(const std::string& file) {
  Tokens tokens;
  std::string bytes;
  if (!vcl::TryReadRootFile(file, &bytes)) return tokens;
  std::istringstream lines(bytes);
  for (std::string line; std::getline(lines, line);) {
    // The last blank ends the key: the key contains a blank itself, while a token has none.
    const size_t last = line.rfind(' ');
    if (line.empty() || line[0] == '#' || last == std::string::npos) continue;
    tokens[line.substr(0, last)] = line.substr(last + 1);
  }
  return tokens;
}

std::string Entry(std::string_view serverKey, std::string_view account) {
  return Hex(serverKey) + " " + Hex(account);
}

}  // namespace

std::string DeviceTokenFile() { return core::GetPluginFolder() + "device_tokens"; }

std::string KeptDeviceToken(std::string_view serverKey, std::string_view account) {
  std::lock_guard<std::mutex> lock(tokensMutex);
  try {
    const Tokens tokens = ReadTokens(DeviceTokenFile());
    const auto it = tokens.find(Entry(serverKey, account));
    // Checked again on reading, since the file may have been changed by hand; a token with a
    // trailing CR, for instance, counts as none.
    return it == tokens.end() || !IsToken(it->second) ? std::string() : it->second;
  } catch (const std::exception&) {
    return {};  // no plug-in folder: nothing kept
  }
}

void KeepDeviceToken(std::string_view serverKey, std::string_view account, std::string_view token) {
  if (!IsToken(token)) return;
  std::lock_guard<std::mutex> lock(tokensMutex);
  try {
    const std::string file = DeviceTokenFile();
    // What another program of hers kept meanwhile stays.
    Tokens tokens = ReadTokens(file);
    // Replaces the entry for this pair or adds it; the others are written back as read.
    tokens[Entry(serverKey, account)] = token;
    std::string text(kHead);
    for (const auto& [entry, kept] : tokens) text += entry + " " + kept + "\n";
    vcl::WritePrivateRootFile(file, text);
  } catch (const std::exception&) {
    // Not kept: the next login is heard as one of a new device.
  }
}

}  // namespace tw::server
