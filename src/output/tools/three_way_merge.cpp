#include "output/tools/three_way_merge.h"

#include <algorithm>
#include <functional>
#include <set>

#include "core/key_value.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/report/report.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/rights/typed_cells.h"

namespace tw::output {

namespace {
thread_local bool g_baseUnknown = false;
}  // namespace

TUnknownBase::TUnknownBase(bool unknown) : was_(g_baseUnknown) { g_baseUnknown = unknown; }
TUnknownBase::~TUnknownBase() { g_baseUnknown = was_; }

bool BaseUnknown() { return g_baseUnknown; }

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

bool IsComputedCell(const model::TDataCell& cell, bool formulasOff) {
  return !formulasOff && model::HasUnconditionalFormula(cell);
}

std::string UnsureMark(bool unsure) { return unsure ? "  [无法确定对应行]" : ""; }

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

// Which row of `to` each row of `from` became (-1: none), as a line diff pairs lines: the rows
// of a longest common run of equal texts pair, and between two paired rows (or an end) as many
// rows left on each side pair in order as changed rows. Where the counts there differ and
// neither is 0, the rows there stay unpaired and are marked unsure on both sides.
struct TPairing {
  std::vector<int> partner;
  std::vector<bool> fromUnsure, toUnsure, toPaired;
};

// Beyond this many row pairs of one key left after the equal first and last rows, the run is not
// looked for: the rows between count as one stretch (paired in order where the counts agree,
// unsure where not).
constexpr size_t kMostComparedPairs = 1 << 22;

template <typename FromText, typename ToText>
TPairing PairInOrder(size_t fromCount, size_t toCount, const FromText& fromText, const ToText& toText) {
  TPairing pairing;
  pairing.partner.assign(fromCount, -1);
  pairing.fromUnsure.assign(fromCount, false);
  pairing.toUnsure.assign(toCount, false);
  pairing.toPaired.assign(toCount, false);
  auto pair = [&](size_t i, size_t j) {
    pairing.partner[i] = static_cast<int>(j);
    pairing.toPaired[j] = true;
  };
  // Equal first and last rows pair at once; most keys hold one row or only such rows.
  size_t head = 0, fromEnd = fromCount, toEnd = toCount;
  for (; head < fromCount && head < toCount && fromText(head) == toText(head); ++head) pair(head, head);
  for (; fromEnd > head && toEnd > head && fromText(fromEnd - 1) == toText(toEnd - 1); --fromEnd, --toEnd)
    pair(fromEnd - 1, toEnd - 1);
  size_t gapFrom = head, gapTo = head;
  auto closeGap = [&](size_t endFrom, size_t endTo) {
    const size_t m = endFrom - gapFrom, n = endTo - gapTo;
    if (m == n) {
      for (size_t k = 0; k < m; ++k) pair(gapFrom + k, gapTo + k);
    } else if (m > 0 && n > 0) {
      for (size_t k = gapFrom; k < endFrom; ++k) pairing.fromUnsure[k] = true;
      for (size_t k = gapTo; k < endTo; ++k) pairing.toUnsure[k] = true;
    }
  };
  const size_t m = fromEnd - head, n = toEnd - head;
  if (m > 0 && n > 0 && m * n <= kMostComparedPairs) {
    // lcs[i][j]: the longest common run of the middle rows from head + i and head + j on.
    std::vector<std::vector<int>> lcs(m + 1, std::vector<int>(n + 1, 0));
    for (size_t i = m; i-- > 0;)
      for (size_t j = n; j-- > 0;)
        lcs[i][j] = fromText(head + i) == toText(head + j) ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    for (size_t i = 0, j = 0; i < m && j < n;) {
      if (fromText(head + i) == toText(head + j)) {
        closeGap(head + i, head + j);
        pair(head + i, head + j);
        gapFrom = head + ++i;
        gapTo = head + ++j;
      } else if (lcs[i + 1][j] >= lcs[i][j + 1]) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  closeGap(fromEnd, toEnd);
  return pairing;
}

}  // namespace

TListMerge::TListMerge(model::TReport& report, model::IDataset* base, model::IDataset& local,
                       model::IDataset& server, const std::string& unitKey, bool formulasOff)
    : local_(local), server_(server), unitKey_(unitKey) {
  for (const model::TDataCell* cell : report.DataCells()) {
    if (!cell || cell->GetDbFieldName().empty()) continue;
    figureFields_.push_back(cell->GetDbFieldName());
    if (!IsComputedCell(*cell, formulasOff)) fields_.push_back(cell->GetDbFieldName());
  }
  if (auto* list = dynamic_cast<model::TReport2*>(&report))
    if (model::TDataCell* code = list->GetCodeCell()) keyFields_.push_back(code->GetDbFieldName());
  std::vector<std::string> keys;
  core::SplitToArray(&keys, model::TDefineRpDataset::KeyCellFields(report, report.Properties().getValueDef("D2KeyCells", "")),
                     "+");
  for (const std::string& key : keys)
    if (!key.empty() && std::find(keyFields_.begin(), keyFields_.end(), key) == keyFields_.end())
      keyFields_.push_back(key);

  const TRows baseRows = base ? Read(*base) : TRows();
  const TRows localRows = Read(local), serverRows = Read(server);
  std::map<std::string, bool> keysSeen;
  for (const TRows* side : {&baseRows, &localRows, &serverRows})
    for (const auto& entry : *side) keysSeen[entry.first] = true;
  static const std::vector<TRow> kNone;
  auto rowsOf = [](const TRows& rows, const std::string& key) -> const std::vector<TRow>& {
    const auto found = rows.find(key);
    return found == rows.end() ? kNone : found->second;
  };
  auto figures = [](const std::vector<TRow>& rows) {
    return [&rows](size_t k) -> const std::string& { return rows[k].figures; };
  };
  auto sameRows = [](const std::vector<TRow>& one, const std::vector<TRow>& other) {
    return std::equal(one.begin(), one.end(), other.begin(), other.end(),
                      [](const TRow& a, const TRow& b) { return a.figures == b.figures; });
  };
  // What became of each key's rows on each side.
  struct TKeyRows {
    const std::vector<TRow>*base, *local, *server;
    TPairing toLocal, toServer, added;
    std::vector<size_t> localAdded, serverAdded;
    // A side that left the key's rows as the base holds them changed none of them: the other
    // side's rows are that side's change, whatever their count.
    bool sure = false;
  };
  std::vector<std::pair<std::string, TKeyRows>> byKey;
  for (const auto& entry : keysSeen) {
    const std::string& key = entry.first;
    TKeyRows k{&rowsOf(baseRows, key), &rowsOf(localRows, key), &rowsOf(serverRows, key), {}, {}, {}, {}, {}, false};
    const std::vector<TRow>&baseOf = *k.base, &localOf = *k.local, &serverOf = *k.server;
    k.sure = sameRows(baseOf, localOf) || sameRows(baseOf, serverOf);
    k.toLocal = PairInOrder(baseOf.size(), localOf.size(), figures(baseOf), figures(localOf));
    k.toServer = PairInOrder(baseOf.size(), serverOf.size(), figures(baseOf), figures(serverOf));
    // The rows each side added pair with each other the same way: a row both added alike is
    // no one's change.
    for (size_t i = 0; i < localOf.size(); ++i)
      if (!k.toLocal.toPaired[i]) k.localAdded.push_back(i);
    for (size_t i = 0; i < serverOf.size(); ++i)
      if (!k.toServer.toPaired[i]) k.serverAdded.push_back(i);
    k.added = PairInOrder(
        k.localAdded.size(), k.serverAdded.size(),
        [&](size_t i) -> const std::string& { return localOf[k.localAdded[i]].figures; },
        [&](size_t i) -> const std::string& { return serverOf[k.serverAdded[i]].figures; });
    byKey.emplace_back(key, std::move(k));
  }
  // A base row both sides removed while each added one of another key with its other figures:
  // both gave the row another key, one row the person decides, never two rows of one thing.
  std::map<const TRow*, std::pair<const TRow*, const TRow*>> movedByBoth;
  std::set<const TRow*> moved;
  auto movedTo = [&](const std::string& from, const TRow& row, bool local) -> const TRow* {
    for (const auto& [key, k] : byKey) {
      if (key == from || !k.base->empty()) continue;
      const std::vector<size_t>& added = local ? k.localAdded : k.serverAdded;
      for (size_t i = 0; i < added.size(); ++i) {
        const bool alone = local ? k.added.partner[i] < 0 : !k.added.toPaired[i];
        const TRow& candidate = (local ? *k.local : *k.server)[added[i]];
        if (alone && candidate.rest == row.rest && !moved.count(&candidate)) return &candidate;
      }
    }
    return nullptr;
  };
  if (!keyFields_.empty())
    for (const auto& [key, k] : byKey)
      for (size_t i = 0; i < k.base->size(); ++i) {
        if (k.toLocal.partner[i] >= 0 || k.toServer.partner[i] >= 0 || k.toLocal.fromUnsure[i] ||
            k.toServer.fromUnsure[i])
          continue;
        const TRow& row = (*k.base)[i];
        const TRow* l = movedTo(key, row, true);
        const TRow* s = l ? movedTo(key, row, false) : nullptr;
        if (!s) continue;
        movedByBoth[&row] = {l, s};
        moved.insert(l);
        moved.insert(s);
      }
  for (const auto& [key, k] : byKey) {
    const std::vector<TRow>&baseOf = *k.base, &localOf = *k.local, &serverOf = *k.server;
    for (size_t i = 0; i < baseOf.size(); ++i) {
      if (const auto both = movedByBoth.find(&baseOf[i]); both != movedByBoth.end()) {
        Choose(key, baseOf[i].figures, both->second.first, both->second.second, false);
        continue;
      }
      const int l = k.toLocal.partner[i], s = k.toServer.partner[i];
      Choose(key, baseOf[i].figures, l < 0 ? nullptr : &localOf[l], s < 0 ? nullptr : &serverOf[s],
             !k.sure && (k.toLocal.fromUnsure[i] || k.toServer.fromUnsure[i]));
    }
    for (size_t i = 0; i < k.localAdded.size(); ++i) {
      const TRow& row = localOf[k.localAdded[i]];
      if (moved.count(&row)) continue;
      const int s = k.added.partner[i];
      Choose(key, "", &row, s < 0 ? nullptr : &serverOf[k.serverAdded[s]],
             !k.sure && (k.toLocal.toUnsure[k.localAdded[i]] || k.added.fromUnsure[i] ||
                         (s >= 0 && k.toServer.toUnsure[k.serverAdded[s]])));
    }
    for (size_t i = 0; i < k.serverAdded.size(); ++i) {
      const TRow& row = serverOf[k.serverAdded[i]];
      if (!k.added.toPaired[i] && !moved.count(&row))
        Choose(key, "", nullptr, &row, !k.sure && (k.toServer.toUnsure[k.serverAdded[i]] || k.added.toUnsure[i]));
    }
  }
}

void TListMerge::Choose(const std::string& key, const std::string& baseFigures, const TRow* local, const TRow* server,
                        bool unsure) {
  TRowChoice choice{key, local ? local->text : std::string(), server ? server->text : std::string(),
                    TChangedBy::kNeither, unsure};
  choice.by = WhoChanged(baseFigures, local ? local->figures : std::string(), server ? server->figures : std::string());
  if (choice.by == TChangedBy::kNeither) return;
  // A key of several rows tells its listed rows apart by their count.
  if (const size_t same = listedOfKey_[key]++; same > 0) choice.key += "#" + std::to_string(same + 1);
  choices_.push_back(std::move(choice));
  places_.emplace_back(local ? local->recNo : -1, server ? server->recNo : -1);
}

TListMerge::TRows TListMerge::Read(model::IDataset& rows) const {
  TRows read;
  EachUnitRow(rows, unitKey_, [&] {
    TRow row{rows.GetRecNo(), "", "", ""};
    for (const std::string& field : fields_) {
      const std::string value = TrimmedRight(rows.GetStringByName(field));
      if (!row.text.empty()) row.text += " ";
      row.text += value.empty() ? "空" : value;
      // With its length: a text "空" is no empty cell, and blanks moved between fields are a change.
      const std::string figure = std::to_string(value.size()) + ":" + value;
      row.figures += figure;
      if (std::find(keyFields_.begin(), keyFields_.end(), field) == keyFields_.end()) row.rest += figure;
    }
    const std::string key = KeyOf(rows, row.text);
    read[key].push_back(std::move(row));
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
    const auto [localRecNo, serverRecNo] = places_.at(index);
    if (serverRecNo < 0) {
      if (localRecNo >= 0) gone.push_back(localRecNo);
      continue;
    }
    server_.SetRecNo(serverRecNo);
    if (localRecNo >= 0) {
      // The computed columns go with the figures they follow from.
      local_.SetRecNo(localRecNo);
      for (const std::string& field : figureFields_) local_.SetStringByName(field, server_.GetStringByName(field));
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
