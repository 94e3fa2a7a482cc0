/*
 * Checks the DES cipher at three levels: single blocks against known vectors, whole strings and
 * streams with padding, and the hex text used for stored passwords. Strings and streams share one
 * scheme: the data is cut into 8-byte blocks, and a final block always carries a pad count of 1 to
 * 8 in its last byte. Tests that need a particular pad encrypt a handmade block directly, because
 * the normal calls would only produce valid ones. The password functions depend on a key shared by
 * the whole process, so their fixture resets it after each test.
 */
#include "core/des_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/exception.h"
#include "platform/vcl/string_stream.h"

namespace tw::core {
namespace {

// Reads two hex digits per byte, so the input needs an even number of digits; std::stoi throws
// when a pair does not start with a hex digit.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::string ToHex(const std::string& bytes) {
  static const char d[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned here: a negative char would make the shift yield a negative index.
  // 0x85 gives d[8] and d[5].
  for (unsigned char b : bytes) {
    out += d[b >> 4];
    out += d[b & 15];
  }
  return out;
}

std::string Reversed(std::string s) {
  std::reverse(s.begin(), s.end());
  return s;
}

// Standard DES vectors; the cipher reads key and block bytes in reverse order, so each vector
// is fed reversed and the block result read reversed.
TEST(DesCipherTest, StandardVectorsInOwnByteOrder) {
  struct Case {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
      {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
  };
  for (const Case& c : cases) {
    std::string key = Reversed(FromHex(c.key));
    TDESCipher des(key.data(), 8);
    std::string block = Reversed(FromHex(c.plain));
    // The block is changed in place, so the buffer afterwards holds the ciphertext that
    // DecryptBlock below turns back.
    des.EncryptBlock(reinterpret_cast<unsigned char*>(block.data()));
    EXPECT_EQ(ToHex(Reversed(block)), c.cipher) << c.key;
    des.DecryptBlock(reinterpret_cast<unsigned char*>(block.data()));
    EXPECT_EQ(ToHex(Reversed(block)), c.plain) << c.key;
    // The word form agrees with the byte form.
    std::string b = Reversed(FromHex(c.plain));
    uint32_t low, high;
    // Bytes 0 to 3 form the low word and bytes 4 to 7 the high word, each in the machine's own
    // byte order. The result is copied out the same way, which matches the byte form on a
    // little-endian machine.
    std::memcpy(&low, b.data(), 4);
    std::memcpy(&high, b.data() + 4, 4);
    uint64_t v = des.EncryptBlock64(low, high);
    std::string out(8, '\0');
    std::memcpy(out.data(), &v, 8);
    EXPECT_EQ(ToHex(Reversed(out)), c.cipher);
  }
}

TEST(DesCipherTest, ShortKeyRaises) {
  try {
    TDESCipher des("1234567", 7);
    // FAIL returns from the test without throwing, so the handler below cannot swallow it.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Key must be at least 8 bytes long.");
  }
}

TEST(DesCipherTest, StringLengthsAndRoundTrip) {
  TDESCipher des("abcdefgh", 8);
  // The length is always rounded up past the data, plain / 8 * 8 + 8: 7 bytes fit one block with a
  // pad of 1, while 8 bytes need a second block for the pad alone.
  struct Case {
    size_t plain, cipher;
  } cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {9, 16}, {16, 24}};
  for (const Case& c : cases) {
    std::string text(c.plain, 'x');
    // The first byte is 0 and later ones exceed 127, so the round trip also proves that the string
    // is handled by length and not as terminated text.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 37);
    std::string enc = des.EncryptString(text);
    EXPECT_EQ(enc.size(), c.cipher) << c.plain;
    EXPECT_EQ(des.DecryptString(enc), text) << c.plain;
    EXPECT_EQ(des.CiphertextLength(static_cast<int64_t>(c.plain)),
              static_cast<int64_t>(c.cipher));
  }
}

TEST(DesCipherTest, FullBlockPadIsEightEights) {
  TDESCipher des("abcdefgh", 8);
  std::string enc = des.EncryptString("12345678");
  std::string last = enc.substr(8);
  // DecryptBlock leaves the padding in place, which makes the pad bytes visible; DecryptString
  // would have removed them.
  des.DecryptBlock(reinterpret_cast<unsigned char*>(last.data()));
  EXPECT_EQ(last, std::string(8, '\x08'));
}

TEST(DesCipherTest, ElectronicCodebookGivesEqualBlocks) {
  TDESCipher des("abcdefgh", 8);
  // The text is the same 8 bytes twice. Blocks are encrypted independently of each other, so the
  // two ciphertext blocks must match too.
  std::string enc = des.EncryptString("SAMEBLOKSAMEBLOK");
  EXPECT_EQ(enc.substr(0, 8), enc.substr(8, 8));
}

TEST(DesCipherTest, ParityBitsAreIgnored) {
  TDESCipher a("\x10\x20\x30\x40\x50\x60\x70\x80", 8);
  // Each key byte differs from the one above only in its lowest bit, which DES treats as parity
  // and leaves out of the 56 bits it uses.
  TDESCipher b("\x11\x21\x31\x41\x51\x61\x71\x81", 8);
  EXPECT_EQ(a.EncryptString("parity test"), b.EncryptString("parity test"));
}

TEST(DesCipherTest, BadCiphertextLengthRaises) {
  TDESCipher des("abcdefgh", 8);
  // Length 0 is a multiple of 8 but still refused, since even an empty text encrypts to one pad
  // block.
  for (size_t n : {0u, 12u, 7u}) {
    try {
      des.DecryptString(std::string(n, 'a'));
      FAIL() << n;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Ciphertext is not a multiple of 8 bytes.");
    }
  }
}

TEST(DesCipherTest, PadCountOutsideOneToEightIsRefused) {
  TDESCipher des("abcdefgh", 8);
  for (unsigned char pad : {0, 9, 200}) {
    std::string block(8, 'z');
    block[7] = static_cast<char>(pad);
    // Encrypting the block directly gives a ciphertext of valid length, so the refusal can only
    // come from the pad count found after decryption.
    des.EncryptBlock(reinterpret_cast<unsigned char*>(block.data()));
    EXPECT_THROW(des.DecryptString(block), Exception) << int(pad);
  }
}

class StoredPasswordTest : public ::testing::Test {
 protected:
  // The key outlives a test. Without this reset, a test that sets its own key would change the
  // results of those that run after it.
  void TearDown() override { SetStoredPasswordKey(""); }
};

TEST_F(StoredPasswordTest, RoundTripWithDefaultAndSetKey) {
  std::string gbk = "口令中文";
  for (std::string pw : {std::string(), std::string("secret"), gbk, std::string(8, 'p')}) {
    std::string hex = EncryptStoredPassword(pw);
    // Each 8-byte cipher block becomes 16 hex digits. An 8-character password therefore takes 32
    // digits, because its pad needs a second block.
    EXPECT_EQ(hex.size() % 16, 0u);
    EXPECT_EQ(DecryptStoredPassword(hex), pw);
    std::string lower;
    for (char c : hex) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Hex digits are accepted in either case when reading.
    EXPECT_EQ(DecryptStoredPassword(lower), pw);
  }
  std::string withDefault = EncryptStoredPassword("secret");
  SetStoredPasswordKey("K3y-8byt");
  EXPECT_NE(EncryptStoredPassword("secret"), withDefault);
  EXPECT_EQ(DecryptStoredPassword(EncryptStoredPassword("secret")), "secret");
  SetStoredPasswordKey("");
  EXPECT_EQ(EncryptStoredPassword("secret"), withDefault);
}

TEST_F(StoredPasswordTest, DefaultKeyIsTheBuiltInValue) {
  std::string key = StoredPasswordKey();
  ASSERT_EQ(key.size(), 8u);
  TDESCipher des(key.data(), 8);
  // Builds the stored form by hand, as the hex text of EncryptString under the current key, so the
  // format itself is fixed and not just the round trip.
  EXPECT_EQ(DecryptStoredPassword(ToHex(des.EncryptString("pw"))), "pw");
}

TEST_F(StoredPasswordTest, BadTextRaises) {
  // This is not hex at all. The next text is valid hex but makes only 2 bytes, short of one 8-byte
  // block.
  EXPECT_THROW(DecryptStoredPassword("XYZ"), Exception);
  EXPECT_THROW(DecryptStoredPassword("0011"), Exception);
  EXPECT_THROW(DecryptStoredPassword(""), Exception);
}

}  // namespace
}  // namespace tw::core

namespace tw::core {
namespace {

TEST(DesStreamTest, RoundTripAcrossPieceSizes) {
  TDESCipher des("streamky", 8);
  // The sizes sit on both sides of the 8-byte block and of 4096 bytes, where processing in pieces
  // is most likely to drop or repeat data.
  for (size_t n : {0u, 1u, 7u, 8u, 4095u, 4096u, 4097u, 10000u}) {
    std::string plain(n, '\0');
    for (size_t i = 0; i < n; ++i) plain[i] = static_cast<char>(i * 13 + 5);
    vcl::TStringStream src(plain), enc;
    des.EncryptStream(src, enc);
    EXPECT_EQ(static_cast<int64_t>(enc.DataString().size()),
              des.CiphertextLength(static_cast<int64_t>(n)))
        << n;
    // The whole blocks agree with the text form; only the pad block's filler differs.
    std::string text = des.EncryptString(plain);
    // The integer division keeps the whole blocks only: for 4097 bytes, the first 4096 are
    // compared.
    EXPECT_EQ(enc.DataString().substr(0, n / 8 * 8), text.substr(0, n / 8 * 8)) << n;
    // Encrypting leaves the stream at its end, and decryption reads from the current position, so
    // it has to be rewound first.
    enc.SetPosition(0);
    vcl::TStringStream dec;
    des.DecryptStream(enc, dec);
    EXPECT_EQ(dec.DataString(), plain) << n;
  }
}

TEST(DesStreamTest, PadBlockIsFilledWithZeros) {
  TDESCipher des("streamky", 8);
  vcl::TStringStream src("abc"), enc;
  des.EncryptStream(src, enc);
  std::string last = enc.DataString();
  ASSERT_EQ(last.size(), 8u);
  des.DecryptBlock(reinterpret_cast<unsigned char*>(last.data()));
  // The explicit length 8 keeps the zero bytes; without it the string would stop after "abc".
  // Three data bytes leave a pad count of 8 - 3 = 5.
  EXPECT_EQ(last, std::string("abc\0\0\0\0\x05", 8));
}

TEST(DesStreamTest, EncryptsFromTheSourcePosition) {
  TDESCipher des("streamky", 8);
  vcl::TStringStream src("skipTHIS"), enc;
  // Only the part from here on is encrypted, so the first four characters must not come back.
  src.SetPosition(4);
  des.EncryptStream(src, enc);
  enc.SetPosition(0);
  vcl::TStringStream dec;
  des.DecryptStream(enc, dec);
  EXPECT_EQ(dec.DataString(), "THIS");
}

TEST(DesStreamTest, BadLengthAndPadRaise) {
  TDESCipher des("streamky", 8);
  for (size_t n : {0u, 5u, 4099u}) {
    vcl::TStringStream src(std::string(n, 'x')), dec;
    try {
      des.DecryptStream(src, dec);
      FAIL() << n;
    } catch (const Exception& e) {
      // The wording differs from the message of DecryptString for the same mistake, and both are
      // fixed by tests.
      EXPECT_STREQ(e.what(), "Ciphertext length is not a multiple of 8.");
    }
  }
  std::string block("1234567\x00", 8);
  // The plain block ends in a pad count of 0, which is outside 1 to 8. Its length is valid, so
  // only the pad check can raise.
  des.EncryptBlock(reinterpret_cast<unsigned char*>(block.data()));
  vcl::TStringStream src(block), dec;
  EXPECT_THROW(des.DecryptStream(src, dec), Exception);
}

}  // namespace
}  // namespace tw::core
