/*
 * Adds a row to a report's data for each chosen code of a code group, for one unit and period. The
 * plan stores the unique id of a cell; that cell leads to the code group through the task's
 * dictionary and also names the field the codes are written to. Execute has SelectCodes pick the
 * codes, by filter expression or from a fixed list, then compares them with the codes already
 * stored before it adds rows. The selection and the translated filter are members rebuilt by each
 * SelectCodes call.
 */
#include "server/plans/codegroup_plan.h"

#include <algorithm>

#include "core/key_value.h"
#include "core/strfunc.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/defs/codes/code_text.h"
#include "model/prop_text.h"

namespace tw::server {

TinitplaDataPlan_CODEGROUP::TinitplaDataPlan_CODEGROUP() {
  When = WhenBit(kWhenNewUser) | WhenBit(kWhenManual);
}

std::string TinitplaDataPlan_CODEGROUP::DisplayName() const { return "代码组初始化数据行"; }

std::string TinitplaDataPlan_CODEGROUP::Help() const {
  return "定义从代码组中取数据,本表必须要有使用代码组输入的表元(并不一定要是代码表元)。";
}

// Names just the first code of a fixed list, so {"01","02"} is described by "01" followed by "等";
// an empty list shows "(空)".
std::string TinitplaDataPlan_CODEGROUP::Description() const {
  const core::Ref<model::IContextCell> cell = GetCodeCell();
  if (!cell) return "没有指定代码组表元,或者代码组表元不合法";
  const std::string leaf = LeafOnly ? "叶子" : "";
  std::string text = "添加由" + cell->getname() + "指定的";
  if (SelectByExp) return text + "满足过滤条件:" + FilterExp + "的" + leaf + "代码。";
  return text + "选定的:" + (Codes.empty() ? std::string("(空)") : Codes.front()) + "等" + leaf +
         "代码。";
}

// The keys must stay the same as those in ReadOwnKeys. The codes go into one value joined by
// commas, {"01","02"} as "01,02", and are cut at the commas again on reading.
void TinitplaDataPlan_CODEGROUP::WriteOwnKeys(std::string& text) const {
  core::SetIntValue(&text, "cellid", CellId);
  core::SetBoolValue(&text, "sltbyexp", SelectByExp);
  core::setValue(&text, "filter.zzexp", FilterExp);
  core::SetBoolValue(&text, "leafonly", LeafOnly);
  std::string codes;
  for (const std::string& code : Codes) codes += (codes.empty() ? "" : ",") + code;
  core::setValue(&text, "codes", codes);
}

void TinitplaDataPlan_CODEGROUP::ReadOwnKeys(const std::string& text) {
  core::LoadIntValue(text, "cellid", &CellId);
  core::LoadBoolValue(text, "sltbyexp", &SelectByExp);
  core::loadValue(text, "filter.zzexp", &FilterExp);
  core::LoadBoolValue(text, "leafonly", &LeafOnly);
  std::string codes;
  core::loadValue(text, "codes", &codes);
  core::CutStrToList(codes, ",", &Codes);
}

// Looked up afresh on each call. The result is empty when no report is set or no data cell has the
// id, so callers test it first.
core::Ref<model::IContextCell> TinitplaDataPlan_CODEGROUP::GetCodeCell() const {
  if (!Report()) return {};
  for (int i = 0; i < Report()->getDataCellCount(); ++i) {
    core::Ref<model::IContextCell> cell = Report()->getDataICell(i);
    if (cell && cell->getUniqueId() == CellId) return cell;
  }
  return {};
}

model::TCode* TinitplaDataPlan_CODEGROUP::GetCodeGroup() const {
  const core::Ref<model::IContextCell> cell = GetCodeCell();
  if (!cell) return nullptr;
  const core::Ref<model::ITask> task = Report()->getTask();
  model::TCodeDictionary* dictionary = task ? task->getCodeMgr() : nullptr;
  return dictionary ? dictionary->findCode(cell->getProperty("code")) : nullptr;
}

// Needs a report to be set, as it is used before GetCodeCell can test for it. The returned
// reference is to a member that the next call clears.
const std::vector<std::string>& TinitplaDataPlan_CODEGROUP::SelectCodes() {
  const bool autoSum = Report()->getPropertyBool("Automultisum");
  SelectedCodes_.clear();
  const model::TCode* group = GetCodeGroup();
  if (!group) return SelectedCodes_;
  // Either the report's Automultisum property or the plan's own LeafOnly is enough to restrict the
  // choice to leaf codes. An index of -1 is refused before it reaches IsLeafIndex.
  auto eligible = [&](int i) {
    return i >= 0 && i < group->count() && (!(autoSum || LeafOnly) || group->IsLeafIndex(i));
  };
  const std::string reportName = Report()->getName();
  const std::string cellName = GetCodeCell()->getname();
  if (SelectByExp) {
    CompiledFilter_.clear();
    if (!FilterExp.empty() && FilterExp != " ") {
      const std::string filter =
          model::FillPlaceholders(FilterExp, {{"%code%", "\"@code\""}}, true);
      try {
        CompiledFilter_ = Report()->ZzToHz(filter);
      } catch (const std::exception&) {
        // A filter that fails to translate must not be left empty, since empty is what a plan
        // without a filter passes on.
        CompiledFilter_ = "\x03";
      }
    }
    for (int i = 0; i < group->count(); ++i) {
      const std::string code = group->getCode(i);
      if (group->CodePassesFilter(code, CompiledFilter_, reportName, cellName) &&
          group->IsCodeAvailable(code, reportName, cellName, false) && eligible(i))
        SelectedCodes_.push_back(code);
    }
  } else {
    // Keeps the order of the list and drops repeats and codes the group lacks: {"02","01","02"}
    // gives "02", "01".
    for (const std::string& code : Codes) {
      if (std::find(SelectedCodes_.begin(), SelectedCodes_.end(), code) != SelectedCodes_.end())
        continue;
      if (group->FindCodeIndex(code) != -1 && eligible(group->indexOf(code)))
        SelectedCodes_.push_back(code);
    }
  }
  return SelectedCodes_;
}

std::vector<std::string> TinitplaDataPlan_CODEGROUP::ReadExistingCodes(
    const std::string& period, const std::string& unitId, const std::string& unitType) const {
  std::vector<std::string> codes;
  const core::Ref<model::IContextCell> cell = GetCodeCell();
  const core::Ref<model::IReportData> data = Report()->getData();
  if (!cell || !data) return codes;
  const std::string key = Report()->getTask()->MakeBbhKey(period, unitId, unitType) + "0";
  const std::string field = cell->getFieldName();
  for (bool found = data->Seek(key); found; found = data->SeekNext(key)) {
    const std::string code = model::TrimText(data->getStringByName(field));
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  // Execute looks codes up with binary_search, which needs this order.
  std::sort(codes.begin(), codes.end());
  return codes;
}

int TinitplaDataPlan_CODEGROUP::Execute(const std::string& period, const std::string& unitId,
                                        const std::string& unitName,
                                        const std::string& unitType) {
  const core::Ref<model::IContextCell> cell = GetCodeCell();
  if (!ServesUnitType(unitType) || !cell) return 0;
  // A copy, so the loop below does not depend on the member that SelectCodes refills.
  const std::vector<std::string> codes = SelectCodes();
  const core::Ref<model::IReportData2> data = Report()->getData2();
  if (!data) return 0;
  data->seekBbh(period, unitId, unitType);
  const std::vector<std::string> existing = ReadExistingCodes(period, unitId, unitType);
  const bool unique = Report()->getPropertyBool("D2KeyUnique");
  const std::string field = cell->getFieldName();
  int count = 0;
  for (const std::string& code : codes) {
    // Stored codes matter only under D2KeyUnique: with "01" and "03" stored and "01" and "02"
    // chosen, just "02" is added and 1 returned; without the property both are added.
    if (unique && std::binary_search(existing.begin(), existing.end(), code)) continue;
    data->addBbh(period, unitId, unitType, unitName);
    data->setStringByName(field, code);
    data->post(true);
    ++count;
    NotifyRowAdded();
  }
  return count;
}

}  // namespace tw::server
