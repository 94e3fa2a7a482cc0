#pragma once
// What a formula's tokens (as an .xls FORMULA record holds them; an .xlsx formula's text is read
// into them) tell of its value: its kind, and the value itself where it is made of what is worked
// out here. It serves to catch a stored result that cannot be the formula's (a writer that did
// not calculate the book stores 0 for every text, one that changed the book and saved it back
// without calculating keeps old results) and to give the value in its place.
#include <cstdint>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/xls/workbook.h"

namespace xls {

struct FormulaValue {
  // kError: an error value (a lookup that finds nothing); kFunction: the name of a function
  // later Excels added, in text, as their tokens name it.
  enum class Kind { kUnknown, kEmpty, kNumber, kBool, kText, kArea, kError, kFunction };
  Kind kind = Kind::kUnknown;
  bool known = false;     // the value below is the formula's (else only its kind is known)
  double number = 0;      // of a number or a boolean (1 or 0)
  std::string text;       // of a text (GBK); of an error, as the producers show it ("" where they differ)
  bool replaced = false;  // a character of the text GBK cannot hold became "?"
  // A number built from a stored result its writer rounded to 15 significant digits: its last
  // digits are not the producer's.
  bool rounded = false;
  // Known as LibreOffice and Excel work it out, where Gnumeric, which takes only the same number
  // for equal, may not (two numbers equal to 15 digits compared or looked up).
  bool disputed = false;
  // What the exact figure of a sum or difference has beyond this number (LibreOffice makes a sum
  // that cancels to within its last bits 0, Gnumeric keeps the rest): where it shows, disputed.
  double rest = 0;
  // Read from a cell by a reference (a function may take a referenced value otherwise than one
  // written in the formula: SUM leaves out a referenced truth value, one producer counts it).
  bool referenced = false;
  // Of an area of cells (a lookup's table): the sheet reference (as CellValueLookup takes it)
  // and its corners.
  int sheetRef = -1, firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
};

// What the reader knows of a cell beyond the sheet: an empty cell that is a formula's empty
// text (an empty cell that is none is 0 to a number), a text that is an error value.
enum class CellMark { kNone, kEmptyText, kError };

// The value a cell of a sheet read gives a formula that refers to it.
FormulaValue ValueOfCell(const Workbook& book, const Sheet& sheet, int row, int col, CellMark mark = CellMark::kNone);

// How deep names built on names are followed to tell whether one moves with the cell using it.
inline constexpr int kMaxFormulaDepth = 256;

// A cell of a book as one key (its sheet, row and column).
inline uint64_t CellKey(int sheet, int row, int col) {
  return static_cast<uint64_t>(sheet) << 40 | static_cast<uint64_t>(row) << 16 | static_cast<uint64_t>(col);
}

// The longest text a formula gives (Excel's bound on a cell's text); a longer join is not
// worked out, since the producers differ on it.
inline constexpr size_t kMaxFormulaText = 32767;

// The value of the cell at (row, col) of the sheet the book's list of sheet references names at
// that index (-1: the formula's own sheet).
using CellValueLookup = std::function<FormulaValue(int sheetRef, int row, int col)>;

// The cell a formula is worked out for. The tokens a column of cells shares (a formula filled
// down) hold their references as offsets from it.
struct FormulaCell {
  int sheet = 0;  // in the book
  int row = 0, col = 0;
  bool shared = false;
};

struct FormulaSources;

// The places of each value along the columns (rows) whose cells exact lookups search: a line is
// read once, however many formulas look a key up in it and however their areas start and end
// (a formula filled down whose area starts at its own row reads one more cell, not a new area).
class LookupIndexes {
 public:
  // The row (column) of the area where the key is first found, for a formula on that sheet; -1
  // where it is not there for sure, nothing where a cell of the area before it is not known.
  // *disputed is set where the key is found in a number that is equal to it only to 15 digits.
  // The places read past the sheet's last row (column) are empty, and not read; the cells read
  // are taken from the sources' reads. A line one of whose cells is a formula not worked out yet
  // (asked for among the sources' needs) is read again once it is.
  std::optional<int> Find(int sheet, const FormulaValue& area, bool vertical, const FormulaValue& key,
                          FormulaSources& sources, bool* disputed);

 private:
  struct Line {
    std::map<int, int> read;                                     // runs of places read: first to last
    std::unordered_map<std::string, std::vector<int>> places;  // by each value's key, ascending
    std::vector<int> unknown;                                  // places of values not known, ascending
    std::vector<int> truths;                                   // places of truth values, ascending
    std::multimap<double, std::pair<int, bool>> numbers;       // each number's place, and whether rounded
    bool reading = false;                                      // its cells are being read
  };
  std::map<std::tuple<int, int, int, bool>, Line> lines_;
};

// A name the book defines: its text and the tokens it stands for.
struct DefinedName {
  std::string name;
  std::string tokens;
  int sheet = -1;  // the sheet that keeps it for itself (.xlsx texts find it by its text); -1: the book's
};

// A name the book defines as a formula uses it: worked out for the sheet of that formula (and,
// for a name with a relative reference, or built on one, for its row and column; else -1).
struct NameUse {
  int name, sheet, row, col;
  bool operator==(const NameUse&) const = default;
};

// What a formula being worked out asks for before its value can be known: the value of a
// formula's cell (by the reader's number for it) or of a name.
struct FormulaNeed {
  bool name = false;
  size_t formula = 0;
  NameUse use{};
};

// What a book's formulas read besides their own tokens.
struct FormulaSources {
  CellValueLookup cell;
  std::vector<DefinedName> names;  // by their number in the tokens, less one
  LookupIndexes indexes;
  // The sheet of the formula (or name) being worked out: a reference of its own sheet is there.
  int sheet = 0;
  // What the formula being worked out asked for: it is worked out again once these are.
  std::vector<FormulaNeed> needs;
  // The value of each name as formulas use it, worked out once for each use; nothing while it is
  // under way (one met again on its own way has no value).
  using NameKey = NameUse;
  struct NameKeyHash {
    size_t operator()(const NameKey& k) const {
      return std::hash<uint64_t>()(CellKey(k.sheet, k.row + 1, k.col + 1) ^ static_cast<uint64_t>(k.name) << 48);
    }
  };
  std::unordered_map<NameKey, std::optional<FormulaValue>, NameKeyHash> nameValues;
  // Whether each name is relative (by its number less one; built on a relative name, it is
  // itself): worked out once.
  std::vector<int8_t> relativeNames;
  // The tokens the book's formulas may still be worked out through (StepBudget): a book of few
  // bytes can ask for work out of all proportion (a long formula filled down many rows, names
  // that use others); past it nothing more is worked out and the stored results stand.
  size_t steps = size_t{1} << 22;
  // The bytes of text the book's formulas may still build: counted before each text is made,
  // so that a small book cannot take gigabytes; past it a text is not worked out.
  size_t textBudget = size_t{64} << 20;
  // The cells the book's sums may still read, for the same reason; and the rows and columns the
  // sheet a reference names holds (-1: the formula's own; none where the sheet is not known), past
  // which a sum reads no empty cell.
  size_t cellReads = size_t{16} << 20;
  std::function<std::optional<std::pair<int, int>>(int sheetRef)> extent;
};

// The tokens a book's formulas may be worked out through, from the bytes its formulas take in
// the file (each shared formula once): a few million, and more for a book of more formulas.
inline size_t StepBudget(size_t formulaBytes) { return (size_t{1} << 22) + 64 * formulaBytes; }

// The formula's text as a person reads it ("=A1&\"x\""), for a log; "" for tokens not read here,
// or for a text longer than limit (given up as soon as a piece of it is).
// sheetName gives the name of the sheet a reference of the book's list names.
std::string FormulaText(std::string_view tokens, const FormulaCell& at, const std::vector<DefinedName>& names,
                        const std::function<std::string(int sheetRef)>& sheetName, size_t limit = SIZE_MAX);

// How long a formula's text the log shows of each stored result kept unconfirmed (a book may hold
// many long ones): past it the log shows the value read.
inline constexpr size_t kUnconfirmedFormulaText = 1024;

// The value of a formula from its parsed tokens (reverse Polish, as a FORMULA record holds them);
// kUnknown for a token not understood here. A cell or a name not worked out yet is asked for
// among the sources' needs (the value then is not the formula's): nothing here nests.
FormulaValue EvaluateFormula(std::string_view tokens, const FormulaCell& at, FormulaSources& sources);

// The value of a name as a formula uses it, asking for what it reads the same way.
FormulaValue EvaluateName(const NameUse& use, FormulaSources& sources);

// The number the tokens call a function by, from its name in capitals; -1 for one not read here.
int FunctionNumber(std::string_view name);

// Whether two numbers are the same to the 15 significant digits the producers show and compare:
// a result worked out that differs from the stored one only so is no other result.
// A result built from stored results rounded to 15 digits is the same as another this near it.
bool SameNumber(double a, double b, bool rounded = false);

// How near (relative) two numbers built from results rounded to 15 significant digits may come
// out of the same figures.
inline constexpr double kRoundedGap = 1e-12;

// An error code of the file (a cell's or a formula's constant) as the producers show it; nullptr
// for a code they do not have.
const char* ErrorCodeText(uint8_t code);

}  // namespace xls
