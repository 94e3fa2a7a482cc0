#include "task_publish.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "core/file_zip.h"
#include "core/task_head.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/vcl/memory_stream.h"
#include "server_files.h"
#include "store.h"

namespace report_server {
namespace fs = std::filesystem;
namespace {

// The header "id" of every task package.
constexpr const char* kTaskPackageId = "{93FED791-D7A5-4BCF-A1E7-B2678028D880}";

// The values of the <head> block of Task.TSK, read by the client's own reader; a head that gives a
// name twice is no task.
std::map<std::string, std::string> TaskHead(const fs::path& file) {
  vcl::TMemoryStream stream;
  const std::string bytes = ReadFile(file);
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  std::map<std::string, std::string> head;
  try {
    std::string text;
    if (!tw::core::ReadTaskHead(stream, &text)) throw std::runtime_error("no <head> first");
    for (const char* name : {"guid", "caption", "majorVersion", "minorVersion", "bbqType"})
      head[name] = tw::core::TaskHeadValue(text, name);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("no task in ") + file.string() + ": " + e.what());
  }
  return head;
}

// The day and the time to the millisecond: a task published again the same day is known as a
// new publication, and clients holding the earlier one fetch it.
std::string PublishStamp() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char millis[24];
  std::snprintf(millis, sizeof millis, ".%03ld", now.tv_nsec / 1000000);
  return std::string(stamp) + millis;
}

}  // namespace

std::string PublishTask(const std::string& root, const std::string& folder) {
  const fs::path source = fs::absolute(folder);
  std::map<std::string, std::string> head = TaskHead(source / "Task.TSK");
  if (head["guid"].empty()) throw std::runtime_error("no task in " + source.string() + " (Task.TSK with a guid)");
  // The client asks for a task, and installs its package, by guid and major version only.
  const std::string id = head["guid"] + "." + head["majorVersion"];
  if (!IsSafeName(id)) throw std::runtime_error("the task's guid and major version are no plain name");
  MakeRoot(root);
  const fs::path target = fs::path(root) / "tasks" / id;
  fs::create_directories(target);
  // Packed beside and renamed: a failure keeps an older package.
  const fs::path temp = target / ".package.tmp";
  try {
    tw::core::TFileZip zip(text::SystemPath(temp.string()));
    zip.Header = std::string("id=") + kTaskPackageId + "\r\nguid=" + head["guid"] + "\r\ncaption=" +
                 head["caption"] + "\r\nmajorVersion=" + head["majorVersion"] + "\r\nminorVersion=" +
                 head["minorVersion"];
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
      if (!entry.is_regular_file()) continue;
      std::string stored = text::Utf8ToGbk(fs::relative(entry.path(), source).string());
      for (char& c : stored)
        if (c == '/') c = '\\';
      zip.AddFile(text::SystemPath(entry.path().string()), "\\" + stored);
    }
    zip.Save();
    zip.Finish();
  } catch (const std::exception& e) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw std::runtime_error(std::string("cannot pack the task: ") + e.what());
  }
  fs::rename(temp, target / "package");
  WriteFileAtomic(target / "task.txt",
                  "caption=" + head["caption"] + "\r\nguid=" + head["guid"] + "\r\nmajorVersion=" +
                      head["majorVersion"] + "\r\nminorVersion=" + head["minorVersion"] +
                      "\r\nBbqType=" + head["bbqType"] + "\r\npublishDate=" + PublishStamp() + "\r\n");
  return id;
}

}  // namespace report_server
