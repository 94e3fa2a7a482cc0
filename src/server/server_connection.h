#pragma once
// Server connections: report-server addresses with one account each, read once from
// "serverconnect.sys" beside the program's own module file, one of them active; and the small
// shared progress display shown while the code-group download talks to the server.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::server {

class TServerConnection {
 public:
  // Reads "name", "url", "id" and "pw" (enciphered) from a ";"-separated key=value line; a
  // password that cannot be deciphered is used as stored; an empty name takes the address.
  void LoadFromText(std::string_view text);
  const std::string& GetUrl() const { return Url; }
  // Address, user name and password equal without regard to case; false for nullptr.
  bool SameAs(const TServerConnection* other) const;

  std::string Url;
  std::string Name;
  std::string UserId;
  std::string Password;
};

class TServerConnectionMgr {
 public:
  // Reads the file's lines (a missing file raises).
  void LoadFromFile(std::string_view fileName);
  // Line 1 holds "activeconnectionindex"; every further line, empty ones included, is one
  // connection. An index that is absent, negative or too large leaves none active.
  void LoadFromLines(const std::vector<std::string>& lines);
  void Clear();
  TServerConnection* NewConnection();
  void Add(std::unique_ptr<TServerConnection> connection);
  void Delete(int index);
  int Count() const { return static_cast<int>(Connections.size()); }
  // nullptr outside 0..Count-1.
  TServerConnection* GetItem(int index) const;

  std::vector<std::unique_ptr<TServerConnection>> Connections;
  TServerConnection* Active = nullptr;
};

// Folder of the module file with its separator, then "serverconnect.sys".
std::string GetServerConnectFileName();
// The process-wide manager, loaded from GetServerConnectFileName on the first call when the
// file exists.
TServerConnectionMgr& GetServerConnectionMgr();

// The shared progress display: shown with a caption and a state line, or hidden. The host
// installs the window that draws it; without one nothing is shown.
using TConnectingProgressView =
    std::function<void(bool visible, const std::string& caption, const std::string& state)>;
TConnectingProgressView SetConnectingProgressView(TConnectingProgressView view);
// Shows the display captioned "请稍等..." with the text as its state line (no cancel button).
void ShowConnectingProgress(std::string_view text);
void HideConnectingProgress();

}  // namespace tw::server
