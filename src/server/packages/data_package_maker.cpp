/*
 * Turns a task's reports and units into one package text of head, structure and data, sent through
 * a sink that is either the raw stream or a compressor. SaveToStream drives it: the structure pass
 * fixes which reports and cells take part and stores them as layouts, and the data pass walks the
 * units and writes a report element per layout. Structure must therefore come before data, because
 * cell positions in a row have meaning only through the stored layouts. Text gathers in one buffer
 * that is flushed in blocks, while the hooks can filter or change reports, units, rows and values
 * on the way.
 */
#include "server/packages/data_package_maker.h"

#include <cmath>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/file_zip.h"
#include "core/iterator.h"
#include "core/key_value.h"
#include "core/progress.h"
#include "core/zlib_stream.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/defs/task_vocabulary.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/window.h"
#include "server/packages/data_package_format.h"
#include "ui/dialogs/choice_box.h"

namespace tw::server {
namespace {

// Threshold, not a hard cap: the buffer is checked after each report and each unit, so a single
// large report can grow well past 1 MiB before it is flushed.
constexpr size_t kFlushBytes = 1 << 20;

bool IsFileCellType(char type) { return type == 'A' || type == 'G'; }

// Setting bit 0x20 folds ASCII capitals to lower case, so "ERR", "Err" and "err" all match, while
// a longer text such as "error" fails the size test.
bool IsErrText(const std::string& value) {
  return value.size() == 3 && (value[0] | 0x20) == 'e' && (value[1] | 0x20) == 'r' &&
         (value[2] | 0x20) == 'r';
}

// The largest file kept in the package, in megabytes: the cell's "maxinpkgsize", else by kind.
double MaxInPackageMb(model::ICell& cell, char type) {
  // The property counts only when the whole text parses as a number: "0.25" gives 0.25, but "2MB"
  // stops at the M and falls back to the default for the cell type.
  std::string text = cell.getProperty("maxinpkgsize");
  char* end = nullptr;
  double mb = text.empty() ? 0 : std::strtod(text.c_str(), &end);
  if (!text.empty() && end && *end == '\0') return mb;
  return type == 'G' ? 0.5 : type == 'A' ? 1 : 5;
}

// Removes a lone lead byte at the end of a text (half of a double-byte character).
void DropHalfCharacter(std::string* value) {
  // The walk has to start at the front, since a trail byte can have a value in the lead-byte range
  // and the last byte alone does not tell which it is. With B0 A1 B0 the first pair is stepped
  // over, the third byte is a lead without a partner, and it is dropped.
  size_t i = 0;
  while (i < value->size()) {
    if (text::IsLeadByte(static_cast<unsigned char>((*value)[i]))) {
      if (i + 1 >= value->size()) {
        value->pop_back();
        return;
      }
      i += 2;
    } else {
      ++i;
    }
  }
}

}  // namespace

TRpMakeDataPackage::TRpMakeDataPackage() : counter_("已经导出%d户") {}

TRpMakeDataPackage::~TRpMakeDataPackage() = default;

void TRpMakeDataPackage::SaveToFile(const std::string& fileName) {
  // Set anew from the file name on each call, so a value the caller assigned to StructureOnly
  // beforehand does not survive.
  StructureOnly = IsStructureFileName(fileName);
  core::WriteWholeFile(fileName, [this](vcl::TFileStream& file) { SaveToStream(file); });
}

void TRpMakeDataPackage::SaveToStream(vcl::TStream& stream) {
  if (!Task) throw core::Exception("task is nil!");
  counter_.SetProgress(Progress);
  // Counters and layouts start over for each package; WriteStructure appends to layouts_, so
  // without the clear a second run would write each report twice.
  counter_.Reset();
  packedCount_ = 0;
  layouts_.clear();
  std::unique_ptr<core::TZCompressionStream> zip;
  std::string out;
  // The sinks capture locals of this method by reference, so they are valid only while it runs;
  // sink_ is emptied at the end for that reason.
  sink_ = [&stream](std::string_view bytes) {
    stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  };
  // Here the compressor is in place before the head is written, so the head is compressed too.
  if (StructureOnly) {
    zip = std::make_unique<core::TZCompressionStream>(stream);
    sink_ = [&zip](std::string_view bytes) {
      zip->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    };
  }
  WriteHead(&out);
  if (!StructureOnly && Zip) {
    // The head must reach the stream before the sink is switched. It stays plain text that way,
    // and a reader can learn from its format line whether the rest is compressed.
    Flush(&out);
    zip = std::make_unique<core::TZCompressionStream>(stream);
    sink_ = [&zip](std::string_view bytes) {
      zip->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    };
  }
  WriteStructure(&out);
  WriteData(&out);
  Flush(&out);
  // The last text has to be flushed into the compressor before Finish, which completes the
  // compressed data while the target stream is still there.
  if (zip) zip->Finish();
  zip.reset();
  sink_ = nullptr;
  // Checked only after everything has been written, so the stream already holds a package without
  // units when this throws; SaveToFile relies on the exception to keep the older file.
  if (packedCount_ == 0) throw core::Exception("没有数据被打包!");
}

void TRpMakeDataPackage::Flush(std::string* out) {
  if (out->empty()) return;
  // Needs a sink, so it may be called only while SaveToStream is running.
  sink_(*out);
  out->clear();
}

void TRpMakeDataPackage::GetTaskHead(std::string* text) {
  *text += PackageKeyLine("guid", Task->getGuid());
  *text += PackageKeyLine("majorVersion", Task->getMajorVersion());
  *text += PackageKeyLine("userid", Task->getRegId());
  *text += PackageKeyLine("username", Task->getRegName());
  *text += PackageKeyLine("upid", Task->getRegUpid());
  *text += PackageKeyLine("caption", Task->getCaption());
  *text += PackageKeyLine("bbq", Task->getCurrentBbq());
}

void TRpMakeDataPackage::GetSeparateCellFiles(std::vector<std::string>* list) const {
  if (list) list->insert(list->end(), separateFiles_.begin(), separateFiles_.end());
}

void TRpMakeDataPackage::WriteHead(std::string* out) {
  *out += "<head>\r\n";
  *out += PackageKeyLine("ID", kDataPackageId);
  *out += PackageKeyLine("version", kDataPackageVersion);
  *out += PackageKeyLine("format", Zip ? "zip" : "txt");
  // A virtual call: a derived class can replace the task's key lines while the lines around them
  // stay the same.
  GetTaskHead(out);
  *out += PackageKeyLine("bbhcount", std::to_string(PresetUnitCount));
  if (OnHead) {
    std::string extra;
    OnHead(*this, &extra);
    if (!extra.empty()) {
      *out += extra;
      // Hook text without a closing CR LF gets one, so that the end tag starts on its own line;
      // "a=1" becomes "a=1" plus CR LF.
      if (extra.size() < 2 || extra.compare(extra.size() - 2, 2, "\r\n") != 0) *out += "\r\n";
    }
  }
  *out += "</head>\r\n";
}

void TRpMakeDataPackage::WriteStructure(std::string* out) {
  *out += "<structure>\r\n";
  int count = Task->getReportCount();
  for (int i = 0; i < count; ++i) {
    core::Ref<model::IReport> report = Task->getReportbyIndex(i);
    // A missing or filtered report gets no layout, which keeps it out of the data block of every
    // unit as well.
    if (!report) continue;
    bool skip = false;
    if (OnReportFilter) OnReportFilter(*this, *report, &skip);
    if (skip) continue;
    ReportLayout layout;
    layout.report = report;
    *out += "<report name=" + report->getName() + " type=" + report->getType() + ">\r\n";
    *out += PackageKeyLine("hash", report->getStructureHash());
    std::string cells;
    int cellCount = report->getDataCellCount();
    for (int k = 0; k < cellCount; ++k) {
      model::TRpDataCellInfo info = report->getDataCellInfoByIndex(k);
      if (k) cells += ',';
      // An entry is name/type/length/id, for example "B2/N/12/7", with commas between entries. The
      // position in layout.cells equals the report's data cell index, and the writers later pass
      // it straight to the data interfaces.
      cells += info.name + "/" + std::string(1, info.dataType) + "/" +
               std::to_string(info.dataLen) + "/" + std::to_string(info.id);
      layout.cells.push_back(std::move(info));
    }
    *out += "cells=" + cells + "\r\n</report>\r\n";
    layouts_.push_back(std::move(layout));
  }
  *out += "</structure>\r\n";
}

void TRpMakeDataPackage::WriteData(std::string* out) {
  // The period is read once, so all units of the package are looked up and labelled with the same
  // one.
  bbq_ = Task->getCurrentBbq();
  for (ReportLayout& layout : layouts_) layout.gather = layout.report->IsGatherReport2();
  *out += "<data>\r\n";
  while (Units && Units->HasNext()) {
    // The cast is unchecked: the iterator must yield pointers to model::TBbh.
    auto* unit = static_cast<model::TBbh*>(Units->Next());
    if (!unit) continue;
    WriteUnit(out, *unit);
    // Counts each unit visited, including those WriteUnit leaves out; packedCount_ counts only the
    // units written.
    counter_.Increment(false);
    if (out->size() >= kFlushBytes) Flush(out);
  }
  *out += "</data>\r\n";
}

bool TRpMakeDataPackage::PassesAudit(model::IReportData& xxb, const model::TBbh& unit) {
  // Missing flags count as '0'. A text starting "10" passes while the task's uploadCheckInfoAudit
  // is off and fails when it is on; "11" passes either way.
  std::string option = xxb.getAllReportShTag();
  char first = option.empty() ? '0' : option[0];
  char second = option.size() < 2 ? '0' : option[1];
  if (first == '1' && (!Task->getPropertyBool("uploadCheckInfoAudit") || second == '1'))
    return true;
  if (AuditMode >= 2) return true;
  std::string name = xxb.getUsername();
  if (AuditMode <= 0)
    throw core::Exception("用户：" + unit.id + "(" + name + ")的数据没有通过审核，上报中止！");
  // Once the user has ticked not to be asked again, the last answer decides for the remaining
  // unaudited units.
  if (!AskOnAudit) return AuditAnswer;
  int answer = ui::ShowChoiceBox("用户：" + unit.id + "(" + name + ")的数据没有通过审核，是否上报此用户的数据？",
                                 "请确定", "以后不再询问", "上报\r\n忽略此户\r\n中止",
                                 win::GetActiveWindow());
  // Cancelling throws, which ends the whole package and not just this unit.
  if (ui::ChoiceCancelled(answer, 4)) throw core::Exception("");
  AuditAnswer = (answer & 1) != 0;
  if (answer & ui::kChoiceCheck1) AskOnAudit = false;
  return AuditAnswer;
}

void TRpMakeDataPackage::WriteUnit(std::string* out, const model::TBbh& unit) {
  core::Ref<model::IReport> xxbReport = Task->getXxb();
  if (!xxbReport) return;
  core::Ref<model::IReportData> xxb = xxbReport->getData();
  // The seek also positions xxb on the unit's row; the audit test and the name, option and upid
  // reads below all depend on that position.
  if (!xxb || !xxb->seekBbh(bbq_, unit.id, unit.type_)) return;
  if (!PassesAudit(*xxb, unit)) return;
  std::string option = xxb->getOption();
  unitName_ = xxb->getUsername();
  std::string upid = xxb->getUpid();
  bool skip = false;
  if (OnUnit) OnUnit(*this, unit.id, unitName_, bbq_, unit.type_, upid, &skip);
  if (skip) return;
  if (Progress) Progress->AddLog("正在打包报表户:" + unitName_ + "(" + unit.id + ").......");
  // Counted only after the lookup, the audit and the hook have let the unit through, so a package
  // whose units were all skipped ends in the "no data" exception.
  ++packedCount_;
  std::string attrs;
  AddPackageAttr(&attrs, "id", unit.id);
  AddPackageAttr(&attrs, "name", unitName_);
  AddPackageAttr(&attrs, "bbq", bbq_);
  AddPackageAttr(&attrs, "type", unit.type_);
  AddPackageAttr(&attrs, "upid", upid);
  // The first two characters of the option become separate attributes, each "0" when absent: "1"
  // gives shtag 1 and shtag2 0.
  AddPackageAttr(&attrs, "shtag", option.empty() ? "0" : option.substr(0, 1));
  AddPackageAttr(&attrs, "shtag2", option.size() < 2 ? "0" : option.substr(1, 1));
  *out += "<user" + attrs + ">\r\n";
  for (ReportLayout& layout : layouts_) {
    if (Progress)
      Progress->AddLog("正在打包报表户:" + unitName_ + "(" + unit.id + ")的报表" +
                       layout.report->getName() + ".......");
    if (layout.report->isReport2()) WritePlanarReport(out, layout, unit);
    else WriteFixedReport(out, layout, unit);
    if (out->size() >= kFlushBytes) Flush(out);
  }
  *out += "</user>\r\n";
  if (Progress) Progress->AddLog("报表户:" + unitName_ + "(" + unit.id + ")打包完成");
}

std::string TRpMakeDataPackage::ReadValue(model::IReportData& data, ReportLayout& layout,
                                          int index, const model::TBbh& unit, bool fixed) {
  const model::TRpDataCellInfo& info = layout.cells[index];
  std::string value = fixed && UseDisplayValues ? data.getCellValueByIndex(index)
                                                : data.getStringByIndex(index);
  if (info.dataType == 'C') {
    // Trimming comes before the length test, so a text one byte over the limit still passes if
    // that byte is half a character. The length is measured in bytes.
    DropHalfCharacter(&value);
    if (static_cast<int>(value.size()) > info.dataLen)
      throw core::Exception("在读取" + unit.id + "户的" + layout.report->getName() + "表的" +
                            info.name + "表元的数据时，发现它的长度大于" +
                            std::to_string(info.dataLen) + "个字符");
  }
  if (OnCellValue)
    OnCellValue(*this, unit.id, unit.type_, layout.report->getName(), info.name, index, &value, bbq_);
  // Runs after the hook, so an error text that the hook puts into a numeric cell is blanked as
  // well.
  if ((info.dataType == 'N' || info.dataType == 'I') && IsErrText(value)) value.clear();
  return value;
}

bool TRpMakeDataPackage::IsHidden(model::IReport& report, const std::string& cell) {
  if (!SkipHiddenCells) return false;
  // A report without a drawing, or a cell the drawing does not know, counts as visible.
  core::Ref<model::IReportDraw> draw = report.getDraw();
  core::Ref<model::IContextCell> context = draw ? draw->getContextCellByName(cell) : nullptr;
  return context && context->IsHiddenByExp();
}

void TRpMakeDataPackage::WriteFixedReport(std::string* out, ReportLayout& layout,
                                          const model::TBbh& unit) {
  if (Progress) Progress->CheckCancel();
  model::IReport& report = *layout.report;
  core::Ref<model::IReportData> data = report.getData();
  bool hasRow = data && data->seekBbh(bbq_, unit.id, unit.type_);
  std::string attrs = "name=" + report.getName() + " type=" + report.getType();
  if (hasRow) attrs += " shtag=" + data->getShTag();
  if (OnAttributes) OnAttributes(*this, report, &attrs, "report");
  *out += "<report " + attrs + ">\r\n";
  std::vector<int> blobs;
  std::string line;
  for (int k = 0; k < static_cast<int>(layout.cells.size()); ++k) {
    std::string value;
    // A blob cell still adds an empty value to the line, keeping later values in their positions;
    // its content follows as a cell element of its own. A unit without a row gets a line of empty
    // values, since readers take one line after the tag of a fixed report.
    if (report.IsBlobDataCell(k)) blobs.push_back(k);
    else if (hasRow && !IsHidden(report, layout.cells[k].name))
      value = ReadValue(*data, layout, k, unit, true);
    AppendPackageValue(&line, value);
  }
  *out += line + "\r\n";
  if (hasRow) {
    for (int k : blobs) {
      if (IsFileCellType(layout.cells[k].dataType)) WriteFileCell(out, layout, k, *data, unit);
      else WriteMemoCell(out, layout, k, *data);
    }
  }
  *out += "</report>\r\n";
}

void TRpMakeDataPackage::WritePlanarReport(std::string* out, ReportLayout& layout,
                                           const model::TBbh& unit) {
  if (Progress) Progress->CheckCancel();
  model::IReport& report = *layout.report;
  core::Ref<model::IReportData2> data = report.getData2();
  bool withTotalRow = report.HasHjRow();
  std::string attrs = "name=" + report.getName() + " type=" + report.getType();
  if (OnAttributes) OnAttributes(*this, report, &attrs, "report");
  *out += "<report " + attrs + ">\r\n";
  if (data) {
    // Type "9" units of gather reports are positioned on the unit and then stepped with next();
    // other units are found and continued by key. Starting and advancing must use the same way.
    bool walkUnit = unit.type_ == "9" && layout.gather;
    std::string key = Task->MakeBbhKey(bbq_, unit.id, unit.type_);
    bool more = walkUnit ? (data->seekBbh(bbq_, unit.id, unit.type_, true) && data->First())
                         : data->Seek(key);
    while (more) {
      if (Progress) Progress->CheckCancel();
      std::string total = data->getHjTag();
      // Total rows, tagged "1", are left out when the report has no total row.
      bool skip = total == "1" && !withTotalRow;
      if (!skip && OnRow) OnRow(*this, report, &skip, *data);
      if (!skip) {
        std::string line;
        for (int k = 0; k < static_cast<int>(layout.cells.size()); ++k)
          AppendPackageValue(&line, ReadValue(*data, layout, k, unit, false));
        // Three tags close each row after the cell values: the audit tag, the total tag and the
        // option.
        line += data->getShTag() + "," + total + "," + data->getOption() + "\r\n";
        *out += line;
      }
      more = walkUnit ? data->next() : data->SeekNext(key);
    }
  }
  *out += "</report>\r\n";
}

void TRpMakeDataPackage::WriteMemoCell(std::string* out, ReportLayout& layout, int index,
                                       model::IReportData& data) {
  const model::TRpDataCellInfo& info = layout.cells[index];
  // The raw text is used, without ReadValue's length check or value hook. Its byte count goes into
  // the tag, so a reader can take content that itself contains line breaks.
  std::string value = data.getStringByIndex(index);
  if (value.empty() || IsHidden(*layout.report, info.name)) return;
  *out += "<cell name=" + info.name + " length=" + std::to_string(value.size()) + ">\r\n";
  *out += value + "\r\n</cell>\r\n";
}

void TRpMakeDataPackage::WriteFileCell(std::string* out, ReportLayout& layout, int index,
                                       model::IReportData& data, const model::TBbh& unit) {
  const model::TRpDataCellInfo& info = layout.cells[index];
  core::Ref<model::IReportDraw> draw = layout.report->getDraw();
  core::Ref<model::IContextCell> cell = draw ? draw->getContextCellByName(info.name) : nullptr;
  if (!cell) return;
  // The detailfield property names the data field that holds the file's name; without it the cell
  // is left out.
  std::string detailField = cell->getProperty("detailfield");
  if (detailField.empty() || IsHidden(*layout.report, info.name)) return;
  std::string stored = StoredValueToAttrs(data.getStringByIndex(index));
  std::string fileName = data.getStringByName(detailField);
  std::string fullName = vcl::IncludeTrailingPathDelimiter(Task->getTaskdir()) + fileName;
  std::string archive;
  std::string source = fullName;
  if (cell->getPropertyBool("zip") && !fileName.empty()) {
    // The file is packed into a separate archive that serves only as the source to read; it is
    // deleted right after reading, whether or not the read succeeded.
    archive = core::ZipFileTo(fullName, "");
    source = archive;
  }
  std::string bytes;
  bool opened = !fileName.empty() && !source.empty() && vcl::TryReadFileBytes(source, &bytes);
  if (!archive.empty()) vcl::DeleteFile(archive);
  // True when file bytes and stored attributes are both present or both absent. With neither, the
  // element says hascontent=true with length 0 and no bytes follow.
  bool hasContent = (opened && !bytes.empty()) == !stored.empty();
  int64_t length = opened ? static_cast<int64_t>(bytes.size()) : 0;
  std::string recorded = cell->getProperty("cellfilelength");
  // The limit applies to the bytes as read, after any zipping. With the default of 1 MB for type
  // A, a file of 2000000 bytes exceeds 1048576: the element keeps length=2000000 with
  // hascontent=false, and a record for fetching the file separately is added.
  if (hasContent && !KeepAllFilesInPackage &&
      static_cast<double>(bytes.size()) > MaxInPackageMb(*cell, info.dataType) * 1024 * 1024) {
    hasContent = false;
    model::TDownCellFileParam param;
    param.taskid = !TaskIdText.empty() ? TaskIdText
                                       : Task->getGuid() + "." + Task->getMajorVersion();
    param.bbq = bbq_;
    param.userid = unit.id;
    param.btype = unit.type_;
    param.rpt = layout.report->getName();
    param.fieldname = detailField;
    param.to_fn = vcl::ExtractFileName(fileName);
    separateFiles_.push_back(model::DownCellFileParamToText(param));
  } else if (!hasContent && !recorded.empty()) {
    // With no content to write, the length noted in the cell's property replaces the measured one.
    // A file left out for its size does not come here and keeps its real length.
    length = std::llround(std::strtod(recorded.c_str(), nullptr));
  }
  *out += "<cell name=" + info.name + " length=" + std::to_string(length) +
          stored + " hascontent=" + (hasContent ? "true" : "false") +
          ">\r\n";
  if (hasContent) {
    *out += bytes;
    if (!stored.empty()) *out += "\r\n";
  }
  *out += "</cell>\r\n";
}

}  // namespace tw::server
