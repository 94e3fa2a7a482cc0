// A formula's tokens read as a person reads the formula, for the import's log; and what the
// tokens' operands take.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/xls/biff_records.h"
#include "platform/xls/formula_functions.h"
#include "platform/xls/formula_token_codes.h"
#include "platform/xls/gbk_cell_text.h"

namespace xls {
namespace formula {

// The place must be that of a token within the tokens, or the count of bytes left would wrap
// round.
std::optional<size_t> OperandBytes(std::string_view tokens, size_t at, uint8_t base) {
  const size_t left = tokens.size() - at - 1;
  size_t size = 0;
  // A text holds a count, a byte of flags, then one byte a character, or two where the lowest flag
  // bit is set: count 3 with flag 1 takes 2 + 3 * 2 = 8 bytes. An attribute with a CHOOSE table
  // takes 3 bytes and count + 1 offsets of two bytes: count 2 gives 9.
  if (base == kStr && left >= 2) size = 2 + static_cast<size_t>(static_cast<uint8_t>(tokens[at + 1])) * ((tokens[at + 2] & 1) != 0 ? 2 : 1);
  else if (base == kAttr && left >= 3) size = 3 + ((tokens[at + 1] & kAttrChoose) != 0 ? (LittleU16(tokens, at + 2) + 1u) * 2u : 0);
  else if (base != kStr && base != kAttr && OperandBytes(base) != kNotRead) size = OperandBytes(base);
  else return std::nullopt;
  // Operands that run past the end are refused, so HasRelativeReference can read the fields of a
  // token without checking their bounds again.
  if (size > left) return std::nullopt;
  return size;
}

bool HasRelativeReference(std::string_view tokens, const std::function<bool(uint16_t)>& relativeName) {
  for (size_t at = 0; at < tokens.size();) {
    const uint8_t token = static_cast<uint8_t>(tokens[at]);
    // Codes from 0x20 up come in classes that differ in their upper bits only; folded to one, 0x44
    // and 0x64 are both read as 0x24, kRef.
    const uint8_t base = token >= 0x20 ? static_cast<uint8_t>((token & 0x1F) | 0x20) : token;
    const std::optional<size_t> size = OperandBytes(tokens, at, base);
    if (!size) return true;
    if (base == kName && relativeName(LittleU16(tokens, at + 1))) return true;
    // The column fields, which carry the relative marks, after the sheet and the row fields.
    std::vector<size_t> columns;
    if (base == kRef || base == kRefN) columns = {at + 3};
    if (base == kRef3d) columns = {at + 5};
    if (base == kArea || base == kAreaN) columns = {at + 5, at + 7};
    if (base == kArea3d) columns = {at + 7, at + 9};
    // Bit 0x8000 marks the row as relative and 0x4000 the column; either of them, in either corner
    // of an area, is enough.
    for (size_t col : columns)
      if ((LittleU16(tokens, col) & 0xC000) != 0) return true;
    at += 1 + *size;
  }
  return false;
}

const char* ErrorShown(uint8_t code) {
  // A null pointer must not go on to FormulaText, which builds a string from what it gets here.
  const char* text = ErrorCodeText(code);
  return text ? text : "";
}

namespace {

// A reference's column and row as A1 shows them, "$" before what is not relative.
std::string ReferenceText(uint16_t rowField, uint16_t colField, const FormulaCell& at, bool offsets) {
  const bool rowRelative = (colField & 0x8000) != 0, colRelative = (colField & 0x4000) != 0;
  int row = rowField, col = colField & 0x00FF;
  // An offset is signed and wraps at the sheet's edge: from row 0 the field 0xFFFF is -1 and gives
  // row 65535, and from column 2 the byte 0xFD is -3 and gives column 255.
  if (offsets && rowRelative) row = (at.row + static_cast<int16_t>(rowField)) & 0xFFFF;
  if (offsets && colRelative) col = (at.col + static_cast<int8_t>(colField & 0x00FF)) & 0x00FF;
  const std::string name = CellName(row, col);
  // The name is cut where its digits begin, so that each half can have its own "$": AB12 with only
  // its row relative is $AB12.
  const size_t digits = name.find_first_of("0123456789");
  return (colRelative ? "" : "$") + name.substr(0, digits) + (rowRelative ? "" : "$") + name.substr(digits);
}

// A sheet's name as a reference shows it: in quotes, a quote in it doubled.
std::string SheetPrefix(const std::string& name) {
  std::string quoted = "'";
  for (char ch : name) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  return quoted + "'!";
}


}  // namespace
}  // namespace formula

// The tokens stand in postfix order, so each operand is pushed as text and each operator or
// function replaces its operands with one longer text. Parentheses have tokens of their own, so no
// precedence is worked out. The result is "" for tokens that cannot be shown or a text grown past
// the limit.
std::string FormulaText(std::string_view tokens, const FormulaCell& at, const std::vector<DefinedName>& names,
                        const std::function<std::string(int sheetRef)>& sheetName, size_t limit) {
  // Indexed by the token's code less kAdd, so the order must be that of the codes: kConcat is
  // 0x08, and 0x08 - 0x03 = 5 is "&".
  static const char* const kOperators[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>"};
  using namespace formula;
  std::vector<std::string> stack;
  auto pop = [&stack]() {
    // An operator without its operands ends the whole reading: the catch below turns this into "".
    if (stack.empty()) throw BiffError("");
    std::string top = std::move(stack.back());
    stack.pop_back();
    return top;
  };
  try {
    BiffFields f(tokens);
    while (f.Left() > 0) {
      const uint8_t token = f.U8();
      const uint8_t base = token >= 0x20 ? static_cast<uint8_t>((token & 0x1F) | 0x20) : token;
      if (base >= kAdd && base <= kNotEqual) {
        // The left operand grows in place: a long chain of operators costs its length once.
        const std::string right = pop();
        // The right operand was pushed last and so comes off first; popped the other way round,
        // 5-3 would be shown as 3-5.
        std::string left = pop();
        left += kOperators[base - kAdd];
        left += right;
        stack.push_back(std::move(left));
        // Checked here too, since the continue passes over the check at the end of the loop.
        if (stack.back().size() > limit) return "";
        continue;
      }
      switch (base) {
        case kUnaryPlus: stack.push_back("+" + pop()); break;
        case kUnaryPlus + 1: stack.push_back("-" + pop()); break;
        case kPercent: stack.push_back(pop() + "%"); break;
        case kParen: stack.push_back("(" + pop() + ")"); break;
        // A missing argument is an empty text on the stack, so that it still counts as one and a
        // call shows its comma.
        case kMissing: stack.emplace_back(); break;
        case kStr: {
          std::string quoted = "\"";
          for (char ch : GbkOfWide(f.String(true)).text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
          stack.push_back(quoted + "\"");
          break;
        }
        case kAttr: {
          const uint8_t options = f.U8();
          const uint16_t count = f.U16();
          // The table holds count + 1 offsets of two bytes; left unskipped, they would be read as
          // tokens.
          if ((options & kAttrChoose) != 0) f.Skip((count + 1u) * 2u);
          // This attribute stands for a SUM of one argument, so it wraps the operand on top and no
          // function token follows for it.
          if ((options & kAttrSum) != 0) stack.push_back("SUM(" + pop() + ")");
          break;
        }
        case kErr: stack.emplace_back(ErrorShown(f.U8())); break;
        case kBoolean: stack.emplace_back(f.U8() != 0 ? "TRUE" : "FALSE"); break;
        case kInt: stack.push_back(std::to_string(f.U16())); break;
        case kNum: {
          char digits[32];
          // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 is shown as
          // 0.3.
          std::snprintf(digits, sizeof digits, "%.15G", f.F64());
          stack.emplace_back(digits);
          break;
        }
        case kArray: f.Skip(7); stack.emplace_back("{...}"); break;
        case kFunc: case kFuncVar: {
          size_t count = 0;
          if (base == kFuncVar) count = f.U8() & 0x7F;
          const int number = f.U16() & 0x7FFF;
          // kFunc carries no count of arguments, so the count comes from the function table;
          // without a fixed one there, it is not known how many operands to take.
          if (base == kFunc) {
            const Function* fn = FindFunction(number);
            if (fn == nullptr || fn->args < 0) return "";
            count = static_cast<size_t>(fn->args);
          }
          // Without this check the range below would begin before the start of the stack.
          if (stack.size() < count) return "";
          std::vector<std::string> args(stack.end() - static_cast<std::ptrdiff_t>(count), stack.end());
          stack.resize(stack.size() - count);
          std::string name;
          size_t first = 0;
          // The arguments "_xlfn.IFERROR", "A1" and "0" are shown as IFERROR(A1,0).
          if (number == 255 && !args.empty()) {  // a later function, named by its first argument
            name = args[0].rfind("_xlfn.", 0) == 0 ? args[0].substr(6) : args[0];
            first = 1;
          } else {
            const char* known = FunctionName(number);
            name = known != nullptr ? known : "FUNCTION" + std::to_string(number);
          }
          std::string call = name + "(";
          for (size_t i = first; i < args.size(); ++i) call += (i > first ? "," : "") + args[i];
          stack.push_back(call + ")");
          break;
        }
        case kName: {
          const uint16_t number = f.U16();
          f.U16();
          // A name the book defines is shown as it is written; one of the file's own (a
          // control character) is not.
          const bool readable = number >= 1 && number <= names.size() && !names[number - 1u].name.empty() &&
                                std::all_of(names[number - 1u].name.begin(), names[number - 1u].name.end(),
                                            [](char ch) { return static_cast<unsigned char>(ch) > ' ' && ch != 0x7F; });
          stack.push_back(readable ? names[number - 1u].name : "#NAME?");
          break;
        }
        case kNameX: f.Skip(OperandBytes(base)); stack.emplace_back("#NAME?"); break;
        case kRef: case kRefN: {
          const uint16_t row = f.U16();
          // The row is read in a statement of its own, because the order in which a call's
          // arguments are worked out is not set.
          stack.push_back(ReferenceText(row, f.U16(), at, base == kRefN));
          break;
        }
        case kRef3d: {
          const int sheetRef = f.U16();
          const uint16_t row = f.U16();
          stack.push_back(SheetPrefix(sheetName(sheetRef)) + ReferenceText(row, f.U16(), at, at.shared));
          break;
        }
        case kArea: case kAreaN: case kArea3d: {
          const int sheetRef = base == kArea3d ? f.U16() : -1;
          // kArea3d has no twin for offsets as kArea has in kAreaN, so the cell's shared flag
          // decides how its fields are read.
          const bool offsets = base == kAreaN || (base == kArea3d && at.shared);
          const uint16_t firstRow = f.U16(), lastRow = f.U16(), firstCol = f.U16(), lastCol = f.U16();
          stack.push_back((sheetRef >= 0 ? SheetPrefix(sheetName(sheetRef)) : "") +
                          ReferenceText(firstRow, firstCol, at, offsets) + ":" + ReferenceText(lastRow, lastCol, at, offsets));
          break;
        }
        case kRefErr: case kAreaErr: case kRefErr3d: case kAreaErr3d:
          f.Skip(OperandBytes(base));
          stack.emplace_back("#REF!");
          break;
        // The length of an unread token's operands is not known, so nothing after it can be read
        // either.
        default: return "";
      }
      if (!stack.empty() && stack.back().size() > limit) return "";
    }
  } catch (const BiffError&) {
    return "";
  }
  // A whole formula leaves exactly one text; more mean operands that nothing joined, none means
  // there were no tokens for a value.
  return stack.size() == 1 ? "=" + stack.back() : "";
}


}  // namespace xls
