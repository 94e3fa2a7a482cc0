/*
 * Lists the code groups of a folder by name and turns a name into a loaded TCode only when
 * somebody asks for it. LoadFolder collects names from local files and server lists and sorts
 * them, which the binary search in findCode relies on. GetCodebyi does the loading: a local file
 * is preferred, otherwise the group is fetched through the server code manager into a temporary
 * buffer file that is read like a local one. The list owns the groups, so pointers handed out end
 * with Clear or the next LoadFolder.
 */
#include "model/defs/codes/code_dictionary.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "core/strfunc.h"
#include "model/defs/codes/code_text.h"
#include "model/defs/codes/server_code_mgr.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_list.h"

namespace tw::model {
namespace {

// The group's file of that extension inside the folder; nothing for a name that would leave it.
std::optional<std::string> GroupFile(std::string_view folder, std::string_view name,
                                     std::string_view ext) {
  return text::ConfineName(folder, std::string(name) + std::string(ext));
}

// Deletes the buffer file of a server group however its loading ends.
class BufferFileGuard {
 public:
  explicit BufferFileGuard(std::string path) : path_(std::move(path)) {}
  ~BufferFileGuard() { vcl::DeleteFile(path_); }
  BufferFileGuard(const BufferFileGuard&) = delete;
  BufferFileGuard& operator=(const BufferFileGuard&) = delete;

 private:
  std::string path_;
};

}  // namespace

TCodeDictionary::TCodeDictionary() = default;
TCodeDictionary::~TCodeDictionary() = default;

void TCodeDictionary::Clear() {
  // lastFound_ points into a group owned by groups_, so it has to be dropped together with them.
  lastFound_ = nullptr;
  groups_.clear();
}

void TCodeDictionary::LoadFolder(std::string_view folder) {
  Clear();
  folder_ = core::ensureEndWith(folder, "\\");
  ListFiles("*.COD");
  ListFiles("*.NCD");
  ListServerGroups();
  // The order must come from the same comparison that findCode searches with. Being stable, the
  // sort keeps equal names in listing order: "*.COD" names, then "*.NCD" names, then server names.
  std::stable_sort(groups_.begin(), groups_.end(), [](const Entry& a, const Entry& b) {
    return text::AnsiCompareText(a.name, b.name) < 0;
  });
}

void TCodeDictionary::ListFiles(std::string_view mask) {
  vcl::TStringList files;
  core::listFiles(folder_, files, mask, true, false, false);
  for (int i = 0; i < files.Count(); ++i) {
    const std::string file = vcl::ExtractFileName(files[i]);
    // Only the extension is cut off: "AB.COD" has 6 characters, the extension 4, so "AB" is
    // stored.
    groups_.push_back({file.substr(0, file.size() - vcl::ExtractFileExt(file).size()), nullptr});
  }
}

void TCodeDictionary::ListServerGroups() {
  vcl::TStringList lists;
  core::listFiles(folder_, lists, "*.DCD", true, false, false);
  for (int i = 0; i < lists.Count(); ++i) {
    vcl::TStringList lines;
    lines.LoadFromFile(lists[i]);
    for (int k = 0; k < lines.Count(); ++k) {
      std::string name;
      if (core::LoadParam(lines[k], "name", &name) && !TrimCodeText(name).empty()) {
        groups_.push_back({name, nullptr});
      }
    }
  }
}

std::string TCodeDictionary::GetName(int index) const {
  return index >= 0 && index < count() ? groups_[index].name : "";
}

TCode* TCodeDictionary::GetCodebyi(int index) {
  if (index < 0 || index >= count()) return nullptr;
  Entry& entry = groups_[index];
  if (!entry.group) {
    auto group = std::make_unique<TCode>();
    // The evaluator must be set before loading, because ReloadServerGroup works out the top code
    // only for a group that has one.
    group->SetEvaluator(evaluator_);
    std::string path;
    bool indented = false;
    if (LocateCodeFile(entry.name, &path, &indented)) group->LoadFromFile(path, indented);
    else LoadServerGroup(folder_, *group, entry.name);
    // The entry takes the group only after loading has succeeded; an exception above leaves it
    // empty.
    entry.group = std::move(group);
  }
  return entry.group.get();
}

TCode* TCodeDictionary::findCode(std::string_view codeName, bool exceptionIfNotExist) {
  // Repeated requests for the same group skip the search. This comparison is exact, so a name in
  // another letter case goes through the binary search.
  if (lastFound_ && lastFound_->name() == codeName) return lastFound_;
  const auto it = std::lower_bound(groups_.begin(), groups_.end(), codeName,
                                   [](const Entry& e, std::string_view name) {
                                     return text::AnsiCompareText(e.name, name) < 0;
                                   });
  // lower_bound gives the first name that is not smaller, which may be a different one: with "A"
  // and "C" listed, a search for "B" stops at "C".
  if (it == groups_.end() || !text::AnsiSameText(it->name, codeName)) {
    if (exceptionIfNotExist) throw core::Exception("没有找到代码组:" + std::string(codeName));
    return nullptr;
  }
  lastFound_ = GetCodebyi(static_cast<int>(it - groups_.begin()));
  return lastFound_;
}

void TCodeDictionary::SetEvaluator(TCodeEvaluator evaluator) {
  evaluator_ = std::move(evaluator);
  // Groups not loaded yet need nothing here, since GetCodebyi gives them evaluator_ when it
  // creates them.
  for (Entry& e : groups_) {
    if (e.group) e.group->SetEvaluator(evaluator_);
  }
}

void TCodeDictionary::SetServerCodeMgr(core::Ref<IServerCodeMgr> mgr) {
  serverCodeMgr_ = std::move(mgr);
}

core::Ref<IServerCodeMgr> TCodeDictionary::ServerCodeMgr() const {
  return serverCodeMgr_ ? serverCodeMgr_ : GetRegisteredServerCodeMgr();
}

std::string TCodeDictionary::GetCodeField(std::string_view groupName, std::string_view code,
                                          int n) {
  // The false covers only a missing group; an error while loading the group still reaches the
  // caller.
  const TCode* group = findCode(groupName, false);
  if (!group) return "";
  if (n >= 0) return group->GetCodeTextByname(code, n);
  switch (n) {
    case -1: return std::to_string(group->GetCodeDepth(code));
    case -2: return group->getCodeParent(code);
    case -3: return group->IsLeafNode(code) ? "TRUE" : "FALSE";
    case -4: return group->isrootCode(code) ? "TRUE" : "FALSE";
    default: return "";
  }
}

bool TCodeDictionary::LocateCodeFile(std::string_view name, std::string* path,
                                     bool* indented) const {
  // The first existing file wins, so with both present the ".NCD" file is used. When neither
  // exists, path and indented keep their old values.
  for (const auto& [ext, isIndented] : {std::pair{".NCD", true}, std::pair{".COD", false}}) {
    const auto file = GroupFile(folder_, name, ext);
    if (file && vcl::FileExists(*file)) {
      if (path) *path = *file;
      if (indented) *indented = isIndented;
      return true;
    }
  }
  return false;
}

bool TCodeDictionary::HasServerGroupFile(std::string_view name) const {
  const auto file = GroupFile(folder_, name, ".DCD");
  return file && vcl::FileExists(*file);
}

void TCodeDictionary::LoadServerGroup(std::string_view folder, TCode& group,
                                      std::string_view name) {
  ReloadServerGroup(folder, group, true, name);
}

void TCodeDictionary::ReloadServerGroup(std::string_view folder, TCode& group, bool useCached,
                                        std::string_view name) {
  const auto buffer = GroupFile(folder, name, ".BUFFDCD");
  const auto optionsFile = GroupFile(folder, name, ".CO$");
  // Both names are checked before a file is deleted or written.
  if (!buffer || !optionsFile) throw core::Exception("代码组名称不合法:" + std::string(name));
  // A buffer left from an earlier load must go first, or its lines could be read as the result of
  // this one.
  vcl::DeleteFile(*buffer);
  // Declared before the buffer is written and alive until after LoadFromFile, so an exception from
  // the manager or the loader also removes the file.
  BufferFileGuard guard(*buffer);

  core::TStringMap options("\r\n", "=");
  if (vcl::FileExists(*optionsFile)) options.loadFromFile(*optionsFile);
  if (group.HasEvaluator()) {
    // The manager receives the evaluated top code as "code.topcode" beside the expression itself.
    // No report or cell is known here, so both placeholders become empty, and an empty expression
    // gives an empty top code without calling the evaluator.
    std::string exp = options.getValueDef("code.topcodehzexp", "");
    exp = FillPlaceholders(exp, {{"@rpt", ""}, {"@cell", ""}}, true);
    options.setValue("code.topcode", exp.empty() ? "" : group.Evaluate("", exp));
  }

  bool indented = false;
  if (const core::Ref<IServerCodeMgr> mgr = ServerCodeMgr()) {
    mgr->SaveCodeGroupToFile(name, *buffer, useCached, options);
    indented = mgr->IsNewStyle(name);
  } else {
    // The old buffer was deleted above, so an empty one is written for LoadFromFile to read.
    vcl::WriteFileBytes(*buffer, "");  // nobody supplies server groups: an empty group
  }
  group.LoadFromFile(*buffer, indented);
}

}  // namespace tw::model
