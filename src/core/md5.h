#pragma once
// MD5 message digest (RFC 1321) over byte texts and whole files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::core {

using Md5Digest = unsigned char[16];

// Running digest state. Lives on the caller's stack; nothing is allocated.
struct Md5Context {
  uint32_t state[4];
  uint32_t bitsLow;   // message length in bits, low word
  uint32_t bitsHigh;  // carries from the low word
  unsigned char buffer[64];
};

// Sets the initial state, length 0, empty buffer.
void Md5Start(Md5Context& ctx);
// Adds count bytes to the message.
void Md5Add(Md5Context& ctx, const void* bytes, size_t count);
// Pads, writes the 16-byte digest and wipes the context.
void Md5Finish(Md5Context& ctx, Md5Digest out);

// Digest of the text's 8-bit bytes (GBK texts hash as their GBK bytes).
void Md5OfText(std::string_view text, Md5Digest out);
// Digest of a whole file (system path). A file that cannot be opened or read raises an
// Exception instead of answering the digest of nothing; an empty file gives the empty digest.
void Md5OfFile(std::string_view fileName, Md5Digest out);

// 32 lower-case hex digits, two per byte in digest order, high nibble first.
std::string MD5DigestToHex(const Md5Digest digest);

}  // namespace tw::core
