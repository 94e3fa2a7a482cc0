#include "model/task/data/report_dataset_def.h"

#include <algorithm>
#include <functional>
#include <typeinfo>
#include <vector>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/cell_memory.h"
#include "model/report/data_report.h"
#include "model/report/report_host.h"
#include "model/task/data/xxb.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"

namespace tw::model {

namespace {

constexpr const char* kTenBlanks = "          ";

// A definition made after other reports were read (a task opened step by step, batch record
// sets) finds its cells out of the cache: each is asked for this many cells ahead.
constexpr size_t kCellsAhead = 6;

bool IsXxb(const TReport& report) { return dynamic_cast<const TXXb*>(&report) != nullptr; }

// The kind of report a definition follows. Most reports are plain data reports, which their
// type tells without a search through the class tree.
struct TReportKind {
  explicit TReportKind(TReport& report)
      : plain(typeid(report) == typeid(TDataReport)),
        xxb(!plain && IsXxb(report)),
        planar(plain ? nullptr : dynamic_cast<TReport2*>(&report)) {}
  bool plain, xxb;
  TReport2* planar;
};

}  // namespace

int ReportFieldOffset(const std::string& reportType) {
  return reportType == "xxb" || reportType == "planar" ? 6 : 5;
}

core::Ref<IDataset> TDefineRpDataset::CreateDataset() {
  core::Ref<IDatasetFactory> factory = GetDatasetFactory();
  if (!factory) throw core::Exception("no data set factory");
  return factory->CreateDataset();
}

void TDefineRpDataset::ForceFolderOf(std::string_view fileName) const {
  if (InForcedFolder(fileName)) return;
  const std::string_view folder = fileName.substr(0, text::FileNameStart(fileName));
  if (!ForcedFolder_.empty() && folder == ForcedFolder_) return;
  core::ForceDir(folder);
  ForcedFolder_ = folder;
}

// The forced folder ends where a name starts, so a file name that begins with it and goes on
// in single bytes without a separator is named in it.
bool TDefineRpDataset::InForcedFolder(std::string_view fileName) const {
  if (ForcedFolder_.empty() || !fileName.starts_with(ForcedFolder_)) return false;
  for (const char c : fileName.substr(ForcedFolder_.size()))
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\\' || c == '/' || c == ':') return false;
  return true;
}

void TDefineRpDataset::DefineFields(TReport* report, IDataset* dataset, bool passFile,
                                    const std::string& fileName) const {
  if (!report) throw core::Exception("rpt is nil");
  if (!dataset) throw core::Exception("iset is nil");
  dataset->ReservedProc47();
  const TReportKind kind(*report);
  const bool xxb = kind.xxb;
  const std::vector<TDataCell*>& cells = report->DataCells();
  // The key and tag fields, one per data cell, the submission date, the detail fields of
  // picture and attachment cells (last, in cell order), given to the record set at once.
  std::vector<TFieldDef> fields;
  fields.reserve(cells.size() + 8);
  auto add = [&fields](std::string_view name, char type, int size, int decimals) {
    fields.push_back({name, type, size, static_cast<uint8_t>(decimals), 1});
  };
  add("BBQ", 'C', 8, 0);
  add("USERID", 'C', UseridLen_, 0);
  add("BTYPE", 'C', 1, 0);
  add("OPTION", 'C', 12, 0);
  add("SHTAG", 'C', 1, 0);
  if (kind.planar) add("ISHJ", 'C', 1, 0);
  if (xxb) add("UPID", 'C', UseridLen_, 0);
  std::vector<TDataCell*> detailCells;
  // The report's field-name index holds the cells' names folded as the record set keeps them:
  // then they are taken from there (the record set copies them at once, not name by name).
  const TFieldNameIndex& index = report->DbFieldIndex();
  const bool folded = index.Holds(cells);
  const std::function<int(const TDataCell&)> unitDecimals = report->Host().CellDecimalsOfWalk(*report);
  const size_t ahead = CellsInCache_ ? 0 : kCellsAhead;
  for (size_t i = 0; i < std::min(cells.size(), ahead); ++i) AskForCellMemory(cells[i]);
  const size_t first = fields.size();
  fields.resize(first + cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    if (ahead && i + ahead < cells.size()) AskForCellMemory(cells[i + ahead]);
    TDataCell& cell = *cells[i];
    const char type = cell.GetDataType();
    const int decimals = type != 'I' && type != 'N' ? 0
                         : unitDecimals              ? unitDecimals(cell)
                                                     : cell.GetDecLen();
    const std::string_view name = folded ? index.FoldedName(i) : cell.GetDbFieldName();
    fields[first + i] = {name, MapDataType(type), cell.GetDataLen(),
                         static_cast<uint8_t>(decimals < 0 ? 0 : decimals), 1};
    if (type == 'G' || type == 'A') detailCells.push_back(&cell);
  }
  if (xxb) add("SUBMITDATE", 'C', 30, 0);
  std::vector<std::string> details;
  details.reserve(detailCells.size());
  for (TDataCell* cell : detailCells) {
    std::string& detail = details.emplace_back(cell->GetPropValue("detailfield"));
    if (folded) FoldFieldName(detail.data(), detail);
    if (!detail.empty()) add(detail, 'M', 0, 0);
  }
  if (folded)
    dataset->AddFoldedFields(fields);
  else
    dataset->AddFields(fields);
  DefineIndexes(*report, *dataset, kind.planar, xxb);
  if (passFile) dataset->ReservedProc50(fileName);
}

void TDefineRpDataset::DefineIndexes(TReport& report, IDataset& dataset) const {
  const TReportKind kind(report);
  DefineIndexes(report, dataset, kind.planar, kind.xxb);
}

void TDefineRpDataset::DefineIndexes(TReport& report, IDataset& dataset, TReport2* planar,
                                     bool xxb) const {
  std::string main = "BBQ+USERID+BTYPE";
  bool unique = true;
  if (planar) {
    main += "+ISHJ";
    TDataCell* code = planar->GetCodeCell();
    if (code) main += "+" + text::AnsiUpperCase(code->GetDbFieldName());
    const std::string keys =
        KeyCellFields(report, report.Properties().getValueDef("D2KeyCells", ""));
    if (!keys.empty()) main += "+" + keys;
    unique = (code || !keys.empty()) && planar->IsKeyUnique();
  }
  dataset.AddIndexTag("MAININDEX", main, unique, false);
  if (xxb) dataset.AddIndexTag("TREEINDEX", "BBQ+UPID+USERID", false, false);
}

std::string TDefineRpDataset::KeyCellFields(TReport& report, const std::string& cellNames) {
  const char* sep = cellNames.find(',') != std::string::npos ? "," : ";";
  std::vector<std::string> names;
  core::SplitToArray(&names, cellNames, sep);
  std::string fields;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    TDataCell* cell = report.FindDataCell(name);
    if (!cell) continue;
    if (!fields.empty()) fields += "+";
    fields += cell->GetDbFieldName();
  }
  return fields;
}

void FillBbhRow(IDataset& dataset, const std::string& bbq, const std::string& id,
                const std::string& type, bool totalRow) {
  dataset.SetStringByName("BBQ", bbq);
  dataset.SetStringByName("USERID", id);
  dataset.SetStringByName("BTYPE", type);
  dataset.SetStringByName("SHTAG", kTenBlanks);
  dataset.SetStringByName("OPTION", kTenBlanks);
  core::Ref<IMetaData> meta = dataset.GetMetaData();
  if (meta && meta->getFieldInfoByName("ISHJ", nullptr))
    dataset.SetStringByName("ISHJ", totalRow ? "1" : "0");
}

std::string FieldIfAny(IDataset& dataset, const char* name) {
  TFieldInfo info;
  return dataset.GetMetaData()->getFieldInfoByName(name, &info) ? dataset.GetStringByName(name)
                                                                : std::string();
}

void SetFieldIfAny(IDataset& dataset, const char* name, const std::string& value) {
  TFieldInfo info;
  if (dataset.GetMetaData()->getFieldInfoByName(name, &info)) dataset.SetStringByName(name, value);
}

void AppendBbhRow(IDataset& dataset, const std::string& bbq, const std::string& id,
                  const std::string& type, bool totalRow, bool post) {
  dataset.Append();
  FillBbhRow(dataset, bbq, id, type, totalRow);
  if (post) dataset.Post(true);
}

}  // namespace tw::model
