#include "output/tools/three_way_merge.h"

#include <algorithm>
#include <functional>

#include "core/key_value.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/report/report.h"
#include "model/task/data/report_dataset_def.h"

namespace tw::output {

namespace {
thread_local bool g_baseUnknown = false;
}  // namespace

TUnknownBase::TUnknownBase() : was_(g_baseUnknown) { g_baseUnknown = true; }
TUnknownBase::~TUnknownBase() { g_baseUnknown = was_; }

TChangedBy WhoChanged(const std::string& base, const std::string& local, const std::string& server) {
  if (local == server) return TChangedBy::kNeither;
  if (g_baseUnknown) return TChangedBy::kBoth;
  const bool localChanged = local != base, serverChanged = server != base;
  if (localChanged && serverChanged) return TChangedBy::kBoth;
  return localChanged ? TChangedBy::kLocal : TChangedBy::kServer;
}

std::string ChangedByMark(TChangedBy by) {
  switch (by) {
    case TChangedBy::kLocal:
      return "  [本地修改]";
    case TChangedBy::kServer:
      return "  [服务器修改]";
    case TChangedBy::kBoth:
      return "  [双方修改]";
    case TChangedBy::kNeither:
      break;
  }
  return "";
}

bool ServerSideByDefault(TChangedBy by, bool localEmpty, bool serverEmpty) {
  return by == TChangedBy::kServer || (by == TChangedBy::kBoth && localEmpty && !serverEmpty);
}

namespace {

// Fixed-width fields pad their texts with blanks.
std::string TrimmedRight(const std::string& value) { return value.substr(0, value.find_last_not_of(' ') + 1); }

// Walks the unit's rows of a list, its sum rows left out, the current row kept.
void EachUnitRow(model::IDataset& rows, const std::string& unitKey, const std::function<void()>& visit) {
  const int at = rows.GetRecNo();
  for (bool found = rows.Seek(unitKey); found; found = rows.SeekNext(unitKey)) {
    if (rows.GetStringByName("ISHJ") == "1") continue;
    visit();
  }
  rows.SetRecNo(at);
}

}  // namespace

TListMerge::TListMerge(model::TReport& report, model::IDataset* base, model::IDataset& local,
                       model::IDataset& server, const std::string& unitKey)
    : local_(local), server_(server), unitKey_(unitKey) {
  for (const model::TDataCell* cell : report.DataCells())
    if (cell && !cell->CellExp() && !cell->GetDbFieldName().empty()) fields_.push_back(cell->GetDbFieldName());
  if (auto* list = dynamic_cast<model::TReport2*>(&report))
    if (model::TDataCell* code = list->GetCodeCell()) keyFields_.push_back(code->GetDbFieldName());
  std::vector<std::string> keys;
  core::SplitToArray(&keys, model::TDefineRpDataset::KeyCellFields(report, report.Properties().getValueDef("D2KeyCells", "")),
                     "+");
  for (const std::string& key : keys)
    if (!key.empty() && std::find(keyFields_.begin(), keyFields_.end(), key) == keyFields_.end())
      keyFields_.push_back(key);

  const TRows baseRows = base ? Read(*base) : TRows();
  localRows_ = Read(local);
  serverRows_ = Read(server);
  std::map<std::string, bool> keysSeen;
  for (const TRows* side : {&localRows_, &serverRows_})
    for (const auto& entry : *side) keysSeen[entry.first] = true;
  auto textOf = [](const TRows& rows, const std::string& key) {
    const auto row = rows.find(key);
    return row == rows.end() ? std::string() : row->second.text;
  };
  for (const auto& entry : keysSeen) {
    const std::string& key = entry.first;
    TRowChoice choice{key, textOf(localRows_, key), textOf(serverRows_, key), TChangedBy::kNeither};
    choice.by = WhoChanged(textOf(baseRows, key), choice.localText, choice.serverText);
    if (choice.by != TChangedBy::kNeither) choices_.push_back(std::move(choice));
  }
}

TListMerge::TRows TListMerge::Read(model::IDataset& rows) const {
  TRows read;
  std::map<std::string, int> repeats;
  EachUnitRow(rows, unitKey_, [&] {
    std::string text;
    for (const std::string& field : fields_) {
      if (!text.empty()) text += " ";
      const std::string value = rows.GetStringByName(field);
      text += value.empty() ? "空" : TrimmedRight(value);
    }
    // A key repeated within the rows tells its rows apart by their order.
    std::string key = KeyOf(rows, text);
    if (const int seen = repeats[key]++; seen > 0) key += "#" + std::to_string(seen + 1);
    read[key] = TRow{rows.GetRecNo(), text};
  });
  return read;
}

std::string TListMerge::KeyOf(model::IDataset& rows, const std::string& text) const {
  if (keyFields_.empty()) return text;
  std::string key;
  for (const std::string& field : keyFields_) {
    if (!key.empty()) key += "/";
    key += TrimmedRight(rows.GetStringByName(field));
  }
  return key;
}

void TListMerge::TakeServerRows(const std::vector<size_t>& chosen) {
  std::vector<int> gone;
  core::Ref<model::IMetaData> meta = server_.GetMetaData();
  const int localAt = local_.GetRecNo(), serverAt = server_.GetRecNo();
  for (size_t index : chosen) {
    const TRowChoice& choice = choices_.at(index);
    const auto localRow = localRows_.find(choice.key);
    const auto serverRow = serverRows_.find(choice.key);
    if (serverRow == serverRows_.end()) {
      if (localRow != localRows_.end()) gone.push_back(localRow->second.recNo);
      continue;
    }
    server_.SetRecNo(serverRow->second.recNo);
    if (localRow != localRows_.end()) {
      local_.SetRecNo(localRow->second.recNo);
      for (const std::string& field : fields_) local_.SetStringByName(field, server_.GetStringByName(field));
    } else {
      // A row of the server's only: every field of it, the unit's key fields too.
      local_.Append();
      for (int i = 0; meta && i < meta->getFieldCount(); ++i)
        local_.SetStringByName(meta->getFieldInfo(i).name, server_.GetStringByIndex(i));
    }
    local_.Post(false);
  }
  // Rows go last, from the end, so that no place named above moves.
  std::sort(gone.rbegin(), gone.rend());
  for (int recNo : gone) {
    local_.SetRecNo(recNo);
    local_.Delete();
  }
  server_.SetRecNo(serverAt);
  local_.SetRecNo(localAt);
}

}  // namespace tw::output
