/*
 * Holds a workbook in memory: sheets of rows that grow as cells are set, and numbered lists of
 * fonts and formats, with each cell naming its format by index. SetNumber, SetText and SetEmpty go
 * through Slot, which checks the position, counts the room taken and enlarges the row; SetFormat
 * and SetNote touch only cells that already exist. Formula texts and stored results lie in tables
 * of their own, keyed by position. Reading a position that holds nothing gives null, 0, -1 or an
 * empty result instead of an error.
 */
#include "platform/xls/workbook.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/text/gbk.h"

namespace xls {

WorkbookError::~WorkbookError() = default;

namespace {

// Row returns a reference, so a row that does not exist needs an empty one that outlives the call.
const std::vector<Cell> kNoCells;
// A row whose height was never set (any int may be set, -1 too).
constexpr int kNoHeight = INT_MIN;
// The most cells a new row takes room for ahead (as many as the widest .xls row).
constexpr int kReserveCols = 256;

void CheckPosition(int row, int col) {
  if (row < 0 || col < 0 || row >= kXlsxMaxRows || col >= kXlsxMaxCols)
    throw WorkbookError("单元格位置超出工作表范围: " + std::to_string(row) + "," +
                        std::to_string(col));
}

// Only picks the candidates; FindOrAddFormat still compares with ==, so a collision costs time,
// not correctness. A field mixed in here must also count in ==, or equal formats could hash apart
// and be added twice.
size_t HashOf(const CellFormat& f) {
  size_t h = std::hash<std::string>()(f.numberFormat);
  auto mix = [&h](uint64_t v) { h = h * 1000003u ^ std::hash<uint64_t>()(v); };
  mix(static_cast<uint64_t>(f.font));
  for (const Border* b : {&f.left, &f.top, &f.right, &f.bottom}) mix(uint64_t(b->style) << 32 | b->color);
  mix(uint64_t(f.solidFill) << 32 | f.fillColor);
  mix(uint64_t(f.hAlign) << 16 | uint64_t(f.vAlign) << 8 | uint64_t(f.wrap) << 1 | f.shrink);
  return h;
}

}  // namespace

// Leaves the cell's note standing, as SetText does; SetEmpty resets the whole cell, note included.
// None of them touches the formula text or stored result kept for the position.
void Sheet::SetNumber(int row, int col, double value, int format) {
  Cell& cell = Slot(row, col);
  cell.kind = Cell::Kind::kNumber;
  cell.number = value;
  cell.text.clear();
  cell.format = format;
}

void Sheet::SetText(int row, int col, std::string text, int format) {
  Cell& cell = Slot(row, col);
  cell.kind = Cell::Kind::kText;
  cell.number = 0;
  cell.text = std::move(text);
  cell.format = format;
}

void Sheet::SetEmpty(int row, int col, int format) {
  Cell& cell = Slot(row, col);
  cell = Cell();
  cell.format = format;
}

void Sheet::SetFormat(int row, int col, int format) {
  if (row >= 0 && col >= 0 && row < static_cast<int>(rows_.size()) &&
      col < static_cast<int>(rows_[row].size()))
    rows_[row][col].format = format;
}

void Sheet::SetNote(int row, int col, CellNote note) {
  if (row >= 0 && col >= 0 && row < static_cast<int>(rows_.size()) &&
      col < static_cast<int>(rows_[row].size()))
    rows_[row][col].note = note;
}

void Sheet::SetFormulaText(int row, int col, std::string text) {
  // The column takes the low 20 bits: row 2, column 3 has the key 2 * 1048576 + 3 = 2097155. A
  // column of 1048576 or more would run into the row's bits. The cell itself need not exist.
  if (row >= 0 && col >= 0) formulaTexts_[static_cast<uint64_t>(row) << 20 | static_cast<uint64_t>(col)] = std::move(text);
}

const std::string* Sheet::FormulaTextAt(int row, int col) const {
  if (row < 0 || col < 0) return nullptr;
  const auto found = formulaTexts_.find(static_cast<uint64_t>(row) << 20 | static_cast<uint64_t>(col));
  return found == formulaTexts_.end() ? nullptr : &found->second;
}

void Sheet::SetStoredResult(int row, int col, double stored) {
  if (row >= 0 && col >= 0) storedResults_[static_cast<uint64_t>(row) << 20 | static_cast<uint64_t>(col)] = stored;
}

double Sheet::StoredResultAt(int row, int col) const {
  if (row < 0 || col < 0) return 0;
  const auto found = storedResults_.find(static_cast<uint64_t>(row) << 20 | static_cast<uint64_t>(col));
  // A missing result looks the same as a stored 0, so callers should go by the cell's note first.
  return found == storedResults_.end() ? 0 : found->second;
}

// Works out the capacities that reaching the cell would need, without changing anything. Doubling
// keeps filling in order from moving the data at each step: with room for 100 rows, row 100 asks
// for 200.
Sheet::Room Sheet::RoomFor(int row, int col) const {
  Room room{rows_.capacity(), 0};
  if (row >= static_cast<int>(room.rows))
    room.rows = std::min<size_t>(std::max<size_t>(row + 1, room.rows * 2), kXlsxMaxRows);
  const size_t have = row < static_cast<int>(rows_.size()) ? rows_[row].capacity() : 0;
  room.cells = have;
  if (have == 0) {
    // Rows tend to be like the one above: a new row takes room for as many cells ahead (at
    // most as many as the widest .xls row), not for the widest row of the sheet.
    const size_t above = row > 0 && row - 1 < static_cast<int>(rows_.size()) ? rows_[row - 1].size() : 0;
    // Under a row of 40 cells a new row gets room for 40, under one of 1000 for 256, and in any
    // case enough to reach col. A row skipped over earlier has no capacity yet and counts as new.
    room.cells = std::max<size_t>(col + 1, std::min<size_t>(above, kReserveCols));
  } else if (col >= static_cast<int>(have)) {
    room.cells = std::max<size_t>(col + 1, std::min<size_t>(have * 2, kXlsxMaxCols));
  }
  return room;
}

size_t Sheet::GrowthFor(int row, int col) const {
  // A position that Slot would refuse costs nothing here; the exception is left to Slot.
  if (row < 0 || col < 0 || row >= kXlsxMaxRows || col >= kXlsxMaxCols) return 0;
  const Room room = RoomFor(row, col);
  const size_t have = row < static_cast<int>(rows_.size()) ? rows_[row].capacity() : 0;
  // Row places and cell places added together, not bytes. Neither difference can go below zero,
  // since RoomFor starts from the present capacity and only raises it.
  return (room.rows - rows_.capacity()) + (room.cells - have);
}

Cell& Sheet::Slot(int row, int col) {
  CheckPosition(row, col);
  // The room is taken exactly as GrowthFor tells, so that what a reader counts is what is held.
  const Room room = RoomFor(row, col);
  // Must come before the two reserve calls: GrowthFor compares with the present capacities and
  // would find nothing to add afterwards.
  reserved_ += GrowthFor(row, col);
  rows_.reserve(room.rows);
  if (row >= static_cast<int>(rows_.size())) rows_.resize(row + 1);
  std::vector<Cell>& cells = rows_[row];
  cells.reserve(room.cells);
  if (col >= static_cast<int>(cells.size())) cells.resize(col + 1);
  if (col >= colCount_) colCount_ = col + 1;
  // The reference holds only until this row has to grow again.
  return cells[col];
}

// Null means the row never reached that column. Setting column 3 alone also creates columns 0 to
// 2, which come back as empty cells, not as null.
const Cell* Sheet::At(int row, int col) const {
  if (row < 0 || col < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  const std::vector<Cell>& cells = rows_[row];
  return col < static_cast<int>(cells.size()) ? &cells[col] : nullptr;
}

std::string Sheet::TextAt(int row, int col) const {
  const Cell* cell = At(row, col);
  if (cell == nullptr || cell->kind == Cell::Kind::kEmpty) return {};
  if (cell->kind == Cell::Kind::kText) return cell->text;
  // The shortest digits that give the number back, written out in full (100000, not 1e+05)
  // where the general format shows it so.
  char buffer[400];
  const double magnitude = std::fabs(cell->number);
  const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15);
  auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, cell->number, std::chars_format::fixed)
                      : std::to_chars(buffer, buffer + sizeof buffer, cell->number);
  // to_chars writes no terminating zero, so the end it returns sets the length.
  return std::string(buffer, result.ptr);
}

const std::vector<Cell>& Sheet::Row(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row] : kNoCells;
}

void Sheet::SetRowHeight(int row, int twips) {
  CheckPosition(row, 0);
  // Rows passed over get kNoHeight. Heights are kept apart from the cells, so setting one creates
  // no row and adds nothing to reserved_.
  if (row >= static_cast<int>(rowHeights_.size())) rowHeights_.resize(row + 1, kNoHeight);
  rowHeights_[row] = twips;
}

bool Sheet::HasRowHeight(int row) const {
  return row >= 0 && row < static_cast<int>(rowHeights_.size()) && rowHeights_[row] != kNoHeight;
}

// -1 can also be a height that was set; HasRowHeight tells the two apart.
int Sheet::RowHeight(int row) const { return HasRowHeight(row) ? rowHeights_[row] : -1; }

void Sheet::SetColWidth(int col, int units) {
  CheckPosition(0, col);
  colWidths_[col] = units;
}

int Sheet::ColWidth(int col) const {
  auto it = colWidths_.find(col);
  return it == colWidths_.end() ? -1 : it->second;
}

// Changes a copy, so other cells with the original format keep their look. An index outside the
// list throws from at().
int Workbook::BooleanFormat(int format) {
  CellFormat shown = formats_.at(format);
  shown.numberFormat = kBooleanNumberFormat;
  return FindOrAddFormat(shown);
}

std::string CellName(int row, int col) {
  std::string name;
  // Letters count from 1 with no zero digit, hence the c - 1. Column 27 starts as c = 28: 27 % 26
  // = 1 gives B, then c = 1 gives A in front, so row 0 is AB1.
  for (int c = col + 1; c > 0; c = (c - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
  return name + std::to_string(row + 1);
}

// Font 0 and format 0 exist from the start, so index 0 is valid in a workbook nothing was added
// to.
Workbook::Workbook() {
  fonts_.emplace_back();
  AddFormat(CellFormat());
}

Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

Sheet& Workbook::AddSheet(std::string name) {
  // Each sheet is allocated by itself, so references handed out earlier stay good when the list
  // grows.
  sheets_.push_back(std::make_unique<Sheet>(std::move(name)));
  return *sheets_.back();
}

// An exact name wins before case and outer spaces are ignored. With sheets "Data" and "data ",
// asking for "Data" finds the first, while "DATA" fits both and gives null with unclear set. Null
// with unclear false means no sheet fits.
const Sheet* Workbook::FindSheet(std::string_view name, bool* unclear) const {
  if (unclear != nullptr) *unclear = false;
  for (const auto& sheet : sheets_)
    if (sheet->Name() == name) return sheet.get();
  auto trimmed = [](std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  };
  const Sheet* found = nullptr;
  for (const auto& sheet : sheets_) {
    if (!text::AnsiSameText(trimmed(sheet->Name()), trimmed(name))) continue;
    if (found != nullptr) {
      if (unclear != nullptr) *unclear = true;
      return nullptr;
    }
    found = sheet.get();
  }
  return found;
}

int Workbook::AddFont(const Font& font) {
  fonts_.push_back(font);
  return static_cast<int>(fonts_.size()) - 1;
}

// Appends even when an equal format exists, so indexes follow the order of the calls;
// FindOrAddFormat is the one that shares.
int Workbook::AddFormat(const CellFormat& format) {
  formats_.push_back(format);
  const int index = static_cast<int>(formats_.size()) - 1;
  formatIndex_.emplace(HashOf(format), index);
  return index;
}

int Workbook::FindOrAddFormat(const CellFormat& format) {
  int found = -1;
  auto [first, last] = formatIndex_.equal_range(HashOf(format));
  for (auto it = first; it != last; ++it)
    if (formats_[it->second] == format && (found < 0 || it->second < found)) found = it->second;
  return found >= 0 ? found : AddFormat(format);
}

}  // namespace xls
