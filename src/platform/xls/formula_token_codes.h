#pragma once
// The tokens of a formula as an .xls FORMULA record (or an .xlsx text read into them) holds them:
// their codes and how many bytes of operands follow each.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace xls::formula {

enum Token : uint8_t {
  kAdd = 0x03, kPower = 0x07, kConcat = 0x08, kLess = 0x09, kNotEqual = 0x0E, kUnaryPlus = 0x12,
  kPercent = 0x14, kParen = 0x15, kMissing = 0x16, kStr = 0x17, kAttr = 0x19, kBoolean = 0x1D, kInt = 0x1E,
  kNum = 0x1F, kArray = 0x20, kFunc = 0x21, kFuncVar = 0x22, kName = 0x23, kRef = 0x24, kArea = 0x25,
  kRefErr = 0x2A, kAreaErr = 0x2B, kRefN = 0x2C, kAreaN = 0x2D, kNameX = 0x39, kRef3d = 0x3A, kArea3d = 0x3B,
  kRefErr3d = 0x3C, kAreaErr3d = 0x3D, kErr = 0x1C,
};
constexpr uint8_t kAttrChoose = 0x04, kAttrSum = 0x10;

constexpr size_t kNotRead = SIZE_MAX;

// How many bytes follow a token of a fixed size as its operands.
constexpr size_t OperandBytes(uint8_t base) {
  if ((base >= kAdd && base <= kNotEqual) || (base >= kUnaryPlus && base <= kMissing)) return 0;
  switch (base) {
    case kBoolean: case kErr: return 1;
    case kInt: case kFunc: return 2;
    case kFuncVar: return 3;
    case kRef: case kRefN: case kName: case kRefErr: return 4;
    case kRef3d: case kNameX: case kRefErr3d: return 6;
    case kNum: case kArea: case kAreaN: case kAreaErr: return 8;
    case kArray: return 7;  // the constant's values follow the tokens
    case kArea3d: case kAreaErr3d: return 10;
  }
  return kNotRead;
}

// How many bytes follow the token at that place as its operands; nothing for a token not read
// here or cut short.
std::optional<size_t> OperandBytes(std::string_view tokens, size_t at, uint8_t base);

// Whether the tokens hold a reference whose row or column is relative (to the cell they are
// worked out for), or a name relativeName says is relative; tokens not read here count as
// holding one.
bool HasRelativeReference(std::string_view tokens, const std::function<bool(uint16_t)>& relativeName);

// An error constant of the tokens as the producers show it.
const char* ErrorShown(uint8_t code);

}  // namespace xls::formula
