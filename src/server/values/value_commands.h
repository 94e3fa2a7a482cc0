#pragma once
// The server side of the commands the values pool runs through its host, and the downloads its
// jobs ask for: what a host's command table and IValuesPoolHost implementation call.
#include <functional>
#include <string>

namespace tw::engine {
class TTaskExpProvider;
}
namespace tw::model {
struct TDownCellFileParam;
}

namespace tw::server {

class TPACellValuesPool;
class TRpServer;
struct TBbhDownLoadDataParam;

// "getServerValues": the ";" items plus "act" = "getservervalues" to client/queryserverinfo.do;
// the reply text without its trailing line break. A refused request raises its message.
std::string GetServerValuesCommand(TRpServer& server, const std::string& items);
// "getLoginInfs": the items to client/querylogininfs.do; on OK the text without one trailing
// CRLF and then one trailing LF, otherwise ''.
std::string GetLoginInfsCommand(TRpServer& server, const std::string& items);
// "sumChild": TRpServer::QuerySumChild.
std::string SumChildCommand(TRpServer& server, const std::string& items);

// The server-value hook of W: "getdataset" answers the data-set name, every other request
// text is a server value of the pool.
void RouteServerRequests(TPACellValuesPool& pool, engine::TTaskExpProvider& provider,
                         std::function<std::string()> datasetName);

// The batch download of several units into param.fn ("downtype" = "bbhparam" through the
// download job, on the protocol param names); "数据下载失败!" when no file results.
void DownloadUnitsBatch(TRpServer& server, const TBbhDownLoadDataParam& param);
// One cell file into param.to_fn through the server's read-out and parts.
void DownloadCellFileData(TRpServer& server, const model::TDownCellFileParam& param);

}  // namespace tw::server
