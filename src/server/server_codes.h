#pragma once
// Code groups that live on the report server: the catalogue of their names (loaded once per
// process) and the content of each group, fetched on demand and cached in memory.
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/interfaced_object.h"
#include "model/defs/codes/server_code_mgr.h"

namespace vcl {
class TStream;
}
namespace tw::core {
class TCriticalSection;
class TStringMap;
}

namespace tw::server {

class TRpServer;
class TServerConnection;

// The quiet flag: no progress display while code groups download.
bool IsQuietCodeDownload();
// Sets the flag and answers its previous value.
bool SetQuietCodeDownload(bool quiet);

// The sender of code-group requests: asks "client/listcodes.do" through a server with the user
// and password of a server connection. Failures never raise; they set the failed flag.
class TConnctionRequst {
 public:
  // Takes address, user and password from the connection (nothing for nullptr); true when it
  // is another connection than the previous one, by object or by content.
  bool SetConnection(const TServerConnection* connection);
  // The server to send through (not owned).
  void SetServer(TRpServer* server) { server_ = server; }
  TRpServer* Server() const { return server_; }

  // One group into the file (deleted first); no file after a failure.
  void DownloadCodeGroup(std::string_view name, std::string_view fileName,
                         std::string_view topCode, bool includeSelf, bool recursive);
  // The catalogue's names into the list (left as it is after a failure).
  void ListCodeGroups(std::vector<std::string>* names);

  bool Failed() const { return failed_; }
  const std::string& ServerAddress() const { return address_; }

 private:
  std::string address_, userId_, password_;
  TRpServer* server_ = nullptr;
  const TServerConnection* connection_ = nullptr;
  std::unique_ptr<TServerConnection> previous_;
  bool failed_ = false;
};

// The process-wide sender, bound to the connection manager's active connection at each call.
TConnctionRequst& GetConnctionRequst();

// One downloaded group: its struct pairs and its code lines.
class TServerCodeInfo {
 public:
  TServerCodeInfo();
  ~TServerCodeInfo();
  // Replaces struct and lines with a downloaded group text. An old-style group (struct "style"
  // not "new") gets its "structDef" with "-" turned into TAB as the first line.
  void LoadFromStream(vcl::TStream& stream);
  bool IsNewStyle() const;
  void Clear();
  const std::vector<std::string>& Lines() const { return lines_; }
  const core::TStringMap& Struct() const { return *struct_; }

 private:
  std::unique_ptr<core::TStringMap> struct_;
  std::vector<std::string> lines_;
};

class TServerCodeMgr : public core::TMyInterfacedObject, public model::IServerCodeMgr {
 public:
  // Counted; sends through the given sender (the process-wide one when nullptr).
  explicit TServerCodeMgr(TConnctionRequst* sender = nullptr);
  ~TServerCodeMgr() override;

  // Loads the catalogue once a server is set; nothing before. A failed load leaves it empty
  // and is tried again at the next call.
  void EnsureLoaded();
  int Count() const { return static_cast<int>(names_.size()); }
  const std::string& Name(int index) const { return names_[index].name; }
  int IndexOf(std::string_view name) const;
  // nullptr for a name the catalogue does not list; the info is made on first use.
  TServerCodeInfo* FindCodeInfo(std::string_view name);
  // The group's code lines, downloaded first when none are cached or the cache is not to be
  // used; an index out of range (-1) leaves the list untouched.
  void GetCodeList(int index, std::vector<std::string>* lines, bool useCache,
                   const core::TStringMap* options);

  // model::IServerCodeMgr
  void SaveCodeGroupToFile(std::string_view groupName, std::string_view fileName, bool useCached,
                           const core::TStringMap& options) override;
  bool IsNewStyle(std::string_view groupName) override;
  void ClearCache(std::string_view groupName) override;

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<TServerCodeInfo> info;
  };
  void Download(Entry& entry, const core::TStringMap* options);
  TConnctionRequst& Sender();

  TConnctionRequst* sender_;
  std::vector<Entry> names_;
  bool loaded_ = false;
  std::thread::id loadingThread_;
  std::unique_ptr<core::TCriticalSection> lock_;
};

// The process-wide catalogue, loaded on first use after a server is set.
TServerCodeMgr& GetServerCodeMgr();
// Registers the process-wide catalogue as the code dictionary's source of server groups,
// without loading it.
void RegisterServerCodeMgr();

}  // namespace tw::server
