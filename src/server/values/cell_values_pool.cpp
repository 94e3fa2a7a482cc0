/*
 * Answers the questions formulas ask about values outside the current unit and period, through
 * hooks set on the task's expression provider. Cell, field, server-value, login and child-sum
 * questions are looked up in memory first. While collecting_ is set an unanswered one is only
 * noted, for the batches to send together; outside that pass a miss is mostly asked on its own.
 * The caches are keyed by texts built from the parts of a question, so storing and looking up must
 * use the same key function. The task and the host must outlive the pool.
 */
#include "server/values/cell_values_pool.h"

#include <cassert>
#include <exception>

#include "core/key_value.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "engine/calc/task_calc_engine.h"
#include "formula/data_rec.h"
#include "model/task/calc/task_engine.h"
#include "engine/calc/task_exp_provider.h"
#include "formula/rp_parser.h"
#include "formula/zz2hz.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "server/rp_server.h"
#include "server/values/typed_value.h"
#include "server/values/value_keys.h"
#include "server/values/values_pool_host.h"

namespace tw::server {

namespace {

// A request line of the cell-value service: "cl", then the given pairs, each written with the
// key=value writer so that a value holding ";" stays one value.
std::string RequestLine(std::initializer_list<std::pair<const char*, std::string>> pairs) {
  std::string line;
  for (const auto& [name, value] : pairs) core::setValue(&line, name, value, ";", "=");
  return line;
}

template <typename Map>
std::string Cached(const Map& map, const std::string& key) {
  // A key that is missing and an answer that is empty look the same to the caller.
  auto found = map.find(key);
  return found == map.end() ? std::string() : found->second;
}

}  // namespace

bool TNoCaseLess::operator()(const std::string& a, const std::string& b) const {
  // Keys that differ only in case are one entry in a container ordered by this.
  return text::AnsiCompareText(a, b) < 0;
}

bool TKeyedLines::Add(const std::string& key, const std::string& line) {
  // Both lists grow together and only for a new key, so keys[i] always belongs to lines[i].
  // SendValueBatch relies on this when it hands out the reply.
  if (!seen.insert(key).second) return false;
  keys.push_back(key);
  lines.push_back(line);
  return true;
}

void TKeyedLines::Clear() {
  keys.clear();
  lines.clear();
  seen.clear();
}

TPACellValuesPool::TPACellValuesPool(IValuesPoolHost& host, model::TTask& task)
    : host_(host), task_(task), server_(host.Server()), parser_(std::make_unique<engine::TRpParser>()) {
  // With any other kind of engine no hooks are set, and the pool answers only direct calls.
  if (auto* engine = dynamic_cast<engine::TTaskCalcEngine*>(&task.Engine()))
    InstallHooks(engine->Provider());
}

TPACellValuesPool::~TPACellValuesPool() {
  // The hooks hold this pool's address. Left in place, the next formula evaluation would call into
  // a destroyed object.
  if (auto* engine = dynamic_cast<engine::TTaskCalcEngine*>(&task_.Engine())) {
    engine::TTaskExpProvider& provider = engine->Provider();
    provider.OnPeriodCellValue = nullptr;
    provider.OnNeedReportData = nullptr;
    provider.OnSumChild = nullptr;
    provider.OnUnitInfo = nullptr;
    provider.OnFindValue = nullptr;
  }
}

void TPACellValuesPool::InstallHooks(engine::TTaskExpProvider& provider) {
  // The hook passes value before cell, while the method takes the cell first. Both are strings, so
  // the compiler would not notice them swapped.
  provider.OnPeriodCellValue = [this](const std::string& period, const std::string& report,
                                      bool& handled, std::string& value,
                                      const std::string& cell) {
    GetPeriodCellValue(period, report, cell, value, handled);
  };
  // Here the unit type comes before the unit code, and RequestUnitData wants them the other way
  // round; the same holds for OnFindValue below.
  provider.OnNeedReportData = [this](model::TReportProxy& entry, const std::string& period, void*,
                                     const std::string& unitType, const std::string& unitCode) {
    RequestUnitData(entry, period, unitCode, unitType, {});
  };
  provider.OnSumChild = [this](const std::string& report, const std::string& cell,
                               engine::TDataRec* result, const std::string& filter) {
    GetSumChildValue(report, cell, result, filter);
  };
  provider.OnUnitInfo = [this](const std::string& name, std::string& text) {
    GetLoginInfs(name, text);
  };
  provider.OnFindValue = [this](const std::string& taskId, const std::string& period,
                                std::string& text, int, const std::string& kind,
                                const std::string& unitType, const std::string& unitCode) {
    QueryXxb(taskId, period, unitCode, unitType, kind, nullptr, text);
  };
}

bool TPACellValuesPool::Active() const {
  // The caches are used without a lock, so calls must stay on this one thread. The assert checks
  // that only in builds that keep asserts.
  assert(std::this_thread::get_id() == uiThread_);
  return host_.IsLoading();
}

void TPACellValuesPool::Clear(bool all) {
  cellValues_.clear();
  prevPeriodRefs_.clear();
  pendingCells_.Clear();
  pendingFields_.Clear();
  fieldValues_.clear();
  sumChildKeys_.clear();
  // The index holds positions in sumChildKeys_, so the two have to be emptied together.
  sumChildIndex_.clear();
  sumChildValues_.clear();
  xxbAnswers_.clear();
  loginInfos_.clear();
  serverValues_.clear();
  pendingUnitKeys_.clear();
  collecting_ = false;
  // Lets the next cache miss run PreprocessOnce again.
  preprocessed_ = false;
  // Clear(false) keeps the record of units already tried, so they are not downloaded again;
  // Clear(true) allows a new attempt.
  if (all) requestedUnits_.clear();
}

// ---- cells of other units and periods

void TPACellValuesPool::GetPeriodCellValue(const std::string& period, const std::string& report,
                                           const std::string& spec, std::string& value,
                                           bool& handled) {
  if (!Active()) return;
  // Set before the lookup, so the formula gets "NULL" and a handled question even if GetCellValue
  // finds nothing.
  value = "NULL";
  handled = true;
  GetCellValue(period, report, task_.CurrentBbh.id, task_.CurrentBbh.type_, spec, value);
}

void TPACellValuesPool::OwnCellValue(const std::string& report, const std::string& spec,
                                     std::string& value) {
  // Without the report, its data set or a row for the unit, value is left alone; GetCellValue has
  // already set it to "NULL".
  model::TReportProxy* entry = task_.FindReportProxy(report, false);
  if (!entry || !entry->Dataset()) return;
  model::IDataset& rows = *entry->Dataset();
  // Seek moves the current record of a data set that others may be reading, so the position is
  // restored on the normal path and on the exception path.
  const int recNo = rows.GetRecNo();
  try {
    if (rows.Seek(task_.MakeBbhKey(task_.CurrentBbq, task_.CurrentBbh.id,
                                   task_.CurrentBbh.type_))) {
      // Length decides how the text is read: "AB12" with four characters is a field name, "A1+B2"
      // with five is evaluated as an expression.
      if (spec.size() < 5) {
        const bool unitName = entry->IsXxb() && text::AnsiSameText(spec, task_.UserNameCell());
        value = rows.GetStringByName(unitName ? std::string("USERNAME") : spec);
      } else {
        value = entry->EvaluateExp(spec);
      }
    }
  } catch (...) {
    if (recNo > 0) rows.SetRecNo(recNo);
    throw;
  }
  if (recNo > 0) rows.SetRecNo(recNo);
}

std::string TPACellValuesPool::EvaluateValueExpression(const std::string& text) {
  engine::TZz2Hz converter;
  // Parameters are expanded first, so that the text they bring in is converted along with the
  // rest.
  const std::string compiled = converter.Convert(task_.ExpandRptParams(text, task_.XxbName()));
  return task_.EvaluateXxbExp(compiled);
}

bool TPACellValuesPool::AskCellValues(const std::string& period, const std::string& unitId,
                                      const std::string& unitType,
                                      const std::vector<std::string>& lines,
                                      std::vector<std::string>* values) {
  std::vector<std::string> reply;
  // False leaves values untouched. True promises exactly one value per line, which lets callers
  // pair values[i] with keys[i].
  if (!server_) return false;
  try {
    server_->ListCellValue(host_.TaskId(), period, lines, unitId, unitType, &reply);
  } catch (const std::exception&) {
    return false;
  }
  values->clear();
  // A short reply is filled up: three lines asked and two answered give an empty third value.
  // Surplus reply lines are ignored.
  for (size_t i = 0; i < lines.size(); ++i)
    values->push_back(i < reply.size() ? core::UnescapeAttrValue(reply[i]) : std::string());
  return true;
}

void TPACellValuesPool::GetCellValue(const std::string& period, const std::string& report,
                                     const std::string& unitId, const std::string& unitType,
                                     const std::string& spec, std::string& value) {
  if (!Active()) return;
  value = "NULL";
  const std::string period8 = Period8(period);
  // The current unit in the current period is read from the local data set and never asked of the
  // server. Periods are compared in their Period8 form, unit id and type exactly.
  if (period8 == Period8(task_.CurrentBbq) && unitId == task_.CurrentBbh.id &&
      unitType == task_.CurrentBbh.type_) {
    OwnCellValue(report, spec, value);
    return;
  }
  const std::vector<std::string> names = SplitValueNames(spec);
  const std::string wholeKey = CellValueKey(period, report, unitId, unitType, spec);
  if (auto found = cellValues_.find(wholeKey); found != cellValues_.end()) {
    value = found->second;
    return;
  }
  // The first miss runs PreprocessOnce, whose batches may bring this very answer, hence the second
  // lookup.
  if (!preprocessed_) {
    PreprocessOnce();
    if (auto found = cellValues_.find(wholeKey); found != cellValues_.end()) {
      value = found->second;
      return;
    }
  }
  // Empty pieces (two separators side by side) are no cells: nothing is asked for them.
  std::vector<std::string> lines, keys;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const std::string key = CellValueKey(period, report, unitId, unitType, name);
    // Only cells not yet known are asked: for "A1+B1" with A1 in the cache, one line goes out for
    // B1.
    if (cellValues_.count(key)) continue;
    lines.push_back(RequestLine({{"cl", QualifiedReference(report, name)},
                                 {"userid", unitId},
                                 {"btype", unitType},
                                 {"bbq", period8}}));
    keys.push_back(key);
  }
  if (!lines.empty()) {
    if (collecting_) {
      // The formula sees "NULL" during the collect pass; the real value is there once
      // SendValueBatch has stored it under the same key.
      for (size_t i = 0; i < lines.size(); ++i) pendingCells_.Add(keys[i], lines[i]);
      return;
    }
    std::vector<std::string> values;
    // Nothing is cached after a failed single request, so value stays "NULL" and the next call
    // asks again.
    if (!AskCellValues(period, unitId, unitType, lines, &values)) return;
    for (size_t i = 0; i < keys.size(); ++i) cellValues_[keys[i]] = values[i];
  }
  // A single cell is returned as the text received, without passing through the expression
  // evaluator.
  if (names.size() == 1) {
    value = Cached(cellValues_, CellValueKey(period, report, unitId, unitType, names[0]));
    return;
  }
  std::vector<std::string> values;
  // Empty pieces keep their place in the list, because values[i] has to match names[i] in the
  // substitution.
  for (const std::string& name : names)
    values.push_back(name.empty() ? std::string()
                                  : Cached(cellValues_,
                                           CellValueKey(period, report, unitId, unitType, name)));
  // Only the cells are cached, not this result, so a compound expression is evaluated anew at each
  // call.
  value = EvaluateValueExpression(SubstituteValueNames(spec, names, values));
}

// ---- fields of related tasks and other data sets

void TPACellValuesPool::GetFieldValue(model::TTask* task, const std::string& spec,
                                      const std::string& report, const std::string& key,
                                      const std::string& namesText, const std::string& period,
                                      const std::string& unitId, const std::string& unitType,
                                      engine::TDataRec* result) {
  if (!Active()) return;
  // "T1@D2" gives alias "T1" and data set "D2"; "T1" alone leaves the data set empty, and "@D2"
  // leaves the alias empty, which means the task itself.
  const size_t at = spec.find('@');
  const std::string alias = at == std::string::npos ? spec : spec.substr(0, at);
  const std::string dataset = at == std::string::npos ? std::string() : spec.substr(at + 1);
  // Read before the result is blanked: the kind it came in with decides between empty text and
  // null here, and later makes letterOf choose 'C'.
  const bool heldText = result->Kind == engine::dkText;
  if (heldText) engine::SetDataRecString(result, "");
  else engine::SetDataRecNull(result);
  const std::vector<std::string> names = SplitValueNames(namesText);
  if (names.empty()) return;
  auto fieldKey = [&](const std::string& name) {
    return FieldValueKey(spec, period, unitId, unitType, QualifiedReference(report, name), key);
  };
  // The letter a value is stored by.
  auto letterOf = [&](const std::string& name, const std::string& text) {
    // The declared type of a cell in the own task wins. Otherwise the text decides: "12" is 'N',
    // "true" is 'L', "abc" is 'C'. Single letters count as logical only in capitals, so "t" is
    // 'C'.
    if (alias.empty()) {
      if (model::TReport* own = task_.FindReport(report))
        if (model::TDataCell* cell = own->FindDataCell(name)) return cell->GetDataType();
    }
    if (heldText) return 'C';
    if (core::isFltStr(text)) return 'N';
    if (text == "T" || text == "F" || text::AnsiSameText(text, "TRUE") ||
        text::AnsiSameText(text, "FALSE"))
      return 'L';
    return 'C';
  };
  if (names.size() == 1) {
    if (auto found = fieldValues_.find(fieldKey(names[0])); found != fieldValues_.end()) {
      // An empty answer leaves the result blank, as it was set above.
      if (!found->second.empty()) SetValueByTypeLetter(result, found->second, letterOf(names[0], found->second));
      return;
    }
  }
  // No second lookup is needed here: names answered by the batch are skipped when the lines are
  // built, and the values are read from the cache at the end.
  if (!preprocessed_) PreprocessOnce();

  model::TTask& own = task ? *task : task_;
  std::string taskId = own.GetTaskId();
  std::string askedId = own.Guid;
  if (!alias.empty()) {
    // An alias the task does not know ends the call with a blank result and no request.
    const model::TRelTaskInfo* related = own.FindRelationTask(alias);
    if (!related) return;
    // The request names the task with its major version, such as "G.2" for guid "G" and version
    // "2", while a failure is remembered by the guid alone.
    taskId = related->guid + "." + related->majorVersion;
    askedId = related->guid;
  }
  std::vector<std::string> lines, keys;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const std::string k = fieldKey(name);
    if (fieldValues_.count(k)) continue;
    std::string line = RequestLine({{"cl", QualifiedReference(report, name)},
                                    {"taskid", taskId},
                                    {"userid", unitId},
                                    {"btype", unitType},
                                    {"dataset", dataset}});
    // A period containing "@" is sent as it stands, any other in its Period8 form; without a
    // period the line has no "bbq" at all.
    if (!period.empty())
      core::setValue(&line, "bbq",
                     period.find('@') != std::string::npos ? period : Period8(period), ";", "=");
    if (!key.empty()) core::setValue(&line, "key", key, ";", "=");
    lines.push_back(line);
    keys.push_back(k);
  }
  if (!lines.empty()) {
    if (collecting_) {
      // Only noted for now. The result stays blank for this pass.
      for (size_t i = 0; i < lines.size(); ++i) pendingFields_.Add(keys[i], lines[i]);
      return;
    }
    std::vector<std::string> values;
    if (askedId == failedTaskId_) {
      // A related task whose request failed is not asked again.
    } else if (AskCellValues(task_.CurrentBbq, task_.CurrentBbh.id, task_.CurrentBbh.type_, lines,
                             &values)) {
      for (size_t i = 0; i < keys.size(); ++i) fieldValues_[keys[i]] = values[i];
    } else {
      // Room for one id only: a later failure of another task replaces it, and the earlier task
      // may then be asked again.
      failedTaskId_ = askedId;
    }
  }
  if (names.size() == 1) {
    const std::string text = Cached(fieldValues_, fieldKey(names[0]));
    if (!text.empty()) SetValueByTypeLetter(result, text, letterOf(names[0], text));
    return;
  }
  std::vector<std::string> values;
  for (const std::string& name : names)
    values.push_back(name.empty() ? std::string() : Cached(fieldValues_, fieldKey(name)));
  const std::string text = EvaluateValueExpression(SubstituteValueNames(namesText, names, values));
  // A compound result is always stored as a number, text that is no number becoming 0; empty text
  // leaves the result blank.
  if (!text.empty()) engine::SetDataRecFloat(result, core::ParseFloatDef(text, 0));
}

// ---- server values, login information, child sums, the information table

std::string TPACellValuesPool::CurrentParameters(const std::string& options) {
  return PoolParameterText(host_.TaskId(), task_.CurrentBbq, task_.CurrentBbh.id,
                           task_.CurrentBbh.type_, options);
}

bool TPACellValuesPool::RunCommand(const std::string& command, std::string* result) {
  *result = host_.ExecuteCommand(command);
  // Only a prefix at position 0 counts as failure. The result then holds the error text, so
  // callers must not use or cache it.
  return result->rfind("EXCEPTION ", 0) != 0;
}

void TPACellValuesPool::GetServerValue(const std::string& options, std::string& value) {
  if (!Active() || task_.IsBbhEmpty()) return;
  if (auto found = serverValues_.find(options); found != serverValues_.end()) {
    value = found->second;
    return;
  }
  if (collecting_) {
    // The empty entry is the note itself: SendServerValueBatch builds its request from the keys of
    // this map and writes the answers over the empty texts.
    serverValues_[options] = "";
    value.clear();
    return;
  }
  if (!preprocessed_) PreprocessOnce();
  // Looked up again, because the batch may just have filled it in.
  if (auto found = serverValues_.find(options); found != serverValues_.end()) {
    value = found->second;
    return;
  }
  std::string answer;
  // On failure value keeps what the caller had in it, and nothing is cached.
  if (!RunCommand("getServerValues " + CurrentParameters(options), &answer)) return;
  // Removes one closing line break, so a value asked singly matches one taken from a batch line.
  if (answer.ends_with("\r\n")) answer.resize(answer.size() - 2);
  value = answer;
  serverValues_[options] = value;
}

void TPACellValuesPool::GetLoginInfs(const std::string& name, std::string& value) {
  if (!Active() || task_.IsBbhEmpty()) return;
  if (name.find('@') == std::string::npos && server_) {
    // Names without "@" are tried in the login data the server object already holds, where
    // "user_username" is looked up as "user_name". If it is not there, the question goes on with
    // the name as given.
    const std::string asked = text::AnsiSameText(name, "user_username") ? "user_name" : name;
    if (server_->LoginMap().exists(asked)) {
      value = server_->LoginMap().getValueDef(asked, "");
      return;
    }
  }
  if (auto found = loginInfos_.find(name); found != loginInfos_.end()) {
    value = found->second;
    return;
  }
  // The collect pass only notes the name: the login batch asks for every noted name at once.
  if (collecting_) {
    loginInfos_[name] = "";
    return;
  }
  // No command is sent while the server is busy. Value stays as it was and nothing is stored, so a
  // later call can still ask.
  if (server_ && server_->IsBusy()) return;
  std::string answer;
  if (!RunCommand("getLoginInfs " + CurrentParameters(name), &answer)) return;
  value = answer;
  loginInfos_[name] = value;
}

void TPACellValuesPool::GetSumChildValue(const std::string& report, const std::string& cell,
                                         engine::TDataRec* result, const std::string& filter) {
  if (!Active()) return;
  const std::string key = SumChildKey(report, cell, filter);
  auto answer = [&](size_t index) {
    // An index past the end, as after a failed batch, reads as empty text and so gives 0.
    const std::string text = index < sumChildValues_.size() ? sumChildValues_[index] : "";
    engine::SetDataRecFloat(result, core::ParseFloatDef(text, 0));
  };
  if (auto found = sumChildIndex_.find(key); found != sumChildIndex_.end()) {
    answer(found->second);
    return;
  }
  if (collecting_) {
    // The position is taken before the key is appended: the first key gets 0, the second 1, the
    // same numbers as their lines in the reply.
    sumChildIndex_[key] = sumChildKeys_.size();
    sumChildKeys_.push_back(key);
    engine::SetDataRecFloat(result, 0);
    return;
  }
  if (!preprocessed_) PreprocessOnce();
  auto found = sumChildIndex_.find(key);
  // Child sums come from the batch alone. A key it did not cover gets an index past the end and
  // therefore 0.
  answer(found == sumChildIndex_.end() ? sumChildValues_.size() : found->second);
}

void TPACellValuesPool::QueryXxb(const std::string& taskId, const std::string& period,
                                 const std::string& unitId, const std::string& unitType,
                                 const std::string& action, const core::TStringMap* extra,
                                 std::string& answer) {
  if (!Active() || !server_) return;
  // Asked afresh at each call; this path neither reads nor fills the cache.
  if (action == "idexist") {
    answer = server_->QueryXxb(taskId, period, unitId, unitType, action, extra);
    return;
  }
  const std::string key = XxbQueryKey(taskId, period, unitId, unitType, action);
  if (auto found = xxbAnswers_.find(key); found != xxbAnswers_.end()) {
    answer = found->second;
    return;
  }
  // Sent at once even during a collect pass, since there is no batch for these questions. If the
  // call throws, nothing is stored.
  answer = server_->QueryXxb(taskId, period, unitId, unitType, action, extra);
  xxbAnswers_[key] = answer;
}

void TPACellValuesPool::RememberXxbAnswer(const std::string& taskId, const std::string& period,
                                          const std::string& unitId, const std::string& unitType,
                                          const std::string& action, const std::string& answer) {
  // Built with the same key function as in QueryXxb, so the next such question is answered without
  // the server. An answer already stored is replaced.
  xxbAnswers_[XxbQueryKey(taskId, period, unitId, unitType, action)] = answer;
}

// ---- unit data

void TPACellValuesPool::RequestUnitData(model::TReportProxy& entry, const std::string& period,
                                        const std::string& unitId, const std::string& unitType,
                                        const std::string& extra) {
  if (!Active()) return;
  if (period == task_.CurrentBbq && unitId == task_.CurrentBbh.id &&
      unitType == task_.CurrentBbh.type_)
    return;
  const std::string key = UnitDataKey(entry.RptName, period, unitId, unitType);
  if (collecting_) {
    // The set keeps out duplicates while the list keeps the order of asking.
    if (pendingUnitSet_.insert(key).second) pendingUnitKeys_.push_back(key);
    return;
  }
  // Marked before the download, so a unit that could not be fetched is not requested again at
  // every formula. SendUnitDataBatch uses the same record.
  if (!requestedUnits_.insert(key).second) return;
  bool present = false;
  if (entry.Dataset()) {
    // The check for existing data may move the current record, so it is put back before the
    // formula goes on.
    const int recNo = entry.Dataset()->GetRecNo();
    present = entry.LocateBbh(period, unitId, unitType);
    if (recNo > 0) entry.Dataset()->SetRecNo(recNo);
  }
  if (!present) DownloadUnitData(entry.RptName, period, extra, unitId, unitType);
}

}  // namespace tw::server
