/*
 * Sends sample data through the compressing stream into a string stream and reads it back twice,
 * once with zlib's own uncompress and once with the decompressing stream. Further tests cover
 * damaged input and calls that go against a stream's direction.
 */
#include "core/zlib_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "core/exception.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/string_stream.h"

namespace tw::core {
namespace {

// Repeats after 251 bytes, so the data compresses well yet a shifted byte still shows.
std::string Sample(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * i) % 251);
  return s;
}

TEST(ZlibStreamTest, RoundTripAndStandardFormat) {
  for (size_t n : {0u, 1u, 1000u, 300000u}) {
    std::string data = Sample(n);
    vcl::TStringStream packed;
    {
      TZCompressionStream z(packed);
      z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
      // Position counts the bytes put in, not the compressed bytes.
      EXPECT_EQ(z.Position(), static_cast<int64_t>(n));
      z.Finish();
    }
    // Plain zlib reads it: an RFC 1950 stream.
    std::string out(n + 1, '\0');
    // Goes in as the buffer's capacity and comes back as the length written. The extra byte keeps
    // the buffer non-empty for n = 0.
    uLongf outLen = static_cast<uLongf>(out.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen,
                         reinterpret_cast<const Bytef*>(packed.DataString().data()),
                         static_cast<uLong>(packed.DataString().size())),
              Z_OK);
    EXPECT_EQ(out.substr(0, outLen), data);
    packed.SetPosition(0);
    TZDecompressionStream u(packed);
    std::string back(n, '\0');
    u.ReadBuffer(back.data(), static_cast<int64_t>(n));
    EXPECT_EQ(back, data);
    char extra;
    // Read answers 0 at the end of the data, where ReadBuffer raises an error.
    EXPECT_EQ(u.Read(&extra, 1), 0);
  }
}

TEST(ZlibStreamTest, DamagedAndTruncatedData) {
  std::string data = Sample(5000);
  vcl::TStringStream packed;
  {
    TZCompressionStream z(packed);
    z.WriteBuffer(data.data(), 5000);
  }
  std::string bytes = packed.DataString();
  vcl::TStringStream cut(bytes.substr(0, bytes.size() / 2));
  TZDecompressionStream u(cut);
  std::string back(5000, '\0');
  EXPECT_THROW(u.ReadBuffer(back.data(), 5000), vcl::EReadError);
  vcl::TStringStream garbage(std::string(100, 'x'));
  // Building the stream on garbage must not throw; the fault shows at the first read.
  TZDecompressionStream g(garbage);
  EXPECT_THROW(g.ReadBuffer(back.data(), 10), Exception);
}

TEST(ZlibStreamTest, DirectionsAreEnforced) {
  vcl::TStringStream s;
  TZCompressionStream z(s);
  char c;
  EXPECT_THROW(z.Read(&c, 1), vcl::EStreamError);
  EXPECT_THROW(z.Seek(0, vcl::TSeekOrigin::soBeginning), vcl::EStreamError);
  z.Finish();
  EXPECT_THROW(z.Write("a", 1), vcl::EStreamError);
}

}  // namespace
}  // namespace tw::core
