/*
 * Keeps a short list of recent codes for each code or enumeration cell. OpenInFolder reads the ini
 * sections into a map, GetCodes answers from that map alone, and AddCode changes the map first and
 * then writes the one section it touched. Both reduce a cell to its section name and code group
 * through CellSection, and a stored list counts only while its group still matches the cell's.
 */
#include "model/task/cell_code_mru.h"

#include <algorithm>

#include "core/folder_funcs.h"
#include "core/ini_file.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"

namespace tw::model {

namespace {

constexpr size_t kLimit = 5;

std::vector<std::string> SplitCodes(const std::string& text) {
  std::vector<std::string> codes;
  size_t start = 0;
  // The bound is inclusive because start ends at size + 1 after the last piece. "A,,B" gives A,
  // skips the empty piece at 2, takes B from 3 to 4 and stops with start at 5; an empty text gives
  // no codes.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) codes.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return codes;
}

std::string JoinCodes(const std::vector<std::string>& codes) {
  std::string text;
  for (size_t i = 0; i < codes.size() && i < kLimit; ++i) text += (i ? "," : "") + codes[i];
  return text;
}

// The section of a code or enumeration cell and its code group ('' for an enumeration);
// false for other cells.
bool CellSection(const TContextCell& cell, std::string* section, std::string* group) {
  TDataCell* data = cell.ShownData();
  TReport* report = cell.DrawReport();
  if (!data || !report) return false;
  TCellInput input;
  data->GetInput(input);
  // The code name is tested first, so a cell with both a code name and enumeration values counts
  // as a code cell.
  if (!input.CodeName.empty())
    *group = input.CodeName;
  else if (!input.Enums.empty())
    group->clear();
  else
    return false;
  *section = report->Name + "." + data->GetIdText();
  return true;
}

// Sections that differ only in case share one item; the file is still written with the section's
// own spelling.
std::string Key(const std::string& section) { return text::AnsiUpperCase(section); }

}  // namespace

TCellCodeMRUMgr::TCellCodeMRUMgr() = default;
TCellCodeMRUMgr::~TCellCodeMRUMgr() = default;

bool TCellCodeMRUMgr::OpenInFolder(const std::string& folder) {
  // The old state goes before any check, so a failed open cannot leave another folder's codes or
  // file in use.
  Items_.clear();
  File_.reset();
  if (folder.empty()) return false;
  const std::string mruFolder = vcl::IncludeTrailingPathDelimiter(folder) + "_mru";
  const std::string path = mruFolder + "\\codemru.ini";
  if (!vcl::FileExists(path) && !core::ForceDir(mruFolder)) return false;
  File_ = std::make_unique<core::TIniFile>(path);
  for (const std::string& section : File_->ReadSections()) {
    // Of sections whose names differ only in case, the first one read wins.
    if (Items_.count(Key(section))) continue;
    TItem item;
    // Split at the first dot: "R1.5.2" gives report "R1" and id "5.2".
    const size_t dot = section.find('.');
    item.ReportName = section.substr(0, dot);
    if (dot != std::string::npos) item.CellId = section.substr(dot + 1);
    item.CellName = File_->ReadString(section, "cellName");
    item.CodeGroup = File_->ReadString(section, "codeGrpName");
    item.Codes = SplitCodes(File_->ReadString(section, "codes"));
    Items_.emplace(Key(section), std::move(item));
  }
  return true;
}

std::string TCellCodeMRUMgr::GetCodes(const TContextCell& cell) const {
  std::string section, group;
  if (!CellSection(cell, &section, &group)) return {};
  auto it = Items_.find(Key(section));
  if (it == Items_.end() || it->second.CodeGroup != group) return {};
  return JoinCodes(it->second.Codes);
}

void TCellCodeMRUMgr::AddCode(const TContextCell& cell, const std::string& code) {
  std::string section, group;
  if (!CellSection(cell, &section, &group)) return;
  // A cell seen for the first time gets an item with an empty group, which already equals an
  // enumeration's group.
  TItem& item = Items_[Key(section)];
  const size_t dot = section.find('.');
  item.ReportName = section.substr(0, dot);
  item.CellId = section.substr(dot + 1);
  const bool sameGroup = item.CodeGroup == group;
  if (!sameGroup) {
    item.Codes.clear();
    item.CodeGroup = group;
  }
  item.CellName = cell.GetName();
  if (!code.empty()) {
    const std::vector<std::string> added = SplitCodes(code);
    // From the last to the first, so the first of the text ends up newest.
    for (auto each = added.rbegin(); each != added.rend(); ++each) {
      // Erasing before inserting keeps a code from appearing twice: adding "C,D" to A,B,C gives
      // D,A,B,C and then C,D,A,B.
      auto known = std::find(item.Codes.begin(), item.Codes.end(), *each);
      if (known != item.Codes.end()) item.Codes.erase(known);
      item.Codes.insert(item.Codes.begin(), *each);
    }
    if (item.Codes.size() > kLimit) item.Codes.resize(kLimit);
  } else if (sameGroup) {
    item.Codes.clear();
  }
  if (!File_) return;
  File_->WriteString(section, "codeGrpName", item.CodeGroup);
  File_->WriteString(section, "codes", JoinCodes(item.Codes));
  File_->WriteString(section, "cellName", item.CellName);
}

}  // namespace tw::model
