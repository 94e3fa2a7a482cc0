/*
 * Issues and checks tokens without storing them: the signature is computed again from the token's
 * id and the account the caller names, then compared. A token of another account, or one signed
 * with another key, therefore fails like any malformed text, with an empty result.
 */
#include "device_tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string_view>

#include "random_ids.h"
#include "server_secrets.h"

namespace report_server {
namespace {

// "1." then the id (32 hex digits), "." and the signature (64 hex digits).
constexpr std::string_view kForm = "1.";
constexpr size_t kIdDigits = 32, kSignatureDigits = 64;

}  // namespace

DeviceTokens::DeviceTokens(const std::string& keyFile)
    : key_(keyFile.empty() ? RandomHex(32) : KeepSecret(keyFile, 64).hex) {}

std::string DeviceTokens::Signature(const std::string& id, const std::string& account) const {
  // The account after a byte no id holds.
  const std::string text = std::string(kForm) + id + '\0' + account;
  // SHA-256 gives 32 bytes, written as 64 lowercase digits, high half first: 0x3f becomes "3f".
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), digest, &size);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

std::string DeviceTokens::Issue(const std::string& account) const {
  const std::string id = RandomHex(kIdDigits / 2);
  return std::string(kForm) + id + "." + Signature(id, account);
}

std::string DeviceTokens::Check(const std::string& token, const std::string& account) const {
  // The length must be 2 + 32 + 1 + 64 = 99, tested first so that the dot at index 34 and the 64
  // signature digits from index 35 lie inside the token.
  if (token.size() != kForm.size() + kIdDigits + 1 + kSignatureDigits || token.compare(0, kForm.size(), kForm) != 0 ||
      token[kForm.size() + kIdDigits] != '.')
    return {};
  const std::string id = token.substr(kForm.size(), kIdDigits);
  if (!IsHexSecret(id, kIdDigits)) return {};
  const std::string signature = Signature(id, account);
  // Compared in a time that tells nothing of where they differ.
  if (CRYPTO_memcmp(signature.data(), token.data() + kForm.size() + kIdDigits + 1, kSignatureDigits) != 0) return {};
  return id;
}

}  // namespace report_server
