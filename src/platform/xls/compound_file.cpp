#include "platform/xls/compound_file.h"

#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <iterator>
#include <mutex>
#include <string_view>

#include "platform/text/reach_gate.h"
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
};

[[noreturn]] void Damaged(std::string_view path, const std::string& reason) {
  throw WorkbookError("无法读取工作簿 " + std::string(path) + ": " + reason);
}

// While a thread reads a document, the reader library's own messages on that thread (assertions
// and warnings about a damaged document) are dropped: the read reports the damage by its error,
// not by lines on the host's console. Only the library's own log domains get a handler, and only
// while some thread reads; the process-wide default handler, which the host may have set with data
// of its own, is never touched. A message of another thread, or a fatal one, that meets the
// handler goes on to GLib's default handler.
constexpr const char* kLibraryDomains[] = {"libgsf", "libgsf:msole"};

class QuietReading {
 public:
  QuietReading() : outer_(t_reading) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (readers_++ == 0)
      for (size_t i = 0; i < std::size(kLibraryDomains); ++i)
        handlers_[i] = g_log_set_handler(kLibraryDomains[i],
                                         static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL |
                                                                     G_LOG_FLAG_RECURSION),
                                         Filter, nullptr);
    t_reading = true;
  }
  ~QuietReading() {
    t_reading = outer_;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (--readers_ > 0) return;
    for (size_t i = 0; i < std::size(kLibraryDomains); ++i) g_log_remove_handler(kLibraryDomains[i], handlers_[i]);
  }
  QuietReading(const QuietReading&) = delete;
  QuietReading& operator=(const QuietReading&) = delete;

 private:
  static void Filter(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (t_reading && (level & G_LOG_FLAG_FATAL) == 0) return;
    g_log_default_handler(domain, level, message, nullptr);
  }

  static inline thread_local bool t_reading = false;
  static inline std::mutex mutex_;
  static inline int readers_ = 0;
  static inline guint handlers_[std::size(kLibraryDomains)] = {};
  const bool outer_;
};

}  // namespace

std::optional<std::string> ReadCompoundStream(std::string_view path, const char* name, size_t maxBytes) {
  const QuietReading quiet;
  OwnedError error;
  if (!reach::MayRead(text::LocalPath(path))) Damaged(path, "无法打开文件 (拒绝访问)");
  Owned<GsfInput> file{gsf_input_stdio_new(text::LocalPath(path).c_str(), &error.error)};
  // The library's reasons are in English: the system's messages say what failed in its own words.
  if (file.object == nullptr) Damaged(path, "无法打开文件");
  Owned<GsfInfile> ole{gsf_infile_msole_new(file.object, &error.error)};
  if (ole.object == nullptr) Damaged(path, "文件已损坏");
  // The class's own lookup hands a damaged stream's reason back instead of logging it without a
  // domain, where only the host's own handler could hear it.
  Owned<GsfInput> stream{G_TYPE_INSTANCE_GET_CLASS(ole.object, GSF_INFILE_TYPE, GsfInfileClass)->child_by_name(ole.object, name, &error.error)};
  if (error.error != nullptr) Damaged(path, "文件已损坏");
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
