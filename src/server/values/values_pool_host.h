#pragma once
// IValuesPoolHost: what the server-computed values pool and its background download jobs need
// of their owner (the plug-in commander). Every call comes on the UI thread except the two
// downloads and CloneServer's copy being used, which the jobs run on the worker thread.
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace tw::core {
class TJobThread;
}
namespace tw::model {
class TTask;
struct TDownCellFileParam;
}

namespace tw::server {

class TRpServer;

// A batch download of several units' data (one unit per line of units).
struct TBbhDownLoadDataParam {
  std::string units, taskid;
  bool zip = false;
  std::string date, datasetname;
  std::string fn;   // target file
  std::string bbq;  // the open task's current period
  // The host's transfer protocol: the server's job paths, or the single download of old.
  bool newProtocol = true;
};

class IValuesPoolHost {
 public:
  virtual ~IValuesPoolHost() = default;

  // Set by the start-up commands just before they load the unit's data; while clear the pool
  // answers its defaults and asks nothing.
  virtual bool IsLoading() = 0;
  // The open task's id (guid, ".", major version).
  virtual std::string TaskId() = 0;
  // The server's version number (5 and above: a new server).
  virtual double ServerVersion() = 0;
  // Whether downloads use the server's job paths (else the single download of old).
  virtual bool NewTransferProtocol() = 0;
  // Runs a command text ("getServerValues ...", "getLoginInfs ...", "sumChild ...") through the
  // command interface and answers its result; a failure answers "EXCEPTION " + message.
  virtual std::string ExecuteCommand(const std::string& command) = 0;
  // The server (none before one is set) and a copy of it for a background job (none without).
  virtual TRpServer* Server() = 0;
  virtual std::unique_ptr<TRpServer> CloneServer() = 0;
  // The workspace's current data-set name, its data-loaded flag and open task (none).
  virtual std::string DatasetName() = 0;
  virtual bool DataLoaded() = 0;
  virtual model::TTask* OpenTask() = 0;

  // Worker thread: the batch download of cached units into param.fn, and one cell file into
  // param.to_fn, both over the given server; a failure raises.
  virtual void DownloadCachedData(TRpServer& server, const TBbhDownLoadDataParam& param) = 0;
  virtual void DownloadCellFile(TRpServer& server, const model::TDownCellFileParam& param) = 0;

  // The keys of cell files being downloaded (UI thread only).
  virtual std::set<std::string>& CellFileKeys() = 0;
  // The worker thread of background jobs.
  virtual core::TJobThread& JobThread() = 0;
  // Runs the work on the UI thread later (callable from any thread); the host drops it when it
  // goes away first.
  virtual void PostToUiThread(std::function<void()> work) = 0;
};

}  // namespace tw::server
