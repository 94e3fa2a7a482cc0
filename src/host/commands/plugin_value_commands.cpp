// The commands through which the cell-value pool asks the server (server values, login
// information, the sums of child units) and those that fill its caches ahead: the previous
// period the page already knows (SetPrebbq) and the values of other units, periods and related
// tasks fetched in one request (inittc).
#include <exception>
#include <string>
#include <vector>

#include "core/key_value.h"
#include "core/text_loader.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commands/command_helpers.h"
#include "model/defs/report_period.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "server/rp_server.h"
#include "server/values/cell_values_pool.h"
#include "server/values/value_commands.h"
#include "server/values/value_keys.h"

namespace tw::host {

namespace {

using C = TRpPlugInCommander;

// Both ask the server only once a start-up has reached its loading step.
void cmdGetServerValues(C& c, const std::string& p) {
  if (c.Loading) c.SetResult(server::GetServerValuesCommand(c.Server(), p));
}
void cmdGetLoginInfs(C& c, const std::string& p) {
  if (c.Loading) c.SetResult(server::GetLoginInfsCommand(c.Server(), p));
}
void cmdSumChild(C& c, const std::string& p) { c.SetResult(server::SumChildCommand(c.Server(), p)); }

// The page knows the unit's previous period: TC's "PRE" finds it without asking the server
// ("#" is a unit without one).
void cmdSetPrebbq(C& c, const std::string& p) {
  std::string previous = ParamOf(p, "prebbq");
  model::TTask* task = c.Task();
  if (previous.empty() || !task || !c.Pool()) return;
  if (previous == "#") previous.clear();
  const std::string shifted = model::ShiftBbqText(ParamOf(p, "bbq"), task->BbqType, -1);
  c.Pool()->RememberXxbAnswer(task->GetTaskId(), shifted, ParamOf(p, "userid"), ParamOf(p, "btype"), "findprebbq",
                              previous);
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Items "other task,period,unit id,unit type,cell,key" separated by ";": every value the pool
// does not keep yet is asked in one request and kept (errors leave the caches as they were).
void cmdInitTc(C& c, const std::string& p) {
  model::TTask* task = c.Task();
  server::TPACellValuesPool* pool = c.Pool();
  if (!task || !pool || !pool->Server()) return;
  std::string requestTask = task->GetTaskId(), requestPeriod = task->CurrentBbq;
  bool taskGiven = false, periodGiven = false;
  std::vector<std::string> lines, keys;
  std::vector<bool> related;
  for (const std::string& item : SplitAt(p, ';')) {
    if (item.empty()) continue;
    std::vector<std::string> f = SplitAt(item, ',');
    f.resize(6);
    const std::string& alias = f[0];
    std::string period = f[1], unitId = f[2], unitType = f[3];
    const std::string &cell = f[4], &key = f[5];
    if (unitId.empty()) unitId = task->CurrentBbh.id;
    if (unitType.empty()) unitType = task->CurrentBbh.type_;
    if (!alias.empty()) {
      const model::TRelTaskInfo* other = task->FindRelationTask(alias);
      if (!other) continue;
      // The pool's own key of that field (TC's source "<alias>@"), so that a formula finds it.
      const std::string cacheKey = server::FieldValueKey(alias + "@", period, unitId, unitType, cell, key);
      if (pool->HasFieldValue(cacheKey)) continue;
      const std::string otherId = other->guid + "." + other->majorVersion;
      std::string line;
      core::SetParam(&line, "cl", cell);
      core::SetParam(&line, "taskid", otherId);
      core::SetParam(&line, "userid", unitId);
      core::SetParam(&line, "btype", unitType);
      if (!period.empty()) core::SetParam(&line, "bbq", period);
      if (!key.empty()) core::SetParam(&line, "key", key);
      lines.push_back(line);
      keys.push_back(cacheKey);
      related.push_back(true);
      if (!taskGiven) requestTask = otherId, taskGiven = true;
      if (!period.empty() && !periodGiven) requestPeriod = period, periodGiven = true;
    } else {
      if (period.empty()) period = task->CurrentBbq;
      // The pool's own key of that cell (period of 8 characters), so that a formula finds it.
      const std::string cacheKey = text::AnsiLowerCase(server::Period8(period) + unitId + unitType + cell);
      if (pool->HasCellValue(cacheKey)) continue;
      std::string line;
      core::SetParam(&line, "cl", cell);
      core::SetParam(&line, "taskid", task->GetTaskId());
      core::SetParam(&line, "userid", unitId);
      core::SetParam(&line, "btype", unitType);
      core::SetParam(&line, "bbq", server::Period8(period));
      lines.push_back(line);
      keys.push_back(cacheKey);
      related.push_back(false);
    }
  }
  if (lines.empty()) return;
  std::vector<std::string> values;
  try {
    pool->Server()->ListCellValue(requestTask, requestPeriod, lines, task->CurrentBbh.id, task->CurrentBbh.type_,
                                  &values);
  } catch (const std::exception&) {
    return;
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string value = i < values.size() ? core::UnescapeAttrValue(values[i]) : std::string();
    if (related[i]) pool->RememberFieldValue(keys[i], value);
    else pool->RememberCellValue(keys[i], value);
  }
}

}  // namespace

void AddPlugInValueCommands(TCommandTable& table) {
  table.Add<C>("getServerValues", cmdGetServerValues);
  table.Add<C>("getLoginInfs", cmdGetLoginInfs);
  table.Add<C>("sumChild", cmdSumChild);
  table.Add<C>("SetPrebbq", cmdSetPrebbq);
  table.Add<C>("inittc", cmdInitTc);
}

}  // namespace tw::host
