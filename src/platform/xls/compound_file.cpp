#include "platform/xls/compound_file.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <atomic>
#include <mutex>
#include <string_view>

#include "platform/text/win_path.h"
#include "platform/xls/workbook.h"

namespace xls {
namespace {

// Drops a GObject reference on every path.
template <typename T>
struct Owned {
  T* object = nullptr;
  ~Owned() {
    if (object != nullptr) g_object_unref(object);
  }
};

struct OwnedError {
  GError* error = nullptr;
  ~OwnedError() {
    if (error != nullptr) g_error_free(error);
  }
  std::string Text() const { return error != nullptr && error->message != nullptr ? error->message : "?"; }
};

[[noreturn]] void Damaged(std::string_view path, const std::string& reason) {
  throw WorkbookError("无法读取工作簿 " + std::string(path) + ": " + reason);
}

// While a thread reads a document, the reader library's own messages on that thread (assertions
// and warnings about a damaged document, in its domains or in none) are dropped: the read reports
// the damage by its error, not by lines on the host's console. The filter stands in front of
// GLib's default handler only while some thread reads, and passes everything else on to the
// handler it stands in front of: messages of other threads, other domains, fatal ones. Handlers
// installed for a domain keep their messages untouched.
// GLib hands back the earlier default handler but not its user data: it is passed on with none,
// as GLib's own handler and the ones this program's hosts install expect.
bool LibraryDomain(const gchar* domain) {
  if (domain == nullptr) return true;
  const std::string_view name(domain);
  return name == "libgsf" || name.starts_with("libgsf:");
}

class QuietReading {
 public:
  QuietReading() : outer_(t_reading) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (readers_++ == 0) previous_ = g_log_set_default_handler(Filter, nullptr);
    t_reading = true;
  }
  ~QuietReading() {
    t_reading = outer_;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (--readers_ > 0) return;
    // A handler installed meanwhile stays.
    const GLogFunc current = g_log_set_default_handler(previous_.load(), nullptr);
    if (current != Filter) g_log_set_default_handler(current, nullptr);
  }
  QuietReading(const QuietReading&) = delete;
  QuietReading& operator=(const QuietReading&) = delete;

 private:
  static void Filter(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (t_reading && (level & G_LOG_FLAG_FATAL) == 0 && LibraryDomain(domain)) return;
    // A thread that looked the handler up just before the last read ended still arrives here.
    previous_.load()(domain, level, message, nullptr);
  }

  static inline thread_local bool t_reading = false;
  static inline std::mutex mutex_;
  static inline int readers_ = 0;
  static inline std::atomic<GLogFunc> previous_{g_log_default_handler};
  const bool outer_;
};

}  // namespace

std::optional<std::string> ReadCompoundStream(std::string_view path, const char* name, size_t maxBytes) {
  const QuietReading quiet;
  OwnedError error;
  Owned<GsfInput> file{gsf_input_stdio_new(text::LocalPath(path).c_str(), &error.error)};
  if (file.object == nullptr) Damaged(path, "无法打开文件 (" + error.Text() + ")");
  Owned<GsfInfile> ole{gsf_infile_msole_new(file.object, &error.error)};
  if (ole.object == nullptr) Damaged(path, "文件已损坏 (" + error.Text() + ")");
  Owned<GsfInput> stream{gsf_infile_child_by_name(ole.object, name)};
  if (stream.object == nullptr) return std::nullopt;
  const gsf_off_t size = gsf_input_size(stream.object);
  if (size < 0 || static_cast<unsigned long long>(size) > maxBytes) Damaged(path, "工作簿数据过大");
  std::string bytes(static_cast<size_t>(size), '\0');
  constexpr size_t kChunk = 1 << 16;
  for (size_t done = 0; done < bytes.size();) {
    const size_t n = std::min(kChunk, bytes.size() - done);
    if (gsf_input_read(stream.object, n, reinterpret_cast<guint8*>(&bytes[done])) == nullptr)
      Damaged(path, "文件已损坏 (数据流不完整)");
    done += n;
  }
  return bytes;
}

}  // namespace xls
