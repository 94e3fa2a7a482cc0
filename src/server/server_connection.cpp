/*
 * Turns a saved list of server accounts into connection objects, one of them possibly active, and
 * passes progress messages to a display the host installs. Loading runs from the file to its lines
 * and from there to one object per line. Active is a plain pointer to an object that Connections
 * owns, so code that removes a connection has to reset it. The installed display is guarded by its
 * own mutex.
 */
#include "server/server_connection.h"

#include <mutex>
#include <utility>

#include "core/des_cipher.h"
#include "core/key_value.h"
#include "core/system_functions.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_list.h"

namespace tw::server {
namespace {

std::mutex viewMutex;
TConnectingProgressView& View() {
  static TConnectingProgressView view;
  return view;
}

// The view is copied under the lock and called after its release, so a view that installs another
// one from inside the call does not deadlock.
void ShowView(bool visible, const std::string& caption, const std::string& state) {
  TConnectingProgressView view;
  {
    std::lock_guard<std::mutex> lock(viewMutex);
    view = View();
  }
  if (view) view(visible, caption, state);
}

}  // namespace

void TServerConnection::LoadFromText(std::string_view text) {
  Name.clear();
  Url.clear();
  UserId.clear();
  Password.clear();
  core::LoadParam(text, "name", &Name);
  core::LoadParam(text, "url", &Url);
  core::LoadParam(text, "id", &UserId);
  core::LoadParam(text, "pw", &Password);
  try {
    // When deciphering throws, the assignment never happens and Password still holds the text read
    // from "pw".
    Password = core::DecryptStoredPassword(Password);
  } catch (const std::exception&) {
    // kept as stored
  }
  if (Name.empty()) Name = Url;
}

bool TServerConnection::SameAs(const TServerConnection* other) const {
  return other && text::AnsiSameText(Url, other->Url) && text::AnsiSameText(UserId, other->UserId) &&
         text::AnsiSameText(Password, other->Password);
}

void TServerConnectionMgr::LoadFromFile(std::string_view fileName) {
  vcl::TStringList list;
  list.LoadFromFile(fileName);
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  LoadFromLines(lines);
}

void TServerConnectionMgr::LoadFromLines(const std::vector<std::string>& lines) {
  Clear();
  if (lines.empty()) return;
  for (size_t i = 1; i < lines.size(); ++i) NewConnection()->LoadFromText(lines[i]);
  int index = -1;
  core::LoadIntParam(lines[0], "activeconnectionindex", &index);
  // With two connections 0 and 1 are accepted; 2 and the preset -1 give nullptr.
  Active = index >= 0 && index < Count() ? Connections[index].get() : nullptr;
}

void TServerConnectionMgr::Clear() {
  while (Count() > 0) Delete(0);
  Active = nullptr;
}

TServerConnection* TServerConnectionMgr::NewConnection() {
  auto connection = std::make_unique<TServerConnection>();
  // The object lives on the heap, so this pointer stays valid while the vector grows, until the
  // connection is deleted.
  TServerConnection* raw = connection.get();
  Add(std::move(connection));
  return raw;
}

void TServerConnectionMgr::Add(std::unique_ptr<TServerConnection> connection) {
  Connections.push_back(std::move(connection));
}

void TServerConnectionMgr::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // Compared before the erase, which frees the object.
  if (Active == Connections[index].get()) Active = nullptr;
  Connections.erase(Connections.begin() + index);
}

TServerConnection* TServerConnectionMgr::GetItem(int index) const {
  return index >= 0 && index < Count() ? Connections[index].get() : nullptr;
}

std::string GetServerConnectFileName() {
  return vcl::ExtractFilePath(core::GetModuleFilePath()) + "serverconnect.sys";
}

TServerConnectionMgr& GetServerConnectionMgr() {
  static TServerConnectionMgr mgr;
  static std::once_flag loaded;
  // If the load throws, the flag stays unset and the next call tries again.
  std::call_once(loaded, [] {
    std::string file = GetServerConnectFileName();
    if (vcl::FileExists(file)) mgr.LoadFromFile(file);
  });
  return mgr;
}

TConnectingProgressView SetConnectingProgressView(TConnectingProgressView view) {
  std::lock_guard<std::mutex> lock(viewMutex);
  // Returns the previous view, so a caller can put it back later.
  return std::exchange(View(), std::move(view));
}

void ShowConnectingProgress(std::string_view text) { ShowView(true, "请稍等...", std::string(text)); }

void HideConnectingProgress() { ShowView(false, {}, {}); }

}  // namespace tw::server
