/*
 * Turns bytes written in pieces of any size into Base64 text on another stream. Write joins the
 * bytes left by the previous call with the new ones, sends out complete groups of three as four
 * characters and keeps the remainder in carry_. Finish must follow the last Write, since only it
 * pads and sends that remainder. Base64OfText runs the whole sequence over memory streams.
 */
#include "core/base64_stream.h"

#include "platform/vcl/errors.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_stream.h"

namespace tw::core {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

[[noreturn]] void InvalidOperation() { throw vcl::EStreamError("Invalid stream operation"); }

}  // namespace

TBase64EncodingStream::TBase64EncodingStream(vcl::TStream* output) : output_(output) {}

TBase64EncodingStream::~TBase64EncodingStream() = default;

int TBase64EncodingStream::Read(void*, int) { InvalidOperation(); }

// Turns an exception from the output into false, so Write can answer 0. With no output it reports
// success and the counts still advance.
bool TBase64EncodingStream::Emit(const char* bytes, int count) {
  if (!output_) return true;
  try {
    output_->WriteBuffer(bytes, count);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int TBase64EncodingStream::Write(const void* buffer, int count) {
  if (count <= 0) return 0;
  inputCount_ += count;
  const unsigned char* in = static_cast<const unsigned char*>(buffer);
  int i = 0;
  // Complete a group begun by an earlier call.
  unsigned char group[3];
  while (true) {
    size_t have = carry_.size();
    for (size_t k = 0; k < have; ++k) group[k] = static_cast<unsigned char>(carry_[k]);
    // Fewer than three bytes are left in total, so carry_ stays as it is and the new bytes are
    // appended after the loop.
    if (have + static_cast<size_t>(count - i) < 3) break;
    for (size_t k = have; k < 3; ++k) group[k] = in[i++];
    carry_.clear();
    // Splits 24 bits into four 6-bit indexes: "Man" (77, 97, 110) gives 19, 22, 5, 46, which is
    // "TWFu".
    char out[4] = {kAlphabet[group[0] >> 2], kAlphabet[((group[0] & 3) << 4) | (group[1] >> 4)],
                   kAlphabet[((group[1] & 15) << 2) | (group[2] >> 6)], kAlphabet[group[2] & 63]};
    if (!Emit(out, 4)) {
      outputCount_ = 0;
      carry_.clear();
      return 0;
    }
    outputCount_ += 4;
    lineChars_ += 4;
    // Lines grow by four characters, so they reach 120 exactly, after 30 groups or 90 input bytes.
    if (lineChars_ >= kLineLength) {
      if (!Emit("\r\n", 2)) {
        outputCount_ = 0;
        carry_.clear();
        return 0;
      }
      outputCount_ += 2;
      lineChars_ = 0;
    }
  }
  carry_.append(reinterpret_cast<const char*>(in + i), static_cast<size_t>(count - i));
  return count;
}

int64_t TBase64EncodingStream::Seek(int64_t offset, vcl::TSeekOrigin origin) {
  bool query = (offset == 0 && origin != vcl::TSeekOrigin::soBeginning) ||
               (origin == vcl::TSeekOrigin::soBeginning && offset == outputCount_);
  if (!query) InvalidOperation();
  return outputCount_;
}

// One waiting byte gives two characters and "==", two give three and "=": "M" becomes "TQ==", "Ma"
// becomes "TWE=".
void TBase64EncodingStream::Finish() {
  if (carry_.empty()) return;
  unsigned char b0 = static_cast<unsigned char>(carry_[0]);
  char out[4];
  out[0] = kAlphabet[b0 >> 2];
  if (carry_.size() == 1) {
    out[1] = kAlphabet[(b0 & 3) << 4];
    out[2] = out[3] = '=';
  } else {
    unsigned char b1 = static_cast<unsigned char>(carry_[1]);
    out[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out[2] = kAlphabet[(b1 & 15) << 2];
    out[3] = '=';
  }
  carry_.clear();
  Emit(out, 4);
}

std::string Base64OfText(std::string_view text) {
  vcl::TStringStream input(text);
  vcl::TMemoryStream output;
  TBase64EncodingStream encoder(&output);
  // The piece size need not be a multiple of 3: 8192 bytes leave two in carry_ for the next piece.
  char piece[8192];
  while (int n = input.Read(piece, sizeof piece)) encoder.WriteBuffer(piece, n);
  encoder.Finish();
  return std::string(output.View().substr(0, static_cast<size_t>(output.Position())));
}

}  // namespace tw::core
