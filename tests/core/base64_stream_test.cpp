/*
 * Checks the streaming Base64 encoder against an independent reference and the Base64 of a few
 * short texts. Input goes through Write or WriteBuffer into an encoder that forwards characters to
 * an output stream, and Finish has to come last, because up to two input bytes wait until then for
 * a complete group of three. The other tests pin the line breaks, the position it reports, and
 * what happens when the output is full or absent.
 */
#include "core/base64_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/errors.h"
#include "platform/vcl/string_stream.h"

namespace tw::core {
namespace {

// The step of 31 is odd, so the values repeat only after 256 bytes; a lost, doubled or swapped
// group therefore shows up in the comparison.
std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + 7);
  return s;
}

// Plain RFC 4648 encoding without line breaks, for comparison.
std::string Plain(const std::string& s) {
  static const char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 3 <= s.size(); i += 3) {
    // The casts keep bytes from 0x80 up from being sign-extended, which would set the high bits of
    // v and spoil the first characters.
    unsigned v = (unsigned char)s[i] << 16 | (unsigned char)s[i + 1] << 8 | (unsigned char)s[i + 2];
    for (int k = 18; k >= 0; k -= 6) out += a[(v >> k) & 63];
  }
  if (s.size() - i == 1) {
    // The missing bytes count as zero bits. For "f", 0x660000 gives 25 (Z) and then 32 (g), and
    // two pads complete "Zg==".
    unsigned v = (unsigned char)s[i] << 16;
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += "==";
  } else if (s.size() - i == 2) {
    unsigned v = (unsigned char)s[i] << 16 | (unsigned char)s[i + 1] << 8;
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += a[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

TEST(Base64Test, ShortTexts) {
  EXPECT_EQ(Base64OfText(""), "");
  EXPECT_EQ(Base64OfText("f"), "Zg==");
  EXPECT_EQ(Base64OfText("fo"), "Zm8=");
  EXPECT_EQ(Base64OfText("foo"), "Zm9v");
  EXPECT_EQ(Base64OfText("foobar"), "Zm9vYmFy");
  EXPECT_EQ(Base64OfText("中"), "1tA=");  // GBK bytes D6 D0
}

// Ninety bytes are 30 groups and fill a line of 120 characters exactly. The break follows as soon
// as the line is full, even when no more input comes, so 91 bytes give 120 + 2 + 4 = 126
// characters.
TEST(Base64Test, LineBreaksAt120Characters) {
  std::string in90 = Bytes(90), in91 = Bytes(91), in180 = Bytes(180);
  std::string p90 = Plain(in90), p91 = Plain(in91), p180 = Plain(in180);
  ASSERT_EQ(p90.size(), 120u);
  EXPECT_EQ(Base64OfText(in90), p90 + "\r\n");
  EXPECT_EQ(Base64OfText(in91), p90 + "\r\n" + p91.substr(120));
  EXPECT_EQ(Base64OfText(in91).size(), 126u);
  EXPECT_EQ(Base64OfText(in180), p180.substr(0, 120) + "\r\n" + p180.substr(120) + "\r\n");
}

TEST(Base64Test, WritesOfAnySizeGiveTheSameOutput) {
  std::string in = Bytes(1000);
  std::string whole = Base64OfText(in);
  // No step is a multiple of three, so groups are split across calls and the encoder must carry
  // the leftover bytes.
  for (size_t step : {1u, 2u, 4u, 89u, 91u, 500u}) {
    vcl::TStringStream out;
    TBase64EncodingStream enc(&out);
    for (size_t i = 0; i < in.size(); i += step) {
      int n = static_cast<int>(std::min(step, in.size() - i));
      EXPECT_EQ(enc.Write(in.data() + i, n), n) << "answers the input bytes taken";
    }
    // 1000 is 333 groups and one byte; that last byte is written only here.
    enc.Finish();
    EXPECT_EQ(out.DataString(), whole) << step;
  }
}

TEST(Base64Test, SeekAnswersOutputCountAndReadRaises) {
  vcl::TStringStream out;
  TBase64EncodingStream enc(&out);
  enc.WriteBuffer("abcd", 4);
  // Three of the four bytes form a group, so four characters are out and "d" still waits. Seek
  // accepts only targets equal to that count.
  EXPECT_EQ(enc.Seek(0, vcl::TSeekOrigin::soCurrent), 4);
  EXPECT_EQ(enc.Seek(0, vcl::TSeekOrigin::soEnd), 4);
  EXPECT_EQ(enc.Seek(4, vcl::TSeekOrigin::soBeginning), 4);
  EXPECT_THROW(enc.Seek(0, vcl::TSeekOrigin::soBeginning), vcl::EStreamError);
  EXPECT_THROW(enc.Seek(1, vcl::TSeekOrigin::soCurrent), vcl::EStreamError);
  char c;
  try {
    enc.Read(&c, 1);
    FAIL();
  } catch (const vcl::EStreamError& e) {
    EXPECT_STREQ(e.what(), "Invalid stream operation");
  }
  enc.Finish();
  EXPECT_EQ(out.DataString(), "YWJjZA==");
  EXPECT_EQ(enc.OutputCount(), 4) << "the final group is not counted";
}

// An output that accepts a limited number of bytes.
class FullStream : public vcl::TStringStream {
 public:
  explicit FullStream(int room) : room_(room) {}
  int Write(const void* buffer, int count) override {
    // Once the room is used up this takes 0 bytes, as a full disk would.
    int n = std::min(count, room_);
    room_ -= n;
    return vcl::TStringStream::Write(buffer, n);
  }

 private:
  int room_;
};

// Nine bytes need twelve characters and the output takes six. Write then answers 0 rather than a
// partial count, and WriteBuffer turns the short count into an exception.
TEST(Base64Test, OutputFailureIsReportedNotSwallowedAsSuccess) {
  FullStream out(6);
  TBase64EncodingStream enc(&out);
  EXPECT_EQ(enc.Write("abcdefghi", 9), 0);
  EXPECT_EQ(enc.OutputCount(), 0);
  EXPECT_THROW(enc.WriteBuffer("abc", 3), vcl::EWriteError);
}

TEST(Base64Test, WithoutOutputNothingIsWritten) {
  TBase64EncodingStream enc(nullptr);
  EXPECT_EQ(enc.Write("abcd", 4), 4);
  enc.Finish();
  EXPECT_EQ(enc.InputCount(), 4);
}

}  // namespace
}  // namespace tw::core
