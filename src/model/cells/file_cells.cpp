/*
 * Keeps the file behind picture, attachment and OLE cells, converts it to the cell's value text
 * and back, and draws it. For pictures and attachments SetFileInfoText takes a stored description
 * and TakeLocalCopy an editor's copy; both fill Info_, ValueText_ and PathText_, which AsString,
 * Draw and RequestFile read. A picture without its local copy asks the host for the file when it
 * is painted. OLE cells pack a file or an embedded document into a compressed value; Style_ picks
 * which, so their property text has to be read before their value.
 */
#include "model/cells/file_cells.h"

#include <cstdlib>
#include <optional>

#include "core/file_copy.h"
#include "core/file_funcs.h"
#include "core/key_value.h"
#include "core/zlib_stream.h"
#include "model/report/report.h"
#include "model/report/report_host.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_stream.h"
#include "platform/win/win.h"
#include "ui/draw/cell_text.h"
#include "ui/draw/picture_draw.h"
#include "ui/draw/ui_canvas.h"
#include "ui/ole/ole_container.h"

namespace tw::model {

namespace {

constexpr const char* kTempFolder = "data\\temp";

// One plain file name: no separator, drive or climbing part (GBK-aware).
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Steps by whole characters, because the second byte of a GBK character can equal the backslash
  // code. A bytewise search would refuse such a name although it holds no separator.
  for (size_t i = 0; i < name.size(); i += text::CharLengthAt(name, i)) {
    if (text::CharLengthAt(name, i) == 2) continue;
    const char c = name[i];
    if (c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

view::TRect Inflated(const view::TRect& rect, int by) {
  return {rect.Left - by, rect.Top - by, rect.Right + by, rect.Bottom + by};
}

// Null when the holder has no owner cell or the cell's report is not a TReport, so callers test
// the result before using it.
IReportHost* HostOf(const TDataCellImpl& holder) {
  TDataCell* cell = holder.Owner();
  auto* report = cell ? dynamic_cast<TReport*>(cell->Report()) : nullptr;
  return report ? &report->Host() : nullptr;
}

}  // namespace

// ---- value

std::string TFileCellImpl::TempFolder() const {
  // An empty answer means there is no task folder. Callers test for it before they build a path,
  // since a bare "\data\temp" would point at the drive's root.
  IReportHost* host = HostOf(*this);
  const std::string folder = host ? host->TaskFolder() : std::string();
  return folder.empty() ? std::string() : folder + "\\" + kTempFolder;
}

bool TFileCellImpl::LocalCopyExists() const {
  return !Info_.localCopyPath.empty() && vcl::FileExists(Info_.localCopyPath);
}

std::string TFileCellImpl::DescribeLocalCopy() const {
  std::string text;
  core::SetSepValue(&text, "filename", Info_.displayName, ";");
  core::SetSepValue(&text, "filesize", std::to_string(core::GetPathSize(Info_.localCopyPath)), ";");
  core::SetSepValue(&text, "zip", Attr().zip ? "true" : "false", ";");
  return text;
}

std::string TFileCellImpl::AsString() const {
  if (!HasFile()) return {};
  if (LocalCopyExists()) {
    // The local copy wins over the stored text: its size is read from disk on every call, so a
    // changed file shows up in the value. ValueText_ is mutable for this refresh.
    const std::string text = DescribeLocalCopy();
    if (text != ValueText_) ValueText_ = text;
  }
  return ValueText_;
}

void TFileCellImpl::SetAsString(const std::string& value) {
  if (!value.empty()) return;
  // Only a copy this cell keeps in its own folder is deleted.
  const std::string folder = TempFolder();
  // The prefix is compared with its closing backslash, so a sibling such as "data\temp2" does not
  // count as the cell's folder. This is settled before ClearInfo, while Info_ still holds the
  // path.
  const bool own = !folder.empty() && Info_.localCopyPath.rfind(folder + "\\", 0) == 0;
  Info_.ClearInfo(own);
  ValueText_.clear();
  PathText_ = Info_.extra;
}

void TFileCellImpl::SetFileInfoText(const std::string& text) {
  // The same text again changes nothing, so a path set by SetStoredPath or TakeLocalCopy survives
  // a reload of an equal description. A different text drops that path and derives a new one from
  // "filename".
  if (text == ValueText_) return;
  ValueText_ = text;
  Info_.ClearInfo(false);
  PathText_.clear();
  const std::string name = core::GetSepValue(text, "filename", ";");
  if (name.empty()) return;
  Info_.displayName = name;
  UseLocalName(name);
}

// The old path is cleared first, so a refused name leaves the cell without a local copy instead of
// with the previous one. The absolute path and the task-relative one are set together or not at
// all.
void TFileCellImpl::UseLocalName(const std::string& name) {
  Info_.localCopyPath.clear();
  Info_.extra.clear();
  PathText_.clear();
  const std::string folder = TempFolder();
  if (folder.empty() || !IsPlainName(name)) return;
  if (std::optional<std::string> path = text::ConfineName(folder, name)) {
    Info_.localCopyPath = *path;
    Info_.extra = std::string(kTempFolder) + "\\" + name;
    PathText_ = Info_.extra;
  }
}

void TFileCellImpl::SetStoredPath(const std::string& relative) {
  const std::string prefix = std::string(kTempFolder) + "\\";
  // Case does not matter in the folder part: "DATA\Temp\a.png" gives the name "a.png". Any other
  // path becomes an empty name, which UseLocalName refuses after clearing the old paths. The
  // display name and value text stay as they are.
  const bool inTemp = text::AnsiUpperCase(relative.substr(0, prefix.size())) == text::AnsiUpperCase(prefix);
  UseLocalName(inTemp ? relative.substr(prefix.size()) : std::string());
}

void TFileCellImpl::DetachFile() {
  Info_.ClearInfo(false);
  ValueText_.clear();
  PathText_.clear();
}

void TFileCellImpl::TakeLocalCopy(const std::string& source, const std::string& name,
                                  const std::string& localCopy) {
  Info_.ClearInfo(false);
  Info_.filePath = source;
  Info_.displayName = name;
  Info_.localCopyPath = localCopy;
  const size_t slash = localCopy.find_last_of('\\');
  Info_.extra = std::string(kTempFolder) + "\\" + (slash == std::string::npos ? localCopy : localCopy.substr(slash + 1));
  PathText_ = Info_.extra;
  // Comes last because DescribeLocalCopy reads the name and path just put into Info_. The display
  // name may differ from the copy's name: "a.png" kept as "a_0.png" still describes itself as
  // "a.png".
  ValueText_ = DescribeLocalCopy();
}

std::string TFileCellImpl::GetFileFieldName() const {
  TDataCell* cell = Owner();
  return std::string(1, GetDataType()) + "_" + (cell ? cell->GetIdText() : "0");
}

void TFileCellImpl::GetPropText(std::string& text) const {
  const TCellFileAttr& attr = Attr();
  if (attr.detailField.empty()) return;
  core::SetSepValue(&text, "detailfield", attr.detailField, "");
  core::SetSepValue(&text, "zip", attr.zip ? "true" : "false", "");
}

void TFileCellImpl::RequestFile() const {
  TDataCell* cell = Owner();
  auto* report = cell ? dynamic_cast<TReport*>(cell->Report()) : nullptr;
  // The stored relative path is the more exact request; the display name serves when no path was
  // accepted. Without a report or a file nothing is asked.
  if (report && HasFile()) report->Host().RequestCellFile(PathText_.empty() ? Info_.displayName : PathText_, report->Name);
}

// ---- drawing

bool TFileCellImpl::Draw(view::ICellCanvas& canvas, const view::TRect& rect, float, uint32_t) {
  const view::TRect inner = Inflated(rect, -1);
  if (HasFile()) {
    DrawFile(canvas, inner);
    return true;
  }
  IReportHost* host = HostOf(*this);
  auto* ui = dynamic_cast<view::TUiCanvas*>(&canvas);
  // The host's picture for empty cells needs a TUiCanvas. On another kind of canvas, or without
  // such a picture, the caption is drawn, worded for a picture (G) or an attachment.
  if (const win::Picture* empty = host ? host->GetEmptyCellPicture(GetDataType()) : nullptr; empty && ui) {
    view::DrawPicture(&ui->Canvas(), inner, empty, 0);
    return true;
  }
  view::DrawGreyCaption(canvas, inner, GetDataType() == 'G' ? "双击上传图片" : "双击上传附件");
  return true;
}

void TGraphicCell::DrawFile(view::ICellCanvas& canvas, const view::TRect& rect) {
  IReportHost* host = HostOf(*this);
  auto* ui = dynamic_cast<view::TUiCanvas*>(&canvas);
  // Stays null without a host, without a local copy, or when the host has no picture for the path;
  // the loading caption then stands in.
  const win::Picture* picture =
      host && LocalCopyExists() ? host->CachedCellPicture(FileInfo().localCopyPath) : nullptr;
  if (picture && ui) {
    view::DrawPicture(&ui->Canvas(), rect, picture, Rec_.dispStyle);
    return;
  }
  view::DrawGreyCaption(canvas, rect, "正在加载图片。。。");
  // Only a missing file is requested. One that is on disk but gave no picture is not fetched
  // again, and while the file is missing each paint repeats the request.
  if (!LocalCopyExists()) RequestFile();
}

void TAttachmentCell::DrawFile(view::ICellCanvas& canvas, const view::TRect& rect) {
  auto* ui = dynamic_cast<view::TUiCanvas*>(&canvas);
  if (!ui) {
    view::DrawGreyCaption(canvas, rect, FileInfo().displayName);
    return;
  }
  // The icon comes from the file type; no icon is read out of a file here.
  view::DrawFileIcon(ui->Canvas(), rect, FileInfo().displayName, false);
}

// ---- kinds

void TGraphicCell::SetPropText(std::string& text) {
  TTextKeepingImpl::SetPropText(text);
  Rec_.ReadSettings(text);
}

void TAttachmentCell::SetPropText(std::string& text) {
  TTextKeepingImpl::SetPropText(text);
  Attr_.ReadSettings(text);
}

std::unique_ptr<TDataCellImpl> TGraphicCell::NewInstance() const { return std::make_unique<TGraphicCell>(); }
std::unique_ptr<TDataCellImpl> TAttachmentCell::NewInstance() const {
  return std::make_unique<TAttachmentCell>();
}

// ---- OLE cells

TOLECell::TOLECell() {
  // The folder is looked up whenever File_ asks, not now: a cell under construction has no owner
  // yet, and HostOf would find no host.
  File_.SetFolderCallback([this] {
    IReportHost* host = HostOf(*this);
    const std::string folder = host ? host->TaskFolder() : std::string();
    return folder.empty() ? std::string() : folder + "\\olefile";
  });
}

// Defined here, where ole_container.h is included, because the header only forward-declares
// TOleContainer and unique_ptr needs the complete type to delete it.
TOLECell::~TOLECell() = default;

// Creates the container on first need, so cells that never hold or draw a document cost no window.
// IsEmpty and Clear test Container_ directly to avoid creating one just to look.
ui::TOleContainer& TOLECell::Container() const {
  if (!Container_) {
    Container_ = ui::TWindow::Make<ui::TOleContainer>(win::GetDesktopWindow());
    Container_->SetVisible(false);
  }
  return *Container_;
}

bool TOLECell::IsEmpty() const {
  return IsOleFile() ? const_cast<TOleFile&>(File_).IsFileMissing() : !Container_ || Container_->IsEmpty();
}

std::string TOLECell::AsString() const {
  if (IsEmpty()) return {};
  // A document no server can change keeps the value it came with, byte for byte.
  if (!IsOleFile() && !Stored_.empty()) return Stored_;
  vcl::TStringStream packed;
  {
    core::TZCompressionStream zip(packed);
    if (IsOleFile()) const_cast<TOleFile&>(File_).SaveToStream(zip);
    else Container().SaveToStream(zip);
    // Finish has to run before DataString is read, or the packed text could lack the end of the
    // compressed stream. The block also ends the compressor's life before that.
    zip.Finish();
  }
  return packed.DataString();
}

void TOLECell::Clear() {
  Stored_.clear();
  if (IsOleFile()) File_.DeleteLocalFile();
  else if (Container_) Container_->DestroyObject();
}

void TOLECell::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  try {
    vcl::TStringStream packed(value);
    core::TZDecompressionStream unzip(packed, core::kMaxInflatedBytes);
    vcl::TStringStream plain;
    char buffer[0x10000];
    for (int n; (n = unzip.Read(buffer, sizeof buffer)) > 0;) plain.Write(buffer, n);
    // Writing left the position at the end; the loaders read from the current position, so it goes
    // back to the start.
    plain.Seek(0, vcl::TSeekOrigin::soBeginning);
    if (IsOleFile()) {
      File_.LoadFromStream(plain);
    } else {
      Container().LoadFromStream(plain);
      // The original text is kept only after the load succeeded and produced a document, so
      // AsString can return it unchanged instead of packing it anew.
      Stored_ = Container().IsEmpty() ? std::string() : value;
    }
  } catch (const std::exception&) {
    Clear();  // damaged or oversized data leaves the cell empty
  }
}

void TOLECell::SetPropText(std::string& text) {
  TTextKeepingImpl::SetPropText(text);
  int format = 0;
  // A missing or unreadable number gives 0, not the previous format; the style is likewise
  // replaced on every read.
  DisplayFormat_ = core::LoadIntValue(text, "ole.displayFormat", &format) ? format : 0;
  Style_ = core::GetSepValue(text, "olestyle", "");
}

bool TOLECell::Draw(view::ICellCanvas& canvas, const view::TRect& rect, float, uint32_t) {
  const view::TRect inner = Inflated(rect, -3);
  auto* ui = dynamic_cast<view::TUiCanvas*>(&canvas);
  if (IsOleFile()) {
    if (File_.IsFileMissing() || !ui) view::DrawGreyCaption(canvas, inner, File_.DisplayText());
    else view::DrawFileIcon(ui->Canvas(), inner, File_.GetFileName(), false);
    return true;
  }
  // Without a TUiCanvas an embedded document draws nothing, as painting needs the canvas handle;
  // the cell still reports itself drawn.
  if (ui) Container().PaintContent(ui->Handle(), win::RECT{inner.Left, inner.Top, inner.Right, inner.Bottom});
  return true;
}

std::unique_ptr<TDataCellImpl> TOLECell::NewInstance() const { return std::make_unique<TOLECell>(); }

std::unique_ptr<TDataCellImpl> CreateSpecialDataCell(char letter) {
  // Each letter here is one of kSpecialDataCellLetters.
  if (letter == 'A') return std::make_unique<TAttachmentCell>();
  if (letter == 'G') return std::make_unique<TGraphicCell>();
  if (letter == 'X') return std::make_unique<TOLECell>();
  return nullptr;
}

std::string NextFreeFileName(const std::string& folder, const std::string& name) {
  const std::string ext = vcl::ExtractFileExt(name);
  const std::string base = folder + "\\" + name.substr(0, name.size() - ext.size());
  std::string numbering = base;
  int number = 0;
  // Only digits after the last underscore count as a number. An underscore in the folder part
  // cannot match, because the backslash before the name follows it.
  const size_t underscore = base.find_last_of('_');
  if (underscore != std::string::npos && underscore + 1 < base.size() &&
      base.find_first_not_of("0123456789", underscore + 1) == std::string::npos) {
    numbering = base.substr(0, underscore);
    number = std::atoi(base.c_str() + underscore + 1);
  }
  // The name itself is tried first. With "a.png" taken the next tries are "a_0.png" and "a_1.png";
  // with "a_3.png" taken, counting starts at 3, meets the same name again and goes on to
  // "a_4.png".
  std::string target = base + ext;
  while (vcl::FileExists(target)) target = numbering + "_" + std::to_string(number++) + ext;
  return target;
}

std::string StoredLocalCopy(const std::string& taskFolder, const std::string& description,
                            const std::string* detailPath) {
  if (taskFolder.empty()) return {};
  std::string name;
  // A given detail path decides alone: if it lies outside "data\temp" the answer is empty, with no
  // fallback to the description. The file itself need not exist.
  if (detailPath) {
    const std::string prefix = std::string(kTempFolder) + "\\";
    if (text::AnsiUpperCase(detailPath->substr(0, prefix.size())) != text::AnsiUpperCase(prefix)) return {};
    name = detailPath->substr(prefix.size());
  } else {
    name = core::GetSepValue(description, "filename", ";");
  }
  if (!IsPlainName(name)) return {};
  return text::ConfineName(taskFolder + "\\" + kTempFolder, name).value_or(std::string());
}

std::string CopyStoredFile(const std::string& taskFolder, const std::string& relative) {
  const std::string prefix = std::string(kTempFolder) + "\\";
  if (taskFolder.empty() || text::AnsiUpperCase(relative.substr(0, prefix.size())) != text::AnsiUpperCase(prefix))
    return {};
  const std::string name = relative.substr(prefix.size());
  const std::string folder = taskFolder + "\\" + kTempFolder;
  const std::optional<std::string> source = IsPlainName(name) ? text::ConfineName(folder, name) : std::nullopt;
  if (!source || !vcl::FileExists(*source)) return {};
  // The source exists under this very name, so the target is always a numbered one:
  // "data\temp\a.png" is copied to "data\temp\a_0.png" if that is free, and the two rows no longer
  // share a file.
  const std::string target = NextFreeFileName(folder, name);
  if (!core::CopyFileWithProgress(*source, target, nullptr, false, false, false)) return {};
  return prefix + vcl::ExtractFileName(target);
}

}  // namespace tw::model
