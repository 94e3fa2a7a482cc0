#pragma once
// The source of code groups that the report server keeps. The code dictionary of a task asks it
// for the lines of a group that the task's resource folder lists only by name (".DCD" files);
// the server layer implements it and registers its instance at start-up.
#include <string_view>

#include "core/ref.h"

namespace tw::core {
class TStringMap;
}

namespace tw::model {

class IServerCodeMgr : public virtual core::IInterface {
 public:
  // Writes the code lines of the group to the text file (system path), in the layout its style
  // names (IsNewStyle). Lines it already holds are used when useCached is set; otherwise, or
  // when it holds none, they are fetched from the server. A group it does not know gives an
  // empty file. options carries the group's ".CO$" options with "code.topcode" set. Raises
  // core::Exception when the lines cannot be had or the file cannot be written.
  virtual void SaveCodeGroupToFile(std::string_view groupName, std::string_view fileName,
                                   bool useCached, const core::TStringMap& options) = 0;
  // True when the group is known and comes in the indented layout (its style is "new"); false
  // for a level-width group and for a group it does not know.
  virtual bool IsNewStyle(std::string_view groupName) = 0;
  // Forgets the cached lines of the group, or of every group for an empty name, so that the
  // next request fetches them again.
  virtual void ClearCache(std::string_view groupName) = 0;
};

// The registered manager; empty until the server layer registers one (a server group then
// loads as an empty group).
void SetServerCodeMgr(core::Ref<IServerCodeMgr> mgr);
core::Ref<IServerCodeMgr> GetRegisteredServerCodeMgr();

}  // namespace tw::model
