#include "platform/xls/compound_file.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <iterator>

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

// While a thread reads a document, the messages of the libraries below (assertions and
// warnings about a damaged document, some without a domain) are dropped: the read reports a
// damaged document by its error, not by lines on the host's console. Messages of other threads
// go on to the default handler, and the handlers are removed after the read.
thread_local bool t_reading = false;

void QuietLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if (!t_reading) g_log_default_handler(domain, level, message, nullptr);
}

class QuietReading {
 public:
  QuietReading() {
    t_reading = true;
    for (size_t i = 0; i < std::size(kDomains); ++i)
      ids_[i] = g_log_set_handler(kDomains[i], kLevels, QuietLog, nullptr);
  }
  ~QuietReading() {
    for (size_t i = 0; i < std::size(kDomains); ++i) g_log_remove_handler(kDomains[i], ids_[i]);
    t_reading = false;
  }
  QuietReading(const QuietReading&) = delete;
  QuietReading& operator=(const QuietReading&) = delete;

 private:
  static constexpr const char* kDomains[] = {nullptr, "libgsf", "libgsf:msole", "libgsf:utils", "GLib",
                                             "GLib-GObject", "GLib-GIO"};
  static constexpr GLogLevelFlags kLevels = static_cast<GLogLevelFlags>(
      G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
  guint ids_[std::size(kDomains)] = {};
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
