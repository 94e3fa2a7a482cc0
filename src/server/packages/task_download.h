#pragma once
// Bringing a task into the local cache from the report server: reserve the task id, download
// the task package only when the cache has no folder for it with the server's publish date and
// a record of its publication (task_publication.h), install it, record what it brought, and
// release the reservation whatever happens.
#include <string>
#include <string_view>

namespace tw::core {
class IProgress;
}

namespace tw::server {

class TLocalTaskCache;
class TRpServer;

// Answers the cache folder of the task. taskKey is the server's task id ("<guid>.<major>"),
// publishDate the date of the server's task list. A package of another task than taskKey
// raises "非法任务包！" and leaves the cache as it was. The progress (may be null) shows
// "下载任务" while downloading and its cancel button cancels the server request. again: the
// folder the cache holds could not be read (its files lost since its install): the task is
// downloaded and installed anew whatever its record says.
std::string FetchTaskIntoCache(TRpServer& server, TLocalTaskCache& cache,
                               std::string_view taskKey, std::string_view publishDate,
                               core::IProgress* progress, bool again = false);

}  // namespace tw::server
