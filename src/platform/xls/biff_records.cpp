/*
 * Walks a byte stream record by record, then reads typed fields out of one joined record.
 * BiffStream::Next appends the data of following CONTINUE records and notes each join in breaks;
 * BiffFields moves one cursor over that data and consults breaks only for strings. Reads past the
 * end throw BiffError, so a caller gets a whole value or an exception.
 */
#include "platform/xls/biff_records.h"

#include <algorithm>
#include <cstring>

namespace xls {

BiffError::~BiffError() = default;

namespace {

uint16_t Le16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

}  // namespace

void BiffStream::Seek(size_t offset) {
  if (offset >= bytes_.size()) throw BiffError("记录位置超出数据范围 (" + std::to_string(offset) + ")");
  pos_ = offset;
}

bool BiffStream::Next(BiffRecord* record) {
  // A stream may end in padding of zero bytes.
  if (pos_ + 4 > bytes_.size()) return false;
  // Checks the full length before touching pos_, so a throw leaves the stream at the header of the
  // record cut short.
  auto take = [this](std::string& into) {
    const size_t length = Le16(bytes_, pos_ + 2);
    if (pos_ + 4 + length > bytes_.size())
      throw BiffError("记录不完整 (偏移 " + std::to_string(pos_) + ")");
    into.append(bytes_.substr(pos_ + 4, length));
    pos_ += 4 + length;
  };
  record->type = Le16(bytes_, pos_);
  record->data.clear();
  record->breaks.clear();
  take(record->data);
  while (pos_ + 4 <= bytes_.size() && Le16(bytes_, pos_) == kBiffContinue) {
    // Noted before the append, so it is the index of the continuation's first byte: 10 bytes
    // followed by 5 give a break at 10.
    record->breaks.push_back(record->data.size());
    take(record->data);
  }
  return true;
}

void BiffFields::Need(size_t bytes) const {
  // Compared with what is left, not as pos_ + bytes, which a huge count could wrap.
  if (bytes > Left()) throw BiffError("记录内容不完整");
}

uint8_t BiffFields::U8() {
  Need(1);
  return static_cast<uint8_t>(data_[pos_++]);
}

uint16_t BiffFields::U16() {
  Need(2);
  const uint16_t v = Le16(data_, pos_);
  pos_ += 2;
  return v;
}

uint32_t BiffFields::U32() {
  // Read in its own statement because C++ does not fix the order in which the operands of | are
  // evaluated.
  const uint32_t low = U16();
  return low | static_cast<uint32_t>(U16()) << 16;
}

double BiffFields::F64() {
  Need(8);
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<uint8_t>(data_[pos_ + i]);
  pos_ += 8;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void BiffFields::Skip(size_t bytes) {
  Need(bytes);
  pos_ += bytes;
}

std::string_view BiffFields::Bytes(size_t count) {
  Need(count);
  pos_ += count;
  return data_.substr(pos_ - count, count);
}

std::u16string BiffFields::String(bool shortCount, bool rich) {
  const size_t count = shortCount ? U8() : U16();
  const uint8_t options = U8();
  size_t runs = 0, phonetic = 0;
  if (rich && (options & 0x08) != 0) runs = U16();
  if (rich && (options & 0x04) != 0) phonetic = U32();
  std::u16string chars = Chars(count, (options & 0x01) != 0);
  // The counts stand before the characters but their data after, so both skips must follow Chars;
  // each run takes 4 bytes.
  Skip(runs * 4);
  Skip(phonetic);
  return chars;
}

std::u16string BiffFields::WholeString() {
  const size_t start = pos_;
  const size_t count = U16();
  const bool wide = (U8() & 0x01) != 0;
  const bool broken = std::upper_bound(breaks_.begin(), breaks_.end(), pos_) != breaks_.end();
  // Three wide characters with 6 bytes left carry no extra option byte; with 7 left, the cursor
  // goes back and String reads them.
  if (!broken || Left() != count * (wide ? 2 : 1)) {
    pos_ = start;
    return String(false);
  }
  std::u16string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i, pos_ += wide ? 2 : 1)
    out += wide ? static_cast<char16_t>(Le16(data_, pos_)) : static_cast<char16_t>(static_cast<uint8_t>(data_[pos_]));
  return out;
}

std::u16string BiffFields::Chars(size_t count, bool wide) {
  std::u16string out;
  // A character takes at least one byte, so a false count cannot reserve more than the record
  // could hold.
  out.reserve(std::min(count, Left()));
  auto next = std::lower_bound(breaks_.begin(), breaks_.end(), pos_);
  while (out.size() < count) {
    if (next != breaks_.end() && *next == pos_) {
      // The new option byte may change the width in the middle of a string.
      wide = (U8() & 0x01) != 0;
      ++next;
    }
    const size_t end = next != breaks_.end() ? *next : data_.size();
    if (wide) {
      if (pos_ + 2 > end) throw BiffError(pos_ + 2 > data_.size() ? "字符串不完整" : "字符串在记录间断开");
      out += static_cast<char16_t>(Le16(data_, pos_));
      pos_ += 2;
    } else {
      Need(1);
      out += static_cast<char16_t>(static_cast<uint8_t>(data_[pos_++]));
    }
  }
  return out;
}

}  // namespace xls
