/*
 * Enciphers and deciphers byte texts and streams with DES, each 8-byte block on its own, and keeps
 * the process-wide key of stored passwords. A cipher object derives sixteen round keys when it is
 * built, and its block calls end in one round routine that serves both directions. The string and
 * stream routines split data into blocks and always add a pad. They fill that pad differently, but
 * on the way back both read just its last byte. The stored-password calls at the end copy the
 * shared key under a mutex, build a cipher for the one call and convert between ciphertext and hex
 * text.
 */
#include "core/des_cipher.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/exception.h"
#include "core/number_text.h"
#include "platform/vcl/stream.h"

namespace tw::core {
namespace {

// Tables of the standard, positions counted from 1 at the most significant bit.
constexpr unsigned char kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,
                                   62, 54, 46, 38, 30, 22, 14, 6,  64, 56, 48, 40, 32, 24, 16, 8,
                                   57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35, 27, 19, 11, 3,
                                   61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};
// Undoes kIP: kIP sends input bit 58 to output bit 1, and entry 58 here is 1, which sends it back.
// A change to one table needs the matching change in the other.
constexpr unsigned char kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                   38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                   36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                   34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to 48: each group of six takes four bits of its own plus the neighbouring bit on
// either side, wrapping round from 32 to 1.
constexpr unsigned char kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,
                                  8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
                                  16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
                                  24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr unsigned char kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                  2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Picks 56 of the 64 key bits. Positions 8, 16 and so on to 64 do not occur, so those key bits
// have no effect.
constexpr unsigned char kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr unsigned char kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                                    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                                    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                                    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, the width of a key half, so after the last round both halves are back
// where they started.
constexpr unsigned char kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Each box is four rows of 16 values stored one after another. The line breaks fall after 22
// values and do not mark rows, so find an entry by its index.
constexpr unsigned char kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5, 10, 3, 13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5,  0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9,  10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Output bit i (from the top of an n-bit result) is input bit table[i] (from the top of an
// inBits-bit input).
uint64_t Permute(uint64_t in, int inBits, const unsigned char* table, int n) {
  // Table positions count from 1 at the top, hence the shift by inBits - table[i]: position 58 of
  // 64 is reached by shifting right 6. A table may repeat or leave out positions, so the result
  // can be wider or narrower than the input.
  uint64_t out = 0;
  for (int i = 0; i < n; ++i) out = (out << 1) | ((in >> (inBits - table[i])) & 1);
  return out;
}

// The round function: widen the half to 48 bits, mix in the round key, replace each six-bit group
// by four bits from its box, then reorder the 32 bits.
uint32_t Feistel(uint32_t r, uint64_t subkey) {
  uint64_t x = Permute(r, 32, kE, 48) ^ subkey;
  uint32_t s = 0;
  for (int box = 0; box < 8; ++box) {
    // Box 0 takes the top six bits (shift 42) and box 7 the lowest (shift 0). The outer two bits
    // choose the row and the inner four the column: 101101 gives row 3 and column 6, so index 54,
    // which in box 0 holds 1.
    unsigned six = static_cast<unsigned>(x >> (42 - 6 * box)) & 63;
    unsigned row = ((six >> 4) & 2) | (six & 1);
    unsigned col = (six >> 1) & 15;
    s = (s << 4) | kS[box][row * 16 + col];
  }
  return static_cast<uint32_t>(Permute(s, 32, kP, 32));
}

// One routine serves both directions, because running the same rounds with the round keys in
// reverse order undoes them.
uint64_t Crypt(uint64_t block, const uint64_t* subkeys, bool decrypt) {
  uint64_t ip = Permute(block, 64, kIP, 64);
  uint32_t l = static_cast<uint32_t>(ip >> 32), r = static_cast<uint32_t>(ip);
  for (int round = 0; round < 16; ++round) {
    uint32_t next = l ^ Feistel(r, subkeys[decrypt ? 15 - round : round]);
    l = r;
    r = next;
  }
  // The halves go out swapped, r on top. Without this swap the reversed key order would not
  // decipher.
  return Permute((uint64_t(r) << 32) | l, 64, kFP, 64);
}

// Builds the number from byte 7 down, so p[0] ends up lowest whatever the byte order of the
// machine. The pointer needs no alignment but must have 8 readable bytes.
uint64_t LoadLe64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void StoreLe64(uint64_t v, unsigned char* p) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The default stored-password key, as two words placed as bytes 0-3 and 4-7.
constexpr uint32_t kStoredKeyLow = 0x5A17C3E9;
constexpr uint32_t kStoredKeyHigh = 0x2B86F40D;

// Guards g_storedKey. Callers get a copy of the key, so no cipher work runs under the lock.
std::mutex g_keyMutex;
std::string g_storedKey;  // empty: not chosen yet

// The low word sits in the lower half of the number, so StoreLe64 writes it first. The explicit
// length 8 keeps the text whole even if a key byte were zero.
std::string DefaultStoredKey() {
  unsigned char k[8];
  StoreLe64((uint64_t(kStoredKeyHigh) << 32) | kStoredKeyLow, k);
  return std::string(reinterpret_cast<char*>(k), 8);
}

// True for a text of exactly 16 hex digits.
bool IsKeyHex(std::string_view s) {
  // Sixteen digits make exactly the 8 bytes that the password calls pass on to the cipher.
  if (s.size() != 16) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

TBlockCipher::~TBlockCipher() = default;

// A pad is added even when the text already fills its blocks: with 8-byte blocks, 7 bytes become 8
// and 8 bytes become 16.
int64_t TBlockCipher::CiphertextLength(int64_t plainLength) const {
  return (plainLength / BlockSize() + 1) * BlockSize();
}

// Meant for the constructor of a concrete cipher. MinKeyLength is pure virtual here, so a call
// from this class's own constructor would have no implementation to reach.
void TBlockCipher::CheckKeyLength(int keyLength) const {
  if (keyLength < MinKeyLength())
    throw Exception("Key must be at least " + std::to_string(MinKeyLength()) + " bytes long.");
}

void TBlockCipher::EncryptStream(vcl::TStream& source, vcl::TStream& target) {
  const int block = BlockSize();
  std::vector<unsigned char> buffer(static_cast<size_t>(block) * 512 + block);
  // A whole number of blocks, 4096 bytes for 8-byte blocks, so a full piece never leaves a partial
  // block behind.
  const int piece = block * 512;
  while (true) {
    int got = static_cast<int>(source.ReadAll(buffer.data(), piece));
    int whole = got / block * block;
    for (int i = 0; i < whole; i += block) EncryptBlock(buffer.data() + i);
    // Only a short read ends the loop. A source whose length is an exact multiple of the piece
    // takes one more pass, which reads 0 bytes and writes a block of nothing but pad.
    if (got == piece) {
      target.WriteBuffer(buffer.data(), piece);
      continue;
    }
    // The pad block: the piece's last bytes, zeros, and the pad count in the last byte.
    int rest = got - whole;
    // With 13 bytes read and 8-byte blocks, whole is 8 and rest is 5: bytes 5 and 6 of the pad
    // block become zero and byte 7 holds 3. With rest 0 the count is the full block size.
    unsigned char* pad = buffer.data() + whole;
    std::memset(pad + rest, 0, static_cast<size_t>(block - rest));
    pad[block - 1] = static_cast<unsigned char>(block - rest);
    EncryptBlock(pad);
    target.WriteBuffer(buffer.data(), whole + block);
    return;
  }
}

void TBlockCipher::DecryptStream(vcl::TStream& source, vcl::TStream& target) {
  const int block = BlockSize();
  // The length is checked before anything is read or written, so a source of the wrong size leaves
  // the target untouched.
  int64_t rest = source.Size() - source.Position();
  if (rest <= 0 || rest % block != 0)
    throw Exception("Ciphertext length is not a multiple of " + std::to_string(block) + ".");
  const int piece = block * 512;
  std::vector<unsigned char> buffer(static_cast<size_t>(piece));
  while (rest > 0) {
    int n = static_cast<int>(rest < piece ? rest : piece);
    source.ReadBuffer(buffer.data(), n);
    for (int i = 0; i < n; i += block) DecryptBlock(buffer.data() + i);
    rest -= n;
    // The pad count is the last byte of the last block, so only the final piece is shortened. With
    // a source longer than one piece, the earlier pieces are already in the target when a bad
    // count raises.
    if (rest == 0) {
      int pad = buffer[static_cast<size_t>(n - 1)];
      if (pad < 1 || pad > block) throw Exception("Ciphertext padding is invalid.");
      n -= pad;
    }
    target.WriteBuffer(buffer.data(), n);
  }
}

std::string T64BitBlockCipher::EncryptString(std::string_view text) const {
  size_t whole = text.size() / 8 * 8;
  std::string out(whole + 8, '\0');
  for (size_t i = 0; i < whole; i += 8) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data() + i);
    StoreLe64(EncryptBlock64(static_cast<uint32_t>(LoadLe64(p)),
                             static_cast<uint32_t>(LoadLe64(p) >> 32)),
              reinterpret_cast<unsigned char*>(out.data() + i));
  }
  // The block is filled with the count first and the remaining text laid over it. For 11 bytes,
  // rest is 3 and five bytes of value 5 follow the text. For a multiple of 8, the extra block is
  // eight bytes of value 8.
  unsigned char last[8];
  size_t rest = text.size() - whole;
  std::memset(last, static_cast<int>(8 - rest), 8);
  std::memcpy(last, text.data() + whole, rest);
  uint64_t v = LoadLe64(last);
  StoreLe64(EncryptBlock64(static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)),
            reinterpret_cast<unsigned char*>(out.data() + whole));
  return out;
}

std::string T64BitBlockCipher::DecryptString(std::string_view text) const {
  if (text.empty() || text.size() % 8 != 0)
    throw Exception("Ciphertext is not a multiple of 8 bytes.");
  auto decrypt = [this](const char* src, unsigned char* dst) {
    uint64_t v = LoadLe64(reinterpret_cast<const unsigned char*>(src));
    StoreLe64(DecryptBlock64(static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)), dst);
  };
  // The last block is deciphered first, because its pad count decides the size of the result.
  unsigned char last[8];
  decrypt(text.data() + text.size() - 8, last);
  unsigned pad = last[7];
  // Wrongly keyed or damaged data: refuse rather than cut outside the deciphered bytes.
  if (pad < 1 || pad > 8) throw Exception("Ciphertext padding is invalid.");
  // For 16 bytes with a pad of 5, the result has 11 bytes: 8 from the front block and 3 copied
  // from the last one. A pad of 8 copies nothing.
  std::string out(text.size() - pad, '\0');
  size_t front = text.size() - 8;
  for (size_t i = 0; i < front; i += 8)
    decrypt(text.data() + i, reinterpret_cast<unsigned char*>(out.data() + i));
  std::memcpy(out.data() + front, last, 8 - pad);
  return out;
}

// Derives the round keys once, so later block calls only read them. Each key is picked from two
// 28-bit halves that rotate separately.
TDESCipher::TDESCipher(const void* key, int keyLength) {
  CheckKeyLength(keyLength);
  uint64_t k = LoadLe64(static_cast<const unsigned char*>(key));
  uint64_t cd = Permute(k, 64, kPC1, 56);
  uint32_t c = static_cast<uint32_t>(cd >> 28) & 0x0FFFFFFF, d = static_cast<uint32_t>(cd) & 0x0FFFFFFF;
  for (int round = 0; round < 16; ++round) {
    for (int s = 0; s < kShifts[round]; ++s) {
      // The bit leaving the top of the half returns at the bottom, and the mask drops its copy in
      // bit 28.
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    subkeys_[round] = Permute((uint64_t(c) << 28) | d, 56, kPC2, 48);
  }
}

TDESCipher::~TDESCipher() {
  // Clears the round keys before the memory is released. Through a plain pointer the compiler
  // could drop these writes, since nothing reads the array afterwards.
  volatile uint64_t* p = subkeys_;
  for (int i = 0; i < 16; ++i) p[i] = 0;
}

uint64_t TDESCipher::EncryptBlock64(uint32_t low, uint32_t high) const {
  return Crypt((uint64_t(high) << 32) | low, subkeys_, false);
}

uint64_t TDESCipher::DecryptBlock64(uint32_t low, uint32_t high) const {
  return Crypt((uint64_t(high) << 32) | low, subkeys_, true);
}

// Works in place on 8 bytes and gives the same result as EncryptBlock64 on the same bytes taken as
// two words.
void TDESCipher::EncryptBlock(unsigned char* block) {
  StoreLe64(Crypt(LoadLe64(block), subkeys_, false), block);
}

void TDESCipher::DecryptBlock(unsigned char* block) {
  StoreLe64(Crypt(LoadLe64(block), subkeys_, true), block);
}

std::string StoredPasswordKey() {
  std::lock_guard<std::mutex> lock(g_keyMutex);
  // The environment is read only while no key is chosen: at first use, or again after
  // SetStoredPasswordKey was given an empty text. A key set earlier by the program therefore wins
  // over the variable.
  if (g_storedKey.empty()) {
    g_storedKey = DefaultStoredKey();
    if (const char* env = std::getenv("TALLYWEIR_PASSWORD_KEY"); env && *env) {
      // A malformed setting keeps the default.
      if (IsKeyHex(env)) g_storedKey = hexToStr(env);
    }
  }
  return g_storedKey;
}

void SetStoredPasswordKey(std::string_view key) {
  // Either empty or exactly 8 bytes: the password calls pass a fixed length of 8 with the key's
  // data, so a shorter key would be read past its end.
  if (!key.empty() && key.size() != 8) throw Exception("Key must be 8 bytes long.");
  std::lock_guard<std::mutex> lock(g_keyMutex);
  g_storedKey = std::string(key);
}

std::string DecryptStoredPassword(std::string_view hexText) {
  std::string key = StoredPasswordKey();
  TDESCipher cipher(key.data(), 8);
  return cipher.DecryptString(hexToStr(hexText));
}

// The hex text has 16 digits per block, pad included: a password of 8 bytes fills two blocks and
// becomes 32 digits.
std::string EncryptStoredPassword(std::string_view password) {
  std::string key = StoredPasswordKey();
  TDESCipher cipher(key.data(), 8);
  return strToHex(cipher.EncryptString(password));
}

}  // namespace tw::core
