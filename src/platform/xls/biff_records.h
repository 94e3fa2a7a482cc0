#pragma once
// The records of a BIFF8 stream (the workbook data of an .xls file): each record with the
// CONTINUE records after it joined, and its fields and strings read with every read checked
// against the record's end.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

// A record or field that cannot be read; the message (GBK) says what.
class BiffError : public std::runtime_error {
 public:
  explicit BiffError(const std::string& message) : std::runtime_error(message) {}
  ~BiffError() override;
};

inline constexpr uint16_t kBiffContinue = 0x003C;

// The little-endian 16-bit number at that place of bytes the caller knows to be long enough.
inline uint16_t LittleU16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

struct BiffRecord {
  uint16_t type = 0;
  std::string data;            // the record's data followed by that of its CONTINUE records
  std::vector<size_t> breaks;  // where in data each CONTINUE record's data begins
};

class BiffStream {
 public:
  explicit BiffStream(std::string_view bytes) : bytes_(bytes) {}
  // Goes to a record header at that offset of the stream (BiffError past the end).
  void Seek(size_t offset);
  // The next record; false at the end of the stream. BiffError for a record cut short.
  bool Next(BiffRecord* record);
  // The offset of the next record header.
  size_t Position() const { return pos_; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

class BiffFields {
 public:
  explicit BiffFields(const BiffRecord& record) : data_(record.data), breaks_(record.breaks) {}
  // Fields of bytes that hold no record break (a formula's tokens).
  explicit BiffFields(std::string_view data) : data_(data), breaks_(kNoBreaks) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  double F64();
  void Skip(size_t bytes);
  // The next bytes as they stand (they live as long as the record).
  std::string_view Bytes(size_t count);
  size_t Left() const { return data_.size() - pos_; }
  // A string: its character count (two bytes, or one for a short string), an option byte, for a
  // rich string the counts of its formatting runs and phonetic data (both skipped), then the
  // characters, one byte (Latin-1) or two (UTF-16) each. Where the characters go on in a
  // CONTINUE record, that record starts with a new option byte.
  std::u16string String(bool shortCount, bool rich = false);
  // A string that fills the rest of its record (a formula's text result). Gnumeric goes on in a
  // CONTINUE record byte for byte, without a new option byte, a character cut between the two:
  // where the bytes left are exactly the characters' without option bytes, they are read so.
  std::u16string WholeString();

 private:
  void Need(size_t bytes) const;
  std::u16string Chars(size_t count, bool wide);

  static inline const std::vector<size_t> kNoBreaks;

  std::string_view data_;
  const std::vector<size_t>& breaks_;
  size_t pos_ = 0;
};

}  // namespace xls
