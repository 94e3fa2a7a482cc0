/*
 * Computes MD5 digests of memory, texts and whole files. A context carries the four state words,
 * the message length in bits and the bytes of an unfinished block between calls. Md5Start must
 * come first, then Md5Add as often as needed, then Md5Finish, which wipes the context, so a
 * further message needs a new Md5Start. Full blocks go through ProcessBlock, which folds them into
 * the state.
 */
#include "core/md5.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/exception.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"

namespace tw::core {
namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; the table below uses 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Reading byte by byte makes the result independent of the machine's byte order and of alignment,
// which matters because blocks are read directly from the caller's memory. The bytes 01 02 03 04
// give 0x04030201.
inline uint32_t LoadLe(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreLe(uint32_t v, unsigned char* p) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// Per-step shift amounts and sine constants of RFC 1321.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

// One 64-byte block, read straight from wherever it lies (buffer or caller's bytes).
void ProcessBlock(uint32_t state[4], const unsigned char* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLe(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      // "& 15" is the remainder by 16. Step 16 takes word 81 & 15 = 1 and step 17 word 6; as the
      // factor is odd, the round uses each word once.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    // The old d must be saved before the shift down, because it becomes the next a.
    uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
    a = t;
  }
  // The block's result is added to the state it started from, wrapping at 32 bits as MD5 requires.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void Md5Start(Md5Context& ctx) {
  ctx.state[0] = 0x67452301;
  ctx.state[1] = 0xefcdab89;
  ctx.state[2] = 0x98badcfe;
  ctx.state[3] = 0x10325476;
  ctx.bitsLow = ctx.bitsHigh = 0;
  std::memset(ctx.buffer, 0, sizeof ctx.buffer);
}

void Md5Add(Md5Context& ctx, const void* bytes, size_t count) {
  const unsigned char* in = static_cast<const unsigned char*>(bytes);
  // The buffer's fill level is derived from the bit count, not stored: after 70 bytes the count is
  // 560, and 70 & 63 = 6 bytes wait.
  size_t used = (ctx.bitsLow >> 3) & 63;
  uint64_t bits = uint64_t(count) << 3;
  uint32_t low = ctx.bitsLow + static_cast<uint32_t>(bits);
  // An unsigned sum smaller than its old value has wrapped: 0xfffffff8 plus 16 gives 8, so one is
  // carried.
  if (low < ctx.bitsLow) ++ctx.bitsHigh;
  ctx.bitsLow = low;
  ctx.bitsHigh += static_cast<uint32_t>(bits >> 32) + static_cast<uint32_t>(uint64_t(count) >> 61);
  size_t i = 0;
  // With 60 bytes waiting and 100 arriving, 4 complete the buffered block, the next 64 are
  // processed in place and the last 32 go to the buffer.
  if (used + count >= 64) {
    size_t fill = 64 - used;
    if (used > 0) {
      std::memcpy(ctx.buffer + used, in, fill);
      ProcessBlock(ctx.state, ctx.buffer);
      i = fill;
    }
    for (; i + 64 <= count; i += 64) ProcessBlock(ctx.state, in + i);
    used = 0;
  }
  // The test also keeps memcpy from being called with the null pointer an empty text may have.
  if (i < count) std::memcpy(ctx.buffer + used, in + i, count - i);
}

void Md5Finish(Md5Context& ctx, Md5Digest out) {
  unsigned char length[8];
  // The length is saved before padding, because the Md5Add calls below advance the counters.
  StoreLe(ctx.bitsLow, length);
  StoreLe(ctx.bitsHigh, length + 4);
  size_t used = (ctx.bitsLow >> 3) & 63;
  // Padding must end 8 bytes short of a block to leave room for the length. With 3 bytes used it
  // is 53 long; with 60 used it is 60, running into a further block. It ranges from 1 to 64, the
  // size of kPad.
  size_t padLen = used < 56 ? 56 - used : 120 - used;
  static const unsigned char kPad[64] = {0x80};
  Md5Add(ctx, kPad, padLen);
  // These 8 bytes complete the last block, so the state is final when it is read below.
  Md5Add(ctx, length, 8);
  for (int i = 0; i < 4; ++i) StoreLe(ctx.state[i], out + 4 * i);
  // Volatile writes so the wipe is not optimised away.
  volatile unsigned char* p = reinterpret_cast<volatile unsigned char*>(&ctx);
  for (size_t i = 0; i < sizeof ctx; ++i) p[i] = 0;
}

void Md5OfText(std::string_view text, Md5Digest out) {
  Md5Context ctx;
  Md5Start(ctx);
  Md5Add(ctx, text.data(), text.size());
  Md5Finish(ctx, out);
}

void Md5OfFile(std::string_view fileName, Md5Digest out) {
  std::string local = text::LocalPath(fileName);
  int fd = reach::Open(local, O_RDONLY | O_CLOEXEC);
  struct stat st;
  // Folders, pipes and devices are refused too, since their reported size would not describe the
  // bytes to hash.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    throw Exception("无法打开文件：" + std::string(fileName));
  }
  Md5Context ctx;
  Md5Start(ctx);
  // mmap refuses a length of zero, so an empty file skips the mapping and gets the digest of no
  // bytes.
  if (st.st_size > 0) {
    size_t size = static_cast<size_t>(st.st_size);
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
      ::close(fd);
      throw Exception("无法读取文件：" + std::string(fileName));
    }
    ::madvise(view, size, MADV_SEQUENTIAL);
    Md5Add(ctx, view, size);
    ::munmap(view, size);
  }
  ::close(fd);
  Md5Finish(ctx, out);
}

std::string MD5DigestToHex(const Md5Digest digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex(32, '0');
  for (int i = 0; i < 16; ++i) {
    // The high half of each byte comes first: 0x4f becomes "4f".
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return hex;
}

}  // namespace tw::core
