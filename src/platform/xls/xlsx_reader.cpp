// The .xlsx reader: the parts of the zip package are read through the zip layer (with its
// entry-size cap) and parsed with pugixml.
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/xls/cell_budget.h"
#include "platform/xls/cell_text_escapes.h"
#include "platform/xls/formula_tokens.h"
#include "platform/xls/formula_value.h"
#include "platform/xls/formula_worklist.h"
#include "platform/xls/gbk_cell_text.h"
#include "platform/xls/iso_date.h"
#include "platform/xls/number_formats.h"
#include "platform/xls/ooxml_elements.h"
#include "platform/xls/palette.h"
#include "platform/xls/producer_rules.h"
#include "platform/xls/stored_results.h"
#include "platform/xls/workbook_reader.h"
#include "platform/zip/zip_archive.h"

namespace xls {
namespace {

// A text of an element is held in the element itself (a value is one node, not two); a
// document type is kept so that it can be refused.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_doctype | pugi::parse_embed_pcdata;

// A part's tree parsed in place: its texts point into the part's own bytes, kept beside it, so a
// part of megabytes is neither copied nor held twice.
struct PartDocument : pugi::xml_document {
  std::string bytes;
};

// The largest column width (characters) and row height (points) a workbook can give: a damaged
// file's NaN, negative or huge figure is taken as the nearest one a workbook can hold.
constexpr double kMaxColWidthChars = 255, kMaxRowHeightPoints = 409;

double InRange(double value, double most) { return value > 0 ? std::min(value, most) : 0; }

const char* const kBorderStyles[] = {"none",         "thin",          "medium",     "dashed",
                                     "dotted",       "thick",         "double",     "hair",
                                     "mediumDashed", "dashDot",       "mediumDashDot",
                                     "dashDotDot",   "mediumDashDotDot", "slantDashDot"};

class XlsxReader {
 public:
  XlsxReader(std::string_view path, size_t maxCells, const ReadPace& pace)
      : path_(path), pace_(pace), budget_(maxCells) {}

  Workbook Read() {
    try {
      zipfile::ZipReader zip(path_);
      for (int i = 0; i < zip.Count(); ++i) parts_[text::AnsiLowerCase(zip.Name(i))] = i;
      zip_ = &zip;
      book_.SetSourceFormat(FileFormat::kXlsx);
      LoadWorkbook();
      ReadSharedStrings();
      ReadStyles();
      ReadSheets();
      WorkOutFormulas();
      zip_ = nullptr;
    } catch (const zipfile::ZipError& e) {
      Damaged(e.Reason());
    }
    return std::move(book_);
  }

 private:
  struct Rel {
    std::string type, target;
  };
  // A sheet as the workbook lists it: its name and the id of its relationship.
  struct SheetEntry {
    std::string name, id;
  };

  // The message names the sheet being read, and the cell when there is one.
  [[noreturn]] void Damaged(const std::string& reason) const {
    std::string where;
    if (sheetName_ != nullptr) {
      where = "工作表 " + *sheetName_;
      if (cellRow_ >= 0) where += " 单元格 " + CellName(cellRow_, cellCol_);
      where += ": ";
    }
    throw WorkbookError("无法读取工作簿 " + path_ + ": " + where + reason);
  }

  bool HasPart(const std::string& name) const { return parts_.count(text::AnsiLowerCase(name)) != 0; }

  // Parses a part into doc; a missing part is an error when required. No part is read twice:
  // sheets that name one part (or a part of the workbook's own) refuse the workbook, as they
  // would take its room and time once per sheet.
  bool LoadPart(const std::string& name, PartDocument& doc, bool required) {
    if (!TakePart(name, required, &doc.bytes)) return false;
    Parse(doc, doc.bytes.data(), doc.bytes.size(), name, false);
    return true;
  }

  // The bytes of a part (see LoadPart).
  bool TakePart(const std::string& name, bool required, std::string* bytes) {
    auto it = parts_.find(text::AnsiLowerCase(name));
    if (it == parts_.end()) {
      if (required) Damaged("缺少 " + name);
      return false;
    }
    if (!loaded_.insert(it->second).second) Damaged("多个工作表共用部件 " + name);
    *bytes = zip_->Read(it->second);
    return true;
  }

  // Parses size bytes in place into doc: a whole part, or a fragment of one.
  void Parse(pugi::xml_document& doc, char* begin, size_t size, const std::string& name, bool fragment) {
    doc.reset();
    const pugi::xml_parse_result result =
        doc.load_buffer_inplace(begin, size, kParseOptions | (fragment ? pugi::parse_fragment : 0));
    if (!result) Damaged(name + ": " + ParseFailure(result));
    // The elements' answers are the new tree's.
    if (!fragment) sml_ = OoxmlElements(Vocabulary::kSpreadsheet);
    // No part of a workbook declares a document type: one that does brings entities, which are
    // neither expanded nor taken as text.
    for (pugi::xml_node node : doc.children())
      if (node.type() == pugi::node_doctype) Damaged(name + ": 含有文档类型声明（DOCTYPE），不予读取");
  }

  // Why a part is no well-formed XML, in the words of the system's messages.
  static std::string ParseFailure(const pugi::xml_parse_result& result) {
    const char* what = nullptr;
    switch (result.status) {
      case pugi::status_out_of_memory: return "内存不足";
      case pugi::status_bad_start_element: what = "开始标记错误"; break;
      case pugi::status_bad_end_element: what = "结束标记错误"; break;
      case pugi::status_end_element_mismatch: what = "开始标记与结束标记不匹配"; break;
      case pugi::status_bad_attribute: what = "属性错误"; break;
      case pugi::status_bad_pcdata: what = "文字内容错误"; break;
      case pugi::status_no_document_element: what = "没有根元素"; break;
      default: break;
    }
    return what != nullptr ? std::string("XML格式错误（") + what + "）" : std::string("XML格式错误");
  }

  static std::string Gbk(const char* utf8) { return text::Utf8ToGbk(utf8); }

  // The texts of a string item: its own <t> or those of its runs (phonetic runs left out).
  GbkCellText ItemText(const pugi::xml_node& item) const {
    std::string utf8;
    if (pugi::xml_node t = sml_.Child(item, "t")) utf8 = t.text().get();
    for (pugi::xml_node r : sml_.Children(item, "r")) utf8 += sml_.Child(r, "t").text().get();
    return GbkOfUtf8(DecodeCellEscapes(utf8));
  }

  void ReadSharedStrings() {
    PartDocument doc;
    if (!LoadPart(RelTarget("sharedStrings"), doc, false)) return;
    for (pugi::xml_node si : sml_.Children(sml_.Child(doc, "sst"), "si")) strings_.push_back(ItemText(si));
  }

  void PutText(Sheet& sheet, int row, int col, const GbkCellText& text, int format) {
    if (!budget_.TakeText(text.text.size())) Damaged("单元格过多");
    sheet.SetText(row, col, text.text, format);
    if (text.replaced) sheet.SetNote(row, col, CellNote::kReplacedChars);
  }

  // The target of the workbook's relation of that type; "" when there is none: a part is
  // reached through the relationships only, never by its usual name.
  std::string RelTarget(const std::string& type) {
    for (const auto& [id, rel] : rels_)
      if (IsOfType(rel.type, type)) return rel.target;
    return {};
  }

  // Whether a relationship's type (a URI, transitional or strict) ends in "/" + kind.
  static bool IsOfType(const std::string& type, const std::string& kind) {
    return type.size() > kind.size() && type.compare(type.size() - kind.size(), kind.size(), kind) == 0 &&
           type[type.size() - kind.size() - 1] == '/';
  }

  // The part a relationship's target names: from the package's root when it starts with "/",
  // else from the folder of the part whose relationships name it ("" for the package's own);
  // "." and ".." steps are taken, and never above the root.
  static std::string ResolveTarget(const std::string& source, const std::string& target) {
    std::string path = target.rfind('/', 0) == 0 ? target : source.substr(0, source.rfind('/') + 1) + target;
    std::vector<std::string> steps;
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      const std::string step = path.substr(start, end - start);
      if (step == "..") {
        if (!steps.empty()) steps.pop_back();
      } else if (!step.empty() && step != ".") {
        steps.push_back(step);
      }
      start = end + 1;
    }
    std::string out;
    for (const std::string& step : steps) out += (out.empty() ? "" : "/") + step;
    return out;
  }

  // The relationships part of a part ("xl/book.xml" has "xl/_rels/book.xml.rels"), read into
  // id -> (type, resolved target); external targets are left out.
  std::map<std::string, Rel> ReadRels(const std::string& source) {
    const size_t slash = source.rfind('/') + 1;  // 0 for a part at the root and for the package
    const std::string name = source.substr(0, slash) + "_rels/" + source.substr(slash) + ".rels";
    std::map<std::string, Rel> rels;
    PartDocument doc;
    if (!LoadPart(name, doc, false)) return rels;
    const OoxmlElements names(Vocabulary::kPackageRelationships);
    for (pugi::xml_node r : names.Children(names.Child(doc, "Relationships"), "Relationship")) {
      if (std::string(r.attribute("TargetMode").as_string()) == "External") continue;
      rels[r.attribute("Id").as_string()] = {r.attribute("Type").as_string(),
                                             ResolveTarget(source, r.attribute("Target").as_string())};
    }
    return rels;
  }

  // The workbook part, found as the package's relationships name it, read for what the
  // sheets need (its tree is let go before any sheet is parsed); then its own relationships.
  void LoadWorkbook() {
    for (const auto& [id, rel] : ReadRels(""))
      if (IsOfType(rel.type, "officeDocument")) {
        workbookPart_ = rel.target;
        break;
      }
    // An OpenDocument file is a zip package too; say what it is rather than what it lacks.
    if (!HasPart(workbookPart_) && HasPart("mimetype") &&
        zip_->Read(parts_.at("mimetype")).rfind("application/vnd.oasis.opendocument", 0) == 0)
      Damaged("这是OpenDocument格式的文件（如.ods），不是Excel工作簿，请另存为.xlsx或.xls再导入");
    if (workbookPart_.empty()) Damaged("缺少工作簿部件（_rels/.rels 中没有指向它的关系）");
    // A binary workbook is a zip package of the same shape whose parts are records, not XML.
    const std::string part = text::AnsiLowerCase(workbookPart_);
    if (part.size() > 4 && part.compare(part.size() - 4, 4, ".bin") == 0)
      Damaged("这是Excel二进制工作簿（.xlsb），不能读取，请在Excel中另存为.xlsx格式再导入");
    PartDocument doc;
    LoadPart(workbookPart_, doc, true);
    const pugi::xml_node workbook = sml_.Child(doc, "workbook");
    date1904_ = sml_.Child(workbook, "workbookPr").attribute("date1904").as_bool();
    // A writer that stored no calculated results asks for all formulas to be calculated on
    // opening: no result it stored is taken.
    uncalculated_ = sml_.Child(workbook, "calcPr").attribute("fullCalcOnLoad").as_bool();
    asShown_ = !sml_.Child(workbook, "calcPr").attribute("fullPrecision").as_bool(true);
    // A book that does not calculate as it changes may hold results of figures since changed.
    manual_ = std::string_view(sml_.Child(workbook, "calcPr").attribute("calcMode").as_string()) == "manual";
    for (pugi::xml_node s : sml_.Children(sml_.Child(workbook, "sheets"), "sheet")) {
      sheets_.push_back({Gbk(s.attribute("name").as_string()), sml_.RelationshipAttribute(s, "id").as_string()});
      naming_.sheets.emplace_back(s.attribute("name").as_string());
    }
    ReadDefinedNames(sml_.Child(workbook, "definedNames"));
    rels_ = ReadRels(workbookPart_);
  }

  // The names the book defines, as tokens, with the sheet that keeps one for itself (a copied
  // sheet keeps its own copy of the names it used, of the same text as the book's): on that
  // sheet it stands for the book's. One not read here stands for nothing known.
  void ReadDefinedNames(const pugi::xml_node& list) {
    naming_.names = &names_;
    std::vector<std::string> texts;
    for (pugi::xml_node n : sml_.Children(list, "definedName")) {
      const std::string name = n.attribute("name").as_string();
      if (name.empty() || name.rfind("_xlnm.", 0) == 0) continue;
      const pugi::xml_attribute local = n.attribute("localSheetId");
      names_.push_back({Gbk(name.c_str()), "", local ? local.as_int(-2) : -1});
      texts.emplace_back(n.text().get());
    }
    // Names may use each other (a sheet's own name the sheet's others): all are known before
    // any is read.
    for (size_t i = 0; i < texts.size(); ++i) {
      naming_.sheet = names_[i].sheet;
      names_[i].tokens = FormulaTokens(texts[i], 0, 0, naming_).value_or("");
    }
    naming_.sheet = -1;
  }

  static uint32_t ColorOf(const pugi::xml_node& node, uint32_t def) {
    if (!node) return def;
    if (pugi::xml_attribute rgb = node.attribute("rgb")) {
      const std::string hex = rgb.value();
      return static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16) & 0xFFFFFF);
    }
    if (pugi::xml_attribute indexed = node.attribute("indexed")) {
      const int index = indexed.as_int();
      return index <= kLastPaletteIndex ? PaletteColor(index) : def;
    }
    return def;
  }

  Font FontOf(const pugi::xml_node& node) const {
    Font font;
    font.name = Gbk(sml_.Child(node, "name").attribute("val").as_string("Calibri"));
    font.size = sml_.Child(node, "sz").attribute("val").as_double(11);
    auto flag = [&](const char* name) {
      pugi::xml_node n = sml_.Child(node, name);
      return n && n.attribute("val").as_bool(true);
    };
    font.bold = flag("b");
    font.italic = flag("i");
    font.strikeOut = flag("strike");
    pugi::xml_node u = sml_.Child(node, "u");
    font.underline = u && std::string(u.attribute("val").as_string("single")) != "none";
    font.color = ColorOf(sml_.Child(node, "color"), 0);
    font.charset = static_cast<uint8_t>(sml_.Child(node, "charset").attribute("val").as_int(0));
    return font;
  }

  Border BorderOf(const pugi::xml_node& side) const {
    Border border;
    const std::string style = side.attribute("style").as_string("none");
    for (size_t i = 0; i < std::size(kBorderStyles); ++i)
      if (style == kBorderStyles[i]) border.style = static_cast<uint8_t>(i);
    if (border.style != 0) border.color = ColorOf(sml_.Child(side, "color"), 0);
    return border;
  }

  void ReadStyles() {
    PartDocument doc;
    if (!LoadPart(RelTarget("styles"), doc, false)) {
      xfFormats_.push_back(0);
      return;
    }
    pugi::xml_node sheet = sml_.Child(doc, "styleSheet");
    std::map<int, std::string> numFmts = BuiltinNumberFormats();
    for (pugi::xml_node f : sml_.Children(sml_.Child(sheet, "numFmts"), "numFmt"))
      numFmts[f.attribute("numFmtId").as_int()] = GbkFormatOfUtf8(f.attribute("formatCode").as_string());
    std::vector<int> fonts;
    for (pugi::xml_node f : sml_.Children(sml_.Child(sheet, "fonts"), "font")) {
      if (fonts.empty()) {
        book_.SetFont(0, FontOf(f));
        fonts.push_back(0);
      } else {
        fonts.push_back(book_.AddFont(FontOf(f)));
      }
    }
    std::vector<std::pair<bool, uint32_t>> fills;
    for (pugi::xml_node f : sml_.Children(sml_.Child(sheet, "fills"), "fill")) {
      pugi::xml_node pattern = sml_.Child(f, "patternFill");
      const bool solid = std::string(pattern.attribute("patternType").as_string()) == "solid";
      fills.emplace_back(solid, ColorOf(sml_.Child(pattern, "fgColor"), 0xFFFFFF));
    }
    std::vector<CellFormat> borders;
    for (pugi::xml_node b : sml_.Children(sml_.Child(sheet, "borders"), "border")) {
      CellFormat f;
      f.left = BorderOf(sml_.Child(b, "left"));
      f.right = BorderOf(sml_.Child(b, "right"));
      f.top = BorderOf(sml_.Child(b, "top"));
      f.bottom = BorderOf(sml_.Child(b, "bottom"));
      borders.push_back(f);
    }
    for (pugi::xml_node xf : sml_.Children(sml_.Child(sheet, "cellXfs"), "xf")) {
      CellFormat f;
      const size_t border = xf.attribute("borderId").as_uint();
      if (border < borders.size()) f = borders[border];
      const size_t font = xf.attribute("fontId").as_uint();
      f.font = font < fonts.size() ? fonts[font] : 0;
      const size_t fill = xf.attribute("fillId").as_uint();
      if (fill < fills.size() && fills[fill].first) {
        f.solidFill = true;
        f.fillColor = fills[fill].second;
      }
      auto numFmt = numFmts.find(xf.attribute("numFmtId").as_int());
      if (numFmt != numFmts.end()) f.numberFormat = numFmt->second;
      pugi::xml_node align = sml_.Child(xf, "alignment");
      const std::string h = align.attribute("horizontal").as_string();
      f.hAlign = h == "left" ? HAlign::kLeft : h == "center" ? HAlign::kCenter
               : h == "right" ? HAlign::kRight : HAlign::kGeneral;
      const std::string v = align.attribute("vertical").as_string("bottom");
      f.vAlign = v == "top" ? VAlign::kTop : v == "center" ? VAlign::kCenter : VAlign::kBottom;
      f.wrap = align.attribute("wrapText").as_bool();
      f.shrink = align.attribute("shrinkToFit").as_bool();
      xfFormats_.push_back(book_.FindOrAddFormat(f));
      xfDates_.push_back(ShowsCalendarDay(f.numberFormat));
    }
    if (xfFormats_.empty()) xfFormats_.push_back(0);
  }

  void ReadSheets() {
    for (const SheetEntry& entry : sheets_) {
      Sheet& sheet = book_.AddSheet(entry.name);
      // A sheet without a relationship, a chart sheet or another non-worksheet part gives an
      // empty sheet.
      auto rel = rels_.find(entry.id);
      if (rel == rels_.end() || !IsOfType(rel->second.type, "worksheet")) continue;
      sheetName_ = &entry.name;
      sharedFormulas_.clear();
      naming_.sheet = book_.SheetCount() - 1;
      ReadSheet(rel->second.target, sheet);
      naming_.sheet = -1;
      sheetName_ = nullptr;
      cellRow_ = -1;
    }
    if (book_.SheetCount() == 0) Damaged("没有工作表");
  }

  // "B12" into row 11, column 1; false for a malformed reference.
  static bool ParseRef(const char* ref, int* row, int* col) {
    int c = 0, r = 0;
    const char* p = ref;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
      c = c * 26 + (*p - 'A' + 1);
      if (c > kXlsxMaxCols) return false;
    }
    if (p == ref) return false;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
      r = r * 10 + (*p - '0');
      if (r > kXlsxMaxRows) return false;
    }
    if (p == digits || *p != '\0' || r == 0) return false;
    *row = r - 1;
    *col = c - 1;
    return true;
  }

  int FormatOf(size_t xf) const { return xf < xfFormats_.size() ? xfFormats_[xf] : 0; }
  int FormatOf(const pugi::xml_node& c) const { return FormatOf(c.attribute("s").as_uint()); }

  void ReadCell(const pugi::xml_node& c, int row, int col, Sheet& sheet) {
    const std::string type = c.attribute("t").as_string("n");
    const int format = FormatOf(c);
    if (type == "inlineStr") {
      PutText(sheet, row, col, ItemText(sml_.Child(c, "is")), format);
      return;
    }
    // No value, or an empty one, is an empty cell. A formula without one had its result never
    // stored (only an empty text result is stored as an empty value): its value is unknown; so
    // is a result stored in a workbook that asks for calculation on opening, but for an error
    // value, which no writer stores in place of a result it did not calculate.
    pugi::xml_node v, f;
    for (pugi::xml_node n = c.first_child(); n && !(v && f); n = n.next_sibling()) {
      if (!v && sml_.Is(n, "v")) v = n;
      else if (!f && sml_.Is(n, "f")) f = n;
    }
    const char* value = v.text().get();
    const bool formula = static_cast<bool>(f);
    if (*value == '\0' || (formula && uncalculated_ && type != "e")) {
      sheet.SetEmpty(row, col, format);
      if (formula && (!v || type != "str" || uncalculated_)) sheet.SetNote(row, col, CellNote::kNoResult);
      else if (formula) marks_[CellKey(book_.SheetCount() - 1, row, col)] = CellMark::kEmptyText;
      return;
    }
    if (type == "s") {
      char* end = nullptr;
      const unsigned long index = std::strtoul(value, &end, 10);
      if (end == value || *end != '\0' || index >= strings_.size())
        Damaged("共享字符串索引错误 " + std::string(value));
      PutText(sheet, row, col, strings_[index], format);
    } else if (type == "str" || type == "e") {
      PutText(sheet, row, col, GbkOfUtf8(DecodeCellEscapes(value)), format);
      if (type == "e") marks_[CellKey(book_.SheetCount() - 1, row, col)] = CellMark::kError;
      if (type == "str" && formula) KeepFormula(f, row, col, false, true);
    } else if (type == "d") {
      double serial = 0;
      if (!IsoDateSerial(value, &serial)) {
        sheet.SetEmpty(row, col, format);
        sheet.SetNote(row, col, CellNote::kBadDate);
        return;
      }
      // Under its own format, as the book's own serial would be: in the general format it shows
      // the number the book counts for that day.
      const double own = date1904_ ? serial - k1904DateOffset : serial;
      sheet.SetNumber(row, col, own + DateShift(c, format), format);
    } else if (type == "b") {
      sheet.SetNumber(row, col, std::strcmp(value, "0") == 0 ? 0 : 1, book_.BooleanFormat(format));
    } else {
      char* end = nullptr;
      const double number = std::strtod(value, &end);
      // A number too large for any cell (Gnumeric writes an overflowing result so) is the error
      // the producers show for it.
      if (end != value && *end == '\0' && std::isinf(number)) {
        PutText(sheet, row, col, GbkCellText{"#NUM!"}, format);
        marks_[CellKey(book_.SheetCount() - 1, row, col)] = CellMark::kError;
        return;
      }
      if (end == value || *end != '\0' || !std::isfinite(number)) {
        // A value that is no number is taken as the text it is: where a number is wanted the
        // import says so for this cell, and no other value is lost with it.
        PutText(sheet, row, col, GbkOfUtf8(DecodeCellEscapes(value)), format);
        return;
      }
      sheet.SetNumber(row, col, number + DateShift(c, format), format);
      if (formula) KeepFormula(f, row, col, FifteenDigitsAtMost(value), false);
    }
  }

  // Dates are kept in the 1900 date system, whatever the workbook counts from: the days a cell's
  // number moves by, its format noted as moved so that formulas still see the book's own number.
  double DateShift(const pugi::xml_node& c, int format) {
    const size_t xf = c.attribute("s").as_uint();
    if (!date1904_ || xf >= xfDates_.size() || !xfDates_[xf]) return 0;
    shiftedFormats_.insert(format);
    return k1904DateOffset;
  }

  // A formula whose stored result is a number, to be worked out once the book is read: a writer
  // that reads a book, changes it and writes it back without calculating (exceljs) keeps results
  // the cells no longer give. A formula shared down cells is made into tokens once, at the cell
  // that holds its text.
  // Whether a number's text holds 15 significant digits or fewer: a writer that rounds results
  // to 15 digits (LibreOffice) may have written it so, its last digits lost.
  static bool FifteenDigitsAtMost(const char* text) {
    int digits = 0;
    bool leading = true;
    for (const char* p = text; *p != '\0' && *p != 'e' && *p != 'E'; ++p) {
      if (*p < '0' || *p > '9') continue;
      leading = leading && *p == '0';
      if (!leading) ++digits;
    }
    return digits <= 15;
  }

  void KeepFormula(const pugi::xml_node& f, int row, int col, bool rounded, bool text) {
    if (row >= 65536 || col >= kXlsMaxCols) return;
    const std::string kind = f.attribute("t").as_string("normal");
    int tokens = -1;
    if (kind == "normal") {
      tokens = Tokens(f.text().get(), row, col);
    } else if (kind == "shared") {
      const unsigned index = f.attribute("si").as_uint();
      if (*f.text().get() != '\0') sharedFormulas_[index] = Tokens(f.text().get(), row, col);
      const auto found = sharedFormulas_.find(index);
      if (found != sharedFormulas_.end()) tokens = found->second;
    }
    if (tokens >= 0 && formulaReach_[static_cast<size_t>(tokens)].Within(row, col))
      formulas_.push_back({book_.SheetCount() - 1, row, col, tokens, rounded, text});
  }

  // The index of a formula text's tokens among the book's; -1 for one not read here.
  int Tokens(const char* text, int row, int col) {
    formulaTextBytes_ += std::strlen(text);
    FormulaReach reach;
    std::optional<std::string> tokens = FormulaTokens(text, row, col, naming_, &reach);
    if (!tokens) return -1;
    formulaTokens_.push_back(std::move(*tokens));
    formulaReach_.push_back(reach);
    return static_cast<int>(formulaTokens_.size()) - 1;
  }

  // Works out each formula kept; one worked out to another number than the one stored comes in
  // worked out, the stored one and the formula's text beside it for the log. One that cannot be
  // worked out for sure keeps what was stored (one on a circle of formulas among them), as does
  // every one of a book that calculates as shown. A book that had a number stale so was not
  // calculated since it changed: a stored text there that is not the one worked out for sure is
  // noted as without a result, its formula's text beside it for the log.
  void WorkOutFormulas() {
    if (formulas_.empty() || asShown_) return;
    std::unordered_map<uint64_t, size_t> pending;
    for (size_t i = 0; i < formulas_.size(); ++i) pending.emplace(CellKey(formulas_[i].sheet, formulas_[i].row, formulas_[i].col), i);
    std::vector<bool> rounded(formulas_.size()), unsure(formulas_.size(), false);
    for (size_t i = 0; i < formulas_.size(); ++i) rounded[i] = formulas_[i].rounded;
    FormulaWorklist worklist(formulas_.size());
    bool stale = false;                // a stored number was found stale
    std::vector<size_t> doubtfulTexts;  // stored texts not worked out to the same
    FormulaSources sources;
    sources.names = names_;
    sources.steps = StepBudget(formulaTextBytes_);
    sources.extent = [&](int sheetRef) -> std::optional<std::pair<int, int>> {
      const int sheet = sheetRef < 0 ? sources.sheet : sheetRef;
      if (sheet >= book_.SheetCount()) return std::nullopt;
      const Sheet& cells = book_.GetSheet(sheet);
      return std::make_pair(cells.RowCount(), cells.ColCount());
    };
    sources.cell = [&](int sheetRef, int row, int col) {
      const int sheet = sheetRef < 0 ? sources.sheet : sheetRef;
      if (sheet >= book_.SheetCount()) return FormulaValue();
      const auto other = pending.find(CellKey(sheet, row, col));
      // A formula not worked out yet, or met again on its own way, gives no value to build on.
      if (other != pending.end() && !worklist.Ready(other->second, sources)) return FormulaValue();
      const auto mark = marks_.find(CellKey(sheet, row, col));
      FormulaValue value = BooksOwnValue(book_, book_.GetSheet(sheet), row, col,
                                         mark == marks_.end() ? CellMark::kNone : mark->second, shiftedFormats_);
      if (other != pending.end()) {
        value.rounded = rounded[other->second];
        // A stored result not worked out for sure is as sure as nothing built on it.
        value.disputed = value.disputed || unsure[other->second];
      }
      return value;
    };
    auto evaluate = [&](size_t i) {
      const KeptFormula& formula = formulas_[i];
      return EvaluateFormula(formulaTokens_[static_cast<size_t>(formula.tokens)],
                             FormulaCell{formula.sheet, formula.row, formula.col, true}, sources);
    };
    std::vector<size_t> unconfirmed;  // stored numbers kept without being worked out for sure
    // A text worked out in place of what was stored (an empty one is a formula's empty text).
    auto putText = [&](const KeptFormula& formula, const std::string& text, int format) {
      Sheet& sheet = book_.GetSheet(formula.sheet);
      if (!text.empty()) {
        PutText(sheet, formula.row, formula.col, GbkCellText{text, false}, format);
        return;
      }
      sheet.SetEmpty(formula.row, formula.col, format);
      marks_[CellKey(formula.sheet, formula.row, formula.col)] = CellMark::kEmptyText;
    };
    auto finish = [&](size_t i, const FormulaValue& value) {
      const KeptFormula& formula = formulas_[i];
      if (worklist.OnCircle(i)) return;
      Sheet& sheet = book_.GetSheet(formula.sheet);
      const Cell* stored = sheet.At(formula.row, formula.col);
      const bool sureText = WorkedOutForSure(value) && value.kind == FormulaValue::Kind::kText && !value.replaced;
      if (formula.text) {
        if (sureText && stored != nullptr && stored->note != CellNote::kReplacedChars && stored->text != value.text) {
          // A text of figures since changed: the one worked out, in a book shown to be stale.
          putText(formula, value.text, stored->format);
          stale = true;
        } else if (!sureText || stored == nullptr || stored->note == CellNote::kReplacedChars) {
          doubtfulTexts.push_back(i);
          unsure[i] = true;
        }
        return;
      }
      // A text worked out where a number was stored: the number was a writer's placeholder.
      if (sureText && stored != nullptr) {
        putText(formula, value.text, stored->format);
        stale = true;
        return;
      }
      if (TakeWorkedOutNumber(book_, sheet, formula.row, formula.col, value, shiftedFormats_,
                              [&] { return FormulaTextAt(formula, sources.names); })) {
        rounded[i] = value.rounded;
        stale = true;
      } else if (!WorkedOutForSure(value) || (value.kind != FormulaValue::Kind::kNumber &&
                                                value.kind != FormulaValue::Kind::kBool)) {
        unconfirmed.push_back(i);
        unsure[i] = true;
      }
    };
    worklist.Run(sources, [&](size_t i) { return formulas_[i].sheet; }, evaluate, finish);
    // A book that shows it was not calculated since it changed: a stored text there not worked
    // out for sure is no result; a stored number not worked out for sure is kept, and said.
    if (!stale && !manual_) return;
    for (size_t i : doubtfulTexts) {
      const KeptFormula& formula = formulas_[i];
      Sheet& sheet = book_.GetSheet(formula.sheet);
      sheet.SetEmpty(formula.row, formula.col, sheet.At(formula.row, formula.col)->format);
      sheet.SetNote(formula.row, formula.col, CellNote::kNoResult);
      sheet.SetFormulaText(formula.row, formula.col, FormulaTextAt(formula, sources.names));
    }
    for (size_t i : unconfirmed) {
      const KeptFormula& formula = formulas_[i];
      NoteUnconfirmed(book_.GetSheet(formula.sheet), formula.row, formula.col,
                      FormulaTextAt(formula, sources.names, kUnconfirmedFormulaText));
    }
  }

  // Whether a part's XML declaration, if it has one, leaves it in UTF-8: a run of rows alone
  // has no declaration to be read in another encoding by.
  static bool DeclaresUtf8(const std::string& bytes) {
    const size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (bytes.compare(start, 5, "<?xml") != 0) return true;
    const std::string_view declaration = std::string_view(bytes).substr(start, bytes.find("?>", start) - start);
    const size_t name = declaration.find("encoding");
    if (name == std::string::npos) return true;
    const size_t quote = declaration.find_first_of("\"'", name);
    if (quote == std::string::npos) return false;
    const std::string value = text::AnsiLowerCase(declaration.substr(quote + 1, declaration.find(declaration[quote], quote + 1) - quote - 1));
    return value == "utf-8" || value == "utf8";
  }

  // Where the tag that starts at lt ends (its '>'), past the values of its attributes (which
  // may hold one); npos when it does not end before end.
  static size_t TagEnd(const std::string& bytes, size_t lt, size_t end) {
    const char* const text = bytes.data();
    for (size_t at = lt + 1; at < end; ++at) {
      const char ch = text[at];
      if (ch == '>') return at;
      if (ch != '"' && ch != '\'') continue;
      const void* close = std::memchr(text + at + 1, ch, end - at - 1);
      if (close == nullptr) break;
      at = static_cast<size_t>(static_cast<const char*>(close) - text);
    }
    return std::string::npos;
  }

  // The namespace a start tag's text ("x:c r=\"A1\" xmlns:x=\"...\"") declares for prefix ("" for
  // the default one); false when it declares none.
  static bool DeclaredIn(std::string_view tag, std::string_view prefix, std::string_view* uri) {
    auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    const std::string name = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
      size_t eq = at + name.size();
      while (eq < tag.size() && space(tag[eq])) ++eq;
      if (at == 0 || !space(tag[at - 1]) || eq >= tag.size() || tag[eq] != '=') continue;
      const size_t quote = tag.find_first_of("\"'", eq);
      const size_t close = quote == std::string_view::npos ? quote : tag.find(tag[quote], quote + 1);
      if (close == std::string_view::npos) return false;
      *uri = tag.substr(quote + 1, close - quote - 1);
      return true;
    }
    return false;
  }

  // Where the start tag of the part's sheetData element lies (a child of the root element in the
  // spreadsheet's namespace, not an extension's element of that name) and its qualified name;
  // npos when there is none, or when markup before it could hide one (comments, CDATA,
  // declarations, instructions past the XML declaration).
  static size_t FindSheetData(const std::string& bytes, std::string* name) {
    size_t lt = bytes.find('<');
    if (lt != std::string::npos && bytes.compare(lt, 5, "<?xml") == 0) lt = bytes.find('<', bytes.find("?>", lt));
    std::string_view root;  // the root element's start tag
    int depth = 0;
    for (; lt != std::string::npos; lt = bytes.find('<', lt + 1)) {
      if (lt + 1 >= bytes.size() || bytes[lt + 1] == '!' || bytes[lt + 1] == '?') return std::string::npos;
      const size_t gt = TagEnd(bytes, lt, bytes.size());
      if (gt == std::string::npos) return std::string::npos;
      if (bytes[lt + 1] == '/') {
        if (--depth <= 0) return std::string::npos;
        continue;
      }
      const std::string_view tag = std::string_view(bytes).substr(lt + 1, gt - lt - 1);
      const std::string_view qualified = tag.substr(0, tag.find_first_of(" \t\r\n/"));
      const size_t colon = qualified.find(':');
      const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
      if (depth == 0) {
        root = tag;
      } else if (depth == 1 && qualified.substr(colon == std::string_view::npos ? 0 : colon + 1) == "sheetData") {
        std::string_view uri;
        if (!DeclaredIn(tag, prefix, &uri)) DeclaredIn(root, prefix, &uri);
        if (InVocabulary(uri, Vocabulary::kSpreadsheet)) {
          *name = qualified;
          return lt;
        }
      }
      if (bytes[gt - 1] != '/') ++depth;
      lt = gt;
    }
    return std::string::npos;
  }

  // Where the rows of a sheet part lie: the content of its sheetData element, [*begin, *end),
  // and the element itself, [*open, *close). False for a part that cannot safely be cut there:
  // no such element in plain UTF-8 markup, or markup before or among the rows that could hold
  // the element's or a row's end tag as text (comments, CDATA, declarations, instructions).
  static bool FindRows(const std::string& bytes, size_t* open, size_t* begin, size_t* end, size_t* close) {
    if (!DeclaresUtf8(bytes)) return false;
    std::string name;
    *open = FindSheetData(bytes, &name);
    if (*open == std::string::npos) return false;
    const size_t gt = TagEnd(bytes, *open, bytes.size());
    *begin = gt + 1;
    if (bytes[gt - 1] == '/') {
      *end = *close = gt + 1;
      return true;
    }
    const std::string closeTag = "</" + name + ">";
    *end = bytes.find(closeTag, *begin);
    if (*end == std::string::npos) return false;
    *close = *end + closeTag.size();
    return std::min(bytes.find("<!", *begin), bytes.find("<?", *begin)) >= *end;
  }

  static constexpr size_t kRunBytes = size_t{256} << 10;

  // Where a run of rows that starts at `at` ends: past the first row of the sheet to end
  // kRunBytes or more after at; end when none does. Only a whole row of the sheet ends a run, not
  // an element inside one (of an extension), whatever its name.
  static size_t RunEnd(const std::string& bytes, size_t at, size_t end) {
    if (end - at <= kRunBytes) return end;
    int depth = 0;  // of elements open in the run
    for (size_t lt = bytes.find('<', at); lt < end; lt = bytes.find('<', lt)) {
      const size_t gt = TagEnd(bytes, lt, end);
      if (gt == std::string::npos) return end;
      if (bytes[lt + 1] == '/') --depth;
      else if (bytes[gt - 1] != '/') ++depth;
      lt = gt + 1;
      if (depth == 0 && lt - at >= kRunBytes) return lt;
    }
    return end;
  }

  // Where that run most likely ends, found without reading the run's tags: past the first end
  // tag of a row kRunBytes or more after at. When that row is an extension's, not the sheet's,
  // the run leaves elements open and does not parse.
  static size_t LikelyRunEnd(const std::string& bytes, size_t at, size_t end) {
    if (end - at <= kRunBytes) return end;
    for (size_t lt = bytes.find("</", at + kRunBytes); lt < end; lt = bytes.find("</", lt + 2)) {
      const size_t gt = bytes.find('>', lt);
      if (gt >= end) break;
      const std::string_view name = std::string_view(bytes).substr(lt + 2, gt - lt - 2);
      const size_t colon = name.find(':');
      if (name.substr(colon == std::string_view::npos ? 0 : colon + 1) == "row") return gt + 1;
    }
    return end;
  }

  // Parses the run [at, stop) of a sheet part's bytes from a copy in runBytes, so that a run
  // that does not parse leaves the part's bytes as they were: false when it does not, or, when
  // the cut is sure, the workbook refused with the reason. Its elements are found in rows'
  // namespaces.
  bool ParseRun(pugi::xml_document& run, std::string& runBytes, const std::string& bytes, size_t at, size_t stop,
                const pugi::xml_node& rows, const std::string& part, bool sure) {
    runBytes.assign(bytes, at, stop - at);
    const bool declaresNone = runBytes.find("xmlns") == std::string::npos;
    if (sure) {
      Parse(run, runBytes.data(), runBytes.size(), part, true);
    } else {
      run.reset();
      if (!run.load_buffer_inplace(runBytes.data(), runBytes.size(), kParseOptions | pugi::parse_fragment)) return false;
    }
    sml_ = OoxmlElements(Vocabulary::kSpreadsheet, rows, declaresNone);
    return true;
  }

  // A sheet part: its columns, rows and merged areas. The part less its rows is parsed whole,
  // its rows a run at a time: no more than one run (its bytes and tree) is held beside the
  // part's bytes.
  void ReadSheet(const std::string& part, Sheet& sheet) {
    PartDocument doc;
    TakePart(part, true, &doc.bytes);
    size_t open = 0, begin = 0, end = 0, close = 0;
    int row = -1;
    if (!FindRows(doc.bytes, &open, &begin, &end, &close)) {
      Parse(doc, doc.bytes.data(), doc.bytes.size(), part, false);
      const pugi::xml_node ws = sml_.Child(doc, "worksheet");
      ReadColumns(ws, sheet);
      ReadRows(sml_.Child(ws, "sheetData"), sheet, row);
      ReadMerges(ws, sheet);
      return;
    }
    // The rows are left out of the part as an empty sheetData element, which keeps the start
    // tag's namespaces for them.
    std::string bytes = std::move(doc.bytes);
    if (begin != close) doc.bytes = bytes.substr(0, begin - 1) + "/>" + bytes.substr(close);
    else doc.bytes = bytes;
    Parse(doc, doc.bytes.data(), doc.bytes.size(), part, false);
    const pugi::xml_node ws = sml_.Child(doc, "worksheet");
    ReadColumns(ws, sheet);
    const OoxmlElements whole = sml_;
    const pugi::xml_node rows = sml_.Child(ws, "sheetData");
    pugi::xml_document run;
    std::string runBytes;
    for (size_t at = begin; at < end;) {
      // A run is cut where a row most likely ends; one that leaves an element open is cut again
      // where the rows' tags say (slower: each tag is read).
      size_t stop = LikelyRunEnd(bytes, at, end);
      if (!ParseRun(run, runBytes, bytes, at, stop, rows, part, stop == end)) {
        stop = RunEnd(bytes, at, end);
        ParseRun(run, runBytes, bytes, at, stop, rows, part, true);
      }
      ReadRows(run, sheet, row);
      at = stop;
      if (pace_) pace_((static_cast<double>(book_.SheetCount() - 1) + static_cast<double>(at - begin) / static_cast<double>(end - begin)) /
                       static_cast<double>(sheets_.size()));
    }
    sml_ = whole;
    ReadMerges(ws, sheet);
  }

  void ReadColumns(const pugi::xml_node& ws, Sheet& sheet) {
    for (pugi::xml_node col : sml_.Children(sml_.Child(ws, "cols"), "col")) {
      const int first = col.attribute("min").as_int(), last = col.attribute("max").as_int();
      if (first < 1 || last < first || last > kXlsxMaxCols) Damaged("列宽错误");
      // A style over the columns up to the last one is the format of the sheet's empty cells.
      if (last == kXlsxMaxCols && col.attribute("style")) sheet.SetDefaultFormat(FormatOf(col.attribute("style").as_uint()));
      if (!col.attribute("width") || !col.attribute("customWidth").as_bool()) continue;
      // The file's width holds the 5-pixel cell padding around the digits.
      const long pixels = std::lround(InRange(col.attribute("width").as_double(), kMaxColWidthChars) * kDefaultDigitWidthPixels) - 5;
      const int units = static_cast<int>(std::lround(std::max(0L, pixels) * 256.0 / kDefaultDigitWidthPixels));
      for (int c = first; c <= last && last - first < 256; ++c) sheet.SetColWidth(c - 1, units);
    }
  }

  // The rows under parent; row is the number of the row before them (-1 before the first).
  void ReadRows(const pugi::xml_node& parent, Sheet& sheet, int& row) {
    for (pugi::xml_node r : sml_.Children(parent, "row")) {
      cellRow_ = -1;
      // Read wide: a row number at the edge of an int is refused, not wrapped.
      const long long number = r.attribute("r") ? r.attribute("r").as_llong() - 1 : row + 1LL;
      if (number < 0 || number >= kXlsxMaxRows) Damaged("行号错误");
      row = static_cast<int>(number);
      if (pugi::xml_attribute ht = r.attribute("ht"))
        sheet.SetRowHeight(row, static_cast<int>(std::lround(InRange(ht.as_double(), kMaxRowHeightPoints) * 20)));
      int col = -1;
      for (pugi::xml_node c : sml_.Children(r, "c")) {
        int cellRow = row;
        if (pugi::xml_attribute ref = c.attribute("r")) {
          if (!ParseRef(ref.value(), &cellRow, &col) || cellRow != row) Damaged("单元格位置错误 " + std::string(ref.value()));
        } else if (++col >= kXlsxMaxCols) {  // cells without a reference count on past the last column
          Damaged("单元格位置错误");
        }
        cellRow_ = row;
        cellCol_ = col;
        if (!budget_.Take(sheet, row, col)) Damaged("单元格过多");
        ReadCell(c, row, col, sheet);
      }
    }
    cellRow_ = -1;
  }

  void ReadMerges(const pugi::xml_node& ws, Sheet& sheet) {
    for (pugi::xml_node m : sml_.Children(sml_.Child(ws, "mergeCells"), "mergeCell")) {
      const std::string ref = m.attribute("ref").as_string();
      const size_t colon = ref.find(':');
      MergedArea area;
      if (colon == std::string::npos || !ParseRef(ref.substr(0, colon).c_str(), &area.firstRow, &area.firstCol) ||
          !ParseRef(ref.substr(colon + 1).c_str(), &area.lastRow, &area.lastCol))
        Damaged("合并区域错误 " + ref);
      sheet.AddMerge(area);
    }
  }

  std::string path_;
  const ReadPace& pace_;
  zipfile::ZipReader* zip_ = nullptr;
  std::map<std::string, int> parts_;
  std::string workbookPart_;
  std::map<std::string, Rel> rels_;  // the workbook's
  std::vector<SheetEntry> sheets_;
  const std::string* sheetName_ = nullptr;  // of the sheet being read
  int cellRow_ = -1, cellCol_ = -1;         // the cell being read (-1 before the first)
  bool date1904_ = false;
  bool uncalculated_ = false;  // the stored formula results are not calculated ones
  bool manual_ = false;        // the book is calculated only when asked
  // The book calculates with numbers as their cells show them: what a formula reads of another
  // formula is its result rounded as shown, which only the stored results hold.
  bool asShown_ = false;
  std::vector<bool> xfDates_;  // by cell format: whether its number shows a calendar date
  std::set<int> loaded_;  // parts read so far
  std::vector<GbkCellText> strings_;
  std::vector<int> xfFormats_;
  CellBudget budget_;
  Workbook book_;
  std::set<int> shiftedFormats_;  // those of dates a 1904 book's number was moved for
  // What formulas name, and the names the book defines, as tokens.
  FormulaNaming naming_;
  std::vector<DefinedName> names_;
  // The formulas whose stored result is a number, with their tokens (by index in formulaTokens_).
  struct KeptFormula {
    int sheet, row, col, tokens;
    bool rounded;  // its stored number may be rounded to 15 digits
    bool text;     // its stored result is a text
  };
  std::vector<KeptFormula> formulas_;
  // A kept formula's text as a person reads it, for the log.
  std::string FormulaTextAt(const KeptFormula& formula, const std::vector<DefinedName>& names,
                            size_t limit = SIZE_MAX) const {
    return FormulaText(
        formulaTokens_[static_cast<size_t>(formula.tokens)], FormulaCell{formula.sheet, formula.row, formula.col, true},
        names,
        [this](int sheetRef) {
          return sheetRef < book_.SheetCount() ? book_.GetSheet(sheetRef).Name() : std::string("#REF");
        },
        limit);
  }
  std::vector<std::string> formulaTokens_;
  std::vector<FormulaReach> formulaReach_;  // of each formulaTokens_
  size_t formulaTextBytes_ = 0;             // of the texts made into tokens
  std::map<unsigned, int> sharedFormulas_;  // of the sheet being read, by their index
  std::unordered_map<uint64_t, CellMark> marks_;  // formulas' empty texts and error values, by CellKey
  // The spreadsheet elements of the part being read (of a run of rows: found in its sheet part).
  OoxmlElements sml_{Vocabulary::kSpreadsheet};
};

}  // namespace

Workbook ReadXlsx(std::string_view path, size_t maxCells, const ReadPace& pace) {
  return XlsxReader(path, maxCells, pace).Read();
}

}  // namespace xls
