#pragma once
// TCodeDictionary: the code groups of one task's resource folder. It lists the groups the folder
// offers (NAME.COD, NAME.NCD, and the names in any *.DCD file for groups the report server
// keeps), loads a group on first use, hands groups out by name or index, and installs the
// task's expression evaluator on every group.
//
// A group name from a ".DCD" file comes from outside: it becomes a file name only through the
// folder confinement of the path mapping, and a name that would leave the folder is refused.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ref.h"
#include "model/defs/codes/code.h"

namespace tw::model {

class IServerCodeMgr;

class TCodeDictionary {
 public:
  TCodeDictionary();
  ~TCodeDictionary();
  TCodeDictionary(const TCodeDictionary&) = delete;
  TCodeDictionary& operator=(const TCodeDictionary&) = delete;

  // Clears, remembers the folder (with a trailing "\") and lists its groups.
  void LoadFolder(std::string_view folder);
  // Frees every loaded group and empties the list.
  void Clear();
  const std::string& Folder() const { return folder_; }

  // Number of listed groups (a name listed by two sources counts twice).
  int count() const { return static_cast<int>(groups_.size()); }
  // The listed name at an index ('' outside the list).
  std::string GetName(int index) const;
  // The group at an index, loaded on first use; nullptr outside the list. A loading error
  // passes to the caller and the group is not kept, so the next request loads it again.
  TCode* GetCodebyi(int index);
  TCode* Codes(int index) { return GetCodebyi(index); }
  // The group of that name (any letter case), or nullptr; with exceptionIfNotExist a missing
  // group raises core::Exception "没有找到代码组:" + name.
  TCode* findCode(std::string_view codeName, bool exceptionIfNotExist = false);
  // findCode without the exception.
  TCode* CodeByName(std::string_view codeName) { return findCode(codeName, false); }

  // Installs the evaluator on the dictionary and on every loaded group.
  void SetEvaluator(TCodeEvaluator evaluator);
  // The manager that supplies server groups; empty uses the registered one.
  void SetServerCodeMgr(core::Ref<IServerCodeMgr> mgr);

  // A field of a code for formulas: n >= 0 text column n; -1 the depth; -2 the parent code;
  // -3 "TRUE"/"FALSE" of IsLeafNode; -4 "TRUE"/"FALSE" of isrootCode; '' for any other n
  // or a missing group.
  std::string GetCodeField(std::string_view groupName, std::string_view code, int n);

  // True when the group's local file exists: NAME.NCD (indented) before NAME.COD.
  bool LocateCodeFile(std::string_view name, std::string* path, bool* indented) const;
  // True when folder + name + ".DCD" exists.
  bool HasServerGroupFile(std::string_view name) const;
  // Fetches a server group through the server code manager into NAME.BUFFDCD, loads it and
  // deletes the buffer file (also when loading fails). LoadServerGroup uses cached lines;
  // ReloadServerGroup lets the caller choose.
  void LoadServerGroup(std::string_view folder, TCode& group, std::string_view name);
  void ReloadServerGroup(std::string_view folder, TCode& group, bool useCached,
                         std::string_view name);

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<TCode> group;
  };
  void ListFiles(std::string_view mask);
  void ListServerGroups();
  core::Ref<IServerCodeMgr> ServerCodeMgr() const;

  TCodeEvaluator evaluator_;
  TCode* lastFound_ = nullptr;
  std::vector<Entry> groups_;  // sorted by name without regard to case
  std::string folder_;
  core::Ref<IServerCodeMgr> serverCodeMgr_;
};

}  // namespace tw::model
