#include "model/file/report_loader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/stream_funcs.h"
#include "core/text_loader.h"
#include "model/cell.h"
#include "model/file/plain_lines.h"
#include "model/file/report_file_format.h"
#include "model/report/audit_item.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/memory_stream.h"

namespace tw::model {

namespace {

using core::TTextLoader;

constexpr int kDefaultRowHeight = 30;
constexpr int kDefaultColWidth = 50;

// A decimal that must be there, raising the conversion's message otherwise.
int RequiredInt(std::string_view text) {
  int v = 0;
  if (!core::TryParseInt(text, &v))
    throw core::Exception("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

// The attributes of a cell line, in the order ReadCellLine keeps them.
constexpr size_t kCellAttrCount = 8;
enum : size_t { kAttrR, kAttrC, kAttrW, kAttrH, kAttrT, kAttrL, kAttrB, kAttrStl };

// Which cell attribute a name is (as text::AnsiSameAscii compares), kCellAttrCount for none.
size_t CellAttrOf(std::string_view name) {
  if (name.size() == 3) return text::AnsiSameAscii(name, "stl") ? kAttrStl : kCellAttrCount;
  if (name.size() != 1) return kCellAttrCount;
  switch (name[0] | 0x20) {
    case 'r': return kAttrR;
    case 'c': return kAttrC;
    case 'w': return kAttrW;
    case 'h': return kAttrH;
    case 't': return kAttrT;
    case 'l': return kAttrL;
    case 'b': return kAttrB;
    default: return kCellAttrCount;
  }
}

// A cell line's attributes read as the attribute index reads them (items parted by blanks, a
// name up to its "=", the first item of a name answers), as views: empty when absent. False
// for a text holding quotes, which only the index reads.
bool ReadPlainCellAttrs(std::string_view attrs, std::string_view* values) {
  if (attrs.find('"') != std::string_view::npos) return false;
  for (size_t k = 0; k < kCellAttrCount; ++k) values[k] = {};
  unsigned found = 0;
  // Scanned byte by byte: a tag's items are a few bytes each.
  const size_t size = attrs.size();
  size_t cur = 0;
  while (cur < size) {
    while (cur < size && attrs[cur] == ' ') ++cur;
    if (cur >= size) break;
    size_t eq = cur;
    while (eq < size && attrs[eq] != '=') ++eq;
    if (eq == size) break;
    size_t end = eq + 1;
    while (end < size && attrs[end] != ' ') ++end;
    const size_t k = CellAttrOf(attrs.substr(cur, eq - cur));
    if (k < kCellAttrCount && !(found & (1u << k))) {
      found |= 1u << k;
      values[k] = attrs.substr(eq + 1, end - eq - 1);
    }
    cur = end;
  }
  return true;
}

// Values of a ";"-ended list, one per grid row or column; pieces that are missing, no number or
// beyond 16 bits take the default.
std::vector<int> ReadSizes(std::string_view list, int count, int def) {
  std::vector<int> sizes(static_cast<size_t>(count), def);
  // The pieces as SplitToArray cuts them ("a;" is "a" and ""; the text ends at a NUL). A piece
  // of one to nine plain digits is read as it is passed (ParseIntDef gives the same); any other
  // goes to ParseIntDef.
  const std::string_view rest = list.substr(0, list.find('\0'));
  const char* p = rest.data();
  const char* const end = p + rest.size();
  for (size_t i = 0; i < sizes.size() && p != end; ++i) {
    const char* const start = p;
    int v = 0;
    for (unsigned digit; p != end && p - start < 9 &&
                         (digit = static_cast<unsigned char>(*p) - '0') <= 9;
         ++p)
      v = v * 10 + static_cast<int>(digit);
    if (p == start || (p != end && *p != ';')) {
      p = std::find(start, end, ';');
      v = core::ParseIntDef(std::string_view(start, static_cast<size_t>(p - start)), def);
    }
    sizes[i] = (v < -32768 || v > 32767) ? def : v;
    if (p == end) break;
    ++p;
  }
  return sizes;
}

// Raised apart, so the place check stays small where it is inlined.
[[noreturn, gnu::noinline]] void RaiseOutsideGrid(std::string_view attrs) {
  throw core::Exception(kCellOutsideGrid + std::string(attrs));
}

[[noreturn, gnu::noinline]] void RaiseBadLength(std::string_view text) {
  throw core::Exception("l=" + std::string(text) + kBadReportFormat);
}

// Numbers out of range in a length text mark a damaged file.
inline void CheckLength(std::string_view text, int length, int decimals) {
  if (length < 0 || length > TAbstractReportLoader::kMaxDataLength || decimals < 0 ||
      decimals > TAbstractReportLoader::kMaxDecimals)
    RaiseBadLength(text);
}

// A length text "length[.decimals]": the decimals must be a number when a "." is there; the
// length must be one only when lengthRequired, else it defaults to 0.
void ReadLengthText(std::string_view text, bool lengthRequired, int* length, int* decimals) {
  const size_t dot = text.find('.');
  const std::string_view len = text.substr(0, dot);
  *length = lengthRequired ? RequiredInt(len) : core::ParseIntDef(len, 0);
  *decimals = dot == std::string_view::npos ? 0 : RequiredInt(text.substr(dot + 1));
  CheckLength(text, *length, *decimals);
}

// A cell line as the writer puts it, read in one pass: the entry's place, type, style index
// and border text as the line has them, the length text and its numbers apart.
struct TWrittenCellLine {
  TCellEntry cell;
  std::string_view attrs, length;
  int lengthValue = 0, decimals = 0;
};

// One to nine plain digits from *q up to a blank or end, read on: the texts TryParseInt reads
// at once, with the value it gives. False for any other text.
[[gnu::always_inline]] inline bool ReadPlainDigits(const char** q, const char* end, int* value) {
  const char* const start = *q;
  const char* p = start;
  // One or two digits, the usual run, are read without a loop when a byte stands behind them.
  auto digitAt = [](const char* at) {
    return static_cast<unsigned>(static_cast<unsigned char>(*at)) - '0';
  };
  if (end - p >= 3) {
    const unsigned first = digitAt(p), second = digitAt(p + 1);
    if (first <= 9 && second > 9) {
      *q = p + 1;
      *value = static_cast<int>(first);
      return true;
    }
    if (first <= 9 && digitAt(p + 2) > 9) {
      *q = p + 2;
      *value = static_cast<int>(first * 10 + second);
      return true;
    }
  }
  // The whole run of digits is passed; a run of none or of more than nine (which may wrap the
  // unsigned sum) refuses the text, so a value read is below 10^9 and fits an int.
  unsigned v = 0;
  for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - '0') <= 9; ++p)
    v = v * 10 + digit;
  if (static_cast<size_t>(p - start) - 1 >= 9) return false;
  *q = p;
  *value = static_cast<int>(v);
  return true;
}

// A t or b value from *q: up to a blank or the line's end, where a ">" inside belongs to the
// value and the line's ">" (behind it CR LF, before it no "/") does not; not empty, without
// quote, LF or NUL. *q is moved to the blank or the line's ">".
[[gnu::always_inline]] inline bool ReadTagValue(const char** q, const char* end, std::string_view* value) {
  const char* const start = *q;
  const char* p = start;
  for (;; ++p) {
    if (p == end) return false;
    const char c = *p;
    if (c == ' ') break;
    if (c == '"' || c == '\n' || c == '\0') return false;
    if (c == '\r') {
      if (end - p < 2 || p[1] != '\n' || p[-1] != '>' || p[-2] == '/') return false;
      // The line's ">" is not part of the value.
      --p;
      break;
    }
  }
  if (p == start) return false;
  *value = std::string_view(start, static_cast<size_t>(p - start));
  *q = p;
  return true;
}

// An l value from *q: plain digits with an optional "." and plain digits.
[[gnu::always_inline]] inline bool ReadTagLength(const char** q, const char* end, TWrittenCellLine* out) {
  const char* const start = *q;
  if (!ReadPlainDigits(q, end, &out->lengthValue) ||
      (*q < end && **q == '.' && (++*q, !ReadPlainDigits(q, end, &out->decimals))))
    return false;
  out->length = std::string_view(start, static_cast<size_t>(*q - start));
  return true;
}

// The item whose blank, name and "=" (lead) stand at *q, passed.
template <size_t N>
[[gnu::always_inline]] inline bool PassItem(const char** q, const char* end,
                                            const char (&lead)[N]) {
  constexpr size_t kSize = N - 1;
  if (end - *q < static_cast<ptrdiff_t>(kSize) || std::memcmp(*q, lead, kSize) != 0) return false;
  *q += kSize;
  return true;
}

// The tag line's end right behind its last value: ">" CR LF.
inline bool AtTagEnd(const char* q, const char* end) {
  return end - q >= 3 && q[0] == '>' && q[1] == '\r' && q[2] == '\n';
}

// The line at p as the writer puts a cell's tag line, read in one pass over its bytes: "<cl "
// attributes ">" CR LF, the attributes items "name=value" parted by one blank, each name one of
// r c w h t l b stl in lower case and there at most once, r and c there, every value not empty
// and without blank or quote, r c w h stl one to nine digits and l such digits with an optional
// "." and such digits; no NUL, LF or lone CR in the line. Such a line reads line by line and
// through ReadCellLine's general steps (TagBodyView, ReadPlainCellAttrs, the integer
// conversions, ReadLengthText) to exactly these values, and *next is the line after it; false
// for any other line, which those steps read. out is a fresh record.
bool ReadAnyOrderCellTag(const char* p, const char* end, TWrittenCellLine* out,
                         const char** next) {
  if (end - p < 4 || std::memcmp(p, "<cl ", 4) != 0) return false;
  // The attribute of each one-letter name, kCellAttrCount for none.
  static constexpr auto kLetterAttr = [] {
    std::array<uint8_t, 256> table{};
    table.fill(kCellAttrCount);
    table['r'] = kAttrR;
    table['c'] = kAttrC;
    table['w'] = kAttrW;
    table['h'] = kAttrH;
    table['t'] = kAttrT;
    table['l'] = kAttrL;
    table['b'] = kAttrB;
    return table;
  }();
  const char* const begin = p + 4;
  TCellEntry& cell = out->cell;
  int* const numbers[kCellAttrCount] = {&cell.row,     &cell.col, &cell.colSpan, &cell.rowSpan,
                                        nullptr,       nullptr,   nullptr,       &cell.styleIndex};
  unsigned seen = 0;
  // Every byte of the line is looked at once, in order: names, digits and values, up to the ">"
  // that stands before CR LF.
  for (const char* q = begin;;) {
    size_t k;
    if (end - q >= 2 && q[1] == '=') {
      k = kLetterAttr[static_cast<unsigned char>(q[0])];
      if (k == kCellAttrCount) return false;
      q += 2;
    } else if (end - q >= 4 && std::memcmp(q, "stl=", 4) == 0) {
      k = kAttrStl;
      q += 4;
    } else {
      return false;
    }
    if (seen & (1u << k)) return false;
    seen |= 1u << k;
    if (numbers[k]) {
      if (!ReadPlainDigits(&q, end, numbers[k])) return false;
    } else if (k == kAttrL) {
      if (!ReadTagLength(&q, end, out)) return false;
    } else if (!ReadTagValue(&q, end, k == kAttrT ? &cell.typeLetter : &cell.borderText)) {
      return false;
    }
    if (q == end) return false;
    if (*q == ' ') {
      ++q;
      continue;
    }
    if (!AtTagEnd(q, end)) return false;
    out->attrs = std::string_view(begin, static_cast<size_t>(q - begin));
    *next = q + 3;
    return (seen & 3u) == 3u;
  }
}

// ReadAnyOrderCellTag for a line whose attributes stand in the order the writer puts them
// (r c, then any of w h stl t l b in this order): each name is then looked for once where it
// may stand, and every line read so is one ReadAnyOrderCellTag reads alike. False for any
// other line.
inline bool ReadWriterOrderCellTag(const char* p, const char* end, TWrittenCellLine* out,
                                   const char** next) {
  if (end - p < 6 || std::memcmp(p, "<cl r=", 6) != 0) return false;
  const char* q = p + 6;
  TCellEntry& cell = out->cell;
  if (!ReadPlainDigits(&q, end, &cell.row) || !PassItem(&q, end, " c=") ||
      !ReadPlainDigits(&q, end, &cell.col))
    return false;
  // Most cells have none of w, h and stl: one look at the next name's letter passes them all.
  if (end - q >= 2 && (q[1] == 'w' || q[1] == 'h' || q[1] == 's')) {
    if (PassItem(&q, end, " w=") && !ReadPlainDigits(&q, end, &cell.colSpan)) return false;
    if (PassItem(&q, end, " h=") && !ReadPlainDigits(&q, end, &cell.rowSpan)) return false;
    if (PassItem(&q, end, " stl=") && !ReadPlainDigits(&q, end, &cell.styleIndex)) return false;
  }
  if (PassItem(&q, end, " t=") && !ReadTagValue(&q, end, &cell.typeLetter)) return false;
  if (PassItem(&q, end, " l=") && !ReadTagLength(&q, end, out)) return false;
  if (PassItem(&q, end, " b=") && !ReadTagValue(&q, end, &cell.borderText)) return false;
  if (!AtTagEnd(q, end)) return false;
  out->attrs = std::string_view(p + 4, static_cast<size_t>(q - (p + 4)));
  *next = q + 3;
  return true;
}

// A cell's tag line as ReadAnyOrderCellTag reads it; lines in the writer's order are read
// without telling names apart. out is a fresh record.
inline bool ReadWrittenCellTag(const char* p, const char* end, TWrittenCellLine* out,
                               const char** next) {
  if (ReadWriterOrderCellTag(p, end, out, next)) return true;
  *out = TWrittenCellLine{};
  return ReadAnyOrderCellTag(p, end, out, next);
}

// A border text of one to four fields of one to nine plain digits parted by ",": the index of
// each side as ParseBorderText reads it (a missing second or third field is index 0, a missing
// fourth repeats the third). False for any other text.
bool ReadBorderIndices(std::string_view text, int* index) {
  const char* q = text.data();
  const char* const end = q + text.size();
  int field[4];
  size_t count = 0;
  for (;;) {
    if (count == 4 || !ReadPlainDigits(&q, end, &field[count])) return false;
    ++count;
    if (q == end) break;
    if (*q != ',') return false;
    ++q;
  }
  index[0] = field[0];
  index[1] = count > 1 ? field[1] : 0;
  index[2] = count > 2 ? field[2] : 0;
  index[3] = count > 3 ? field[3] : index[2];
  return true;
}

// A cell's property text as the writer puts it, from the line after its tag line (first), on
// plain lines up to the first line that trims to "</cl>", which must be that tag alone. *block
// is then what ReadBlock("</cl>") gives and *next the line after the end line.
bool PlainCellBlockAt(const char* first, const char* end, std::string_view* block,
                      const char** next) {
  constexpr std::string_view kEnd = "</cl>\r\n";
  for (const char* line = first;;) {
    if (static_cast<size_t>(end - line) >= kEnd.size() &&
        std::memcmp(line, kEnd.data(), kEnd.size()) == 0) {
      *block = std::string_view(first, line == first ? 0 : static_cast<size_t>(line - 2 - first));
      *next = line + kEnd.size();
      return true;
    }
    // Blanks or control bytes around the tag end the block too: left to the general reading.
    // A line of content opens and closes with a byte above a blank.
    if (line == end) return false;
    if (*line == '\r') {
      if (end - line < 2 || line[1] != '\n') return false;
      line += 2;
      continue;
    }
    const char* lineEnd = nullptr;
    if (static_cast<unsigned char>(*line) <= 32 || !PlainLineEnd(line, end, &lineEnd) ||
        static_cast<unsigned char>(lineEnd[-1]) <= 32)
      return false;
    line = lineEnd + 2;
  }
}

bool AtEnd(vcl::TStream& stream) { return stream.Position() >= stream.Size(); }

// ReadBlock straight over a memory stream's bytes, for the usual case of plain lines: the lines
// joined by CR LF are then the bytes as they stand. False (nothing read) for anything else,
// which the line-by-line reading handles.
bool ReadMemoryBlock(vcl::TStream& stream, std::string_view endTag, std::string* out) {
  if (ReadPlainBlockUntil(stream, endTag, out)) return true;
  // The end line is not the tag alone: the first line that trims to it ends the block.
  const char *begin = nullptr, *end = nullptr;
  vcl::TMemoryStream* memory = MemoryAhead(stream, &begin, &end);
  if (!memory) return false;
  std::string_view content;
  for (const char *line = begin, *next = nullptr; line < end; line = next) {
    if (!PlainLineAt(line, end, &content, &next)) return false;
    if (TrimTextView(content) == endTag) {
      out->assign(begin, line == begin ? begin : line - 2);
      memory->SetPosition(memory->Position() + (next - begin));
      return true;
    }
  }
  return false;
}

}  // namespace

TAbstractReportLoader::TAbstractReportLoader() = default;
TAbstractReportLoader::~TAbstractReportLoader() = default;

void TAbstractReportLoader::LoadFromFile(const std::string& fileName) {
  vcl::TMemoryStream stream;
  stream.LoadFromFile(fileName);
  stream.SetPosition(0);
  LoadFromStream(stream);
}

void TAbstractReportLoader::LoadFromStream(vcl::TStream& stream) {
  Stream_ = &stream;
  RowCount_ = ColCount_ = 0;
  ForgetReport();
  try {
    try {
      ReadHead();
    } catch (const std::exception& e) {
      throw core::Exception(std::string(e.what()) + kBadReportFormat);
    }
    std::string owned;
    std::string_view line;
    while (!AtEnd(stream)) {
      if (!ReadPlainLine(stream, &line)) line = owned = core::readLine(stream);
      line = TrimTextView(line);
      if (line.empty() || !TTextLoader::IsStartTag(line)) continue;
      HandleSection(std::string(line));
    }
    EndLoad();
  } catch (...) {
    ForgetReport();
    Stream_ = nullptr;
    throw;
  }
  Stream_ = nullptr;
}

void TAbstractReportLoader::ReadHead() {
  // The head's own refusals carry no message: the format suffix says it all.
  std::string owned;
  std::string_view first;
  if (!ReadPlainLine(Stream(), &first)) first = owned = core::readLine(Stream());
  if (first != "<head>") throw core::Exception("");
  std::string headText;
  std::string_view head;
  // The head's end line is compared as it stands: a plain block ending in the tag alone ends
  // there for either comparison.
  if (!ReadPlainBlockView(Stream(), "</head>", &head))
    head = headText = core::readLineUtil(Stream(), "</head>", false);
  // Looked up as GetSepValue looks up each name: the items walked once, and each item given to
  // the name it answers in one more pass.
  const core::KeyValueIndex items(head);
  static const core::KeyValueIndex::NameTable kHeadNames = {"ID",   "type", "name", "caption",
                                                            "hash", "grp",  "alias"};
  int found[7];
  items.Classify(kHeadNames, found);
  std::string scratch;
  if ((found[0] < 0 ? std::string_view() : items.ItemValue(found[0], &scratch)) != kReportFileId)
    throw core::Exception("");
  std::string values[6];
  for (size_t k = 0; k < 6; ++k)
    if (found[k + 1] >= 0) items.ReadItem(found[k + 1], &values[k]);
  const std::string& type = values[0];
  if (!CreateReport(type)) throw core::Exception(kUnknownReportType + type);
  SetHead(values[1], values[2], head, values[3], values[4], values[5]);
}

void TAbstractReportLoader::HandleSection(const std::string& line) {
  std::string attrs = TTextLoader::GetTagBody(line);
  switch (ReportSectionOf(line)) {
    case TReportSection::kStyle:
      ReadStyles(attrs);
      break;
    case TReportSection::kOption:
      ReadOption(attrs);
      break;
    case TReportSection::kAudit:
      ReadAuditSection();
      break;
    case TReportSection::kExp:
      ReadExpSection();
      break;
    case TReportSection::kBorder:
      ReadBorders(attrs);
      break;
    case TReportSection::kBody:
      ReadBody(line);
      break;
    case TReportSection::kCharts:
      ReadCharts();
      break;
    case TReportSection::kOther:
      if (!ClaimSection(line, attrs)) KeepBlock(line);
      break;
  }
}

namespace {

// Every line (as it stands) up to the one that equals endTag after trimming, given to fn as a
// view: of the stream's bytes for a plain line, else of the line read.
template <typename Fn>
void EachLine(vcl::TStream& stream, std::string_view endTag, Fn&& fn) {
  std::string owned;
  std::string_view line;
  for (;;) {
    if (AtEnd(stream)) throw core::Exception("Eof");
    if (!ReadPlainLine(stream, &line)) line = owned = core::readLine(stream);
    if (TrimTextView(line) == endTag) return;
    fn(line);
  }
}

}  // namespace

void TAbstractReportLoader::KeepBlock(const std::string& line) {
  // A self-closing tag is complete in itself and opens no block.
  std::string scratch;
  KeepSection(line, TTextLoader::IsEmptyTag(line)
                        ? std::string_view()
                        : ReadBlockView(TTextLoader::MakeEndTag(line), &scratch));
}

void TAbstractReportLoader::ForEachLine(std::string_view endTag,
                                        const std::function<void(const std::string&)>& fn) {
  std::string line;
  EachLine(Stream(), endTag, [&](std::string_view view) {
    line.assign(view);
    fn(line);
  });
}

std::string TAbstractReportLoader::ReadBlock(std::string_view endTag) {
  std::string out;
  ReadBlockInto(endTag, &out);
  return out;
}

void TAbstractReportLoader::ReadBlockInto(std::string_view endTag, std::string* out) {
  if (ReadMemoryBlock(Stream(), endTag, out)) return;
  out->clear();
  for (bool first = true;; first = false) {
    if (AtEnd(Stream())) throw core::Exception("Eof");
    std::string line = core::readLine(Stream());
    if (TrimTextView(line) == endTag) return;
    if (first) {
      *out = std::move(line);
    } else {
      *out += "\r\n";
      *out += line;
    }
  }
}

std::string_view TAbstractReportLoader::ReadBlockView(std::string_view endTag,
                                                      std::string* scratch) {
  std::string_view block;
  if (ReadPlainBlockView(Stream(), endTag, &block)) return block;
  ReadBlockInto(endTag, scratch);
  return *scratch;
}

void TAbstractReportLoader::ReadCharts() { AddCharts(ReadBlock("</tarnwells>")); }

uint32_t TAbstractReportLoader::ParseColor(std::string_view text, uint32_t def) {
  return ParseDecimalColor(text, def);
}

void TAbstractReportLoader::ReadStyles(const std::string& /*attrs*/) {
  Styles_.clear();
  const TColorParser parse = [this](std::string_view t, uint32_t d) { return ParseColor(t, d); };
  EachLine(Stream(), "</style>",
           [&](std::string_view line) { Styles_.push_back(ParseStyleLine(line, parse)); });
}

void TAbstractReportLoader::ReadBorders(const std::string& /*attrs*/) {
  Borders_.clear();
  KnownSides_.clear();
  NextKnown_ = 0;
  const TColorParser parse = [this](std::string_view t, uint32_t d) { return ParseColor(t, d); };
  EachLine(Stream(), "</border>",
           [&](std::string_view line) { Borders_.push_back(ParseBorderLine(line, parse)); });
  BordersRead();
}

void TAbstractReportLoader::ReadOption(const std::string& /*attrs*/) {
  SetOption(ReadBlock("</option>"));
}

std::unique_ptr<TAuditItem> TAbstractReportLoader::ReadAuditItem(const std::string& attrs,
                                                                 bool selfClosing) {
  std::unique_ptr<TAuditItem> item = ParseAuditItem(attrs);
  if (selfClosing) return item;
  // Every line up to the end tag first, then the sub-items in that order.
  std::vector<std::string> lines;
  ForEachLine("</item>", [&](const std::string& line) { lines.push_back(line); });
  for (const std::string& line : lines) item->SubItems().Add(ParseAuditSubItem(line));
  return item;
}

void TAbstractReportLoader::ReadAuditSection() {
  for (;;) {
    if (AtEnd(Stream())) throw core::Exception("Eof");
    std::string line = TrimText(core::readLine(Stream()));
    if (line == "</audit>") return;
    if (!TTextLoader::IsTag(line, "<item>")) continue;
    AddAuditItem(ReadAuditItem(TTextLoader::GetTagBody(line), TTextLoader::IsEmptyTag(line)));
  }
}

void TAbstractReportLoader::ReadExpSection() {
  ForEachLine("</exp>", [this](const std::string& line) {
    TCellExp exp;
    exp.Exp.Set(core::GetParam(line, "zz"), core::UnescapeAttrValue(core::GetParam(line, "hz")));
    // The condition and default value take room only when the line gives them.
    TExp cond{core::GetParam(line, "cc_zz"), core::UnescapeAttrValue(core::GetParam(line, "cc_hz"))};
    if (!cond.Zz.empty() || !cond.Hz.empty()) exp.EnsureCond() = std::move(cond);
    TExp fallback{core::GetParam(line, "dv_zz"),
                  core::UnescapeAttrValue(core::GetParam(line, "dv_hz"))};
    if (!fallback.Zz.empty() || !fallback.Hz.empty()) exp.EnsureDefault() = std::move(fallback);
    AddCellExp(core::GetParam(line, "cl"), core::GetParam(line, "tp"), exp);
  });
}

void TAbstractReportLoader::CheckGridSize(const std::string& line, int rows, int cols) const {
  // A writer puts at least two bytes per row height and column width into the file.
  int64_t limit = Stream_->Size() / 2;
  bool bad = rows < 0 || cols < 0 || rows > kMaxGridRows || cols > kMaxGridCols ||
             rows > limit || cols > limit ||
             (int64_t{rows} + 1) * (int64_t{cols} + 1) > kMaxGridPositions;
  if (bad) throw core::Exception(kCellOutsideGrid + line);
}

void TAbstractReportLoader::ReadBody(const std::string& line) {
  std::string attrs = TTextLoader::GetTagBody(line);
  const core::KeyValueIndex index = TTextLoader::IndexAttrs(attrs);
  int rows = RequiredInt(TTextLoader::GetAttr(index, "rowCount", ""));
  int cols = RequiredInt(TTextLoader::GetAttr(index, "colCount", ""));
  CheckGridSize(attrs, rows, cols);
  RowCount_ = rows;
  ColCount_ = cols;
  SetSize(rows, cols);
  for (;;) {
    ReadWrittenCells();
    // A body cut short ends like any block whose end line never comes.
    if (AtEnd(Stream())) throw core::Exception("Eof");
    std::string owned;
    std::string_view line;
    if (!ReadPlainLine(Stream(), &line)) line = owned = core::readLine(Stream());
    const std::string_view item = TrimTextView(line);
    if (item.size() == 7 && text::AnsiSameText(item, "</body>")) return;
    if (item.empty()) continue;
    // Text that is no tag has no place in the body: it could be written nowhere that reads it
    // back, so the file is refused as damaged.
    if (!TTextLoader::IsStartTag(item))
      throw core::Exception(std::string(item) + kBadReportFormat);
    if (TTextLoader::IsTag(item, "<cl>")) {
      ReadCellLine(item);
    } else if (TTextLoader::IsTag(item, "<hd>")) {
      ReadHeaderLine(item);
    } else if (TTextLoader::IsTag(item, "<layout>")) {
      ReadLayout(item);
    } else if (TTextLoader::IsTag(item, "<row>") || TTextLoader::IsTag(item, "<col>")) {
      std::string endTag = TTextLoader::MakeEndTag(item);
      AddRowColBlock(std::string(item) + "\r\n" + ReadBlock(endTag) + "\r\n" + endTag);
    } else {
      KeepBlock(std::string(item));
    }
  }
}

void TAbstractReportLoader::ReadWrittenCells() {
  const char *begin = nullptr, *end = nullptr;
  vcl::TMemoryStream* memory = MemoryAhead(Stream(), &begin, &end);
  if (!memory) return;
  const int64_t start = memory->Position();
  std::string_view block;
  const char *p = begin, *afterTag = nullptr, *next = nullptr;
  // Each cell is checked as ReadCellLine checks it, in the same order, before it is added. The
  // tag line is read first, so a line that is no cell (a header after the cells) costs that line
  // alone.
  for (;;) {
    TWrittenCellLine line;
    if (!ReadWrittenCellTag(p, end, &line, &afterTag) ||
        !PlainCellBlockAt(afterTag, end, &block, &next))
      break;
    // A refused cell leaves the stream where reading line by line would have got to: behind its
    // tag line when its place or length is wrong, behind its block when it cannot be made.
    TCellEntry& cell = line.cell;
    try {
      CheckCellPlace(line.attrs, cell.row, cell.col, cell.colSpan, cell.rowSpan);
      if (TypeHasLength(cell.typeLetter)) {
        cell.length = line.lengthValue;
        cell.decimals = line.decimals;
        CheckLength(line.length, cell.length, cell.decimals);
      }
    } catch (...) {
      memory->SetPosition(start + (afterTag - begin));
      throw;
    }
    if (cell.borderText.empty()) {
      cell.borderText = "0,0";
      cell.borderIndexed = true;
    } else {
      cell.borderIndexed = ReadBorderIndices(cell.borderText, cell.borderIndex);
    }
    cell.styleIndex = StyleIndexOrZero(cell.styleIndex);
    // Sized, then filled: cells' texts are mostly of one length, so the room and its length
    // stay as they are.
    CellText_.resize(block.size());
    if (!block.empty()) std::memcpy(CellText_.data(), block.data(), block.size());
    p = next;
    try {
      AddCell(cell, CellText_);
    } catch (...) {
      memory->SetPosition(start + (p - begin));
      throw;
    }
  }
  memory->SetPosition(start + (p - begin));
}

inline void TAbstractReportLoader::CheckCellPlace(std::string_view attrs, int r, int c, int w,
                                           int h) const {
  if (r < 0 || c < 0 || w < 1 || h < 1 || int64_t{r} + h > RowCount_ ||
      int64_t{c} + w > ColCount_)
    RaiseOutsideGrid(attrs);
}

void TAbstractReportLoader::ReadLayout(std::string_view line) {
  // Each value as GetAttr and Value find it (an empty origin reads as the default), the items
  // walked once and read as views.
  const core::KeyValueIndex index = TTextLoader::IndexAttrs(TTextLoader::TagBodyView(line));
  static const core::KeyValueIndex::NameTable kOrigin = {"left", "top"};
  int at[2];
  index.Classify(kOrigin, at);
  std::string scratch;
  auto origin = [&](int k) {
    const std::string_view v = at[k] < 0 ? std::string_view() : index.ItemValue(at[k], &scratch);
    return v.empty() ? 50 : core::ParseIntDef(v, 50);
  };
  TReportLayout layout;
  layout.left = origin(0);
  layout.top = origin(1);
  std::string blockText;
  const std::string_view block = ReadBlockView("</layout>", &blockText);
  const core::KeyValueIndex sizes(block);
  static const core::KeyValueIndex::NameTable kSizes = {"rowheights", "colwidths"};
  sizes.Classify(kSizes, at);
  auto list = [&](int k) {
    return at[k] < 0 ? std::string_view() : sizes.ItemValue(at[k], &scratch);
  };
  layout.rowHeights = ReadSizes(list(0), RowCount_, kDefaultRowHeight);
  layout.colWidths = ReadSizes(list(1), ColCount_, kDefaultColWidth);
  SetLayout(layout);
}

void TAbstractReportLoader::ReadCellLine(std::string_view line) {
  const std::string_view attrs = TTextLoader::TagBodyView(line);
  // Every attribute in one pass; an empty value counts as absent (the default), as GetAttr has it.
  std::string_view v[kCellAttrCount];
  std::unique_ptr<std::string[]> quoted;
  if (!ReadPlainCellAttrs(attrs, v)) {
    quoted = std::make_unique<std::string[]>(kCellAttrCount);
    TTextLoader::IndexAttrs(attrs).LoadEach({"r", "c", "w", "h", "t", "l", "b", "stl"},
                                            quoted.get());
    for (size_t k = 0; k < kCellAttrCount; ++k) v[k] = quoted[k];
  }
  TCellEntry cell;
  cell.row = RequiredInt(v[0]);
  cell.col = RequiredInt(v[1]);
  cell.colSpan = core::ParseIntDef(v[2], 1);
  cell.rowSpan = core::ParseIntDef(v[3], 1);
  CheckCellPlace(attrs, cell.row, cell.col, cell.colSpan, cell.rowSpan);
  cell.typeLetter = v[4];
  if (TypeHasLength(cell.typeLetter)) ReadLengthText(v[5], false, &cell.length, &cell.decimals);
  cell.borderText = v[6].empty() ? std::string_view("0,0") : v[6];
  cell.styleIndex = StyleIndexOrZero(core::ParseIntDef(v[7], 0));
  // One buffer for every cell's text: its room is reused, the cell keeps its own copy.
  ReadBlockInto("</cl>", &CellText_);
  AddCell(cell, CellText_);
}

void TAbstractReportLoader::ReadHeaderLine(std::string_view line) {
  const std::string attrs = TTextLoader::GetTagBody(line);
  const core::KeyValueIndex index = TTextLoader::IndexAttrs(attrs);
  int x = core::ParseIntDef(TTextLoader::GetAttr(index, "x", "0"), 0);
  int y = core::ParseIntDef(TTextLoader::GetAttr(index, "y", "0"), 0);
  int w = core::ParseIntDef(TTextLoader::GetAttr(index, "w", "100"), 100);
  int h = core::ParseIntDef(TTextLoader::GetAttr(index, "h", "40"), 40);
  int style = StyleIndexOrZero(core::ParseIntDef(TTextLoader::GetAttr(index, "stl", "0"), 0));
  std::string name = TTextLoader::GetAttr(index, "nm", "");
  std::string type = TTextLoader::GetAttr(index, "t", "");
  int length = 0, decimals = 0;
  if (TypeHasLength(type))
    ReadLengthText(TTextLoader::GetAttr(index, "l", ""), true, &length, &decimals);
  std::string prop = ReadBlock("</hd>");
  AddHeader({x, y, x + w, y + h}, style, type, length, decimals, prop, name);
}

view::TBorderLine TAbstractReportLoader::GetBorder(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= Borders_.size()) return DefaultBorderSide();
  return Borders_[static_cast<size_t>(index)];
}

std::array<view::TBorderLine, 4> TAbstractReportLoader::ParseBorderText(
    std::string_view text) const {
  return KnownBorderSides(text);
}

const std::array<view::TBorderLine, 4>& TAbstractReportLoader::KnownBorderSides(
    std::string_view text) const {
  // Texts are a few bytes: compared byte by byte, without a call per text.
  auto same = [text](const std::string& known) {
    if (known.size() != text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
      if (known[i] != text[i]) return false;
    return true;
  };
  for (const TKnownSides& known : KnownSides_)
    if (same(known.text)) return known.sides;
  if (KnownSides_.size() < kKnownBorderTexts) {
    KnownSides_.push_back({std::string(text), ReadBorderText(text)});
    return KnownSides_.back().sides;
  }
  TKnownSides& known = KnownSides_[NextKnown_];
  NextKnown_ = (NextKnown_ + 1) % kKnownBorderTexts;
  known.sides = ReadBorderText(text);
  known.text.assign(text);
  return known.sides;
}

std::array<view::TBorderLine, 4> TAbstractReportLoader::ReadBorderText(
    std::string_view text) const {
  if (text.find('"') == std::string_view::npos) return ParsePlainBorderText(text);
  size_t cursor = 0;
  std::array<view::TBorderLine, 4> sides;
  for (int i = 0; i < 3; ++i)
    sides[static_cast<size_t>(i)] =
        GetBorder(core::ParseIntDef(core::NextQuotedField(text, &cursor, ',', '"'), 0));
  sides[3] = cursor == std::string_view::npos
                 ? sides[2]
                 : GetBorder(core::ParseIntDef(core::NextQuotedField(text, &cursor, ',', '"'), 0));
  return sides;
}

std::array<view::TBorderLine, 4> TAbstractReportLoader::ParsePlainBorderText(
    std::string_view text) const {
  // The fields as NextQuotedField cuts a text without quotes, read as views.
  size_t cursor = 0;
  auto next = [&]() {
    if (cursor == std::string_view::npos) return std::string_view();
    const size_t comma = text.find(',', cursor);
    const std::string_view field = text.substr(cursor, comma == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : comma - cursor);
    cursor = comma == std::string_view::npos ? std::string_view::npos : comma + 1;
    return field;
  };
  std::array<view::TBorderLine, 4> sides;
  for (size_t i = 0; i < 3; ++i) sides[i] = GetBorder(core::ParseIntDef(next(), 0));
  sides[3] = cursor == std::string_view::npos ? sides[2] : GetBorder(core::ParseIntDef(next(), 0));
  return sides;
}

void TAbstractReportLoader::ForEachMaxBorder(
    std::string_view text,
    const std::function<void(int side, const view::TBorderLine&)>& callback) const {
  // An empty text is one empty field: no side.
  if (text.empty()) return;
  std::vector<std::string> fields;
  size_t cursor = 0;
  while (cursor != std::string_view::npos && fields.size() <= 4)
    fields.push_back(core::NextQuotedField(text, &cursor, ',', '"'));
  if (fields.size() != 4) return;
  for (int side = 0; side < 4; ++side)
    callback(side, GetBorder(core::ParseIntDef(fields[static_cast<size_t>(side)], 0)));
}

}  // namespace tw::model
