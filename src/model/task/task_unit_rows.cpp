// The task's operations on unit rows: the flags and the submission date a unit keeps in the
// information table, clearing all data, new unit ids and the query parameters of the current
// unit.
#include <random>

#include "core/md5.h"
#include "core/string_map.h"
#include "formula/cell_ranges.h"
#include "model/defs/dataset.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/data/xxb.h"

namespace tw::model {

// Runs fn on the information table placed on the unit's row, or on nullptr when there is no table
// or no such row, and returns what fn returns. Both calls of fn share one deduced return type, so
// a callback must give the same type from each of its branches.
template <typename Fn>
auto TTask::WithBbhRow(const std::string& bbq, const std::string& id, const std::string& type_,
                       Fn fn) {
  if (!XxbProxy_ || !XxbProxy_->Dataset()) return fn(nullptr);
  IDataset& dataset = *XxbProxy_->Dataset();
  // Taken before LocateBbh moves the table's cursor. Restore puts it back when the scope ends,
  // after fn has produced its result and also when fn throws; a record number of 0 or less is not
  // restored.
  const int recNo = dataset.GetRecNo();
  struct Restore {
    IDataset& dataset;
    int recNo;
    ~Restore() {
      if (recNo > 0) dataset.SetRecNo(recNo);
    }
  } restore{dataset, recNo};
  return fn(LocateBbh(bbq, id, type_) ? &dataset : nullptr);
}

bool TTask::SetBbhOptionFlag2(const std::string& bbq, const std::string& id,
                              const std::string& type_, bool flag) {
  return WithBbhRow(bbq, id, type_, [&](IDataset* row) {
    if (!row) return false;
    // The text is rebuilt as two characters: the first is kept, or '0' when there was none, and
    // the second is the flag. Empty with true gives "01", "1" with false gives "10". An equal text
    // returns false and nothing is posted.
    const std::string old = row->GetStringByName("OPTION");
    std::string option(1, old.empty() ? '0' : old[0]);
    option += flag ? '1' : '0';
    if (option == old) return false;
    // Reached only when the text really changes, so setting the same flag again does not mark the
    // table modified.
    if (TXXb* xxb = Xxb(); xxb && !xxb->Modified()) xxb->SetModified(true);
    row->SetStringByName("OPTION", option);
    row->Post(true);
    return true;
  });
}

std::string TTask::GetBbhOptionFlag2(const std::string& bbq, const std::string& id,
                                     const std::string& type_) {
  return WithBbhRow(bbq, id, type_, [](IDataset* row) {
    if (!row) return std::string();
    const std::string option = row->GetStringByName("OPTION");
    // A text shorter than two characters holds no second flag and gives "", which a caller can
    // tell from "0".
    return option.size() < 2 ? std::string() : option.substr(1, 1);
  });
}

std::string TTask::GetCurrentBbhOptionFlag2() {
  return GetBbhOptionFlag2(CurrentBbq, CurrentBbh.id, CurrentBbh.type_);
}

std::string TTask::GetBbhSubmitDate(const std::string& bbq, const std::string& id,
                                    const std::string& type_) {
  return WithBbhRow(bbq, id, type_, [](IDataset* row) {
    return row ? row->GetStringByName("SUBMITDATE") : std::string();
  });
}

void TTask::SetBbhSubmitDate(const std::string& bbq, const std::string& id,
                             const std::string& type_, const std::string& value) {
  WithBbhRow(bbq, id, type_, [&](IDataset* row) {
    if (!row) return;
    row->SetStringByName("SUBMITDATE", value);
    row->Post(true);
  });
}

void TTask::ClearAllData() {
  for (int i = 0; i < GetDataReportCount(); ++i)
    if (TReportProxy* proxy = GetDataReportProxy(i)) proxy->ClearData();
  CurrentBbh.id.clear();
  CurrentBbh.type_.clear();
  CurrentBbh.name.clear();
  CurrentBbh.upid.clear();
}

bool TTask::IsAutoUserid() { return Options_->getBool("autoUserid", false); }

std::string TTask::GetTaskId() const { return Guid + "." + MajorVersion; }

std::string TTask::GetHostValue(const std::string& name) {
  return HostValueGetter_ ? HostValueGetter_(name) : std::string();
}

std::string TTask::ExpandUnitParams(const std::string& text, bool quote,
                                    const std::string& taskId) {
  // The pairs refer to the caller's taskId and to the current unit without copying them; @userid,
  // @id and @bbh all give the unit's id.
  const std::pair<const char*, const std::string&> names[] = {
      {"@taskid", taskId},        {"@bbq", CurrentBbq},  {"@userid", CurrentBbh.id},
      {"@id", CurrentBbh.id},     {"@bbh", CurrentBbh.id}, {"@btype", CurrentBbh.type_}};
  std::string out = text;
  for (const auto& [name, value] : names) {
    out = engine::ReplaceNameIgnoreCase(out, name,
                                        quote ? engine::QuoteFormulaText(value) : value);
  }
  return out;
}

std::string TTask::ExpandQueryParams(const std::string& query, bool quote) {
  const std::string out = ExpandUnitParams(query, quote, GetTaskId());
  // Without a getter this is "", so @dataset then becomes an empty text, quoted if asked.
  const std::string dataset = GetHostValue("dataset");
  return engine::ReplaceNameIgnoreCase(out, "@dataset",
                                       quote ? engine::QuoteFormulaText(dataset) : dataset);
}

std::string MakeNewUserId() {
  // One generator for each thread, seeded on its first use there, so no lock is needed.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (int i = 0; i < 2; ++i) {
    // A 64-bit draw gives 16 hex digits, lowest four bits first; two draws make the 32 digits that
    // are then hashed.
    uint64_t bits = random();
    for (int j = 0; j < 16; ++j, bits >>= 4) digits += kHex[bits & 15];
  }
  core::Md5Digest digest;
  core::Md5OfText(digits, digest);
  return core::MD5DigestToHex(digest);
}

}  // namespace tw::model
