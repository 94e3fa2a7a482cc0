#pragma once
// Bringing a task into the local cache from the report server: reserve the task id, download
// the task package unless the cache's folder of the task holds the publication the server
// publishes (known by its package's digest and its server, recorded with the folder:
// task_publication.h), install it, record what it brought, and release the reservation
// whatever happens.
#include <string>
#include <string_view>

namespace tw::core {
class IProgress;
}

namespace tw::server {

class TLocalTaskCache;
class TRpServer;

// Answers the cache folder of the task. taskKey is the server's task id ("<guid>.<major>"),
// publishDate the date of the server's task list (marked on the folder), packageDigest the
// digest of the package the list names ("" from a server that does not name one: the package is
// then downloaded and its digest compared with the folder's). A package of another task than
// taskKey raises "非法任务包！" and leaves the cache as it was. The progress (may be null) shows
// "下载任务" while downloading and its cancel button cancels the server request. again: the
// folder the cache holds could not be read (its files lost since its install): the task is
// downloaded and installed anew whatever its record says.
std::string FetchTaskIntoCache(TRpServer& server, TLocalTaskCache& cache, std::string_view taskKey,
                               std::string_view publishDate, std::string_view packageDigest,
                               core::IProgress* progress, bool again = false);

// The digest of the package the server serves for the task now, downloaded into a temporary
// file (for a server whose task list names no digest). Raises what the download raises.
std::string ServedPackageDigest(TRpServer& server, std::string_view taskKey);

}  // namespace tw::server
