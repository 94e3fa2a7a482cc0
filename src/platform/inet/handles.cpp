// Handle registry, the internet and connection handles, options and errors.
#include "platform/inet/handles.h"

#include <curl/curl.h>

#include <cstring>
#include <vector>
#include <unordered_map>

namespace inet {
namespace detail {
namespace {

// Guards each use of Registry(). Both are built on first use, so they work even when called while
// other static objects are being built.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
// The map's reference keeps an open handle alive; CloseTree takes it out. The key is the object's
// address, which is also the value callers hold as HINTERNET.
std::unordered_map<Handle*, std::shared_ptr<Handle>>& Registry() {
  static std::unordered_map<Handle*, std::shared_ptr<Handle>> map;
  return map;
}

// Per thread: a failure on one thread does not overwrite the error another is about to read.
thread_local DWORD lastError = 0;
thread_local std::string lastResponseInfo;

}  // namespace

// Threads that arrive during the first call wait until libcurl is ready.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Handle::~Handle() = default;

// A closed ancestor counts as well, so a request reads as closed once its connection or session
// is, even while its own flag is still clear.
bool Handle::IsClosed() const {
  for (const Handle* h = this; h; h = h->parent.get())
    if (h->closed.load()) return true;
  return false;
}

Session* Handle::Root() {
  Handle* h = this;
  while (h->parent) h = h->parent.get();
  // The kind is checked before the cast; a topmost handle that is no session gives null, and
  // Notify then stays silent.
  return h->kind == Kind::kInternet ? static_cast<Session*>(h) : nullptr;
}

Connection::~Connection() {
  // Null when curl_multi_init failed in InternetConnectA, which drops the half-built connection.
  // Otherwise this runs when the last reference goes, which may be after the handle was closed.
  if (multi) curl_multi_cleanup(multi);
}

void Notify(Handle& handle, DWORD status, void* info, DWORD infoLength) {
  Session* root = handle.Root();
  // Loaded once into a local, so a callback cleared by another thread between the test and the
  // call cannot turn the call into one on null. It runs on the calling thread.
  INTERNET_STATUS_CALLBACK cb = root ? root->callback.load() : nullptr;
  if (cb) cb(handle.AsHandle(), handle.context, status, info, infoLength);
}

// The parent's lock is released before the registry's is taken, so the two are never held together
// here. The parent keeps only a weak reference, while the child holds its parent strongly; two
// strong ones would keep both alive forever.
HINTERNET Register(std::shared_ptr<Handle> handle) {
  Handle* raw = handle.get();
  if (handle->parent) {
    std::lock_guard<std::mutex> lock(handle->parent->childrenMutex);
    handle->parent->children.push_back(handle);
  }
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry()[raw] = std::move(handle);
  return raw->AsHandle();
}

std::shared_ptr<Handle> Lookup(HINTERNET handle) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // The value is only compared with the keys, not followed, so a stale handle is refused without
  // touching freed memory. The reference returned keeps the object alive if another thread closes
  // it meanwhile.
  auto it = Registry().find(reinterpret_cast<Handle*>(handle));
  if (it == Registry().end() || it->second->closed.load()) {
    lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return it->second;
}

// The nearest handle with a non-empty value wins, from the given one up to the session; an empty
// string counts as not set.
std::string EffectiveOption(Handle& handle, std::string Handle::*member) {
  for (Handle* h = &handle; h; h = h->parent.get())
    if (!(h->*member).empty()) return h->*member;
  return {};
}

// Zero counts as not set: with 0 on the request, 5000 on its connection and 30000 on the session
// the result is 5000; with 0 on all three it is the fallback.
DWORD EffectiveTimeout(Handle& handle, DWORD Handle::*member, DWORD fallback) {
  for (Handle* h = &handle; h; h = h->parent.get())
    if (h->*member != 0) return h->*member;
  return fallback;
}

void SetLastResponseInfo(const std::string& text) { lastResponseInfo = text; }

}  // namespace detail

using namespace detail;

DWORD GetLastError() { return detail::lastError; }
void SetLastError(DWORD error) { detail::lastError = error; }

HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxy,
                        const char* /*proxyBypass*/, DWORD /*flags*/) {
  InitCurlOnce();
  auto session = std::make_shared<Session>();
  // Set before Register makes the session visible to other threads, so cookiesMutex is not needed
  // yet.
  session->cookies = ProcessCookieJar();
  session->agent = agent ? agent : "";
  session->accessType = accessType;
  session->proxy = proxy ? proxy : "";
  if (accessType == INTERNET_OPEN_TYPE_PROXY && session->proxy.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Register(std::move(session));
}

// Only a session takes a callback, since Notify looks for it at the root. Null is returned both
// when there was none before and when the lookup fails.
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET handle,
                                                   INTERNET_STATUS_CALLBACK callback) {
  auto session = LookupAs<Session>(handle, Handle::Kind::kInternet);
  if (!session) return nullptr;
  return session->callback.exchange(callback);
}

// Nothing is sent here: the call only records the server and makes the multi handle. The strong
// reference to the session keeps it in memory as long as the connection exists.
HINTERNET InternetConnectA(HINTERNET internet, const char* serverName, INTERNET_PORT port,
                           const char* userName, const char* password, DWORD service,
                           DWORD /*flags*/, DWORD_PTR context) {
  auto session = LookupAs<Session>(internet, Handle::Kind::kInternet);
  if (!session) return nullptr;
  if (service != INTERNET_SERVICE_HTTP || !serverName || !*serverName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto connection = std::make_shared<Connection>();
  connection->parent = session;
  connection->context = context;
  connection->host = serverName;
  connection->port = port ? port : INTERNET_DEFAULT_HTTP_PORT;
  connection->userName = userName ? userName : "";
  connection->password = password ? password : "";
  connection->multi = curl_multi_init();
  if (!connection->multi) {
    SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
    return nullptr;
  }
  return Register(std::move(connection));
}

namespace {

// The parent forgets a closed child: a reference it kept would hold the child's memory (made
// with its control block) until the parent closes, one more for every request of a kept
// connection.
void Forget(Handle& parent, const std::shared_ptr<Handle>& child) {
  std::lock_guard<std::mutex> lock(parent.childrenMutex);
  // Compared by owner, never locked: no child may be destroyed while the parent's list is held.
  std::erase_if(parent.children, [&child](const std::weak_ptr<Handle>& weak) {
    // Two pointers have the same owner when neither orders before the other. Entries already
    // expired are swept out in the same pass.
    return weak.expired() || (!weak.owner_before(child) && !child.owner_before(weak));
  });
}

void CloseTree(const std::shared_ptr<Handle>& handle) {
  std::vector<std::weak_ptr<Handle>> children;
  {
    std::lock_guard<std::mutex> lock(handle->childrenMutex);
    // The list is taken out and the lock released before the children close, because each child's
    // Forget locks this same mutex and would deadlock.
    children.swap(handle->children);
  }
  for (auto& weak : children)
    if (auto child = weak.lock()) CloseTree(child);
  // Of two threads closing the same handle only the first goes on, so the closing notice is sent
  // once. Children went first, so a session's notice follows those of its connections.
  if (handle->closed.exchange(true)) return;
  if (handle->parent) Forget(*handle->parent, handle);
  // Sent with no lock held, so the callback may call back into this library. Lookup already
  // refuses the handle by then.
  Notify(*handle, INTERNET_STATUS_HANDLE_CLOSING);
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // The caller still holds a reference, so the object is not destroyed while the registry is
  // locked.
  Registry().erase(handle.get());
}

}  // namespace

BOOL InternetCloseHandle(HINTERNET handle) {
  std::shared_ptr<Handle> h = Lookup(handle);
  if (!h) return 0;
  CloseTree(h);
  return 1;
}

// The length is not used: a number option needs a whole DWORD in the buffer, a text option a
// closing null. Storing 0 or an empty text makes the handle inherit from its parent again, by the
// rules of EffectiveTimeout and EffectiveOption.
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, const void* buffer, DWORD /*length*/) {
  std::shared_ptr<Handle> h = Lookup(handle);
  if (!h) return 0;
  if (!buffer) return Fail(ERROR_INVALID_PARAMETER);
  // Copied bytewise, as the caller's buffer need not be aligned for a DWORD.
  auto dword = [&] { DWORD v; std::memcpy(&v, buffer, sizeof v); return v; };
  auto text = [&] { return std::string(static_cast<const char*>(buffer)); };
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: h->connectTimeout = dword(); return 1;
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
    // These options share one field, so the last one set decides for all of them.
    case INTERNET_OPTION_TIMEOUT_49: h->receiveTimeout = dword(); return 1;
    case INTERNET_OPTION_USERNAME: h->userName = text(); return 1;
    case INTERNET_OPTION_PASSWORD: h->password = text(); return 1;
    case INTERNET_OPTION_PROXY_USERNAME: h->proxyUserName = text(); return 1;
    case INTERNET_OPTION_PROXY_PASSWORD: h->proxyPassword = text(); return 1;
    // Kept so that a query answers it; it never loosens a certificate check.
    case INTERNET_OPTION_SECURITY_FLAGS: h->securityFlags = dword(); return 1;
    default: return Fail(ERROR_INTERNET_INVALID_OPTION);
  }
}

// Answers with the handle's own value, not the inherited one: a request with no timeout of its own
// gives 0 even if its session has one.
BOOL InternetQueryOptionA(HINTERNET handle, DWORD option, void* buffer, DWORD* length) {
  std::shared_ptr<Handle> h = Lookup(handle);
  if (!h) return 0;
  if (!length) return Fail(ERROR_INVALID_PARAMETER);
  DWORD value = 0;
  switch (option) {
    case INTERNET_OPTION_SECURITY_FLAGS: value = h->securityFlags; break;
    case INTERNET_OPTION_CONNECT_TIMEOUT: value = h->connectTimeout; break;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: value = h->receiveTimeout; break;
    default: return Fail(ERROR_INTERNET_INVALID_OPTION);
  }
  if (!buffer || *length < sizeof value) {
    *length = sizeof value;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, &value, sizeof value);
  *length = sizeof value;
  return 1;
}

// Reads the text kept by SetLastResponseInfo on the same thread, and leaves it in place, so a call
// that failed for size can be repeated with a larger buffer.
BOOL InternetGetLastResponseInfoA(DWORD* error, char* buffer, DWORD* length) {
  if (!length) return Fail(ERROR_INVALID_PARAMETER);
  if (error) *error = 0;
  const std::string& info = detail::lastResponseInfo;
  if (!buffer || *length <= info.size()) {
    *length = static_cast<DWORD>(info.size() + 1);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, info.c_str(), info.size() + 1);
  *length = static_cast<DWORD>(info.size());
  return 1;
}

// The texts are literals: the caller must not free them, and they stay valid for the life of the
// program.
const char* InternetErrorMessage(DWORD error) {
  switch (error) {
    case ERROR_INVALID_HANDLE: return "句柄无效。";
    case ERROR_INVALID_PARAMETER: return "参数错误。";
    case ERROR_INSUFFICIENT_BUFFER: return "传递给系统调用的数据区域太小。";
    case ERROR_CANCELLED: return "操作已被用户取消。";
    case ERROR_INTERNET_TIMEOUT: return "操作超时。";
    case ERROR_INTERNET_EXTENDED_ERROR: return "服务器返回了扩展错误。";
    case ERROR_INTERNET_INTERNAL_ERROR: return "发生内部错误。";
    case ERROR_INTERNET_INVALID_URL: return "网址无效。";
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: return "网址使用了无法识别的协议。";
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return "无法解析服务器的名称或地址。";
    case ERROR_INTERNET_INVALID_OPTION: return "选项无效。";
    case ERROR_INTERNET_INCORRECT_PASSWORD: return "密码不正确。";
    case ERROR_INTERNET_OPERATION_CANCELLED: return "操作已取消。";
    case ERROR_INTERNET_INCORRECT_HANDLE_STATE: return "句柄的状态不允许此操作。";
    case ERROR_INTERNET_CANNOT_CONNECT: return "无法与服务器建立连接。";
    case ERROR_INTERNET_CONNECTION_ABORTED: return "与服务器的连接意外终止。";
    case ERROR_INTERNET_CONNECTION_RESET: return "与服务器的连接已被重置。";
    case ERROR_INTERNET_FORCE_RETRY: return "需要重新发送请求。";
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID: return "证书已过期或尚未生效。";
    case ERROR_INTERNET_SEC_CERT_CN_INVALID: return "证书的名称与服务器不符。";
    case ERROR_INTERNET_INVALID_CA: return "证书颁发机构无效或不正确。";
    case ERROR_INTERNET_SEC_CERT_ERRORS: return "证书有错误。";
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR: return "安全通道出错。";
    case ERROR_HTTP_HEADER_NOT_FOUND: return "找不到所请求的标头。";
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: return "无法解析服务器的响应。";
    default: return "";
  }
}

}  // namespace inet
