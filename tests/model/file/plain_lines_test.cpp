#include "model/file/plain_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/random_pick.h"

namespace tw::model {
namespace {

// Whether bytes are plain lines, told byte by byte: no NUL, each CR followed by LF and each LF
// behind a CR.
bool PlainByteByByte(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\0') return false;
    if (c == '\r' && !(i + 1 < bytes.size() && bytes[i + 1] == '\n')) return false;
    if (c == '\n' && !(i > 0 && bytes[i - 1] == '\r')) return false;
  }
  return true;
}

bool PlainUpTo(const std::string& bytes) {
  // Exactly the bytes' room, so that no reading beyond them goes unseen under the checker.
  auto room = std::make_unique<char[]>(bytes.size() + 1);
  bytes.copy(room.get(), bytes.size());
  return PlainLinesUpTo(room.get(), room.get() + bytes.size());
}

// Eight bytes at a time or one by one, the answer is the byte-by-byte one: CR and LF at every
// place of a word and across words, NUL, and bytes that differ from CR, LF or NUL in one bit.
TEST(PlainLines, LinesUpToALineStartAreToldAsByteByByte) {
  const std::string cases[] = {"",
                               "a",
                               "\r\n",
                               "abcdefg\r\nabcdefg\r\n",
                               "abcdef\r\n\r\n\r\n",
                               "abcdefg\r",
                               "abcdefg\r\n\n",
                               "\nabcdefgh",
                               "abcdefgh\n",
                               "abcdefg\r\r\nxx",
                               std::string("abc\0efgh", 8),
                               std::string("abcdefgh\0", 9),
                               "\x8D\x8A\x0C\x0B\x2D\x2A\x80\xFF\r\n",
                               "abcdefghijklmno\r\npqrstuvw\r\n"};
  for (const std::string& bytes : cases) EXPECT_EQ(PlainUpTo(bytes), PlainByteByByte(bytes)) << bytes;
  tw::testing::TRandomPick pick(2024);
  const char kBytes[] = "\r\n\0\x8D\x8A\x80\x0C\x0B\x01 =aZ\xFF";
  int plain = 0;
  for (int round = 0; round < 200000; ++round) {
    std::string bytes(pick.Below(40), 'a');
    const uint32_t mode = pick.Below(3);
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (mode == 0 || pick.Below(40) == 0) {
        bytes[i] = kBytes[pick.Below(sizeof kBytes - 1)];
      } else if (pick.Below(6) == 0) {
        bytes[i] = '\r';
        if (i + 1 < bytes.size() && pick.Below(8)) bytes[++i] = '\n';
      } else {
        bytes[i] = static_cast<char>('a' + pick.Below(26));
      }
    }
    const bool expected = PlainByteByByte(bytes);
    plain += expected;
    ASSERT_EQ(PlainUpTo(bytes), expected) << round;
  }
  EXPECT_GT(plain, 40000);
}

}  // namespace
}  // namespace tw::model
