#include "server/packages/data_package_loader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "core/datetime.h"
#include "core/exception.h"
#include "core/file_zip.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "core/logger.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "core/work_folders.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/value_check.h"
#include "platform/text/disk_errors.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/data_package_format.h"

namespace tw::server {

struct TRpLoadDataPackage::PackageCell {
  std::string name;
  char type = ' ';
  int length = 0, decimals = 0, id = 0;  // id 0: the package does not tell it
  // The task's data cell the value was typed for: the one of the same data id where the package
  // and the report tell ids (a cell renamed or moved since is followed; one whose id is gone
  // takes nothing), else the one of the same name.
  int mapped = -1;        // its index, -1 when the report has no such cell
  bool twice = false;     // an earlier entry names the same cell: that one's value is loaded
  std::string target;     // its name
  std::string field;      // its record-set field (its own name or DBFieldName)
};

struct TRpLoadDataPackage::Structure {
  using Cell = PackageCell;

  std::string name, type, hash;
  bool matched = false;
  bool hasCells = false;
  bool dropped = false;   // left out by the structure check
  int filtered = -1;      // report filter answer, asked once: 1 skip, 0 load
  core::Ref<model::IReport> report;
  std::vector<Cell> cells;
  // The package's entry of a cell name, none when the structure lists no such cell.
  const Cell* Entry(const std::string& cell) const {
    for (const Cell& c : cells)
      if (text::AnsiSameText(c.name, cell)) return &c;
    return nullptr;
  }
  // What each of the task's cells takes, looked up once per cell (see value_check.h).
  std::map<std::string, model::TValueShape, std::less<>> shapes;
  const model::TValueShape* ShapeOf(const std::string& cell) {
    auto found = shapes.find(cell);
    if (found == shapes.end()) {
      model::TRpDataCellInfo info;
      model::TValueShape shape;
      if (report && report->getDataCellInfoByName(cell, &info)) {
        if (info.cell) {
          shape = model::ValueShapeOf(*info.cell);
        } else {
          shape.type = info.dataType;
          shape.dataLen = info.dataLen;
          shape.decLen = shape.shownDecimals = info.decLen;
        }
      }
      found = shapes.emplace(cell, shape).first;
    }
    return &found->second;
  }
};

struct TRpLoadDataPackage::CellElement {
  std::string name;
  char type = ' ';      // the type it was written for (the package's own, else the task's)
  std::string attrs;    // the tag's attribute text
  bool fileCell = false;
  bool hasContent = false;
  int64_t length = -1;
  std::string bytes;    // memo value or file content
};

struct TRpLoadDataPackage::ReportElement {
  Structure* structure = nullptr;  // null: skipped (no structure, or filtered)
  std::string shtag, option;
  std::string values;              // fixed reports
  std::vector<std::string> rows;   // variable-length reports
  std::vector<CellElement> cells;
};

struct TRpLoadDataPackage::Unit {
  std::string id, name, bbq, type, upid, shtag, date;
  std::vector<ReportElement> reports;
};

namespace {

[[noreturn]] void Malformed() { throw core::Exception(kBadPackageMessage); }
// The text ends where more of an element must follow: the package was cut.
[[noreturn]] void Cut() { throw core::Exception(kPackageNotWholeMessage); }

// A file cell whose content travels as the program's own archive of the file.
bool IsZippedFileCell(model::IReport& report, const std::string& cell) {
  core::Ref<model::IReportDraw> draw = report.getDraw();
  core::Ref<model::IContextCell> context = draw ? draw->getContextCellByName(cell) : nullptr;
  return context && context->getPropertyBool("zip");
}

// Removes a scratch file and folder however the check ends.
struct Scratch {
  std::string archive = core::getTempFileName(".zftmp");
  std::string folder = archive + ".d";
  ~Scratch() {
    core::DeleteFolderTree(folder);
    vcl::DeleteFile(archive);
  }
};

// Unpacks archived file-cell content into a scratch folder while the package is checked, so
// that damaged content refuses the package before any report data is written; raises what the
// unpacking raises.
void CheckZippedContent(const std::string& bytes) {
  Scratch scratch;
  vcl::WriteFileBytes(scratch.archive, bytes);
  std::string unpacked;
  core::UnzipFileTo(scratch.archive, scratch.folder, &unpacked);
}

// Puts a file cell's content at the target in the folder: archived content (the cell's "zip"
// property) is unpacked there, anything else written as it is.
void WriteFileCellContent(const std::string& bytes, model::IContextCell& context,
                          const std::string& folder, const std::string& target) {
  if (!context.getPropertyBool("zip")) {
    vcl::WriteFileBytes(target, bytes);
    return;
  }
  std::string archive = core::MakeUniqueFileName(folder, "cell", ".zftmp");
  vcl::WriteFileBytes(archive, bytes);
  std::string unpacked;
  try {
    core::UnzipFileTo(archive, vcl::ExcludeTrailingPathDelimiter(folder), &unpacked);
  } catch (...) {
    vcl::DeleteFile(archive);
    throw;
  }
  vcl::DeleteFile(archive);
  std::string unpackedName = folder + vcl::ExtractFileName(unpacked);
  if (!unpacked.empty() && unpackedName != target) vcl::RenameFile(unpackedName, target);
}

std::string Attr(std::string_view line, std::string_view name) {
  return core::TTextLoader::GetAttr(core::TTextLoader::GetTagBody(line), name, "");
}

bool IsFileCellType(char type) { return type == 'A' || type == 'G'; }

// "yyyy-mm-dd" with an optional " hh:nn[:ss]"; 0 when unreadable.
double ParseSubmitDate(const std::string& text) {
  int y, m, d, h = 0, n = 0, s = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &m, &d, &h, &n, &s) < 3) return 0;
  core::TDateTime date = 0, time = 0;
  if (!core::TryEncodeDate(y, m, d, &date) || !core::TryEncodeTime(h, n, s, 0, &time)) return 0;
  return date + time;
}

// The cell elements' file names become files of the task's "data\temp": one plain name only.
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name.find_first_not_of('.') != std::string_view::npos &&
         text::FileNameStart(name) == 0;
}

// Whether a value written for a cell of type `from` still means the same in a cell of type
// `to`: numbers stay numbers, memos memos, files files; any other change of type is another
// cell (a figure in a text cell reads as a phone number, a date as an amount).
bool TypeCarries(char from, char to) {
  auto kind = [](char t) {
    switch (t) {
      case 'I': case 'N': return 'N';
      case 'A': case 'G': return 'F';
      case 'M': case 'X': return 'M';
      default: return t;
    }
  };
  return kind(from) == kind(to);
}

// The index of the report's data cell of the id, or of the name; -1 for none.
int IndexOfId(model::IReport& report, int id) {
  for (int k = 0, count = report.getDataCellCount(); k < count; ++k)
    if (report.getDataCellInfoByIndex(k).id == id) return k;
  return -1;
}
int IndexOfName(model::IReport& report, const std::string& name) {
  for (int k = 0, count = report.getDataCellCount(); k < count; ++k)
    if (text::AnsiSameText(report.getDataCellInfoByIndex(k).name, name)) return k;
  return -1;
}

// Why a value was not loaded: the report lacks its cell, the package named the cell before, or
// the cell's type changed.
constexpr const char* kNoSuchCell = "没有装入,当前报表中没有这个表元!";
constexpr const char* kNamedTwice = "没有装入,数据包中这个表元出现了两次!";
std::string TypeChanged(char from, char to) {
  return std::string("没有装入,表元的类型已由") + from + "改为" + to + "!";
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

TRpLoadDataPackage::TRpLoadDataPackage()
    : head_(std::make_unique<TDataPackageHead>()), counter_("已经处理%d户数据") {}

TRpLoadDataPackage::~TRpLoadDataPackage() = default;

void TRpLoadDataPackage::ReadHeadToMap(const std::string& fileName, core::TStringMap* map) {
  std::string bytes;
  // A file that cannot be read is the disk's failure, not a malformed package.
  errno = 0;
  if (!vcl::TryReadFileBytes(fileName, &bytes))
    throw core::Exception(text::FileFailureMessage("读取", fileName, errno ? errno : EIO));
  if (IsStructureFileName(fileName)) bytes = InflatePackageBytes(bytes);
  TPackageText text(bytes);
  TDataPackageHead head;
  ReadPackageHead(text, &head);
  if (!head.valid) throw core::Exception(kBadPackageMessage);
  map->setValue("Guid", head.guid);
  map->setValue("MajorVersion", head.majorVersion);
  map->setValue("Caption", head.caption);
  map->setValue("Userid", head.userid);
  map->setValue("UserName", head.username);
  map->setValue("Bbq", head.bbq);
  map->setValue("Upid", head.upid);
}

void TRpLoadDataPackage::LoadFromFile(const std::string& fileName) {
  if (!Task) throw core::Exception("task is nil!");
  std::string bytes;
  if (!vcl::TryReadFileBytes(fileName, &bytes))
    throw core::Exception("无法打开文件:" + fileName);
  bool structureOnly = IsStructureFileName(fileName);
  if (structureOnly) bytes = InflateWholePackageBytes(bytes);
  Load(bytes, structureOnly);
}

void TRpLoadDataPackage::Load(const std::string& bytes, bool structureOnly) {
  structures_.clear();
  notes_.clear();
  hasStructureBlock_ = false;
  Stop = false;
  counter_.SetProgress(Progress);
  counter_.Reset();
  struct ClearStructures {
    std::vector<std::unique_ptr<Structure>>& list;
    ~ClearStructures() { list.clear(); }
  } clear{structures_};

  TPackageText head(bytes);
  ReadPackageHead(head, head_.get());
  // The structure file was inflated whole: its head's format key says nothing more.
  if (structureOnly) head_->zip = false;
  bool cancel = false;
  if (OnHeadCheck) OnHeadCheck(*this, &cancel);
  if (cancel) return;
  std::string inflated;
  if (head_->valid && head_->zip) inflated = InflateWholePackageBytes(head.Rest());
  TPackageText text(head_->valid && head_->zip ? std::string_view(inflated)
                                               : std::string_view(bytes).substr(head.Position()));
  if (Progress) Progress->SetProgress(0, static_cast<int>(std::min<size_t>(text.Size(), 0x7fffffff)), 1, 0);

  // Everything is read and checked before anything is written.
  std::string line;
  bool inData = false;
  while (text.ReadLine(&line)) {
    if (line == "<data>") {
      inData = true;
      break;
    }
    if (line == "<structure>") ReadStructureBlock(text);
    else if (IsStartTag(line) && !IsEmptyTag(line) && !text.SkipTo(MakeEndTag(line))) Cut();
  }
  if (!inData) Cut();
  if (Progress) Progress->AddLog("正在校验数据包...");
  CheckStructures();
  if (Progress) Progress->AddLog("数据包校验完成!");
  std::vector<Unit> units;
  ReadDataBlock(text, &units);

  for (Unit& unit : units) {
    if (Stop) {
      StopId = unit.id;
      StopName = unit.name;
      StopType = unit.type;
      StopUpid = unit.upid;
      break;
    }
    ApplyUnit(unit);
  }
}

void TRpLoadDataPackage::ReadStructureBlock(TPackageText& text) {
  hasStructureBlock_ = true;
  std::string line;
  while (true) {
    if (!text.ReadLine(&line)) Cut();
    if (line == "</structure>") return;
    if (!IsTag(line, "<report>")) continue;
    auto s = std::make_unique<Structure>();
    s->name = Attr(line, "name");
    s->type = Attr(line, "type");
    std::string keys;
    while (true) {
      if (!text.ReadLine(&line)) Cut();
      if (line == "</report>") break;
      keys += line + "\r\n";
    }
    core::loadValue(keys, "hash", &s->hash);
    std::string cells;
    core::loadValue(keys, "cells", &cells);
    s->report = Task->getReportByName(s->name);
    bool readable = true;
    std::vector<Structure::Cell> entries;
    std::vector<std::string> parts;
    if (!cells.empty()) core::SplitToArray(&parts, cells, ",");
    for (const std::string& entry : parts) {
      std::vector<std::string> p;
      core::SplitToArray(&p, entry, "/");
      // A package made before ids were written names three parts.
      if (p.size() < 3 || p[1].empty()) {
        readable = false;
        break;
      }
      Structure::Cell c;
      c.name = p[0];
      c.type = p[1][0];
      std::string length = p[2], decimals;
      size_t dot = length.find('.');
      if (dot != std::string::npos) {
        decimals = length.substr(dot + 1);
        length.resize(dot);
      }
      try {
        c.length = std::stoi(length);
        c.decimals = decimals.empty() ? 0 : std::stoi(decimals);
        c.id = p.size() > 3 ? std::stoi(p[3]) : 0;
      } catch (const std::exception&) {
        readable = false;
        break;
      }
      entries.push_back(std::move(c));
    }
    if (readable) {
      s->cells = std::move(entries);
      s->hasCells = !s->cells.empty();
    }
    if (Progress) Progress->SetPosition(static_cast<int>(text.Position()), 0);
    structures_.push_back(std::move(s));
  }
}

void TRpLoadDataPackage::CheckStructures() {
  if (!hasStructureBlock_) {
    for (int i = 0; i < Task->getReportCount(); ++i) {
      auto s = std::make_unique<Structure>();
      s->report = Task->getReportbyIndex(i);
      if (!s->report) continue;
      s->name = s->report->getName();
      s->type = s->report->getType();
      s->hash = s->report->getStructureHash();
      s->matched = true;
      structures_.push_back(std::move(s));
    }
    return;
  }
  for (size_t i = structures_.size(); i-- > 0;) {
    Structure& s = *structures_[i];
    int answer = 1;
    if (!s.report) {
      if (OnStructureQuestion) OnStructureQuestion(s.name, "", &answer);
      answer = 0;
    } else if (s.hash != s.report->getStructureHash() || !SameCells(s)) {
      if (OnStructureQuestion) OnStructureQuestion(s.name, s.report->getName(), &answer);
    } else {
      s.matched = true;
    }
    if (!s.matched && answer == 2) core::RaiseCancel();
    if (!s.matched && answer == 0) {
      if (s.type == "xxb") throw core::Exception("信息表必须导入!");
      s.dropped = true;
      Note(s.report ? "数据包中" + s.name + "表的结构与当前报表不同,该表的数据没有装入!"
                    : "当前任务中没有数据包中的" + s.name + "表,该表的数据没有装入!");
      continue;
    }
    // Known by their data ids where the package tells one for each cell and the report's cells
    // have them; a package made before ids were written goes by name.
    const bool byId = std::all_of(s.cells.begin(), s.cells.end(), [](const Structure::Cell& c) { return c.id > 0; }) &&
                      IndexOfId(*s.report, 0) < 0;
    std::set<int> taken;
    for (Structure::Cell& c : s.cells) {
      c.mapped = -1;
      c.twice = false;
      const int k = byId ? IndexOfId(*s.report, c.id) : IndexOfName(*s.report, c.name);
      if (k < 0) continue;
      if (!taken.insert(k).second) {
        c.twice = true;
        continue;
      }
      const model::TRpDataCellInfo info = s.report->getDataCellInfoByIndex(k);
      c.mapped = k;
      c.target = info.name;
      c.field = info.cell ? info.cell->GetDbFieldName() : info.name;
    }
  }
}

bool TRpLoadDataPackage::SameCells(Structure& s) {
  if (!s.hasCells) return true;
  if (static_cast<int>(s.cells.size()) != s.report->getDataCellCount()) return false;
  for (size_t k = 0; k < s.cells.size(); ++k) {
    const Structure::Cell& c = s.cells[k];
    model::TRpDataCellInfo info = s.report->getDataCellInfoByIndex(static_cast<int>(k));
    // An id the package does not tell (one made before ids were written) is no difference.
    if (!text::AnsiSameText(c.name, info.name) || c.type != info.dataType || (c.id > 0 && c.id != info.id)) return false;
  }
  return true;
}

void TRpLoadDataPackage::Note(const std::string& line) {
  notes_.push_back(line);
  if (Progress) Progress->AddLog(line);
  core::GetLogger()->WriteEntry(line);
}

TRpLoadDataPackage::Structure* TRpLoadDataPackage::UsableStructure(const std::string& name) {
  for (auto& s : structures_) {
    if (s->dropped || !s->report) continue;
    if (s->name.size() != name.size() || UpperAscii(s->name) != UpperAscii(name)) continue;
    if (s->filtered < 0) {
      bool skip = false;
      if (OnReportFilter) OnReportFilter(*s->report, &skip);
      s->filtered = skip ? 1 : 0;
    }
    return s->filtered ? nullptr : s.get();
  }
  return nullptr;
}

void TRpLoadDataPackage::ReadDataBlock(TPackageText& text, std::vector<Unit>* units) {
  std::string line;
  while (true) {
    if (!text.ReadLine(&line)) Cut();
    if (line == "</data>") return;
    if (!IsTag(line, "<user>")) continue;
    Unit unit;
    std::string attrs = GetTagBody(line);
    unit.id = GetAttr(attrs, "id", "");
    unit.name = GetAttr(attrs, "name", "");
    unit.bbq = GetAttr(attrs, "bbq", "");
    unit.type = GetAttr(attrs, "type", "");
    unit.upid = GetAttr(attrs, "upid", "");
    unit.shtag = GetAttr(attrs, "shtag", "");
    unit.date = GetAttr(attrs, "date", "");
    if (unit.type == "9" && unit.upid == unit.id) unit.upid.clear();
    if (unit.bbq.empty() || unit.bbq == "--------") unit.bbq = head_->bbq;
    if (unit.type.empty()) unit.type = "0";
    while (true) {
      if (!text.ReadLine(&line)) Cut();
      if (line == "</user>") break;
      if (IsTag(line, "<report>")) ReadReportElement(text, line, &unit);
    }
    if (unit.id.empty() || unit.bbq.empty())
      throw core::Exception("数据包中有单位代码为空或者报表期为空的数据");
    if (Progress) Progress->SetPosition(static_cast<int>(text.Position()), 0);
    units->push_back(std::move(unit));
  }
}

void TRpLoadDataPackage::ReadReportElement(TPackageText& text, const std::string& line,
                                           Unit* unit) {
  std::string attrs = GetTagBody(line);
  std::string name = GetAttr(attrs, "name", "");
  std::string type = GetAttr(attrs, "type", "");
  ReportElement element;
  element.structure = UsableStructure(name);
  if (!element.structure) {
    if (type == "xxb") throw core::Exception("信息表必须导入!");
    if (!text.SkipTo("</report>")) Cut();
    return;
  }
  if (type != element.structure->type) throw core::Exception("report type not match!");
  element.shtag = GetAttr(attrs, "shtag", "");
  element.option = GetAttr(attrs, "option", "");
  if (type == "xxb" || type == "basic") {
    if (!text.ReadLineCrLf(&element.values)) Cut();
    ReadCellElements(text, &element);
  } else if (type == "planar") {
    std::string row;
    while (true) {
      if (!text.ReadLineCrLf(&row)) Cut();
      if (row == "</report>") break;
      element.rows.push_back(std::move(row));
    }
  } else {
    throw core::Exception("unknown report type :" + type);
  }
  unit->reports.push_back(std::move(element));
}

void TRpLoadDataPackage::ReadCellElements(TPackageText& text, ReportElement* element) {
  std::string line;
  while (true) {
    if (!text.ReadLine(&line)) Cut();
    if (line == "</report>") return;
    if (!IsTag(line, "<cell>")) continue;
    CellElement cell;
    cell.attrs = GetTagBody(line);
    cell.name = GetAttr(cell.attrs, "name", "");
    if (cell.name.empty()) {
      if (!text.SkipTo("</cell>")) Cut();
      continue;
    }
    std::string length = GetAttr(cell.attrs, "length", "");
    try {
      size_t used = 0;
      long long n = length.empty() ? -1 : std::stoll(length, &used);
      cell.length = used == length.size() && n >= 0 ? n : -1;
    } catch (const std::exception&) {
      cell.length = -1;
    }
    // The element is read as it was written: for the package's own type of the cell.
    model::TRpDataCellInfo info;
    const Structure::Cell* entry = element->structure->Entry(cell.name);
    if (entry) cell.type = entry->type;
    else if (element->structure->report->getDataCellInfoByName(cell.name, &info)) cell.type = info.dataType;
    cell.fileCell = IsFileCellType(cell.type);
    if (cell.fileCell) {
      std::string hasContent = UpperAscii(GetAttr(cell.attrs, "hascontent", ""));
      cell.hasContent = hasContent == "TRUE";
      std::string fileName = GetAttr(cell.attrs, "filename", "");
      if (!fileName.empty() && !IsPlainFileName(fileName)) Malformed();
      if (cell.hasContent && cell.length < 0) Malformed();
      if (cell.hasContent && !text.ReadBytes(static_cast<size_t>(cell.length), &cell.bytes)) Cut();
      if (cell.hasContent && !cell.bytes.empty() &&
          IsZippedFileCell(*element->structure->report, entry ? entry->target : cell.name))
        CheckZippedContent(cell.bytes);
    } else if (cell.length < 0) {
      std::string joined;
      bool first = true;
      while (true) {
        if (!text.ReadLine(&line)) Cut();
        if (line == "</cell>") break;
        if (!first) joined += "\r\n";
        joined += line;
        first = false;
      }
      cell.bytes = std::move(joined);
      element->cells.push_back(std::move(cell));
      continue;
    } else if (!text.ReadBytes(static_cast<size_t>(cell.length), &cell.bytes)) {
      Cut();
    }
    if (!text.SkipTo("</cell>")) Cut();
    element->cells.push_back(std::move(cell));
  }
}

void TRpLoadDataPackage::ApplyUnit(Unit& unit) {
  std::string upid = unit.upid;
  bool skip = false;
  if (OnUnit) OnUnit(&unit.id, unit.name, upid, &unit.type, &unit.bbq, &skip);
  submitDate_ = unit.date;
  submitDateValue_ = unit.date.empty() ? 0 : ParseSubmitDate(unit.date);
  for (ReportElement& element : unit.reports) {
    if (Progress) {
      Progress->ProcessMessages();
      Progress->CheckCancel();
    }
    if (element.structure->type == "planar") ApplyPlanar(unit, element, skip);
    else ApplyFixed(unit, element, &skip);
  }
  if (!skip) Task->SetBbhOptionFlag(unit.bbq, unit.id, unit.type, unit.shtag == "1");
  if (OnUnitLoaded) OnUnitLoaded(unit.bbq, unit.id, unit.name, upid, unit.type);
  counter_.Increment(false);
}

bool TRpLoadDataPackage::PassValue(Unit& unit, ReportElement& element, const PackageCell* entry,
                                   const std::string& cell, std::string* value) {
  Structure& s = *element.structure;
  // Named as the package names it: the cell she typed it in.
  const std::string place = s.name + "->" + (entry ? entry->name : cell);
  if (entry && entry->mapped < 0) {
    if (!value->empty()) NoteValue(unit, place, *value, entry->twice ? kNamedTwice : kNoSuchCell);
    return false;
  }
  const std::string& target = entry ? entry->target : cell;
  bool skip = false;
  if (OnValue) OnValue(unit.bbq, &skip, value, -1, target, s.name, unit.type, unit.id);
  if (skip || value->empty()) return !skip;
  // A value the cell cannot hold keeps the cell's old value, as on every other road in; a text
  // too long is cut on a whole character, as a workbook import cuts it.
  const model::TValueShape& shape = *s.ShapeOf(target);
  if (entry && !TypeCarries(entry->type, shape.type)) {
    NoteValue(unit, place, *value, TypeChanged(entry->type, shape.type));
    return false;
  }
  std::optional<std::string> kept = model::KeptStoredValue(shape, *value);
  if (!kept) {
    Note("单位" + unit.id + ":" + model::CellValueMessage(shape.type, place, *value));
    return false;
  }
  if (*kept != *value) Note("单位" + unit.id + ":" + model::CutTextMessage(place, *value, *kept));
  *value = std::move(*kept);
  return true;
}

void TRpLoadDataPackage::NoteValue(const Unit& unit, const std::string& place, const std::string& value,
                                   const std::string& reason) {
  Note("单位" + unit.id + ":表元:" + place + "的值:" + value + reason);
}

void TRpLoadDataPackage::ApplyFixed(Unit& unit, ReportElement& element, bool* skipUnit) {
  Structure& s = *element.structure;
  model::IReport& report = *s.report;
  core::Ref<model::IReportData> data = report.getData();
  if (!data) return;
  bool exists = data->seekBbh(unit.bbq, unit.id, unit.type);
  bool xxb = s.type == "xxb";
  if (xxb && exists && !*skipUnit) {
    if (AskInfoRowAgain && OnInfoRowQuestion) {
      InfoRowAnswer = true;
      OnInfoRowQuestion(unit.id, unit.name, &InfoRowAnswer, &AskInfoRowAgain);
    }
    *skipUnit = !InfoRowAnswer;
  }
  if (*skipUnit) return;
  if (!exists) data->addBbh(unit.bbq, unit.id, unit.type, unit.name);
  if (xxb) data->setUpid(unit.upid);
  std::vector<std::string> fields;
  SplitPackageValues(element.values, &fields);
  size_t next = 0;
  auto field = [&]() { return next < fields.size() ? fields[next++] : std::string(); };
  if (s.hasCells) {
    for (const Structure::Cell& c : s.cells) {
      std::string value = field();
      if (PassValue(unit, element, &c, c.name, &value)) data->setStringByIndex(c.mapped, value);
    }
  } else {
    int count = report.getDataCellCount();
    for (int k = 0; k < count; ++k) {
      std::string value = field();
      if (report.IsBlobDataCell(k)) continue;
      std::string name = report.getDataCellInfoByIndex(k).name;
      if (PassValue(unit, element, nullptr, name, &value)) data->setStringByIndex(k, value);
    }
  }
  data->setOption(element.option);
  data->setShTag(element.shtag);
  if (xxb) {
    data->setStringByName("SUBMITDATE", unit.date);
    if (data->getUsername().empty()) data->setUsername(unit.name);
  }
  for (CellElement& cell : element.cells) ApplyCellElement(unit, element, cell, *data);
  if (OnReportLoaded) OnReportLoaded(report);
  if (!exists) data->post(true);
}

void TRpLoadDataPackage::ApplyCellElement(Unit& unit, ReportElement& element, CellElement& cell,
                                          model::IReportData& data) {
  Structure& s = *element.structure;
  model::IReport& report = *s.report;
  model::TRpDataCellInfo info;
  const std::string place = s.name + "->" + cell.name;
  const std::string shown = cell.fileCell ? GetAttr(cell.attrs, "filename", "") : cell.bytes;
  // The cell the content was written for, as the structure maps it.
  const PackageCell* entry = s.Entry(cell.name);
  const std::string target = entry ? entry->target : cell.name;
  if ((entry && entry->mapped < 0) || !report.getDataCellInfoByName(target, &info)) {
    if (!shown.empty()) NoteValue(unit, place, shown, entry && entry->twice ? kNamedTwice : kNoSuchCell);
    return;
  }
  if (!cell.fileCell) {
    // A memo's content passes as every value does: the cell's lock, type and length.
    if (PassValue(unit, element, entry, target, &cell.bytes)) data.setStringByName(target, cell.bytes);
    return;
  }
  if (!IsFileCellType(info.dataType)) {
    NoteValue(unit, place, shown, TypeChanged(cell.type, info.dataType));
    return;
  }
  std::string attrs = cell.attrs;
  for (const char* key : {"name", "length", "hascontent"})
    core::ExtractValue(&attrs, key, " ", "=");
  std::string stored = AttrsToStoredValue(attrs);
  data.setStringByName(target, stored);
  if (stored.empty()) return;
  core::Ref<model::IReportDraw> draw = report.getDraw();
  core::Ref<model::IContextCell> context = draw ? draw->getContextCellByName(target) : nullptr;
  if (!context) return;
  if (cell.length >= 0) context->setProperty("cellfilelength", std::to_string(cell.length));
  std::string detailField = context->getProperty("detailfield");
  std::string fileName = GetAttr(cell.attrs, "filename", "");
  if (detailField.empty() || fileName.empty()) return;
  std::string folder = vcl::IncludeTrailingPathDelimiter(Task->getTaskdir()) + "data\\temp\\";
  core::ForceDir(vcl::ExcludeTrailingPathDelimiter(folder));
  std::string ext = vcl::ExtractFileExt(fileName);
  std::string file =
      core::MakeUniqueFileName(folder, fileName.substr(0, fileName.size() - ext.size()), ext);
  // Without content the file comes by its own download, to this same place: the detail field
  // points there all the same, never at the sender's path.
  if (cell.hasContent && !cell.bytes.empty()) WriteFileCellContent(cell.bytes, *context, folder, file);
  data.setStringByName(detailField, "data\\temp\\" + vcl::ExtractFileName(file));
}

void TRpLoadDataPackage::StoreRowValues(Unit& unit, ReportElement& element,
                                        model::IReportData& data,
                                        const std::vector<std::string>& fields) {
  Structure& s = *element.structure;
  model::IReport& report = *s.report;
  size_t next = 0;
  auto field = [&]() { return next < fields.size() ? fields[next++] : std::string(); };
  if (!s.hasCells) {
    int count = report.getDataCellCount();
    for (int k = 0; k < count; ++k) {
      std::string value = field();
      if (PassValue(unit, element, nullptr, report.getDataCellInfoByIndex(k).name, &value))
        data.setStringByIndex(k, value);
    }
  } else {
    for (const Structure::Cell& c : s.cells) {
      std::string value = field();
      if (PassValue(unit, element, &c, c.name, &value)) data.setStringByName(c.field, value);
    }
  }
}

void TRpLoadDataPackage::ApplyPlanar(Unit& unit, ReportElement& element, bool skipUnit) {
  if (skipUnit) return;
  Structure& s = *element.structure;
  model::IReport& report = *s.report;
  core::Ref<model::IReportData2> data = report.getData2();
  if (!data) return;
  bool summary = unit.type == "9";
  int gatherType = report.GetD2GatherType();
  bool exists = data->seekBbh(unit.bbq, unit.id, unit.type);
  if (summary && (gatherType == 1 || gatherType == 2)) exists = false;
  if (exists) {
    int mode = ExistingRowsMode;
    if (AskExistingRows && OnExistingRows) OnExistingRows(unit.bbq, &AskExistingRows, &mode, report, *data);
    if (mode == 2) return;
    if (mode == 1) data->clear();
  }
  bool keyUnique = UpperAscii(report.getProperty("D2KeyUnique")) == "TRUE";
  size_t cellCount = s.hasCells ? s.cells.size() : static_cast<size_t>(report.getDataCellCount());
  std::vector<std::string> fields;
  for (const std::string& row : element.rows) {
    bool appended = false;
    try {
      appended = data->AppendRow(unit.bbq, unit.id, unit.type);
    } catch (const core::Exception&) {
      appended = false;
    }
    if (!appended) continue;
    try {
      SplitPackageValues(row, &fields);
      StoreRowValues(unit, element, *data, fields);
      auto tail = [&](size_t i) { return cellCount + i < fields.size() ? fields[cellCount + i] : std::string(); };
      data->setShTag(tail(0));
      std::string total = tail(1);
      data->setHjTag(total.empty() ? "0" : total);
      data->setOption(tail(2));
      if (OnReportLoaded) OnReportLoaded(report);
      data->post(!(summary && keyUnique && gatherType == 1));
    } catch (const core::Exception&) {
      data->delete_();
    }
  }
}

}  // namespace tw::server
