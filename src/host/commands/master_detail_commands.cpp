// Master/detail entry: a fixed form report (the source) is copied into a new or its linked row
// of a variable-length report (the destination), the cells matched by their database field
// names, the destination's key checked for emptiness and uniqueness and the row stamped.
#include <string>
#include <utility>
#include <vector>

#include "core/date_text.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "host/commands/query_form_state.h"
#include "host/commands/report_views.h"
#include "engine/calc/report_exp_mgr2.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/defs/report_records.h"
#include "model/report/data_report.h"
#include "model/report/report_managers.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "ui/dialogs/message_boxes.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

struct TEntryLink {
  std::string srcName, destName, kind;
  bool auditBasic = false;
};

// "true"/"false" in any case, or a number where non-zero means true; anything else false.
bool ReadBool(const std::string& text) {
  if (text::AnsiSameText(text, "true")) return true;
  if (text.empty() || text::AnsiSameText(text, "false")) return false;
  try {
    size_t used = 0;
    const double value = std::stod(text, &used);
    return used == text.size() && value != 0;
  } catch (const std::exception&) {
    return false;
  }
}

TEntryLink ReadLink(const core::TStringMap& pairs) {
  TEntryLink link;
  link.srcName = pairs.getValueDef("src", "");
  link.destName = pairs.getValueDef("dest", "");
  link.auditBasic = ReadBool(pairs.getValueDef("auditbasic", ""));
  link.kind = pairs.getValueDef("auditkind", "err");
  return link;
}

// Refuses a source under query-by-example input: its cells hold conditions, not data.
bool QueryGuardPasses(C& c, const std::string& source) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!IsUnderQueryInput(ws ? ws->Task() : nullptr, source)) return true;
  ui::ShowInformation("正在进行查询条件输入,不能保存数据!");
  return false;
}

// The resolved reports of a link; nothing unless a unit is current, both exist and the
// destination is a planar report with row data.
struct TEntryReports {
  model::TReport* src = nullptr;
  model::TReport2* dest = nullptr;
  model::IRpData2* rows = nullptr;
};

bool Resolve(C& c, const TEntryLink& link, TEntryReports& out) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  model::TTask& task = *ws.Task();
  if (task.IsBbhEmpty()) return false;
  model::TReportProxy* src = task.FindReportProxy(link.srcName);
  model::TReportProxy* dest = task.FindReportProxy(link.destName);
  if (!src || !dest || !src->GetReport()) return false;
  out.src = src->GetReport();
  out.dest = dynamic_cast<model::TReport2*>(dest->GetReport());
  out.rows = dest->GetPlanarData();
  return out.dest && out.dest->IsPlanar() && out.rows;
}

std::string PadRight(std::string value, int length) {
  if (static_cast<int>(value.size()) < length) value.append(length - value.size(), ' ');
  return value;
}

// The destination's key as (field, padded value) pairs from the source's cells, in key-cell
// order; ends at the first key cell without a counterpart. An empty value is refused.
std::vector<std::pair<std::string, std::string>> KeyOf(const TEntryReports& r) {
  std::vector<std::pair<std::string, std::string>> key;
  for (const std::string& name : r.dest->KeyCells) {
    model::TDataCell* destCell = r.dest->FindDataCell(name);
    if (!destCell) break;
    const std::string field = destCell->GetDbFieldName();
    model::TDataCell* srcCell = field.empty() ? nullptr : r.src->FindCellByDbFieldName(field);
    if (!srcCell) break;
    const std::string value = srcCell->GetValue();
    if (value.empty()) {
      std::string detail = destCell->GetDetailName();
      if (detail.empty()) detail = srcCell->GetDetailName();
      throw core::Exception("关键字表元:" + detail + "(" + destCell->GetName() + ")不能为空!");
    }
    key.emplace_back(field, PadRight(value, destCell->GetDataLen()));
  }
  return key;
}

std::string KeyConflictText(model::TReport2& dest) {
  std::string names;
  for (const std::string& name : dest.KeyCells) {
    model::TDataCell* cell = dest.FindDataCell(name);
    if (!names.empty()) names += ",";
    names += "\"" + (cell ? cell->GetDetailName() : name) + "\"";
  }
  return "关键字冲突,增加数据失败!关键字表元为:" + names;
}

bool RowHasKey(model::IRpData2& rows, const std::vector<std::pair<std::string, std::string>>& key) {
  for (const auto& [field, value] : key)
    if (PadRight(rows.GetStringByName(field), static_cast<int>(value.size())) != value) return false;
  return true;
}

bool KeysUnique(const TEntryReports& r) { return !r.dest->KeyCells.empty() && r.dest->IsKeyUnique(); }

// With unique keys: raises when a row other than `except` already has the key. Every row of the
// unit is compared, so the check does not rely on the record set's index.
void CheckKeyUnique(const TEntryReports& r, const std::vector<std::pair<std::string, std::string>>& key,
                    int except) {
  if (!KeysUnique(r) || key.empty()) return;
  model::IRpData2& rows = *r.rows;
  const int position = rows.GetRecNo();
  bool conflict = false;
  for (rows.First(); !rows.Eof() && !conflict; rows.Next())
    conflict = rows.GetRecNo() != except && RowHasKey(rows, key);
  if (position > 0) rows.SetRecNo(position);
  if (conflict) throw core::Exception(KeyConflictText(*r.dest));
}

// Copies the source's cells into the destination's current row; calculated destination cells
// are left to their formulas unless `all` or they are key cells.
void CopyCells(const TEntryReports& r, bool all) {
  model::IReportExpMgr* formulas = r.dest->GetExpMgr();
  for (int i = 0; i < r.src->getDataCellCount(); ++i) {
    model::TDataCell& cell = *r.src->getDataICell(i);
    const std::string field = cell.GetDbFieldName();
    model::TDataCell* destCell = field.empty() ? nullptr : r.dest->FindCellByDbFieldName(field);
    if (!destCell) continue;
    if (!all && formulas && formulas->IsCellExpEnabled(*destCell) && !r.dest->IsKeyCell(destCell->GetName()))
      continue;
    r.rows->SetStringByName(destCell->GetDbFieldName(), cell.GetValue());
  }
}

void StampRow(C& c, const TEntryReports& r, int recNo) {
  model::TReportProxy& proxy = *c.Workspace()->Task()->FindReportProxy(r.dest->Name);
  proxy.SetRowPTag(recNo, "1");
  proxy.SetRowPDate(recNo, core::TodayAsYmd());
}

// The destination's formulas are calculated (the new values read by them), then its editor
// (in-place in the current view, else its book view) shows the record.
void CalculateAndShow(C& c, const TEntryReports& r, int recNo) {
  view::TRpWorkSpace& ws = *c.Workspace();
  ws.Task()->FindReportProxy(r.dest->Name)->CalcReport(nullptr);
  r.dest->MasterRecNo = recNo;
  view::TReportEditor2* editor = PlanarEditorOf(c, r.dest->Name);
  if (!editor) return;
  editor->EndEdit(true);
  editor->Grid().RefreshRows();
  editor->Grid().RefreshFromRecord(recNo);
  r.rows->SetRecNo(recNo);
  editor->Invalidate();
}

// With unique keys, the serial of a row placed after the destination's current record (the
// first rows' start value for a unit without rows); '' when the report names no serial field.
std::string NewSerial(const TEntryReports& r, std::string& field) {
  field = r.dest->Properties().getValueDef("serialCell", "");
  auto* formulas = dynamic_cast<engine::TReportExpMgr2*>(r.dest->GetExpMgr());
  if (!KeysUnique(r) || field.empty() || !formulas) return {};
  int current = r.rows->GetRecNo();
  if (r.dest->MasterRecNo > 0 && r.rows->SetRecNo(r.dest->MasterRecNo)) current = r.dest->MasterRecNo;
  r.rows->First();
  const bool empty = r.rows->Eof();
  if (current > 0) r.rows->SetRecNo(current);
  return empty ? model::CapacityText() : formulas->MakeRowSerial(current, -1, 1, 1);
}

void MasterDetailAppend(C& c, const TEntryLink& link) {
  TEntryReports r;
  if (!Resolve(c, link, r)) return;
  view::TNoAuditOnPost quiet(*c.Workspace());
  const auto key = KeyOf(r);
  CheckKeyUnique(r, key, -1);
  std::string serialField;
  const std::string serial = NewSerial(r, serialField);
  int recNo = -1;
  try {
    r.rows->AppendRow();
    if (!serial.empty()) r.rows->SetStringByName(serialField, serial);
    CopyCells(r, false);
    r.rows->SetStringByName("ISHJ", "0");
    r.rows->Post();
    recNo = r.rows->GetRecNo();
    StampRow(c, r, recNo);
  } catch (const std::exception& e) {
    r.rows->Cancel();
    ui::ShowInformation(e.what());
    return;
  }
  c.Workspace()->GetTaskBook().SetFormRow(link.srcName, recNo);
  c.Workspace()->NoteReportChanged(r.dest->Name, view::TRpWorkSpace::kChangedList | view::TRpWorkSpace::kChangedData);
  CalculateAndShow(c, r, recNo);
}

void MasterDetailUpdate(C& c, const TEntryLink& link) {
  TEntryReports r;
  if (!Resolve(c, link, r) || r.dest->MasterRecNo <= 0) return;
  view::TNoAuditOnPost quiet(*c.Workspace());
  const int recNo = r.dest->MasterRecNo;
  if (!r.rows->SetRecNo(recNo)) return;
  const auto key = KeyOf(r);
  if (!RowHasKey(*r.rows, key)) CheckKeyUnique(r, key, recNo);
  r.rows->SetRecNo(recNo);
  CopyCells(r, true);
  r.rows->Post();
  StampRow(c, r, recNo);
  c.Workspace()->GetTaskBook().SetFormRow(link.srcName, recNo);
  c.Workspace()->NoteReportChanged(r.dest->Name, view::TRpWorkSpace::kChangedList | view::TRpWorkSpace::kChangedData);
  CalculateAndShow(c, r, recNo);
}

// A basic source is audited first when asked; false when that audit failed.
bool SourceAuditPasses(C& c, const TEntryLink& link, const char* command) {
  if (!link.auditBasic) return true;
  model::TReportProxy* src = TaskWorkspace(c).Task()->FindReportProxy(link.srcName);
  if (!src || !text::AnsiSameText(src->RptType, "basic")) return true;
  return RunNested(c, std::string(command) + " " + ParamText({{"rpt", link.srcName}, {"auditkind", link.kind}})) !=
         "false";
}

}  // namespace

// Called by appendrow when the focused view is no planar editor.
void AppendMasterDetailRow(C& c, const std::string& params) {
  core::TStringMap pairs(";", "=");
  pairs.mergeStr(params);
  if (!text::AnsiSameText(pairs.getValueDef("masterdetail", ""), "true")) return;
  const TEntryLink link = ReadLink(pairs);
  if (!QueryGuardPasses(c, link.srcName)) return;
  if (!SourceAuditPasses(c, link, "AuditInplaceReport")) return;
  MasterDetailAppend(c, link);
}

namespace {

void cmdUpdatePlanarRow(C& c, const std::string& p) {
  if (p.empty()) return;
  core::TStringMap pairs(";", "=");
  pairs.mergeStr(p);
  const TEntryLink link = ReadLink(pairs);
  if (!QueryGuardPasses(c, link.srcName)) return;
  if (!SourceAuditPasses(c, link, "AuditCurrentReport")) return;
  MasterDetailUpdate(c, link);
}

void cmdAppendOrModifyRow(C& c, const std::string& p) {
  core::TStringMap pairs(";", "=");
  pairs.mergeStr(p);
  if (!text::AnsiSameText(pairs.getValueDef("masterdetail", ""), "true")) return;
  // A form never linked yet (-1) starts a new entry like one cleared for a new row (0).
  const int link = TaskWorkspace(c).GetTaskBook().FormRow(pairs.getValueDef("src", ""));
  if (link > 0)
    cmdUpdatePlanarRow(c, p);
  else
    AppendMasterDetailRow(c, p);
}

}  // namespace

void AddMasterDetailCommands(TCommandTable& table) {
  table.Add<C>("UpdatePlanarRow", cmdUpdatePlanarRow);
  table.Add<C>("appendOrModifyRow", cmdAppendOrModifyRow);
}

}  // namespace tw::host
