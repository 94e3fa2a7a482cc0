#pragma once
// A small writer of .xls files (BIFF8 in a compound document) for reader tests: sheets of
// numbers, texts (shared strings, UTF-16), dates or times (builtin date formats) and records
// given as bytes (formulas, damaged records). Only what the tests need: one stream "Workbook" in
// regular sectors, at most 109 FAT sectors.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/encoding.h"

namespace tw::testing {

class Biff8Writer {
 public:
  // The XF records the cells can name: general, date (format 14), date and time (22),
  // time (21).
  enum Style : uint16_t { kGeneral = 1, kDate = 2, kDateTime = 3, kTime = 4 };

  // Adds a sheet; answers its index.
  int AddSheet(const std::string& gbkName) {
    sheets_.push_back({gbkName, {}, {}});
    return static_cast<int>(sheets_.size()) - 1;
  }
  void Number(int sheet, int row, int col, double value, Style style = kGeneral) {
    sheets_.at(sheet).cells[{row, col}] = {false, value, {}, style};
  }
  void Text(int sheet, int row, int col, const std::string& gbk) {
    sheets_.at(sheet).cells[{row, col}] = {true, 0, gbk, kGeneral};
  }
  // Adds a sheet whose entry points at the records of an earlier sheet (it has none of its own).
  int AddSheetOver(const std::string& gbkName, int earlier) {
    const int index = AddSheet(gbkName);
    sheets_.back().over = earlier;
    return index;
  }
  // A record written as it is after the sheet's cells, in the order given.
  void Raw(int sheet, uint16_t type, const std::string& data) { sheets_.at(sheet).raw.emplace_back(type, data); }
  // A record of the book's globals (a NAME), written after the sheets' list.
  void GlobalRaw(uint16_t type, const std::string& data) { globalRaw_.emplace_back(type, data); }
  // Little-endian bytes of a value, for the data of raw records.
  static std::string Le(uint64_t value, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) U8(s, static_cast<uint8_t>(value >> (8 * i)));
    return s;
  }

  // The file's bytes.
  std::string Bytes() const { return Container(WorkbookStream()); }
  void Save(const std::string& localPath) const {
    std::ofstream(localPath, std::ios::binary) << Bytes();
  }

 private:
  struct CellValue {
    bool isText;
    double number;
    std::string text;
    uint16_t style;
  };
  struct SheetData {
    std::string name;
    std::map<std::pair<int, int>, CellValue> cells;
    std::vector<std::pair<uint16_t, std::string>> raw;
    int over = -1;  // the sheet whose records this one's entry points at
  };

  static void U8(std::string& s, uint8_t v) { s.push_back(static_cast<char>(v)); }
  static void U16(std::string& s, uint16_t v) { U8(s, v & 0xFF), U8(s, v >> 8); }
  static void U32(std::string& s, uint32_t v) { U16(s, v & 0xFFFF), U16(s, v >> 16); }
  static void Record(std::string& out, uint16_t type, const std::string& data) {
    if (data.size() > 8224) throw std::length_error("BIFF8 record too long");
    U16(out, type);
    U16(out, static_cast<uint16_t>(data.size()));
    out += data;
  }
  static std::string Utf16(const std::string& gbk) {
    std::string bytes;
    for (char16_t c : text::GbkToWide(gbk)) U16(bytes, c);
    return bytes;
  }
  static std::string Bof(uint16_t kind) {
    std::string d;
    U16(d, 0x0600), U16(d, kind), U16(d, 0x0DBB), U16(d, 0x07CC), U32(d, 0), U32(d, 0x06);
    return d;
  }
  static std::string Xf(uint16_t format, bool style) {
    std::string d;
    U16(d, 0), U16(d, format), U16(d, style ? 0xFFF5 : 0x0001);
    U16(d, 0x20), U16(d, 0), U32(d, 0), U32(d, 0), U16(d, 0x20C0);
    return d;
  }

  std::string WorkbookStream() const {
    std::vector<std::string> strings;
    std::map<std::string, uint32_t> stringIndex;
    for (const SheetData& sheet : sheets_)
      for (const auto& [pos, cell] : sheet.cells)
        if (cell.isText && stringIndex.emplace(cell.text, strings.size()).second)
          strings.push_back(cell.text);

    std::string globals;
    Record(globals, 0x0809, Bof(0x0005));
    std::string d;
    U16(d, 1200);
    Record(globals, 0x0042, d);  // CODEPAGE: UTF-16
    d.clear(), U16(d, 0);
    Record(globals, 0x0022, d);  // DATEMODE: 1900
    d.clear();
    U16(d, 200), U16(d, 0), U16(d, 0x7FFF), U16(d, 400), U16(d, 0), U8(d, 0), U8(d, 0), U8(d, 0),
        U8(d, 0), U8(d, 5), U8(d, 0);
    d += "Arial";
    for (int i = 0; i < 5; ++i) Record(globals, 0x0031, d);  // FONT 0-4 (4 is skipped by index)
    Record(globals, 0x00E0, Xf(0, true));
    for (uint16_t format : {0, 14, 22, 21}) Record(globals, 0x00E0, Xf(format, false));
    // Padding keeps the stream above the 4096 bytes of the mini stream.
    Record(globals, 0x1234, std::string(4096, '\0'));
    std::vector<size_t> boundSheetPos;
    for (const SheetData& sheet : sheets_) {
      boundSheetPos.push_back(globals.size() + 4);
      const std::string name = Utf16(sheet.name);
      d.clear();
      U32(d, 0), U8(d, 0), U8(d, 0), U8(d, static_cast<uint8_t>(name.size() / 2)), U8(d, 1);
      Record(globals, 0x0085, d + name);
    }
    d.clear();
    U32(d, static_cast<uint32_t>(strings.size())), U32(d, static_cast<uint32_t>(strings.size()));
    for (const std::string& s : strings) {
      const std::string chars = Utf16(s);
      U16(d, static_cast<uint16_t>(chars.size() / 2)), U8(d, 1);
      d += chars;
    }
    for (const auto& [type, data] : globalRaw_) Record(globals, type, data);
    Record(globals, 0x00FC, d);  // SST
    Record(globals, 0x000A, "");

    std::string stream = globals;
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < sheets_.size(); ++i) {
      const SheetData& sheet = sheets_[i];
      offsets.push_back(sheet.over >= 0 ? offsets.at(sheet.over) : static_cast<uint32_t>(stream.size()));
      std::memcpy(&stream[boundSheetPos[i]], &offsets.back(), 4);  // little-endian host
      if (sheet.over >= 0) continue;
      int rows = 0, cols = 0;
      for (const auto& [pos, cell] : sheet.cells)
        rows = std::max(rows, pos.first + 1), cols = std::max(cols, pos.second + 1);
      Record(stream, 0x0809, Bof(0x0010));
      d.clear();
      U32(d, 0), U32(d, rows), U16(d, 0), U16(d, static_cast<uint16_t>(cols)), U16(d, 0);
      Record(stream, 0x0200, d);  // DIMENSIONS
      for (const auto& [pos, cell] : sheet.cells) {
        d.clear();
        U16(d, static_cast<uint16_t>(pos.first)), U16(d, static_cast<uint16_t>(pos.second));
        U16(d, cell.style);
        if (cell.isText) {
          U32(d, stringIndex.at(cell.text));
          Record(stream, 0x00FD, d);  // LABELSST
        } else {
          d.append(reinterpret_cast<const char*>(&cell.number), 8);
          Record(stream, 0x0203, d);  // NUMBER
        }
      }
      for (const auto& [type, data] : sheet.raw) Record(stream, type, data);
      Record(stream, 0x000A, "");
    }
    return stream;
  }

  // The compound document: stream sectors, FAT sectors, one directory sector.
  static std::string Container(const std::string& stream) {
    constexpr uint32_t kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kFree = 0xFFFFFFFF;
    const uint32_t streamSectors = static_cast<uint32_t>((stream.size() + 511) / 512);
    uint32_t fatSectors = 1;
    while (fatSectors * 128 < streamSectors + fatSectors + 1) ++fatSectors;
    if (fatSectors > 109) throw std::length_error("workbook too large for the test writer");
    const uint32_t dirSector = streamSectors + fatSectors;

    std::string out;
    out += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(16, '\0');
    U16(out, 0x003E), U16(out, 0x0003), U16(out, 0xFFFE), U16(out, 9), U16(out, 6);
    out += std::string(6, '\0');
    U32(out, 0), U32(out, fatSectors), U32(out, dirSector), U32(out, 0), U32(out, 0x1000);
    U32(out, kEnd), U32(out, 0), U32(out, kEnd), U32(out, 0);
    for (uint32_t i = 0; i < 109; ++i) U32(out, i < fatSectors ? streamSectors + i : kFree);

    std::string body = stream;
    body.resize(static_cast<size_t>(streamSectors) * 512, '\0');
    std::string fat;
    for (uint32_t i = 0; i < streamSectors; ++i) U32(fat, i + 1 < streamSectors ? i + 1 : kEnd);
    for (uint32_t i = 0; i < fatSectors; ++i) U32(fat, kFatSect);
    U32(fat, kEnd);  // the directory
    fat.resize(static_cast<size_t>(fatSectors) * 512, '\xFF');
    body += fat;

    auto entry = [](const char* name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
      std::string e;
      size_t n = 0;
      for (; name[n] != '\0'; ++n) U16(e, static_cast<uint8_t>(name[n]));
      U16(e, 0);
      e.resize(64, '\0');
      U16(e, static_cast<uint16_t>((n + 1) * 2)), U8(e, type), U8(e, 1);
      U32(e, 0xFFFFFFFF), U32(e, 0xFFFFFFFF), U32(e, child);
      e += std::string(16 + 4 + 16, '\0');
      U32(e, start), U32(e, size), U32(e, 0);
      return e;
    };
    std::string dir = entry("Root Entry", 5, 1, kEnd, 0) +
                      entry("Workbook", 2, 0xFFFFFFFF, 0, static_cast<uint32_t>(stream.size()));
    std::string unused(64, '\0');
    unused += std::string(4, '\0');
    U32(unused, 0xFFFFFFFF), U32(unused, 0xFFFFFFFF), U32(unused, 0xFFFFFFFF);
    unused.resize(128, '\0');
    dir += unused + unused;
    body += dir;
    return out + body;
  }

  std::vector<SheetData> sheets_;
  std::vector<std::pair<uint16_t, std::string>> globalRaw_;
};

}  // namespace tw::testing
