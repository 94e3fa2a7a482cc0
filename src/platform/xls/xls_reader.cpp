// The .xls (BIFF8) reader: the "Workbook" stream of the compound document, its global records
// (shared strings, number formats, cell formats, the list of sheets) and the cell records of
// each worksheet; a formula cell gives its stored result. A record that cannot be read refuses
// the whole workbook with the sheet and cell it belongs to: no value goes missing unsaid.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/xls/biff_decryption.h"
#include "platform/xls/biff_records.h"
#include "platform/xls/cell_budget.h"
#include "platform/xls/compound_file.h"
#include "platform/xls/formula_value.h"
#include "platform/xls/formula_worklist.h"
#include "platform/xls/gbk_cell_text.h"
#include "platform/xls/number_formats.h"
#include "platform/xls/producer_rules.h"
#include "platform/xls/stored_results.h"
#include "platform/xls/workbook_reader.h"

namespace xls {
namespace {

enum Record : uint16_t {
  kFormula = 0x0006, kEof = 0x000A, kCalcMode = 0x000D, kPrecision = 0x000E, kExternSheet = 0x0017, kDefinedName = 0x0018, kDateMode = 0x0022, kBoundSheet = 0x0085, kMulRk = 0x00BD,
  kSaveRecalc = 0x005F, kRString = 0x00D6, kXf = 0x00E0, kMergeCells = 0x00E5, kSst = 0x00FC, kLabelSst = 0x00FD,
  kNumber = 0x0203, kLabel = 0x0204, kBoolErr = 0x0205, kString = 0x0207, kArray = 0x0221,
  kTable = 0x0236, kRk = 0x027E, kFormat = 0x041E, kShrFmla = 0x04BC, kBof = 0x0809, kSupBook = 0x01AE,
};

constexpr uint16_t kBiff8 = 0x0600;
// The option of a FORMULA record asking for the formula to be calculated when the file opens.
constexpr uint16_t kCalcOnOpen = 0x0002;
constexpr uint16_t kGlobalsKind = 0x0005, kWorksheetKind = 0x0010;
constexpr size_t kMaxStreamBytes = size_t{1} << 28;
// A sheet's records between two reports of the reading's pace: a few milliseconds' work.
constexpr unsigned kRecordsPerPace = 4096;

double RkValue(uint32_t rk) {
  double value;
  if ((rk & 0x02) != 0) {
    value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 0x01) != 0 ? value / 100 : value;
}

struct SheetEntry {
  std::string name;
  uint32_t offset;
  uint8_t kind;  // 0 worksheet, 2 chart, 1 and 6 macros
  size_t end;    // where the next sheet's records begin (or the stream ends)
};

class XlsReader {
 public:
  XlsReader(std::string_view path, size_t maxCells, const ReadPace& pace)
      : path_(path), pace_(pace), budget_(maxCells) {}

  Workbook Read() {
    std::optional<std::string> stream = ReadCompoundStream(path_, "Workbook", kMaxStreamBytes);
    if (!stream) {
      if (ReadCompoundStream(path_, "Book", kMaxStreamBytes)) Damaged("不支持Excel 95及更早版本的格式");
      Damaged("缺少工作簿数据");
    }
    // Only a password of the user's stops the reading: the default one opens the book.
    if (DecryptWorkbookStream(&*stream) == StreamEncryption::kOwnPassword)
      Damaged("工作簿设有打开密码，请先取消密码再导入");
    BiffStream biff(*stream);
    try {
      ReadGlobals(biff);
    } catch (const BiffError& e) {
      Damaged(std::string("工作簿全局数据错误: ") + e.what());
    }
    if (sheets_.empty()) Damaged("没有工作表");
    BoundSheets(stream->size());
    book_.SetSourceFormat(FileFormat::kXls);
    for (const SheetEntry& entry : sheets_) {
      Sheet& sheet = book_.AddSheet(entry.name);
      if (entry.kind == 0) ReadSheet(biff, entry, sheet);  // other sheets give empty ones
    }
    CheckNumberResults();
    return std::move(book_);
  }

 private:
  [[noreturn]] void Damaged(const std::string& reason) const {
    throw WorkbookError("无法读取工作簿 " + path_ + ": " + reason);
  }

  // Each sheet's records end where the next sheet's begin: sheets that share records would be
  // read once per sheet, so a workbook whose sheets overlap is refused.
  void BoundSheets(size_t streamEnd) {
    std::set<size_t> starts;
    for (const SheetEntry& entry : sheets_)
      if (!starts.insert(entry.offset).second) Damaged("多个工作表共用数据 (偏移 " + std::to_string(entry.offset) + ")");
    for (SheetEntry& entry : sheets_) {
      auto next = starts.upper_bound(entry.offset);
      entry.end = next == starts.end() ? streamEnd : *next;
    }
  }

  static void CheckBof(BiffStream& biff, uint16_t kind) {
    BiffRecord record;
    if (!biff.Next(&record) || record.type != kBof) throw BiffError("缺少开头记录");
    BiffFields f(record);
    const uint16_t version = f.U16();
    if (version != kBiff8) throw BiffError("不支持的格式版本 " + std::to_string(version));
    if (f.U16() != kind) throw BiffError("开头记录类型错误");
  }

  void ReadGlobals(BiffStream& biff) {
    CheckBof(biff, kGlobalsKind);
    std::map<int, std::string> formats;
    std::vector<uint16_t> xfFormats;
    BiffRecord record;
    while (biff.Next(&record)) {
      BiffFields f(record);
      switch (record.type) {
        case kEof:
          ResolveNumberFormats(formats, xfFormats);
          return;
        case kDateMode: date1904_ = f.U16() == 1; break;
        case kPrecision: asShown_ = f.U16() == 0; break;
        // The book's own sheets among those formulas refer to (the others are other books').
        case kSupBook: ownBooks_.push_back(record.data.size() == 4 && LittleU16(record.data, 2) == 0x0401); break;
        case kDefinedName: names_.push_back(ReadDefinedName(record)); break;
        case kExternSheet: {
          const uint16_t count = f.U16();
          for (uint16_t i = 0; i < count; ++i) {
            const uint16_t book = f.U16(), first = f.U16(), last = f.U16();
            const bool own = book < ownBooks_.size() && ownBooks_[book] && first == last;
            sheetRefs_.push_back(own ? first : -1);
          }
          break;
        }
        case kFormat: {
          const uint16_t id = f.U16();
          formats[id] = GbkFormatOfWide(f.String(false));
          break;
        }
        case kXf:
          f.U16();  // font
          xfFormats.push_back(f.U16());
          break;
        case kSst: {
          f.U32();  // the strings used in all
          const uint32_t unique = f.U32();
          for (uint32_t i = 0; i < unique; ++i) strings_.push_back(GbkOfWide(f.String(false, true)));
          break;
        }
        case kBoundSheet: {
          SheetEntry entry;
          entry.offset = f.U32();
          f.U8();  // visibility
          entry.kind = f.U8();
          entry.name = text::WideToGbk(f.String(true));
          sheets_.push_back(std::move(entry));
          break;
        }
        default: break;
      }
    }
    throw BiffError("缺少结束记录");
  }

  void ResolveNumberFormats(const std::map<int, std::string>& formats, const std::vector<uint16_t>& xfFormats) {
    const std::map<int, std::string>& builtin = BuiltinNumberFormats();
    for (uint16_t id : xfFormats) {
      std::string format;
      if (auto own = formats.find(id); own != formats.end())
        format = own->second;
      else if (auto known = builtin.find(id); known != builtin.end())
        format = known->second;
      if (format == "General") format.clear();
      const bool date = ShowsCalendarDay(format);
      xfNumberFormats_.push_back({std::move(format), date});
    }
  }

  // The format of a number cell: the number format of its cell format, which tells how it
  // shows; a date or time keeps its serial number in the 1900 system.
  int NumberFormat(uint16_t xf, double* number) {
    if (xf >= xfNumberFormats_.size()) throw BiffError("单元格格式索引错误 " + std::to_string(xf));
    const XfNumberFormat& format = xfNumberFormats_[xf];
    const std::string& text = format.text;
    if (text.empty()) return 0;
    const bool shifted = date1904_ && format.date;
    if (shifted) *number += k1904DateOffset;
    auto known = numberFormats_.find(text);
    if (known != numberFormats_.end()) return known->second;
    CellFormat f;
    f.numberFormat = text;
    const int added = book_.AddFormat(f);
    if (shifted) shiftedFormats_.insert(added);
    return numberFormats_[text] = added;
  }

  // Where the cell record at hand puts its value.
  struct Place {
    Sheet* sheet;
    int row = 0, col = 0;
  };

  void Reserve(const Place& at) {
    if (at.col >= kXlsMaxCols) throw BiffError("列号超出范围");
    if (!budget_.Take(*at.sheet, at.row, at.col)) throw BiffError("单元格过多");
  }

  void PutNumber(const Place& at, uint16_t xf, double number) {
    // An infinite number (Gnumeric stores an overflowing result so) is the error the producers
    // show for it; the rest of the book is read all the same.
    if (std::isinf(number)) {
      PutError(at, "#NUM!");
      return;
    }
    Reserve(at);
    if (std::isnan(number)) throw BiffError("数值错误");
    const int format = NumberFormat(xf, &number);
    at.sheet->SetNumber(at.row, at.col, number, format);
  }

  void PutText(const Place& at, const GbkCellText& text) {
    Reserve(at);
    if (!budget_.TakeText(text.text.size())) throw BiffError("单元格过多");
    at.sheet->SetText(at.row, at.col, text.text);
    if (text.replaced) at.sheet->SetNote(at.row, at.col, CellNote::kReplacedChars);
  }

  // A formula cell whose stored result is none: empty, noted as of unknown value.
  void PutNoResult(const Place& at) {
    Reserve(at);
    at.sheet->SetEmpty(at.row, at.col);
    at.sheet->SetNote(at.row, at.col, CellNote::kNoResult);
  }

  void PutEmptyText(const Place& at) {
    Reserve(at);
    at.sheet->SetEmpty(at.row, at.col);
    marks_[MarkKey(at)] = CellMark::kEmptyText;
  }

  // An error value, as its text.
  void PutError(const Place& at, const char* text) {
    PutText(at, GbkCellText{text});
    marks_[MarkKey(at)] = CellMark::kError;
  }

  uint64_t MarkKey(const Place& at) const { return MarkKey(sheetIndex_, at.row, at.col); }
  static uint64_t MarkKey(int sheet, int row, int col) { return CellKey(sheet, row, col); }

  void PutBoolOrError(const Place& at, uint16_t xf, uint8_t value, bool isError) {
    if (!isError) {
      PutNumber(at, xf, value != 0 ? 1 : 0);
      at.sheet->SetFormat(at.row, at.col, book_.BooleanFormat(at.sheet->At(at.row, at.col)->format));
      return;
    }
    const char* text = ErrorCodeText(value);
    if (text == nullptr) throw BiffError("错误值未知 " + std::to_string(value));
    PutError(at, text);
  }

  // One cell record of a worksheet; answers true for a formula whose text result follows in a
  // STRING record.
  bool ReadCell(const BiffRecord& record, Place& at) {
    BiffFields f(record);
    at.row = f.U16();
    at.col = f.U16();
    switch (record.type) {
      case kNumber: {
        const uint16_t xf = f.U16();
        PutNumber(at, xf, f.F64());
        break;
      }
      case kRk: {
        const uint16_t xf = f.U16();
        PutNumber(at, xf, RkValue(f.U32()));
        break;
      }
      case kMulRk: {
        if (record.data.size() < 6 || (record.data.size() - 6) % 6 != 0) throw BiffError("记录长度错误");
        const int first = at.col, count = static_cast<int>((record.data.size() - 6) / 6);
        for (int i = 0; i < count; ++i) {
          at.col = first + i;
          const uint16_t xf = f.U16();
          PutNumber(at, xf, RkValue(f.U32()));
        }
        if (f.U16() != first + count - 1) throw BiffError("记录的列范围错误");
        break;
      }
      case kLabelSst: {
        f.U16();
        const uint32_t index = f.U32();
        if (index >= strings_.size()) throw BiffError("共享字符串索引错误 " + std::to_string(index));
        PutText(at, strings_[index]);
        break;
      }
      case kLabel:
      case kRString:
        f.U16();
        PutText(at, GbkOfWide(f.String(false)));
        break;
      case kBoolErr: {
        const uint16_t xf = f.U16();
        const uint8_t value = f.U8();
        PutBoolOrError(at, xf, value, f.U8() != 0);
        break;
      }
      case kFormula: {
        const uint16_t xf = f.U16();
        uint8_t result[8];
        for (uint8_t& b : result) b = f.U8();
        const bool textResult = result[6] == 0xFF && result[7] == 0xFF && result[0] == 0;
        // A writer that stored no calculated result asks for calculation on opening: what it
        // stored is no result, and a text result after it is passed over.
        if ((f.U16() & kCalcOnOpen) != 0) {
          PutNoResult(at);
          dropText_ = textResult;
          return textResult;
        }
        if (result[6] != 0xFF || result[7] != 0xFF) {
          BiffFields again(record);
          again.Skip(6);
          const double number = again.F64();
          PutNumber(at, xf, number);
          if (std::isinf(number)) break;
          f.U32();  // the formula's place in the calculation chain
          const std::string_view tokens = f.Bytes(f.U16());
          // Tokens a column of cells shares are known once the sheet's records are read. Every
          // stored number is worked out: a book whose writer did not calculate it stores 0 for
          // any result, one changed and saved back by a writer that does not calculate keeps
          // results its cells no longer give.
          KeepTokens(at, tokens, false);
          break;
        }
        switch (result[0]) {
          // A text, in the STRING record after it; worked out again too, as a writer that does
          // not calculate keeps old texts as well.
          case 0:
            f.U32();  // the formula's place in the calculation chain
            KeepTokens(at, f.Bytes(f.U16()), true);
            return true;
          case 1: PutBoolOrError(at, xf, result[2], false); break;
          case 2: PutBoolOrError(at, xf, result[2], true); break;
          // An empty text is a formula's result ("", IF(…,"",…)) where the sheet says its writer
          // calculated it before saving (Excel, LibreOffice, Gnumeric say so); a writer that
          // calculates nothing stores it for every formula, whatever its value, and says it
          // did not (Python's xlwt), or says nothing: no result, which the import logs.
          case 3:
            if (calculatedOnSave_) PutEmptyText(at);
            else PutNoResult(at);
            break;
          default: throw BiffError("公式结果类型未知 " + std::to_string(result[0]));
        }
        break;
      }
      default: break;
    }
    return false;
  }

  void ReadMerges(const BiffRecord& record, Sheet& sheet) {
    BiffFields f(record);
    const uint16_t count = f.U16();
    for (uint16_t i = 0; i < count; ++i) {
      MergedArea area;
      area.firstRow = f.U16();
      area.lastRow = f.U16();
      area.firstCol = f.U16();
      area.lastCol = f.U16();
      if (area.lastRow < area.firstRow || area.lastCol < area.firstCol || area.lastCol >= kXlsMaxCols)
        throw BiffError("合并区域错误");
      sheet.AddMerge(area);
    }
  }

  static bool IsCellRecord(uint16_t type) {
    switch (type) {
      case kNumber: case kRk: case kMulRk: case kLabelSst: case kLabel: case kRString: case kBoolErr:
      case kFormula:
        return true;
    }
    return false;
  }

  // How far the sheets are read, the sheet of the entry up to the position in the stream.
  void Pace(const SheetEntry& entry, size_t position) const {
    const double within = static_cast<double>(position - entry.offset) / static_cast<double>(entry.end - entry.offset);
    pace_((static_cast<double>(sheetIndex_) + std::clamp(within, 0.0, 1.0)) / static_cast<double>(sheets_.size()));
  }

  void ReadSheet(BiffStream& biff, const SheetEntry& entry, Sheet& sheet) {
    Place at{&sheet};
    bool cell = false;        // the error names the cell of the record at hand
    bool awaitText = false;   // a formula's text result is due in a STRING record
    calculatedOnSave_ = false;
    sheetIndex_ = book_.SheetCount() - 1;
    sharedHere_.clear();
    const size_t pendingBefore = numberResults_.size();
    try {
      biff.Seek(entry.offset);
      CheckBof(biff, kWorksheetKind);
      int depth = 1;  // charts inside the sheet have records of their own between BOF and EOF
      BiffRecord record;
      for (unsigned records = 1; depth > 0; ++records) {
        if (pace_ && records % kRecordsPerPace == 0) Pace(entry, biff.Position());
        if (!biff.Next(&record)) throw BiffError("工作表不完整");
        if (biff.Position() > entry.end) throw BiffError("工作表数据与其他工作表重叠");
        cell = false;
        if (record.type == kBof) ++depth;
        if (record.type == kEof) --depth;
        if (depth != 1) continue;
        if (awaitText) {
          cell = true;
          if (record.type == kShrFmla) ReadSharedFormula(record);
          if (record.type == kShrFmla || record.type == kArray || record.type == kTable) continue;
          if (record.type != kString) throw BiffError("缺少公式的文本结果");
          awaitText = false;
          BiffFields f(record);
          const GbkCellText text = GbkOfWide(f.WholeString());
          // An empty text is the formula's empty text (Gnumeric stores it so).
          if (!dropText_) text.text.empty() ? PutEmptyText(at) : PutText(at, text);
          dropText_ = false;
          continue;
        }
        if (record.type == kSaveRecalc) {
          BiffFields f(record);
          calculatedOnSave_ = f.Left() >= 2 && f.U16() != 0;
        } else if (record.type == kCalcMode) {
          BiffFields f(record);
          manual_ = manual_ || (f.Left() >= 2 && f.U16() == 0);
        } else if (IsCellRecord(record.type)) {
          cell = true;
          awaitText = ReadCell(record, at);
        } else if (record.type == kMergeCells) {
          ReadMerges(record, sheet);
        } else if (record.type == kShrFmla) {
          ReadSharedFormula(record);
        }
      }
      cell = awaitText;
      if (awaitText) throw BiffError("缺少公式的文本结果");
      TakeSharedTokens(pendingBefore);
    } catch (const BiffError& e) {
      std::string where = "工作表 " + entry.name;
      if (cell) where += " 单元格 " + CellName(at.row, at.col);
      Damaged(where + ": " + e.what());
    } catch (const WorkbookError& e) {
      Damaged("工作表 " + entry.name + " 单元格 " + CellName(at.row, at.col) + ": " + e.what());
    }
  }

  // A name the book defines, its text in GBK; one that cannot be read stands for nothing known
  // (the book's values are read all the same).
  static DefinedName ReadDefinedName(const BiffRecord& record) try {
    BiffFields f(record);
    f.U16();  // options
    f.U8();   // shortcut key
    const uint8_t chars = f.U8();
    const uint16_t size = f.U16();
    f.Skip(8);  // the sheet it belongs to and the counts of texts no longer written
    DefinedName name;
    const bool wide = (f.U8() & 0x01) != 0;
    std::u16string text;
    for (uint8_t i = 0; i < chars; ++i) text += static_cast<char16_t>(wide ? f.U16() : f.U8());
    name.name = GbkOfWide(text).text;
    name.tokens = f.Bytes(size);
    return name;
  } catch (const BiffError&) {
    return {};
  }

  // A formula filled down a column stores its tokens once, with the first cell's FORMULA record;
  // each cell's own tokens only mark that first cell.
  static bool IsSharedMark(std::string_view tokens) { return tokens.size() == 5 && tokens[0] == 0x01; }

  void ReadSharedFormula(const BiffRecord& record) {
    BiffFields f(record);
    const uint16_t row = f.U16();
    f.U16();  // the last row
    const uint8_t col = f.U8();
    f.Skip(3);  // the last column, a reserved byte and the count of cells sharing it
    const std::string_view tokens = f.Bytes(f.U16());
    sharedHere_[{row, col}] = sharedTokens_.size();
    sharedTokens_.emplace_back(tokens);
  }

  // The sheet's formulas that share tokens (from the pending one at first on) take them; one
  // whose first cell is not found is passed over.
  void TakeSharedTokens(size_t first) {
    auto kept = numberResults_.begin() + static_cast<std::ptrdiff_t>(first);
    for (auto it = kept; it != numberResults_.end(); ++it) {
      if (const std::string_view tokens = TokensOf(*it); IsSharedMark(tokens)) {
        const auto found = sharedHere_.find({LittleU16(tokens, 1), static_cast<uint8_t>(tokens[3])});
        if (found == sharedHere_.end()) continue;
        it->shared = static_cast<int>(found->second);
      }
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
    numberResults_.erase(kept, numberResults_.end());
  }

  // A number stored for a formula whose value is a text cannot be its result: a writer that did
  // not calculate the book (LibreOffice saving one Excel made, which it does not recalculate on
  // loading, though it says it did) stores 0 for every text. The text takes its place where it
  // can be worked out from the book's cells, else the cell is noted as without a result.
  void CheckNumberResults() {
    if (numberResults_.empty()) return;
    auto before = [](const PendingFormula& a, const PendingFormula& b) {
      return std::tie(a.sheet, a.row, a.col) < std::tie(b.sheet, b.row, b.col);
    };
    if (!std::is_sorted(numberResults_.begin(), numberResults_.end(), before))
      std::sort(numberResults_.begin(), numberResults_.end(), before);
    // Where each sheet's rows' formulas begin among them (the next row's start is where they end).
    std::vector<std::vector<uint32_t>> rowStart(static_cast<size_t>(book_.SheetCount()));
    for (size_t i = 0; i < numberResults_.size(); ++i) {
      std::vector<uint32_t>& starts = rowStart[static_cast<size_t>(numberResults_[i].sheet)];
      starts.resize(static_cast<size_t>(numberResults_[i].row) + 2, static_cast<uint32_t>(i));
      starts.back() = static_cast<uint32_t>(i + 1);
    }
    auto pendingAt = [&](int sheet, int row, int col) -> const PendingFormula* {
      const std::vector<uint32_t>& starts = rowStart[static_cast<size_t>(sheet)];
      if (static_cast<size_t>(row) + 1 >= starts.size()) return nullptr;
      const auto first = numberResults_.begin() + starts[static_cast<size_t>(row)];
      const auto last = numberResults_.begin() + starts[static_cast<size_t>(row) + 1];
      const auto found = std::lower_bound(first, last, col, [](const PendingFormula& f, int c) { return f.col < c; });
      return found != last && found->col == col ? &*found : nullptr;
    };
    bool uncalculated = false;       // a formula's stored number was none of its results
    std::vector<size_t> staleZeros;  // number formulas' stored 0s not worked out
    // Stored 0s not worked out, which may be a writer's for any result: no value to build on.
    std::vector<bool> unknownToReaders(numberResults_.size(), false), unsure(numberResults_.size(), false);
    std::vector<size_t> doubtfuls;    // stored 0s of formulas that may give a text, not worked out
    std::vector<size_t> doubtfulTexts;  // stored texts not worked out for sure
    std::vector<size_t> unconfirmed;  // stored numbers kept without being worked out for sure
    FormulaWorklist worklist(numberResults_.size());
    FormulaSources sources;
    sources.names = std::move(names_);
    size_t formulaBytes = formulaBytes_.size();
    for (const std::string& tokens : sharedTokens_) formulaBytes += tokens.size();
    sources.steps = StepBudget(formulaBytes);
    sources.extent = [&](int sheetRef) -> std::optional<std::pair<int, int>> {
      const int sheet = sheetRef < 0 ? sources.sheet : SheetOfRef(sheetRef);
      if (sheet < 0) return std::nullopt;
      const Sheet& cells = book_.GetSheet(sheet);
      return std::make_pair(cells.RowCount(), cells.ColCount());
    };
    sources.cell = [&](int sheetRef, int row, int col) {
      const int sheet = sheetRef < 0 ? sources.sheet : SheetOfRef(sheetRef);
      if (sheet < 0) return FormulaValue();
      const PendingFormula* other = pendingAt(sheet, row, col);
      if (other != nullptr) {
        const size_t j = static_cast<size_t>(other - numberResults_.data());
        // A formula not worked out yet, or met again on its own way, gives no value to build on.
        if (!worklist.Ready(j, sources) || unknownToReaders[j]) return FormulaValue();
      }
      const auto mark = marks_.find(MarkKey(sheet, row, col));
      FormulaValue value = BooksOwnValue(book_, book_.GetSheet(sheet), row, col,
                                         mark == marks_.end() ? CellMark::kNone : mark->second, shiftedFormats_);
      // A stored result not worked out for sure is as sure as nothing built on it.
      if (other != nullptr) value.disputed = value.disputed || unsure[static_cast<size_t>(other - numberResults_.data())];
      return value;
    };
    auto cellOf = [&](size_t i) {
      const PendingFormula& formula = numberResults_[i];
      return FormulaCell{formula.sheet, formula.row, formula.col, formula.shared >= 0};
    };
    auto evaluate = [&](size_t i) { return EvaluateFormula(TokensOf(numberResults_[i]), cellOf(i), sources); };
    auto finish = [&](size_t i, FormulaValue value) {
      const PendingFormula& formula = numberResults_[i];
      const std::string_view tokens = TokensOf(formula);
      const FormulaCell cell = cellOf(i);
      // On a circle of formulas the producer's value is its own (iterated, or an error): the
      // stored number stands.
      if (worklist.OnCircle(i)) {
        value = FormulaValue();
        value.kind = FormulaValue::Kind::kNumber;
      }
      using Kind = FormulaValue::Kind;
      const Place at{&book_.GetSheet(formula.sheet), formula.row, formula.col};
      const Cell* stored = at.sheet->At(at.row, at.col);
      if (formula.text) {
        // A stored text its formula gives otherwise for sure was not calculated since the book
        // changed: the one worked out comes in; one not worked out for sure is told once the
        // whole book is.
        const bool sure = WorkedOutForSure(value) && value.kind == Kind::kText && !value.replaced;
        if (!sure || stored == nullptr || stored->note == CellNote::kReplacedChars) {
          doubtfulTexts.push_back(i);
          unsure[i] = true;
        } else if (value.text != at.sheet->TextAt(at.row, at.col)) {
          uncalculated = true;
          const int sheetBefore = std::exchange(sheetIndex_, formula.sheet);
          value.text.empty() ? PutEmptyText(at) : PutText(at, GbkCellText{value.text, false});
          sheetIndex_ = sheetBefore;
        }
        return;
      }
      // A number, a truth value or an empty cell's 0 is what was stored; a value this reader
      // cannot tell, a text or of any kind in place of a stored 0, may be a text the writer did
      // not calculate.
      const bool text = value.kind == Kind::kText, error = value.known && value.kind == Kind::kError;
      const bool doubtful = !value.known && value.kind != Kind::kNumber && value.kind != Kind::kBool &&
                            (text || (stored != nullptr && stored->kind == Cell::Kind::kNumber && stored->number == 0));
      // A number worked out here in place of another one stored: the one worked out, with the
      // one stored beside it for the log; in a book that calculates as shown, the stored one.
      if (!asShown_ && TakeWorkedOutNumber(book_, *at.sheet, at.row, at.col, value, shiftedFormats_,
                                           [&] { return FormulaTextOf(tokens, cell, sources.names); })) {
        uncalculated = true;
        return;
      }
      // It is no result where the book shows it was not calculated (a text's stored number
      // shows it): told once the whole book is worked out, else the stored one stands.
      if (doubtful) {
        uncalculated |= text;
        doubtfuls.push_back(i);
        unknownToReaders[i] = true;
        return;
      }
      if (!text && !error) {
        // A number formula's stored 0 not worked out is no value known to the formulas that
        // read it (what a writer that did not calculate the book stores for every result).
        if (!value.known && stored != nullptr && stored->kind == Cell::Kind::kNumber && stored->number == 0) {
          staleZeros.push_back(i);
          unknownToReaders[i] = true;
        } else if (!asShown_ && !WorkedOutForSure(value)) {
          unconfirmed.push_back(i);
          unsure[i] = true;
        }
        return;
      }
      uncalculated |= text || error;
      const int sheetBefore = std::exchange(sheetIndex_, formula.sheet);
      try {
        if (error && value.text.empty()) {
          NoteNoResult(at, tokens, cell, sources.names);
        } else if (error) {
          PutError(at, value.text.c_str());
        } else if (value.text.empty()) {
          PutEmptyText(at);
        } else {
          PutText(at, GbkCellText{value.text, value.replaced});
        }
      } catch (const std::runtime_error& e) {
        Damaged("工作表 " + at.sheet->Name() + " 单元格 " + CellName(at.row, at.col) + ": " + e.what());
      }
      sheetIndex_ = sheetBefore;
    };
    worklist.Run(sources, [&](size_t i) { return numberResults_[i].sheet; }, evaluate, finish);
    // A book in which a formula giving a text or an error stored a number was saved without
    // calculating it: a number formula's stored 0 there is no result either (D1 =H7*2 stored
    // as 0), unless it was worked out.
    if (uncalculated) {
      for (const std::vector<size_t>* none : {&staleZeros, &doubtfuls, &doubtfulTexts})
        for (size_t i : *none) {
          const PendingFormula& formula = numberResults_[i];
          NoteNoResult(Place{&book_.GetSheet(formula.sheet), formula.row, formula.col}, TokensOf(formula), cellOf(i),
                       sources.names);
        }
    }
    // There, or in a book calculated only when asked, a stored number kept without being worked
    // out for sure is said.
    if (uncalculated || manual_)
      for (size_t i : unconfirmed) {
        const PendingFormula& formula = numberResults_[i];
        NoteUnconfirmed(book_.GetSheet(formula.sheet), formula.row, formula.col,
                        FormulaTextOf(TokensOf(formula), cellOf(i), sources.names, kUnconfirmedFormulaText));
      }
    numberResults_.clear();
    formulaBytes_.clear();
  }

  // A formula cell noted as without a result, with its formula's text for the log.
  void NoteNoResult(const Place& at, std::string_view tokens, const FormulaCell& cell,
                    const std::vector<DefinedName>& names) {
    PutNoResult(at);
    NoteFormula(at, tokens, cell, names);
  }

  // The formula's text of a cell noted, for the log.
  void NoteFormula(const Place& at, std::string_view tokens, const FormulaCell& cell, const std::vector<DefinedName>& names) {
    at.sheet->SetFormulaText(at.row, at.col, FormulaTextOf(tokens, cell, names));
  }

  std::string FormulaTextOf(std::string_view tokens, const FormulaCell& cell, const std::vector<DefinedName>& names,
                            size_t limit = SIZE_MAX) {
    return FormulaText(
        tokens, cell, names,
        [this](int sheetRef) {
          const int sheet = SheetOfRef(sheetRef);
          return sheet < 0 ? std::string("#REF") : book_.GetSheet(sheet).Name();
        },
        limit);
  }

  // The book's sheet a formula's sheet reference names; -1 for another book's or a range of them.
  int SheetOfRef(int sheetRef) const {
    if (static_cast<size_t>(sheetRef) >= sheetRefs_.size()) return -1;
    const int sheet = sheetRefs_[static_cast<size_t>(sheetRef)];
    return sheet < book_.SheetCount() ? sheet : -1;
  }

  std::string path_;
  const ReadPace& pace_;
  CellBudget budget_;
  Workbook book_;
  std::vector<GbkCellText> strings_;
  std::vector<SheetEntry> sheets_;
  struct XfNumberFormat {
    std::string text;  // '' for the general format
    bool date = false;
  };
  std::vector<XfNumberFormat> xfNumberFormats_;  // by cell format
  bool date1904_ = false;
  // The book calculates with numbers as their cells show them: what a formula reads of another
  // formula is its result rounded as shown, which only the stored results hold.
  bool asShown_ = false;
  bool dropText_ = false;  // the text result due is of a formula noted as without result
  bool manual_ = false;    // a sheet is calculated only when asked
  // The sheet's SAVERECALC: its writer calculated the formulas before saving.
  bool calculatedOnSave_ = false;
  std::map<std::string, int> numberFormats_;  // a number format to its workbook format
  std::set<int> shiftedFormats_;              // those of dates a 1904 book's number was moved for
  // The formulas whose stored result is a number though they may give a text, with their tokens
  // (or the tokens they share with other cells of their column).
  struct PendingFormula {
    int sheet, row, col;
    uint32_t at, size;  // of its tokens in formulaBytes_
    bool text = false;  // its stored result is a text
    int shared = -1;    // in sharedTokens_
  };
  // A formula's tokens kept to work it out once the book is read.
  void KeepTokens(const Place& at, std::string_view tokens, bool text) {
    numberResults_.push_back({sheetIndex_, at.row, at.col, static_cast<uint32_t>(formulaBytes_.size()),
                              static_cast<uint32_t>(tokens.size()), text});
    formulaBytes_.append(tokens);
  }
  std::vector<PendingFormula> numberResults_;
  std::string formulaBytes_;  // the pending formulas' own tokens, one after another
  std::string_view TokensOf(const PendingFormula& f) const {
    return f.shared >= 0 ? std::string_view(sharedTokens_[static_cast<size_t>(f.shared)])
                         : std::string_view(formulaBytes_).substr(f.at, f.size);
  }
  int sheetIndex_ = 0;                                // of the sheet being read
  std::vector<std::string> sharedTokens_;             // of the formulas filled down, in the book
  std::map<std::pair<int, int>, size_t> sharedHere_;  // the sheet's, by their first cell
  std::vector<bool> ownBooks_;                        // of the books formulas refer to: this one
  std::vector<int> sheetRefs_;                        // the sheet each reference names, or -1
  std::vector<DefinedName> names_;                    // the book's, in their order
  std::unordered_map<uint64_t, CellMark> marks_;      // formulas' empty texts and error values, by MarkKey
};

}  // namespace

Workbook ReadXls(std::string_view path, size_t maxCells, const ReadPace& pace) {
  return XlsReader(path, maxCells, pace).Read();
}

}  // namespace xls
