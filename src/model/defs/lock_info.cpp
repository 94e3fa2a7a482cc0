/*
 * Turns a lock text into per-report entries, answers and changes locks on them, and writes the
 * text back. SetText rebuilds the state through the same Entry lookup that the lock and unlock
 * calls use, so a report gets its entry on first mention. Those calls set the modified flag and
 * SetText clears it; GetText leaves it alone. The callback for all cells has to be set before
 * UnlockCells can break up a whole-report lock.
 */
#include "model/defs/lock_info.h"

#include <algorithm>

#include "core/key_value.h"
#include "core/string_map.h"
#include "platform/text/gbk.h"

namespace tw::model {
namespace {

// The names of a ","-separated list, blanks around them dropped, empty ones skipped.
std::vector<std::string> SplitCells(std::string_view cells) {
  std::vector<std::string> names;
  size_t start = 0;
  // The bound includes size() so that the last name, which no comma follows, is taken too. "A1,
  // B2" gives A1 up to index 2, then B2 up to 6, and start becomes 7, which ends the loop.
  while (start <= cells.size()) {
    size_t comma = cells.find(',', start);
    if (comma == std::string_view::npos) comma = cells.size();
    std::string_view name = cells.substr(start, comma - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) names.emplace_back(name);
    start = comma + 1;
  }
  return names;
}

}  // namespace

// --- TReportLockInfo ---

void TReportLockInfo::SetAllCells(bool allCells) {
  // Setting the value it already has must keep the cells, since only a real change empties the
  // list.
  if (allCells == allCells_) return;
  allCells_ = allCells;
  cells_.clear();
}

bool TReportLockInfo::HasCell(std::string_view cell) const {
  return std::any_of(cells_.begin(), cells_.end(),
                     [&](const std::string& c) { return text::AnsiSameText(c, cell); });
}

void TReportLockInfo::AddCell(std::string_view cell) {
  if (!HasCell(cell)) cells_.emplace_back(cell);
}

void TReportLockInfo::RemoveCell(std::string_view cell) {
  std::erase_if(cells_, [&](const std::string& c) { return text::AnsiSameText(c, cell); });
}

void TReportLockInfo::Unlock() {
  allCells_ = false;
  cells_.clear();
}

// --- TBbhLockInfo ---

TBbhLockInfo::TBbhLockInfo() = default;
TBbhLockInfo::~TBbhLockInfo() = default;

TReportLockInfo* TBbhLockInfo::FindReport(std::string_view report) const {
  for (const auto& r : reports_) {
    if (text::AnsiSameText(r->ReportName(), report)) return r.get();
  }
  return nullptr;
}

TReportLockInfo* TBbhLockInfo::ReportAt(int index) const {
  return index >= 0 && index < ReportCount() ? reports_[index].get() : nullptr;
}

// Finds or creates. Entries are held by pointer, so a reference stays good while the list grows.
TReportLockInfo& TBbhLockInfo::Entry(std::string_view report) {
  if (TReportLockInfo* r = FindReport(report)) return *r;
  return *reports_.emplace_back(std::make_unique<TReportLockInfo>(report));
}

void TBbhLockInfo::SetText(std::string_view text) {
  modified_ = false;
  lockBbh_.clear();
  reports_.clear();
  core::TStringMap map(";", "=");
  map.mergeStr(text);
  for (int i = 0; i < map.count(); ++i) {
    const std::string name = text::AnsiLowerCase(map.getValueName(i));
    const std::string value = map.getValue(i);
    if (name == "lockbbh") {
      // Only the first character is kept, with both its bytes if it is a double-byte one; an empty
      // value has no position 0 to measure.
      lockBbh_ = value.substr(0, value.empty() ? 0 : text::CharLengthAt(value, 0));
      continue;
    }
    const size_t dot = name.find('.');
    // A name needs a report before its first dot: "r1.cells" splits into "r1" and "cells", while
    // ".cells" is skipped.
    if (dot == std::string::npos || dot == 0) continue;
    TReportLockInfo& entry = Entry(std::string_view(name).substr(0, dot));
    const std::string key = name.substr(dot + 1);
    if (key == "allcell") {
      // Pairs take effect in the map's order: a "true" that comes after the report's cells empties
      // them again.
      entry.SetAllCells(text::AnsiLowerCase(value) == "true");
    } else if (key == "cells") {
      for (const std::string& cell : SplitCells(value)) entry.AddCell(cell);
    }
  }
}

std::string TBbhLockInfo::GetText() const {
  std::string text = "lockbbh=" + lockBbh_;
  for (const auto& r : reports_) {
    std::string item;
    core::SetBoolParam(&item, r->ReportName() + ".allcell", r->AllCells());
    std::string cells;
    for (const std::string& c : r->Cells()) cells += (cells.empty() ? "" : ",") + c;
    core::PutParam(&item, r->ReportName() + ".cells", cells);
    text += ";" + item;
  }
  return text;
}

void TBbhLockInfo::LockCells(std::string_view report, std::string_view cells) {
  TReportLockInfo& entry = Entry(report);
  for (const std::string& cell : SplitCells(cells)) entry.AddCell(cell);
  modified_ = true;
}

void TBbhLockInfo::UnlockCells(std::string_view report, std::string_view cells) {
  TReportLockInfo& entry = Entry(report);
  if (entry.AllCells() && allCells_) {
    // The flag goes first because changing it empties the list. With cells A1,B2,C3, unlocking B2
    // fills in all three and the removal below leaves A1 and C3.
    entry.SetAllCells(false);
    for (const std::string& cell : SplitCells(allCells_(entry.ReportName()))) entry.AddCell(cell);
  }
  for (const std::string& cell : SplitCells(cells)) entry.RemoveCell(cell);
  modified_ = true;
}

void TBbhLockInfo::SetReportLock(std::string_view report, bool allCells) {
  Entry(report).SetAllCells(allCells);
  modified_ = true;
}

void TBbhLockInfo::UnlockReport(std::string_view report) {
  // The entry stays with nothing locked, so HasReport still finds it and GetText still writes it.
  Entry(report).Unlock();
  modified_ = true;
}

void TBbhLockInfo::Clear() {
  // The unit's own lock state is kept; only the report entries go.
  reports_.clear();
  modified_ = true;
}

bool TBbhLockInfo::IsCellLocked(std::string_view report, std::string_view cell) const {
  // Looks up without Entry, so asking about an unknown report adds nothing and answers false.
  const TReportLockInfo* entry = FindReport(report);
  return entry && (entry->AllCells() || entry->HasCell(cell));
}

}  // namespace tw::model
