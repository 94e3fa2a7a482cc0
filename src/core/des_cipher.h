#pragma once
// DES block cipher in electronic-codebook mode, and the routine that turns a stored connection
// password (hex text of DES ciphertext) back into the password.
//
// Byte order: the 8 bytes of a block and of the key are read as one little-endian 64-bit number
// whose most significant byte is the first byte of standard DES. Equivalently: reverse the key
// bytes and the block bytes, apply standard DES, reverse the output bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {
class TStream;
}

namespace tw::core {

class TBlockCipher {
 public:
  virtual ~TBlockCipher();
  // Length after the pad: (plain length div BlockSize + 1) * BlockSize.
  int64_t CiphertextLength(int64_t plainLength) const;
  // Enciphers the source from its position to its end into the target. The pad block's unused
  // bytes are zeros; its last byte holds the pad count.
  void EncryptStream(vcl::TStream& source, vcl::TStream& target);
  // Deciphers the rest of the source into the target and drops the pad. Raises on an empty rest,
  // a rest that is no multiple of the block size, or a pad count outside 1..BlockSize.
  void DecryptStream(vcl::TStream& source, vcl::TStream& target);
  virtual void EncryptBlock(unsigned char* block) = 0;
  virtual void DecryptBlock(unsigned char* block) = 0;
  virtual int MinKeyLength() const = 0;
  virtual int KeyLength() const { return MinKeyLength(); }
  virtual int BlockSize() const = 0;

 protected:
  TBlockCipher() = default;
  // Raises "Key must be at least %d bytes long." when keyLength < MinKeyLength().
  void CheckKeyLength(int keyLength) const;
};

class T64BitBlockCipher : public TBlockCipher {
 public:
  int BlockSize() const override { return 8; }
  // A block as two words: bytes 0-3 and 4-7, each little-endian.
  virtual uint64_t EncryptBlock64(uint32_t low, uint32_t high) const = 0;
  virtual uint64_t DecryptBlock64(uint32_t low, uint32_t high) const = 0;
  // Byte text to ciphertext with a PKCS #5 pad: (length div 8 + 1) * 8 bytes.
  std::string EncryptString(std::string_view text) const;
  // Ciphertext back to the byte text. Raises "Ciphertext is not a multiple of 8 bytes." for an
  // empty text or a bad length, and refuses a pad count outside 1..8.
  std::string DecryptString(std::string_view text) const;
};

class TDESCipher : public T64BitBlockCipher {
 public:
  // Uses the first 8 key bytes (the lowest bit of each is parity and ignored); raises when
  // keyLength is below 8.
  TDESCipher(const void* key, int keyLength);
  ~TDESCipher() override;
  void EncryptBlock(unsigned char* block) override;
  void DecryptBlock(unsigned char* block) override;
  int MinKeyLength() const override { return 8; }
  uint64_t EncryptBlock64(uint32_t low, uint32_t high) const override;
  uint64_t DecryptBlock64(uint32_t low, uint32_t high) const override;

 private:
  uint64_t subkeys_[16];  // 48-bit round keys, eight 6-bit groups each
};

// The 8-byte key of stored passwords. A setting: SetStoredPasswordKey or the environment
// variable TALLYWEIR_PASSWORD_KEY (16 hex digits) replace it; the default is the value with
// which the existing stored passwords were made.
std::string StoredPasswordKey();
// Sets the key (8 bytes); an empty text returns to the default.
void SetStoredPasswordKey(std::string_view key);

// The password of a stored connection from its hex text (hexToStr). Raises on bad
// ciphertext; the caller then uses the stored text unchanged. Never logs the password.
std::string DecryptStoredPassword(std::string_view hexText);
// The inverse, for writing a connection: upper-case hex text of the DES ciphertext.
std::string EncryptStoredPassword(std::string_view password);

}  // namespace tw::core
