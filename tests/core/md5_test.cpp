/*
 * Checks the MD5 functions against known digests, over text, pieces and files. Md5OfText and
 * Md5OfFile do the whole work in one call, while a context goes through Md5Start, any number of
 * Md5Add calls and Md5Finish. Digests are compared in their lower-case hexadecimal form.
 */
#include "core/md5.h"

#include <gtest/gtest.h>

#include <string>

#include "core/exception.h"
#include "support/temp_root.h"

namespace tw::core {
namespace {

std::string HexOf(std::string_view text) {
  Md5Digest d;
  Md5OfText(text, d);
  return MD5DigestToHex(d);
}

TEST(Md5Test, Rfc1321Suite) {
  struct Case {
    const char* in;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(HexOf(c.in), c.hex) << c.in;
}

TEST(Md5Test, LengthsAroundThePadBoundary) {
  // Known digests of runs of 'a' whose padding spills into one or two extra blocks.
  EXPECT_EQ(HexOf(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
  // Padding adds one marker byte and eight length bytes: 55 + 9 = 64 just fills a block, while 56
  // + 9 = 65 needs a second.
  EXPECT_EQ(HexOf(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
  // The text fills its block, so the padding has one to itself.
  EXPECT_EQ(HexOf(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(Md5Test, PiecewiseAddsEqualOneAdd) {
  std::string text;
  // Since 7 is odd, the low byte runs through all 256 values before it repeats, zero bytes
  // included, so the length must come from the size and not from a terminator.
  for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 7);
  Md5Digest whole;
  Md5OfText(text, whole);
  // Steps below, at and above the 64-byte block leave the context's buffer partly filled in
  // different ways.
  for (size_t step : {1u, 3u, 63u, 64u, 65u, 200u}) {
    Md5Context ctx;
    Md5Start(ctx);
    // The last piece may be shorter: steps of 63 leave 1000 - 15 * 63 = 55 bytes.
    for (size_t i = 0; i < text.size(); i += step)
      Md5Add(ctx, text.data() + i, std::min(step, text.size() - i));
    Md5Digest part;
    Md5Finish(ctx, part);
    EXPECT_EQ(MD5DigestToHex(part), MD5DigestToHex(whole)) << step;
  }
}

TEST(Md5Test, GbkTextHashesAsItsBytes) {
  std::string gbk = "中文";  // compiled as GBK bytes
  // Confirms the literal's bytes first; with another literal charset the comparison below would
  // test something else.
  ASSERT_EQ(gbk, std::string("\xD6\xD0\xCE\xC4"));
  EXPECT_EQ(HexOf(gbk), HexOf(std::string("\xD6\xD0\xCE\xC4")));
}

class Md5FileTest : public tw::testing::TempRootTest {};

TEST_F(Md5FileTest, FileDigestEqualsTextDigest) {
  std::string content = "The quick brown fox jumps over the lazy dog";
  WriteLocal("c/d/fox.txt", content);
  Md5Digest d;
  Md5OfFile("c:\\d\\fox.txt", d);
  EXPECT_EQ(MD5DigestToHex(d), "9e107d9d372bb6826bd81d3542a419d6");
  WriteLocal("c/d/empty.txt", "");
  // The digest variable is used again, so the call has to replace the former result in full.
  Md5OfFile("c:\\d\\empty.txt", d);
  EXPECT_EQ(MD5DigestToHex(d), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(Md5FileTest, MissingFileRaises) {
  Md5Digest d;
  EXPECT_THROW(Md5OfFile("c:\\d\\missing.txt", d), Exception);
}

}  // namespace
}  // namespace tw::core
