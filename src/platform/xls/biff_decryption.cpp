/*
 * Opens a workbook stream in place when it was encrypted with RC4 under the default password. The
 * records are walked until the one that announces encryption; its salt and the password give a
 * base key, and its verifier shows whether that key fits. Only then are the bodies of the records
 * after it XORed with the key stream, while their four-byte headers are read as they stand. The
 * answers kNone and kOwnPassword leave the stream as it was.
 */
#include "platform/xls/biff_decryption.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/xls/biff_records.h"

namespace xls {
namespace {

constexpr uint16_t kFilePass = 0x002F, kBof = 0x0809, kBoundSheet = 0x0085, kInterfaceHdr = 0x00E1,
                   kUsrExcl = 0x0194, kFileLock = 0x0195, kRrdInfo = 0x0196, kRrdHead = 0x0138;
constexpr size_t kBlockBytes = 1024;
// The password Excel encrypts a book with when the user gave none (its structure protected).
constexpr std::u16string_view kDefaultPassword = u"VelvetSweatshop";

using Digest = std::array<uint8_t, 16>;

Digest Md5(const void* bytes, size_t size) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_MD5);
  g_checksum_update(sum, static_cast<const guchar*>(bytes), static_cast<gssize>(size));
  Digest digest{};
  gsize length = digest.size();
  g_checksum_get_digest(sum, digest.data(), &length);
  g_checksum_free(sum);
  return digest;
}

class Rc4 {
 public:
  explicit Rc4(const Digest& key) {
    for (int i = 0; i < 256; ++i) s_[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
      // The sum must wrap at 256, hence the cast; the 16 key bytes repeat across the 256 steps.
      j = static_cast<uint8_t>(j + s_[i] + key[static_cast<size_t>(i) % key.size()]);
      std::swap(s_[i], s_[j]);
    }
  }
  uint8_t Next() {
    ++i_;
    j_ = static_cast<uint8_t>(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    return s_[static_cast<uint8_t>(s_[i_] + s_[j_])];
  }

 private:
  uint8_t s_[256];
  uint8_t i_ = 0, j_ = 0;
};

// RC4 keyed per block of 1024 stream bytes from the password and the record's salt.
class BlockCipher {
 public:
  BlockCipher(std::u16string_view password, const uint8_t* salt) {
    std::string utf16;
    for (char16_t c : password) {
      utf16 += static_cast<char>(c & 0xFF);
      utf16 += static_cast<char>(c >> 8);
    }
    const Digest h0 = Md5(utf16.data(), utf16.size());
    std::string buffer;
    // Sixteen rounds of 5 + 16 bytes give 336 bytes to hash.
    for (int i = 0; i < 16; ++i) {
      buffer.append(reinterpret_cast<const char*>(h0.data()), 5);
      buffer.append(reinterpret_cast<const char*>(salt), 16);
    }
    const Digest h1 = Md5(buffer.data(), buffer.size());
    std::memcpy(base_, h1.data(), 5);
  }
  Rc4 ForBlock(uint32_t block) const {
    uint8_t input[9];
    std::memcpy(input, base_, 5);
    // The block number goes in low byte first, after the five base bytes: block 258 adds 2, 1, 0,
    // 0.
    for (int i = 0; i < 4; ++i) input[5 + i] = static_cast<uint8_t>(block >> (8 * i));
    return Rc4(Md5(input, sizeof input));
  }
  // XORs the bytes at [from, to) of the stream with the key stream at their offsets.
  void Apply(std::string* stream, size_t from, size_t to) {
    // Key bytes belong to stream offsets, so headers and plain records use up theirs too: offset
    // 2050 takes byte 2 of block 2. A body from 1004 to 1054 changes keys at 1024.
    for (size_t at = from; at < to; ++at) {
      const size_t block = at / kBlockBytes;
      if (block != block_) {
        block_ = block;
        Rc4 rc4 = ForBlock(static_cast<uint32_t>(block));
        for (uint8_t& b : keys_) b = rc4.Next();
      }
      (*stream)[at] = static_cast<char>((*stream)[at] ^ keys_[at % kBlockBytes]);
    }
  }

 private:
  uint8_t base_[5] = {};
  // Matches no real block, so the first byte handled always fills keys_.
  size_t block_ = SIZE_MAX;
  std::array<uint8_t, kBlockBytes> keys_{};
};

// Whether the record's verifier and its hash open under the password.
bool Verifies(const BlockCipher& cipher, const uint8_t* verifier, const uint8_t* hash) {
  Rc4 rc4 = cipher.ForBlock(0);
  uint8_t plain[16], plainHash[16];
  for (int i = 0; i < 16; ++i) plain[i] = verifier[i] ^ rc4.Next();
  // Goes on with the same key stream, bytes 16 to 31, so the verifier has to be opened first.
  for (int i = 0; i < 16; ++i) plainHash[i] = hash[i] ^ rc4.Next();
  const Digest digest = Md5(plain, sizeof plain);
  return std::memcmp(digest.data(), plainHash, sizeof plainHash) == 0;
}

bool StaysPlain(uint16_t type) {
  switch (type) {
    case kBof: case kFilePass: case kUsrExcl: case kFileLock: case kInterfaceHdr: case kRrdInfo: case kRrdHead:
      return true;
  }
  return false;
}

}  // namespace

StreamEncryption DecryptWorkbookStream(std::string* stream) {
  const std::string_view bytes(*stream);
  size_t at = 0;
  while (at + 4 <= bytes.size() && LittleU16(bytes, at) != kFilePass) at += 4 + LittleU16(bytes, at + 2);
  if (at + 4 > bytes.size()) return StreamEncryption::kNone;
  // The 54 bytes asked for below are three 16-bit fields and three 16-byte ones. Any other layout
  // is answered like a foreign password.
  const size_t size = LittleU16(bytes, at + 2);
  // RC4 of version 1.1: type 1, version 1.1, salt, verifier and the verifier's hash.
  if (size < 54 || at + 4 + size > bytes.size() || LittleU16(bytes, at + 4) != 1 || LittleU16(bytes, at + 6) != 1 ||
      LittleU16(bytes, at + 8) != 1)
    return StreamEncryption::kOwnPassword;
  const auto* fields = reinterpret_cast<const uint8_t*>(bytes.data() + at + 10);
  BlockCipher cipher(kDefaultPassword, fields);
  if (!Verifies(cipher, fields + 16, fields + 32)) return StreamEncryption::kOwnPassword;
  for (at += 4 + size; at + 4 <= stream->size();) {
    const uint16_t type = LittleU16(*stream, at);
    // A last record whose length runs past the stream is cut at its end.
    const size_t end = std::min(stream->size(), at + 4 + LittleU16(*stream, at + 2));
    // A sheet's offset in the stream stays readable before the rest of its record.
    const size_t from = at + 4 + (type == kBoundSheet ? 4 : 0);
    // A sheet record with a body of four bytes or fewer has from at or past end, and nothing to
    // open.
    if (!StaysPlain(type) && from < end) cipher.Apply(stream, from, end);
    at = end;
  }
  return StreamEncryption::kDefaultPassword;
}

}  // namespace xls
