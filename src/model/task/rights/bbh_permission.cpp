/*
 * Holds a level of hidden, read-only or read-write for each data report of a task and for its data
 * cells, and converts these levels from and to a text with a "table" and a "cells" part.
 * SetPermissionText rebuilds the report entries from the table part, then ReadCells fills in the
 * cells and may raise a report's level. The queries look entries up by name, and several of them
 * allow everything while IsEmpty() holds. The bulk setters ask CanGrant, which compares with an
 * optional second permission object, the limit; reading a text and MergeMax do not consult it.
 */
#include "model/task/rights/bbh_permission.h"

#include <algorithm>

#include "core/key_value.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/task/task_reports.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// Whether item occurs as a whole entry of a comma-separated list. Asked for every cell of every
// report while a unit's permissions are read: it copies nothing.
bool InList(std::string_view list, std::string_view item) {
  // The <= lets an empty last entry be seen: for "a," the second round starts at 2, the list's
  // length, and compares "". The comparison is exact, so callers bring both sides to the same case
  // where case should not matter.
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    if (list.substr(start, comma - start) == item) return true;
    start = comma + 1;
  }
  return false;
}

// An empty list gives no items, rather than depending on how the splitter treats ''.
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> items;
  if (!list.empty()) core::SplitToArray(&items, list, ",");
  return items;
}

}  // namespace

// The letter's position in the table is the level: "N" is 0, "R" 1 and "W" 2. Anything else,
// including '', gives def, which lets callers pass a missing parameter straight in.
uint8_t PermissionLevelOf(std::string_view letter, uint8_t def) {
  static constexpr const char* kLetters[] = {"N", "R", "W"};
  for (uint8_t level = 0; level < 3; ++level)
    if (text::AnsiSameText(letter, kLetters[level])) return level;
  return def;
}

std::string PermissionLevelCaption(uint8_t level) {
  static constexpr const char* kCaptions[] = {"隐藏", "只读", "读写"};
  return level < 3 ? kCaptions[level] : "";
}

uint32_t PermissionLevelColor(uint8_t level) {
  static constexpr uint32_t kColors[] = {0xC0C0C0, 0x0000FF, 0x00FF00};
  return level < 3 ? kColors[level] : 0;
}

// ---- TReportPermission

TReportPermission::TReportPermission(TBbhPermission& owner, std::string reportName)
    : Owner_(&owner), ReportName_(std::move(reportName)) {}

// An index out of range gives null, so FindCell can pass on the -1 of IndexOfCell unchecked.
TCellPermission* TReportPermission::GetCell(int index) const {
  return index >= 0 && index < CellCount() ? Cells_[static_cast<size_t>(index)].get() : nullptr;
}

int TReportPermission::IndexOfCell(std::string_view name) const {
  for (int i = 0; i < CellCount(); ++i)
    if (text::AnsiSameText(Cells_[static_cast<size_t>(i)]->Name, name)) return i;
  return -1;
}

TCellPermission* TReportPermission::FindCell(std::string_view name) const {
  return GetCell(IndexOfCell(name));
}

// Each cell is allocated separately, so references and pointers to cells stay valid while the list
// grows. Names are not checked for duplicates; a lookup finds the first.
TCellPermission& TReportPermission::AddCell(std::string idText, std::string name,
                                            uint8_t level) {
  Cells_.push_back(std::make_unique<TCellPermission>(
      TCellPermission{std::move(idText), std::move(name), level}));
  return *Cells_.back();
}

// Cells the limit refuses keep their level and are left out of the count. The report's own level
// follows as soon as one cell was set, so a report without cells keeps its level and returns 0.
int TReportPermission::SetAllCells(uint8_t level) {
  int set = 0;
  for (auto& cell : Cells_) {
    if (!Owner_->CanGrant(ReportName_, cell->Name, level)) continue;
    cell->Level = level;
    ++set;
  }
  if (set > 0) Level = level;
  return set;
}

// ---- TBbhPermission

TBbhPermission::~TBbhPermission() = default;

TReportPermission* TBbhPermission::GetReport(int index) const {
  return index >= 0 && index < ReportCount() ? Reports_[static_cast<size_t>(index)].get()
                                             : nullptr;
}

int TBbhPermission::IndexOfReport(std::string_view name) const {
  for (int i = 0; i < ReportCount(); ++i)
    if (text::AnsiSameText(Reports_[static_cast<size_t>(i)]->ReportName(), name)) return i;
  return -1;
}

TReportPermission* TBbhPermission::FindReport(std::string_view name) const {
  return GetReport(IndexOfReport(name));
}

TReportPermission& TBbhPermission::AddReport(const std::string& name) {
  Reports_.push_back(std::make_unique<TReportPermission>(*this, name));
  return *Reports_.back();
}

// Destroys the entry with its cells, so pointers obtained from GetReport or FindReport for it end
// here. Later entries move down one index.
void TBbhPermission::DeleteReport(int index) {
  if (index >= 0 && index < ReportCount()) Reports_.erase(Reports_.begin() + index);
}

// Existing entries are dropped first, even when there is no task to rebuild them from.
void TBbhPermission::SetPermissionText(const std::string& text) {
  Clear();
  if (!Task_) return;
  // The outer text uses ':' between name and value, leaving '=' free for the parameters inside the
  // table part.
  core::TStringMap map("\r\n", ":");
  map.mergeStr(text);
  std::string table = map.getValueDef("table", "");
  // An empty text means the same as "*", full write access. A text that has other content but no
  // table part does not: its table stays '' and names no report.
  if (text.empty() || text == "*") table = "*";
  const std::string upper = text::AnsiUpperCase(table);
  // A bare letter is shorthand for all reports: "R" becomes "R=*", which leaves writable empty and
  // readable "*", so every report gets read level.
  if (upper == "W") table = "W=*";
  if (upper == "R") table = "R=*";
  std::string writable = "*", readable;
  if (table != "*") {
    writable = text::AnsiUpperCase(core::GetParam(table, "W"));
    readable = text::AnsiUpperCase(core::GetParam(table, "R"));
  }
  for (int i = 0; i < Task_->GetDataReportCount(); ++i) {
    const std::string name = Task_->GetDataReportName(i);
    // InList compares exactly, so the name is upper-cased like the two lists above.
    const std::string key = text::AnsiUpperCase(name);
    TReportPermission& report = AddReport(name);
    // Write is tested first, so a report named in both lists is writable. One named in neither
    // keeps the level AddReport gave it.
    if (writable == "*" || InList(writable, key)) {
      report.Level = kLevelWrite;
    } else if (readable == "*" || InList(readable, key)) {
      report.Level = kLevelRead;
    }
  }
  ReadCells(map.getValueDef("cells", ""));
}

// Expects Task_ to be set, which SetPermissionText has checked. Reports the task cannot find are
// skipped and keep the level from the table part.
void TBbhPermission::ReadCells(const std::string& cellsText) {
  for (auto& permission : Reports_) {
    TReport* report = Task_->FindReport(permission->ReportName());
    if (!report) continue;
    permission->ClearCells();
    const std::string prefix = permission->ReportName() + ".";
    const std::string writable = core::GetParam(cellsText, prefix + "W");
    const std::string readable = core::GetParam(cellsText, prefix + "R");
    const std::string hidden = core::GetParam(cellsText, prefix + "N");
    // Unlisted cells take the report's DEFAULT letter, or the report's level when there is none.
    // The value is fixed before the loop, so raising the report's level below does not change the
    // cells that follow.
    uint8_t def =
        PermissionLevelOf(core::GetParam(cellsText, prefix + "DEFAULT"), permission->Level);
    // A list of hidden cells makes the unlisted ones hidden as well, even against a DEFAULT
    // letter.
    if (!hidden.empty()) def = kLevelHidden;
    for (int i = 0; i < report->getDataCellCount(); ++i) {
      const TDataCell* cell = report->getDataICell(i);
      const std::string id = cell->GetIdText(), name = cell->GetName();
      // A cell may be listed by its id text or by its name; GetPermissionText writes the id text.
      auto named = [&](const std::string& list) { return InList(list, id) || InList(list, name); };
      uint8_t level = def;
      if (named(writable)) {
        level = kLevelWrite;
      } else if (named(readable)) {
        level = kLevelRead;
      } else if (named(hidden)) {
        level = kLevelHidden;
      }
      permission->AddCell(id, name, level);
      // A report is at least as open as its most open cell: one at read level with a single
      // writable cell becomes writable. The level is only raised here.
      if (level > permission->Level) permission->Level = level;
    }
  }
}

// Derives everything from the cells' levels, not from the stored report levels. A uniform report
// goes into a table list, or into none when all its cells are hidden; only mixed reports are
// spelled out in the cells part.
std::string TBbhPermission::GetPermissionText() const {
  std::vector<std::string> allWritable, allReadable, mixed;
  std::string cells;
  for (const auto& permission : Reports_) {
    TReport* report = Task_ ? Task_->FindReport(permission->ReportName()) : nullptr;
    if (!report) continue;
    std::vector<std::string> byLevel[3];
    for (int i = 0; i < permission->CellCount(); ++i) {
      const TCellPermission* cell = permission->GetCell(i);
      // The min keeps a level above write inside the three-element array.
      byLevel[std::min<uint8_t>(cell->Level, kLevelWrite)].push_back(cell->IdText);
    }
    const size_t count = static_cast<size_t>(report->getDataCellCount());
    const std::string& name = permission->ReportName();
    // A report with neither data cells nor cell entries lands here, since 0 equals 0, and is
    // listed as writable.
    if (count == byLevel[kLevelWrite].size()) {
      allWritable.push_back(name);
    } else if (count == byLevel[kLevelRead].size()) {
      allReadable.push_back(name);
    } else if (count != byLevel[kLevelHidden].size()) {
      mixed.push_back(name);
      const std::string writable = core::JoinStrings(byLevel[kLevelWrite], ",");
      const std::string readable = core::JoinStrings(byLevel[kLevelRead], ",");
      // Without hidden cells the smaller group is listed and the larger becomes the default. With
      // 6 of 10 cells read-only the share is 0.6, so the 4 writable ones are listed with DEFAULT
      // R; at 5 of 10 it is not above 0.5, so the read-only ones are listed with DEFAULT W.
      if (byLevel[kLevelHidden].empty() &&
          static_cast<double>(byLevel[kLevelRead].size()) / static_cast<double>(count) > 0.5) {
        core::SetParam(&cells, name + ".W", writable);
        core::SetParam(&cells, name + ".DEFAULT", "R");
      } else if (byLevel[kLevelHidden].empty()) {
        core::SetParam(&cells, name + ".R", readable);
        core::SetParam(&cells, name + ".DEFAULT", "W");
      } else {
        // With hidden cells the other two groups are both listed, and DEFAULT N covers the rest,
        // so no N list is written.
        core::SetParam(&cells, name + ".W", writable);
        core::SetParam(&cells, name + ".R", readable);
        core::SetParam(&cells, name + ".DEFAULT", "N");
      }
    }
  }
  const int reports = Task_ ? Task_->GetDataReportCount() : 0;
  std::string table;
  if (static_cast<int>(allWritable.size()) == reports) {
    table = "W=*";
  } else if (static_cast<int>(allReadable.size()) == reports) {
    table = "R=*";
  } else {
    core::SetParam(&table, "W", core::JoinStrings(allWritable, ","));
    core::SetParam(&table, "R", core::JoinStrings(allReadable, ","));
    // SetPermissionText does not read "C"; a mixed report gets its level back from its cells in
    // ReadCells.
    core::SetParam(&table, "C", core::JoinStrings(mixed, ","));
  }
  core::TStringMap map("\r\n", ":");
  map.setValue("table", table);
  map.setValue("cells", cells);
  return map.tostring();
}

const TCellPermission* TBbhPermission::FindCell(std::string_view report,
                                                std::string_view cell) const {
  const TReportPermission* permission = FindReport(report);
  return permission ? permission->FindCell(cell) : nullptr;
}

// Once IsEmpty() no longer holds, a report without an entry is not visible.
bool TBbhPermission::IsReportVisible(std::string_view report) const {
  if (IsEmpty()) return true;
  const TReportPermission* permission = FindReport(report);
  return permission && permission->Level >= kLevelRead;
}

bool TBbhPermission::IsReportWritable(std::string_view report) const {
  if (IsEmpty()) return true;
  const TReportPermission* permission = FindReport(report);
  return permission && permission->Level == kLevelWrite;
}

bool TBbhPermission::IsCellWritable(std::string_view report, std::string_view cell) const {
  if (IsEmpty()) return true;
  const TCellPermission* permission = FindCell(report, cell);
  return permission && permission->Level == kLevelWrite;
}

// A cell without an entry is not hidden, although IsCellWritable refuses it, so such a cell is
// shown but cannot be edited.
bool TBbhPermission::IsCellHidden(std::string_view report, std::string_view cell) const {
  const TCellPermission* permission = IsEmpty() ? nullptr : FindCell(report, cell);
  return permission && permission->Level == kLevelHidden;
}

uint32_t TBbhPermission::GetCellLevelColor(std::string_view report, std::string_view cell,
                                           uint32_t def) const {
  const TCellPermission* permission = FindCell(report, cell);
  return permission ? PermissionLevelColor(permission->Level) : def;
}

std::string TBbhPermission::GetCellLevelCaption(std::string_view report, std::string_view cell,
                                                const std::string& def) const {
  const TCellPermission* permission = FindCell(report, cell);
  return permission ? PermissionLevelCaption(permission->Level) : def;
}

// Without a limit every level may be granted. With one, a cell missing from it is refused at every
// level, hidden included.
bool TBbhPermission::CanGrant(std::string_view report, std::string_view cell,
                              uint8_t level) const {
  if (!HasLimit()) return true;
  const TCellPermission* limit = Limit_->FindCell(report, cell);
  return limit && limit->Level >= level;
}

// Steps one level up and wraps to hidden above the limit: under a read limit 0, 1, 0, under a
// write limit 0, 1, 2, 0. Nothing happens without a limit object.
void TBbhPermission::CycleCellLevel(std::string_view report, std::string_view cell) {
  if (!HasLimit()) return;
  TReportPermission* permission = FindReport(report);
  TCellPermission* own = permission ? permission->FindCell(cell) : nullptr;
  const TCellPermission* limit = Limit_->FindCell(report, cell);
  if (!own || !limit) return;
  const int next = own->Level + 1;
  own->Level = next > limit->Level ? kLevelHidden : static_cast<uint8_t>(next);
}

// Levels only rise. Entries that only the other object has are not added, and those it lacks stay
// as they are; cells are matched by name.
void TBbhPermission::MergeMax(const TBbhPermission& other) {
  for (auto& permission : Reports_) {
    const TReportPermission* theirs = other.FindReport(permission->ReportName());
    if (!theirs) continue;
    permission->Level = std::max(permission->Level, theirs->Level);
    for (int i = 0; i < permission->CellCount(); ++i) {
      TCellPermission* cell = permission->GetCell(i);
      if (const TCellPermission* their = theirs->FindCell(cell->Name))
        cell->Level = std::max(cell->Level, their->Level);
    }
  }
}

// Counts the reports in which every cell took the level. A report without cells counts as
// complete, 0 of 0.
int TBbhPermission::SetAllLevel(uint8_t level) {
  int complete = 0;
  for (auto& permission : Reports_)
    if (permission->SetAllCells(level) == permission->CellCount()) ++complete;
  return complete;
}

// Applies the level to all reports and does not merely test it; true means that the limit refused
// no cell. An unknown letter counts as write.
bool TBbhPermission::IsAllLevel(std::string_view letter) {
  return SetAllLevel(PermissionLevelOf(letter, kLevelWrite)) == ReportCount();
}

// Names without an entry are skipped and the result is true in every case, so it does not tell
// whether a cell changed.
bool TBbhPermission::SetReportsLevel(std::string_view reports, std::string_view letter) {
  const uint8_t level = PermissionLevelOf(letter, kLevelWrite);
  for (const std::string& name : SplitList(reports))
    if (TReportPermission* permission = FindReport(name)) permission->SetAllCells(level);
  return true;
}

// The result is inverted: false once at least one cell took the level, true when none did,
// including for an unknown report. A cell that already had the level counts as changed.
bool TBbhPermission::SetCellsLevel(std::string_view report, std::string_view cells,
                                   std::string_view letter) {
  const uint8_t level = PermissionLevelOf(letter, kLevelWrite);
  TReportPermission* permission = FindReport(report);
  if (!permission) return true;
  bool changed = false;
  for (const std::string& name : SplitList(cells)) {
    TCellPermission* cell = permission->FindCell(name);
    if (!cell || !CanGrant(report, name, level)) continue;
    cell->Level = level;
    changed = true;
  }
  return !changed;
}

}  // namespace tw::model
