/*
 * Fetches code groups from the active server and keeps them in memory, so that later reads need no
 * request. The sender downloads into temporary files and reports trouble through a failed mark
 * instead of exceptions. The manager first loads the group names, then downloads a group's content
 * when its lines are asked for, and parses the file into a structure part and content lines.
 * GetServerCodeMgr loads the names on access, while registration at start-up does not. Names are
 * compared without regard to case.
 */
#include "server/server_codes.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "core/critical_section.h"
#include "core/string_map.h"
#include "core/work_folders.h"
#include "platform/vcl/file_stream.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_list.h"
#include "server/rp_server.h"
#include "server/server_connection.h"

namespace tw::server {
namespace {

constexpr const char* kCodesPath = "client/listcodes.do";

std::atomic<bool> quietDownload{false};

// Hides the progress display again however the download ends.
struct ProgressShown {
  // Remembers what the constructor decided, so a change of the quiet flag during the download
  // cannot leave the display open or hide one that was not shown here.
  bool shown;
  explicit ProgressShown(const std::string& text) : shown(!IsQuietCodeDownload()) {
    if (shown) ShowConnectingProgress(text);
  }
  ~ProgressShown() {
    if (shown) HideConnectingProgress();
  }
};

// Deletes a temporary file however the work on it ends.
struct TempFile {
  std::string name = core::getTempFileName(".tmp");
  ~TempFile() { vcl::DeleteFile(name); }
};

}  // namespace

bool IsQuietCodeDownload() { return quietDownload.load(); }
// Returns the former value, so a caller can restore it afterwards.
bool SetQuietCodeDownload(bool quiet) { return quietDownload.exchange(quiet); }

// Returns whether the connection differs from the one set before. Comparing pointers is not
// enough, because the same object may have been edited in place, for instance with a new password.
// Its content is therefore compared with the copy in previous_, which exists whenever connection_
// is not null.
bool TConnctionRequst::SetConnection(const TServerConnection* connection) {
  bool changed = connection != connection_ ||
                 (connection && !connection->SameAs(previous_.get()));
  connection_ = connection;
  address_ = connection ? connection->Url : std::string();
  userId_ = connection ? connection->UserId : std::string();
  password_ = connection ? connection->Password : std::string();
  previous_ = connection ? std::make_unique<TServerConnection>(*connection) : nullptr;
  return changed;
}

// Leaves the group in fileName or no file at all, and sets failed_. Standard exceptions do not get
// out, so callers check Failed or the file.
void TConnctionRequst::DownloadCodeGroup(std::string_view name, std::string_view fileName,
                                         std::string_view topCode, bool includeSelf,
                                         bool recursive) {
  char text[512];
  // The name is a view without a closing zero, hence the explicit length. A long name is cut to
  // fit the 512 bytes.
  std::snprintf(text, sizeof text, "正在下载代码组:%.*s......", static_cast<int>(name.size()),
                name.data());
  ProgressShown progress(text);
  // ListCodes writes nothing for an empty answer, so an old file would pass for the result of this
  // download.
  vcl::DeleteFile(fileName);
  try {
    if (!server_) throw std::runtime_error("no server");
    server_->ListCodes(kCodesPath, userId_, password_, "list", name, true, topCode, includeSelf,
                       recursive, true, fileName);
    failed_ = false;
  } catch (const std::exception&) {
    failed_ = true;
    vcl::DeleteFile(fileName);
  }
}

// Appends the group names to the caller's list. If no file was written, the list stays unchanged;
// failed_ tells whether that was an error or an empty answer.
void TConnctionRequst::ListCodeGroups(std::vector<std::string>* names) {
  TempFile file;
  ProgressShown progress("正在下载代码组名字列表......");
  try {
    if (!server_) throw std::runtime_error("no server");
    server_->ListCodes(kCodesPath, userId_, password_, "listall", "", false, "", false, false,
                       false, file.name);
    failed_ = false;
  } catch (const std::exception&) {
    failed_ = true;
  }
  if (!vcl::FileExists(file.name)) return;
  vcl::TStringList list;
  list.LoadFromFile(file.name);
  for (int i = 0; i < list.Count(); ++i) names->push_back(list[i]);
}

// One sender serves all callers. The active connection is set again at each call, so a switch of
// server takes effect at the next use.
TConnctionRequst& GetConnctionRequst() {
  static TConnctionRequst sender;
  sender.SetConnection(GetServerConnectionMgr().Active);
  return sender;
}

TServerCodeInfo::TServerCodeInfo() : struct_(std::make_unique<core::TStringMap>("\r\n", "=")) {}
TServerCodeInfo::~TServerCodeInfo() = default;

void TServerCodeInfo::Clear() {
  struct_->clear();
  lines_.clear();
}

bool TServerCodeInfo::IsNewStyle() const { return struct_->getValueDef("style", "") == "new"; }

// Replaces the content with the struct and content blocks of the stream and ignores lines outside
// them.
void TServerCodeInfo::LoadFromStream(vcl::TStream& stream) {
  Clear();
  vcl::TStringList text;
  text.LoadFromStream(stream);
  int i = 0;
  // Hands over the lines up to the closing tag, built from the opening one: "<struct>" gives
  // "</struct>". It leaves i on the closing line, which the outer loop steps over; without a
  // closing tag it reads to the end.
  auto block = [&](const std::string& open, const auto& take) {
    std::string closing = "</" + open.substr(1);
    for (++i; i < text.Count() && text[i] != closing; ++i) take(text[i]);
  };
  for (; i < text.Count(); ++i) {
    const std::string& line = text[i];
    if (line == "<struct>") block(line, [&](const std::string& l) { struct_->mergeStr(l); });
    else if (line == "<content>") block(line, [&](const std::string& l) { lines_.push_back(l); });
  }
  // Old style lists get their column header as first line: "id-name" becomes "id", a tab and
  // "name". The line is added even when structDef is missing.
  if (!IsNewStyle()) {
    std::string header = struct_->getValueDef("structDef", "");
    for (char& c : header)
      if (c == '-') c = '\t';
    lines_.insert(lines_.begin(), header);
  }
}

TServerCodeMgr::TServerCodeMgr(TConnctionRequst* sender)
    : TMyInterfacedObject(true), sender_(sender),
      lock_(std::make_unique<core::TCriticalSection>()) {}

TServerCodeMgr::~TServerCodeMgr() = default;

TConnctionRequst& TServerCodeMgr::Sender() {
  return sender_ ? *sender_ : GetConnctionRequst();
}

// Loads the group names once, under the lock. loaded_ is set only after success, so a missing
// server or a failed request leads to another try at the next call.
void TServerCodeMgr::EnsureLoaded() {
  std::lock_guard<core::TCriticalSection> guard(*lock_);
  if (loaded_) return;
  if (loadingThread_ == std::this_thread::get_id()) {
    // Re-entered from the message pump of the running catalogue request.
    usleep(50000);
    return;
  }
  // Before a server is set there is nothing to ask; the first use after it loads.
  if (!Sender().Server()) return;
  loadingThread_ = std::this_thread::get_id();
  std::vector<std::string> fresh;
  Sender().ListCodeGroups(&fresh);
  if (Sender().Failed()) {
    // A failed load is asked again at the next use, so a server that was down at first does
    // not leave the catalogue empty for the whole process.
    loadingThread_ = std::thread::id();
    return;
  }
  std::vector<Entry> kept;
  // Known groups keep their entry and the codes already downloaded; groups the server no longer
  // lists are dropped.
  for (const std::string& name : fresh) {
    auto old = std::find_if(names_.begin(), names_.end(),
                            [&](const Entry& e) { return text::AnsiSameText(e.name, name); });
    if (old != names_.end()) kept.push_back(std::move(*old));
    else kept.push_back(Entry{name, nullptr});
  }
  names_ = std::move(kept);
  loadingThread_ = std::thread::id();
  loaded_ = true;
}

int TServerCodeMgr::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (text::AnsiSameText(names_[i].name, name)) return static_cast<int>(i);
  return -1;
}

// Null means an unknown group. For a known one an empty info is created but nothing is downloaded,
// and the entry keeps ownership.
TServerCodeInfo* TServerCodeMgr::FindCodeInfo(std::string_view name) {
  int index = IndexOf(name);
  if (index < 0) return nullptr;
  Entry& entry = names_[index];
  if (!entry.info) entry.info = std::make_unique<TServerCodeInfo>();
  return entry.info.get();
}

void TServerCodeMgr::Download(Entry& entry, const core::TStringMap* options) {
  std::string topCode = options ? options->getValueDef("code.topcode", "") : std::string();
  // Without options the top code is not included; with options it is, unless code.notshowtopcode
  // is set.
  bool includeSelf = options ? !options->getBool("code.notshowtopcode", false) : false;
  TempFile file;
  Sender().DownloadCodeGroup(entry.name, file.name, topCode, includeSelf, true);
  // After a failed download the codes from before stay in place.
  if (!vcl::FileExists(file.name)) return;
  if (!entry.info) entry.info = std::make_unique<TServerCodeInfo>();
  vcl::TFileStream stream(file.name, vcl::fmOpenRead);
  entry.info->LoadFromStream(stream);
}

void TServerCodeMgr::GetCodeList(int index, std::vector<std::string>* lines, bool useCache,
                                 const core::TStringMap* options) {
  if (index < 0 || index >= Count()) return;  // the list stays as it is
  lines->clear();
  Entry& entry = names_[index];
  // Empty lines count as not loaded, which is how ClearCache forces a new download. If that fails,
  // the caller gets whatever the entry still holds.
  if (!useCache || !entry.info || entry.info->Lines().empty()) Download(entry, options);
  if (entry.info) *lines = entry.info->Lines();
}

void TServerCodeMgr::SaveCodeGroupToFile(std::string_view groupName, std::string_view fileName,
                                         bool useCached, const core::TStringMap& options) {
  EnsureLoaded();
  std::vector<std::string> lines;
  // An unknown group gives index -1, so the lines stay empty and an empty list is saved.
  GetCodeList(IndexOf(groupName), &lines, useCached, &options);
  vcl::TStringList list;
  for (const std::string& line : lines) list.Add(line);
  list.SaveToFile(fileName);
}

bool TServerCodeMgr::IsNewStyle(std::string_view groupName) {
  EnsureLoaded();
  TServerCodeInfo* info = FindCodeInfo(groupName);
  return info && info->IsNewStyle();
}

// An empty name clears the codes of all groups. The info objects remain, so pointers from
// FindCodeInfo stay valid.
void TServerCodeMgr::ClearCache(std::string_view groupName) {
  for (Entry& entry : names_)
    if (entry.info && (groupName.empty() || text::AnsiSameText(entry.name, groupName)))
      entry.info->Clear();
}

namespace {

TServerCodeMgr& TheServerCodeMgr() {
  static core::Ref<TServerCodeMgr> mgr(new TServerCodeMgr());
  return *mgr;
}

}  // namespace

TServerCodeMgr& GetServerCodeMgr() {
  TServerCodeMgr& mgr = TheServerCodeMgr();
  mgr.EnsureLoaded();
  return mgr;
}

void RegisterServerCodeMgr() {
  // Registered unloaded: at start-up no server is set yet.
  static core::Ref<TServerCodeMgr> mgr(&TheServerCodeMgr());
  model::SetServerCodeMgr(mgr);
}

}  // namespace tw::server
