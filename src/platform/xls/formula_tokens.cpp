/*
 * Turns the text of a formula into the postfix tokens of an .xls FORMULA record, in one pass and
 * with no tree between. Each level of operators reads its operands through the tighter level below
 * it and then appends its own token, so the bytes come out in the order they are evaluated. The
 * levels share the place read, the output, the nesting depth and the reach of the relative
 * references. A piece that cannot be read makes the whole formula give nothing. The caller's list
 * of names is read and may also grow, by the name of a later function.
 */
#include "platform/xls/formula_tokens.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/xls/workbook.h"

namespace xls {
namespace {

// The tokens written (their reference class: the evaluator reads every class alike).
enum : uint8_t {
  // Codes without a value follow on from the one before, so kSub is 0x04 and kNotEqual 0x0E. A
  // code put in between would shift the rest away from those in formula_token_codes.h, by which
  // the tokens are read back.
  kAdd = 0x03, kSub, kMul, kDiv, kPower, kConcat, kLess, kLessEqual, kEqual, kGreaterEqual, kGreater, kNotEqual,
  kUnaryPlus = 0x12, kUnaryMinus, kPercent, kParen, kMissing, kStr, kErr = 0x1C, kBoolean, kNum = 0x1F,
  kFuncVar = 0x22, kName, kRefN = 0x2C, kAreaN, kRef3d = 0x3A, kArea3d,
};
constexpr int kLaterFunction = 255;  // a later Excel's function, named by its first argument

// The functions of later Excels that .xlsx texts write without a prefix and that are worked out.
constexpr const char* kLaterFunctions[] = {"IFERROR"};

bool IsLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
// A character of a name or a sheet's name written bare: any but ASCII punctuation and spaces.
bool IsNameChar(char ch) {
  // Bytes from 0x80 up count as name characters, so a character of several UTF-8 bytes is never
  // cut within a word.
  return IsLetter(ch) || IsDigit(ch) || ch == '_' || ch == '.' || ch == '\\' || static_cast<unsigned char>(ch) >= 0x80;
}

// Whether two names are one: the same bytes, or of ASCII alone and alike but for case (a name
// beyond ASCII is not folded: a GBK trail byte may be a letter).
bool SameName(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i], y = b[i];
    if (static_cast<unsigned char>(x) >= 0x80 || static_cast<unsigned char>(y) >= 0x80) return false;
    // Setting bit 0x20 folds the case of letters but also makes other pairs alike, such as "@" and
    // "`", so the character must be a letter first.
    if (x != y && (!IsLetter(x) || (x | 0x20) != (y | 0x20))) return false;
  }
  return true;
}

// UTF-8 as UTF-16 (a malformed byte is U+FFFD).
std::u16string Utf16(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the length; 0 marks a byte from 0x80 to 0xBF, which can only continue a
    // character, not begin one.
    const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > utf8.size()) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // The mask keeps the lead's own bits, and each byte after it adds six: E4 B8 AD gives 4, then
    // 0x138, then 0x4E2D.
    char32_t code = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (code >= 0x10000) {
      code -= 0x10000;
      // Codes past 0xFFFF become two units: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D and
      // 0xDE00.
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += n;
  }
  return out;
}

// Good for one Run, which moves the output out. The text and the naming are not copied, so both
// must outlive it.
class Compiler {
 public:
  Compiler(std::string_view text, int row, int col, const FormulaNaming& naming)
      : text_(text), row_(row), col_(col), naming_(naming) {}

  std::optional<std::string> Run(FormulaReach* reach) {
    if (text_.size() > kMaxFormulaText || !Comparison()) return std::nullopt;
    Space();
    // Text left over refuses the formula: in "A1 B1" the reading stops at B1, as a space is no
    // operator here. The reach is handed over only after this check.
    if (at_ != text_.size()) return std::nullopt;
    if (reach != nullptr) *reach = reach_;
    return std::move(out_);
  }

 private:
  void Space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
  }
  bool Take(std::string_view what) {
    // The spaces stay skipped even when the text asked for is not there, which does no harm as the
    // next reader would skip them too. The text is matched exactly, case included.
    Space();
    if (text_.compare(at_, what.size(), what) != 0) return false;
    at_ += what.size();
    return true;
  }
  void U8(unsigned v) { out_ += static_cast<char>(v & 0xFF); }
  void U16(unsigned v) {
    U8(v);
    U8(v >> 8);
  }

  // Each level of the operators, loosest first, emits its operands' tokens, then its own. A
  // formula nested deeper than a spreadsheet nests one is not read (nor its stack spent).
  bool Comparison() {
    // Parentheses and function arguments come back here, so this count bounds the recursion. Past
    // the limit the count stays raised, but that failure ends the whole reading.
    if (++depth_ > kMaxDepth) return false;
    const bool read = Comparisons();
    --depth_;
    return read;
  }
  bool Comparisons() {
    if (!Join()) return false;
    // The signs of two characters come first: with "<" ahead of them, "<=" would be taken as "<"
    // and its "=" left where an operand is due.
    static const std::pair<const char*, uint8_t> kOps[] = {{"<>", kNotEqual}, {"<=", kLessEqual}, {">=", kGreaterEqual},
                                                          {"<", kLess},       {">", kGreater},     {"=", kEqual}};
    for (;;) {
      const std::pair<const char*, uint8_t>* found = nullptr;
      for (const auto& op : kOps)
        if (Take(op.first)) {
          found = &op;
          break;
        }
      if (found == nullptr) return true;
      if (!Join()) return false;
      U8(found->second);
    }
  }
  bool Join() {
    if (!Sum()) return false;
    while (Take("&")) {
      if (!Sum()) return false;
      U8(kConcat);
    }
    return true;
  }
  bool Sum() {
    if (!Product()) return false;
    for (;;) {
      // 0 stands for no operator, as no token written here has that code.
      const uint8_t op = Take("+") ? kAdd : Take("-") ? kSub : 0;
      if (op == 0) return true;
      if (!Product()) return false;
      // Written as soon as its right operand is read, which groups from the left: 5-3-1 becomes 5
      // 3 - 1 -, so 1 and not 3.
      U8(op);
    }
  }
  bool Product() {
    if (!Power()) return false;
    for (;;) {
      const uint8_t op = Take("*") ? kMul : Take("/") ? kDiv : 0;
      if (op == 0) return true;
      if (!Power()) return false;
      U8(op);
    }
  }
  bool Power() {
    if (!Percent()) return false;
    // Powers group from the left as well: 2^3^2 becomes 2 3 ^ 2 ^, which is 64 and not 512.
    while (Take("^")) {
      if (!Percent()) return false;
      U8(kPower);
    }
    return true;
  }
  bool Percent() {
    // The sign is read within the operand, so it binds tighter than "%" and "^": -2^2 becomes 2,
    // unary minus, 2, ^, which is 4.
    if (!Sign()) return false;
    while (Take("%")) U8(kPercent);
    return true;
  }
  bool Sign() {
    const bool minus = Take("-");
    if (!minus && !Take("+")) return Operand();
    // Signs in a row recurse without passing through Comparison, so they are counted here too.
    if (++depth_ > kMaxDepth) return false;
    const bool read = Sign();
    --depth_;
    if (!read) return false;
    U8(minus ? kUnaryMinus : kUnaryPlus);
    return true;
  }

  bool Operand() {
    Space();
    if (at_ >= text_.size()) return false;
    const char ch = text_[at_];
    if (ch == '(') {
      ++at_;
      if (!Comparison() || !Take(")")) return false;
      // The token changes no value, but FormulaText shows parentheses only where it finds one.
      U8(kParen);
      return true;
    }
    if (ch == '"') return String();
    if (ch == '#') return ErrorConstant();
    if (IsDigit(ch) || ch == '.') return Number();
    if (ch == '\'') return SheetReference();
    if (ch == '$') return Reference(-1);
    if (!IsNameChar(ch)) return false;
    size_t end = at_;
    while (end < text_.size() && IsNameChar(text_[end])) ++end;
    const std::string_view word = text_.substr(at_, end - at_);
    if (end < text_.size() && text_[end] == '!') {
      at_ = end + 1;
      return SheetNamed(word);
    }
    // Checked before a reference is tried, so that the name in LOG10(A1) is a function's and not
    // the cell in column LOG.
    if (end < text_.size() && text_[end] == '(') {
      at_ = end + 1;
      return Function(word);
    }
    // Tried before the names, so A1 is a cell. On failure the place read is back at the start of
    // the word and no token has been written, so the word can still be a truth value or a name.
    if (Reference(-1)) return true;
    at_ = end;
    if (SameName(word, "TRUE") || SameName(word, "FALSE")) {
      U8(kBoolean);
      U8(SameName(word, "TRUE") ? 1 : 0);
      return true;
    }
    return Name(text::Utf8ToGbk(word));
  }

  bool Number() {
    // The run may take in more than the number: for "1+2" all of it is copied, strtod reads the 1,
    // and the place moves on by that one character. The copy also gives strtod the closing null it
    // needs.
    const std::string digits(text_.substr(at_, text_.find_first_not_of("0123456789.eE+-", at_) - at_));
    char* end = nullptr;
    const double value = std::strtod(digits.c_str(), &end);
    if (end == digits.c_str()) return false;
    at_ += static_cast<size_t>(end - digits.c_str());
    U8(kNum);
    // The bytes go out lowest first, taken by shifts and so the same whatever the machine's own
    // order.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) U8(static_cast<unsigned>(bits >> (8 * i)));
    return true;
  }

  bool String() {
    std::string utf8;
    for (++at_;; ++at_) {
      if (at_ >= text_.size()) return false;
      if (text_[at_] == '"') {
        if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
          utf8 += '"';
          ++at_;
          continue;
        }
        ++at_;
        break;
      }
      utf8 += text_[at_];
    }
    const std::u16string wide = Utf16(utf8);
    // The count has one byte and counts UTF-16 units, so a character beyond 0xFFFF takes two of
    // the 255.
    if (wide.size() > 255) return false;
    U8(kStr);
    U8(static_cast<unsigned>(wide.size()));
    // The flag for two bytes a unit: "ab" is written as kStr, 2, 1, then 61 00 62 00.
    U8(1);
    for (char16_t unit : wide) U16(unit);
    return true;
  }

  bool ErrorConstant() {
    static const std::pair<const char*, uint8_t> kErrors[] = {{"#NULL!", 0x00}, {"#DIV/0!", 0x07}, {"#VALUE!", 0x0F},
                                                              {"#REF!", 0x17},  {"#NAME?", 0x1D},  {"#NUM!", 0x24},
                                                              {"#N/A", 0x2A}};
    for (const auto& [shown, code] : kErrors)
      if (Take(shown)) {
        U8(kErr);
        U8(code);
        return true;
      }
    return false;
  }

  // 'a sheet''s name'!A1
  bool SheetReference() {
    std::string name;
    for (++at_;; ++at_) {
      if (at_ >= text_.size()) return false;
      if (text_[at_] == '\'') {
        if (at_ + 1 < text_.size() && text_[at_ + 1] == '\'') {
          name += '\'';
          ++at_;
          continue;
        }
        ++at_;
        break;
      }
      name += text_[at_];
    }
    // The place read is just past the closing quote; a quoted text not followed by "!" is no
    // operand.
    if (!Take("!")) return false;
    return SheetNamed(name);
  }

  bool SheetNamed(std::string_view name) {
    for (size_t i = 0; i < naming_.sheets.size(); ++i)
      if (SameName(naming_.sheets[i], name)) return Reference(static_cast<int>(i));
    return false;  // another book's sheet, or none
  }

  // A1 or $A$1 at the place read: its row and column (0-based) and whether each is relative.
  struct Place {
    int row = 0, col = 0;
    bool rowRelative = true, colRelative = true;
  };
  // Moves the place read only when it succeeds, so a caller can go on to try the same text as
  // something else.
  bool ReadPlace(Place* place) {
    size_t at = at_;
    place->colRelative = !(at < text_.size() && text_[at] == '$');
    if (!place->colRelative) ++at;
    int col = 0, letters = 0;
    // The low five bits give A and a alike as 1, so AB is 1 * 26 + 2 = 28, column 27 from 0. A
    // fourth letter is read only so that the check below refuses it.
    for (; at < text_.size() && IsLetter(text_[at]) && letters < 4; ++at, ++letters)
      col = col * 26 + (text_[at] & 0x1F);
    if (letters == 0 || letters > 3) return false;
    place->rowRelative = !(at < text_.size() && text_[at] == '$');
    if (!place->rowRelative) ++at;
    long row = 0;
    const size_t digits = at;
    for (; at < text_.size() && IsDigit(text_[at]) && at - digits < 8; ++at) row = row * 10 + (text_[at] - '0');
    // A name character straight after the digits makes this the start of a name, such as Q1_total.
    // The same check refuses a ninth digit, as the loop stops at eight to keep the row from
    // overflowing.
    if (at == digits || row == 0 || (at < text_.size() && (IsNameChar(text_[at]) || text_[at] == '('))) return false;
    // Only the places an .xls sheet has are worked out.
    if (row > 65536 || col > kXlsMaxCols) return false;
    place->row = static_cast<int>(row) - 1;
    place->col = col - 1;
    at_ = at;
    return true;
  }

  // A reference's row and column fields: a relative one as an offset from the cell written at.
  std::pair<unsigned, unsigned> Fields(const Place& p) {
    // Only relative parts widen the reach, since an absolute one stays put when the formula serves
    // another cell.
    if (p.rowRelative) {
      reach_.up = std::min(reach_.up, p.row - row_);
      reach_.down = std::max(reach_.down, p.row - row_);
    }
    if (p.colRelative) {
      reach_.left = std::min(reach_.left, p.col - col_);
      reach_.right = std::max(reach_.right, p.col - col_);
    }
    // Cutting an offset to its field loses nothing, as the reader wraps the same way: column 200
    // from column 0 is the byte 0xC8, read as -56, and -56 & 0xFF is 200 again. Three rows up is
    // 0xFFFD.
    const unsigned row = p.rowRelative ? static_cast<unsigned>(p.row - row_) & 0xFFFF : static_cast<unsigned>(p.row);
    unsigned col = p.colRelative ? static_cast<unsigned>(p.col - col_) & 0xFF : static_cast<unsigned>(p.col);
    if (p.rowRelative) col |= 0x8000;
    if (p.colRelative) col |= 0x4000;
    return {row, col};
  }

  // A cell or an area of the sheet (-1: the formula's own).
  bool Reference(int sheet) {
    Space();
    const size_t start = at_;
    Place first;
    if (!ReadPlace(&first)) return false;
    Place last = first;
    bool area = false;
    if (at_ < text_.size() && text_[at_] == ':') {
      ++at_;
      if (!ReadPlace(&last)) {
        at_ = start;
        return false;
      }
      area = true;
    }
    // Done only once both corners are read, so a reference that fails leaves the reach untouched.
    const auto [row1, col1] = Fields(first);
    if (!area) {
      // The fields are offsets in both forms, but only kRefN says so by its code; for kRef3d
      // FormulaText relies on the shared flag of the cell.
      U8(sheet < 0 ? kRefN : kRef3d);
      if (sheet >= 0) U16(static_cast<unsigned>(sheet));
      U16(row1);
      U16(col1);
      return true;
    }
    const auto [row2, col2] = Fields(last);
    U8(sheet < 0 ? kAreaN : kArea3d);
    if (sheet >= 0) U16(static_cast<unsigned>(sheet));
    U16(row1);
    // Both rows go before both columns, the order in which the fields are read back, and not
    // corner by corner.
    U16(row2);
    U16(col1);
    U16(col2);
    return true;
  }

  bool Function(std::string_view word) {
    const std::string name = text::AnsiUpperCase(word);
    int number = FunctionNumber(name);
    if (number < 0) {
      bool later = false;
      for (const char* known : kLaterFunctions) later |= name == known;
      if (!later) return false;
      // The name goes out ahead of the arguments because it is the first of them: IFERROR(A1,0)
      // becomes the name, A1, 0, then kFuncVar with count 3 and number 255.
      if (!Name("_xlfn." + name)) return false;
      number = kLaterFunction;
    }
    unsigned count = number == kLaterFunction ? 1 : 0;
    if (!Take(")")) {
      do {
        Space();
        // An empty argument still needs a token, or the count would not match the operands: F(1,)
        // has two arguments, the second of them missing.
        if (at_ < text_.size() && (text_[at_] == ',' || text_[at_] == ')')) U8(kMissing);
        else if (!Comparison()) return false;
        ++count;
      } while (Take(","));
      // The count must fit seven bits, as FormulaText masks it with 0x7F; a later function's name
      // is counted in it.
      if (!Take(")") || count > 127) return false;
    }
    U8(kFuncVar);
    U8(count);
    U16(static_cast<unsigned>(number));
    return true;
  }

  // A name the book defines (a later function's: added where the book does not): the one the
  // formula's sheet keeps for itself, else the book's.
  bool Name(const std::string& gbk) {
    std::vector<DefinedName>& names = *naming_.names;
    size_t number = 0;
    // The formula's own sheet is searched before the book (-1), and the first match stops both
    // loops. Numbers count from 1, which leaves 0 for not found.
    for (const int scope : {naming_.sheet, -1})
      for (size_t i = 0; i < names.size() && number == 0; ++i)
        if (names[i].sheet == scope && SameName(names[i].name, gbk)) number = i + 1;
    if (number == 0) {
      if (gbk.rfind("_xlfn.", 0) != 0) return false;
      // Added at the end, so the numbers in tokens already written still hold.
      names.push_back({gbk, ""});
      number = names.size();
    }
    if (number > 0xFFFF) return false;
    U8(kName);
    U16(static_cast<unsigned>(number));
    U16(0);
    return true;
  }

  // The longest formula text a spreadsheet writes, and the deepest nesting of parentheses,
  // functions and signs read here.
  static constexpr size_t kMaxFormulaText = 8192;
  static constexpr int kMaxDepth = 256;

  std::string_view text_;
  size_t at_ = 0;
  int depth_ = 0;
  FormulaReach reach_;
  int row_, col_;
  const FormulaNaming& naming_;
  std::string out_;
};

}  // namespace

std::optional<std::string> FormulaTokens(std::string_view text, int row, int col, const FormulaNaming& naming,
                                         FormulaReach* reach) {
  // Name reads the list through this pointer without a check, so a caller without a list gets
  // nothing even for a formula that uses no name.
  if (naming.names == nullptr) return std::nullopt;
  return Compiler(text, row, col, naming).Run(reach);
}

}  // namespace xls
