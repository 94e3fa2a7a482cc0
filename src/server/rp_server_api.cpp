// TRpServer: the data, permission, lock, code and query operations of the server paths.
#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/key_value.h"
#include "core/net_functions.h"
#include "core/string_map.h"
#include "core/system_functions.h"
#include "core/work_folders.h"
#include "platform/vcl/file_utils.h"
#include "platform/zip/zip_archive.h"
#include "platform/vcl/memory_stream.h"
#include "server/http/http_session.h"
#include "server/packages/publication_field.h"
#include "server/payload_lines.h"
#include "server/rp_server.h"
#include "server/server_result.h"

namespace tw::server {
namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

// The report period of the old download protocol: padded with "-" or cut to 8 characters.
std::string Bbq8(std::string bbq) {
  // Example: "2024" becomes "2024----", "202401--" stays as it is, and "2024010112" is cut to
  // "20240101".
  bbq.resize(8, '-');
  return bbq;
}

std::string ClientVersion() { return core::GetFileVersionText(core::GetModuleFilePath()); }

// Deletes the temporary files of a request whatever happens.
struct TempFiles {
  // Add a name before the file is written, so that a half-written file is deleted too when the
  // writing throws.
  std::vector<std::string> names;
  ~TempFiles() {
    for (const std::string& name : names) vcl::DeleteFile(name);
  }
};

}  // namespace

// Sends the download request and stores what follows the status part of the reply in p.fn. A reply
// without such a payload is an error here, unlike in ListCodes and QsData.
void TRpServer::DownloadData(const TDownLoadDataParam& p) {
  THttpRequest& r = session_->Request();
  r.Clear();
  r.AddField("taskid", p.taskid);
  r.AddField("bbq", Bbq8(p.bbq));
  r.AddField("zip", Bool(p.zip));
  r.AddField("clienttype", "brelkin");
  r.AddField("date", p.date);
  r.AddField("downloadtype", p.downloadtype);
  r.AddField("userid", p.userid);
  r.AddField("btype", p.btype);
  r.AddField("includeself", Bool(p.includeself));
  r.AddField("recursive", Bool(p.recursive));
  r.AddField("includeUnsubmitBbh", Bool(p.includeUnsubmitBbh));
  r.AddField("client", p.client);
  // The dataset of the call wins over the member's. If both are empty the field is left out rather
  // than sent empty.
  std::string dataset = !p.datasetname.empty() ? p.datasetname : datasetName_;
  if (!dataset.empty()) r.AddField("datasetname", dataset);
  r.AddField("users", p.users);
  if (!p.reports.empty()) r.AddField("fromreports", p.reports);
  for (const auto& [name, value] : p.more) r.AddField(name, value);
  Send(downloadSourcePath_.empty() ? std::string("client/downloaddata.jsp") : downloadSourcePath_);
  // A position at the end of the reply means that no payload came. Throwing here keeps SavePayload
  // from running with nothing to store in p.fn.
  if (reply_->Size() <= reply_->Position()) throw core::Exception("failed to download data!");
  SavePayload(*reply_, *result_, p.fn);
}

// Posts a package file together with what the caller last saw of the server's data. It goes
// through SendChange with its own outcome constant, where LockData and Balance pass the general
// one.
void TRpServer::UploadData(std::string_view taskId, std::string_view datasetName,
                           std::string_view clientType, std::string_view submitTag,
                           std::string_view packageFile, std::string_view path,
                           const TSeenServerData& seen) {
  THttpRequest& r = session_->Request();
  r.Clear();
  r.AddField("taskid", taskId);
  std::string dataset = !datasetName.empty() ? std::string(datasetName) : datasetName_;
  if (!dataset.empty()) r.AddField("datasetname", dataset);
  // The program version goes along only when a client type is given; without one neither field is
  // sent.
  if (!clientType.empty()) {
    r.AddField("clientType", clientType);
    r.AddField("clientver", ClientVersion());
  }
  if (!submitTag.empty()) r.AddField("submittag", submitTag);
  // Both values come from the last GetLoginInfo and are sent even when they are empty.
  r.AddField("curbbhid", curBbhId_);
  r.AddField("curbbhtype", curBbhType_);
  // What the caller has not seen is left out, so an absent field differs from one with an empty
  // value.
  if (!seen.openTime.empty()) r.AddField("date", seen.openTime);
  if (!seen.digest.empty()) r.AddField("seenmd5", seen.digest);
  if (!seen.publication.empty()) r.AddField(kPublicationField, seen.publication);
  r.AddFile("pkg", packageFile);
  std::string target = path.empty() ? std::string("client/uploaddata.jsp") : std::string(path);
  // The default page carries no leading slash, so one is taken off the caller's path:
  // "/client/a.jsp" becomes "client/a.jsp". A second slash would stay.
  if (!target.empty() && target[0] == '/') target.erase(0, 1);
  SendChange(target, kUploadOutcomeUnknown);
}

// Locking and unlocking are the same request and differ only in the value of the lock field. With
// empty bbhs that field is left out.
void TRpServer::LockData(std::string_view taskId, std::string_view bbq, std::string_view bbhs,
                         bool lock, bool lockChildren, bool rec) {
  THttpRequest& r = session_->Request();
  r.Clear();
  r.AddField("taskid", taskId);
  r.AddField("bbq", bbq);
  if (!bbhs.empty()) r.AddField("bbhs", bbhs);
  r.AddField("lock", Bool(lock));
  r.AddField("lockchildren", Bool(lockChildren));
  r.AddField("rec", Bool(rec));
  SendChange("client/lockdata.jsp", kOutcomeUnknown);
}

// Returns the lines between the permissionTable tags, or "*" when the request itself fails. A
// reply that arrives but is not OK throws instead, so callers must expect both. The page is
// requested directly rather than through Send to keep these two cases apart.
std::string TRpServer::ListPermissionForBbh(std::string_view taskId, std::string_view bbq,
                                            std::string_view bbhId, std::string_view btype,
                                            std::string_view upId, bool hasCellPermission) {
  THttpRequest& r = session_->Request();
  r.Clear();
  r.AddField("taskid", taskId);
  r.AddField("bbq", bbq);
  r.AddField("bbhid", bbhId);
  r.AddField("btype", btype);
  if (!upId.empty()) r.AddField("upid", upId);
  r.AddField("hascellPermisson", Bool(hasCellPermission));
  // The stream is shared by the requests of this object and Send is not used here, so the earlier
  // reply is removed by hand.
  reply_->Clear();
  try {
    session_->requestPageStm(core::CombineUrl(GetBaseUrl(), "client/listpermissionforbbh.jsp"),
                             *reply_);
  } catch (const core::Exception&) {
    return "*";  // an unreachable server permits everything, as before permissions existed
  }
  // Writing the page left the position at its end. Parse has to start at the beginning, and
  // PayloadText then takes what Parse left unread.
  reply_->SetPosition(0);
  result_->Parse(*reply_);
  if (!result_->IsOK()) throw core::Exception(result_->Message());
  std::string payload = PayloadText(*reply_);
  std::string table;
  // The state only moves forward, so a second table after the first closing tag is ignored.
  // Example: the lines "x", "<permissionTable>", "a", "b", "</permissionTable>" give "a", CR LF,
  // "b".
  enum { kBefore, kInside, kAfter } state = kBefore;
  ForEachLine(payload, [&](const std::string& line) {
    if (state == kBefore) {
      if (TrimBlanks(line) == "<permissionTable>") state = kInside;
    } else if (state == kInside) {
      if (line == "</permissionTable>") state = kAfter;
      else table += line + "\r\n";
    }
  });
  // Takes off the CR LF that the last line brought along. The size check matters for an empty
  // table, where subtracting 2 from an unsigned 0 would wrap to a huge size.
  if (table.size() >= 2) table.resize(table.size() - 2);
  return table;
}

// Asks for the task stored by the last login and always with cell permissions. The "*" result and
// the exceptions of ListPermissionForBbh come through unchanged.
std::string TRpServer::ListPermissionForCurrentTask(std::string_view bbq, std::string_view bbhId,
                                                    std::string_view btype,
                                                    std::string_view upId) {
  return ListPermissionForBbh(taskId_, bbq, bbhId, btype, upId, true);
}

// Asks for one code group (op "list") or, as ListCodeGroups does, for the group names (op
// "listall"). The answer goes to targetFile.
void TRpServer::ListCodes(std::string_view path, std::string_view userId,
                          std::string_view password, std::string_view op, std::string_view code,
                          bool listData, std::string_view topCode, bool includeSelf,
                          bool recursive, bool zip, std::string_view targetFile) {
  THttpRequest& r = session_->Request();
  r.Clear();
  r.AddField("id", userId);
  r.AddField("pwd", password);
  r.AddField("op", op);
  // For other operations code, listData, topCode, includeSelf and recursive are ignored, whatever
  // the caller passes.
  if (op == "list") {
    r.AddField("code", code);
    r.AddField("listdata", Bool(listData));
    r.AddField("topcode", topCode);
    r.AddField("includeself", Bool(includeSelf));
    r.AddField("recursive", Bool(recursive));
  }
  r.AddField("zip", Bool(zip));
  r.SetMethod("POST");  // carries the password
  Send(path);
  // An empty answer is no error, but SavePayload is then not called. Callers find out by checking
  // whether the file exists, so they must start without an old file of that name.
  if (reply_->Size() > reply_->Position()) SavePayload(*reply_, *result_, targetFile);
}

// Picks the request fields out of one parameter string and returns the payload as text. An empty
// payload throws, so a normal return holds at least one character.
std::string TRpServer::QuerySumChild(std::string_view params) {
  THttpRequest& r = session_->Request();
  r.Clear();
  // Just these five keys are passed on; anything else in params is dropped without notice.
  for (const char* key : {"taskid", "bbq", "userid", "btype", "options"})
    r.AddField(key, core::GetParam(params, key));
  r.SetMethod("POST");
  Send("querysumchild.do", true);
  std::string payload = PayloadText(*reply_);
  if (payload.empty()) throw core::Exception("failed to querySumChildData!");
  return payload;
}

// A core::Exception gives an empty string, so the caller cannot tell a failed request from an
// empty answer. Exceptions of other types still get out.
std::string TRpServer::QueryXxb(std::string_view taskId, std::string_view bbq,
                                std::string_view userId, std::string_view btype,
                                std::string_view action, const core::TStringMap* extra) {
  try {
    THttpRequest& r = session_->Request();
    r.Clear();
    r.AddField("taskid", taskId);
    r.AddField("bbq", bbq);
    r.AddField("userid", userId);
    r.AddField("btype", btype);
    r.AddField("action", action);
    r.AddField("datasetname", datasetName_);
    // A null extra means no additional fields. Its pairs are added after the fixed ones, in the
    // order of the map.
    if (extra)
      for (int i = 0; i < extra->count(); ++i) r.AddField(extra->getValueName(i), extra->getValue(i));
    Send("client/queryxxb.do");
    return PayloadText(*reply_);
  } catch (const core::Exception&) {
    return {};
  }
}

// Returns the server's message, which holds key=value lines, and writes targetFile only when its
// status is OK. Another status does not throw here, so the caller has to read it from the returned
// text.
std::string TRpServer::Balance(std::string_view act, std::string_view taskId,
                               std::string_view bbq, std::string_view processGuid, bool cancel,
                               std::string_view bbh, std::string_view btype,
                               std::string_view adjustToUnit, std::string_view clientType,
                               std::string_view packageFile, std::string_view targetFile) {
  THttpRequest& r = session_->Request();
  r.Clear();
  r.AddField("act", act);
  r.AddField("taskid", taskId);
  r.AddField("bbq", bbq);
  r.AddField("zip", "false");
  r.AddField("processguid", processGuid);
  r.AddField("datasetname", datasetName_);
  if (cancel) r.AddField("cancel", "true");
  r.AddField("uploadNDT", "true");
  r.AddField("listdetail", "true");
  r.AddField("listNDT", "true");
  r.AddField("bbh", bbh);
  r.AddField("btype", btype);
  r.AddField("adjusttounit", adjustToUnit);
  r.AddField("clientType", clientType);
  r.AddField("clientver", ClientVersion());
  // The package is optional; without one the request consists of plain fields.
  if (!packageFile.empty()) r.AddFile("ndtData", packageFile);
  r.SetMethod("POST");
  SendChange("client/balance.do", kOutcomeUnknown, true);
  std::string message = result_->Message();
  core::TStringMap pairs("\r\n", "=");
  ReadReplyPairs(message, &pairs);
  // With "status=OK" among the lines a payload is required and its absence throws. A missing
  // status reads as an empty text and counts as not OK.
  if (pairs.getValueDef("status", "") == "OK") {
    if (reply_->Size() <= reply_->Position()) throw core::Exception("client/balance.do");
    SavePayload(*reply_, *result_, targetFile);
  }
  return message;
}

// Runs a query on the member's dataset, which is sent under two field names, and stores the answer
// in targetFile.
void TRpServer::QsData(std::string_view type, std::string_view taskId, std::string_view bbq,
                       std::string_view userId, std::string_view btype, std::string_view params,
                       std::string_view targetFile) {
  THttpRequest& r = session_->Request();
  r.Clear();
  r.AddField("dataset", datasetName_);
  r.AddField("datasetname", datasetName_);
  r.AddField("type", type);
  r.AddField("taskid", taskId);
  r.AddField("bbq", bbq);
  r.AddField("userid", userId);
  r.AddField("btype", btype);
  // The parameters travel inside double quotes: a=1 is sent as "a=1", quotes included, and an
  // empty string as two quotes.
  r.AddField("params", "\"" + std::string(params) + "\"");
  Send("client/qsdata.do");
  // An answer without payload is accepted and SavePayload is skipped, so a missing targetFile can
  // mean an empty result.
  if (reply_->Size() > reply_->Position()) SavePayload(*reply_, *result_, targetFile);
}

// False means "no data" as well as "could not find out", because each standard exception ends
// here. Use HoldsBbhData where that difference matters.
bool TRpServer::HasBbhData(std::string_view taskId, std::string_view bbq, std::string_view bbh,
                           std::string_view btype, std::string_view datasetName) {
  try {
    return HoldsBbhData(taskId, bbq, bbh, btype, datasetName);
  } catch (const std::exception&) {
    return false;
  }
}

// Passes an empty digest, so the question is about data of the unit in general and not about a
// certain package. Failures other than "no data" reach the caller.
bool TRpServer::HoldsBbhData(std::string_view taskId, std::string_view bbq, std::string_view bbh,
                             std::string_view btype, std::string_view datasetName) {
  return AskHasBbhData(taskId, bbq, bbh, btype, datasetName, {});
}

// A request that goes through means yes; no arrives as an exception whose text holds kNoUnitData.
// The reply's message stays in result_, where HoldsPackage reads it.
bool TRpServer::AskHasBbhData(std::string_view taskId, std::string_view bbq, std::string_view bbh,
                              std::string_view btype, std::string_view datasetName, std::string_view digest) {
  THttpRequest& r = session_->Request();
  r.Clear();
  r.AddField("taskid", taskId);
  r.AddField("bbq", bbq);
  r.AddField("bbh", bbh);
  r.AddField("btype", btype);
  r.AddField("datasetname", datasetName);
  if (!digest.empty()) r.AddField("md5", digest);
  try {
    Send("client/downloaddata.do?act=hasbbhdata");
  } catch (const std::exception& e) {
    // The text is the only thing that marks a plain no, so changing kNoUnitData or wrapping the
    // message would turn that answer into an error. The bare throw keeps the type of other
    // exceptions.
    if (std::string(e.what()).find(kNoUnitData) != std::string::npos) return false;
    throw;
  }
  return true;
}

// True and false are the server's word on the package with this digest. No value means that the
// unit has no data or that the server did not say, and the caller must not read that as false.
std::optional<bool> TRpServer::HoldsPackage(std::string_view taskId, std::string_view bbq, std::string_view bbh,
                                            std::string_view btype, std::string_view datasetName,
                                            std::string_view digest) {
  // A server that does not tell of packages answers whether it holds data of the unit.
  if (!AskHasBbhData(taskId, bbq, bbh, btype, datasetName, digest)) return std::nullopt;
  // Reads the message that AskHasBbhData left in result_, so no other request of this object may
  // come between the two.
  core::TStringMap pairs("\r\n", "=");
  ReadReplyPairs(result_->Message(), &pairs);
  const std::string held = pairs.getValueDef("heldmd5", "");
  if (held == "true") return true;
  if (held == "false") return false;
  // While the server is still working on submitted data neither answer holds yet. An exception
  // keeps the caller from taking this for "not told".
  if (held == "unknown") throw core::Exception("服务器仍在处理上报的数据。");
  return std::nullopt;
}

// Reads one unit per line: four tab separated texts, then a mark for read-only. Blank lines are
// skipped.
void TRpServer::ListBbhOfUser(std::string_view group, std::string_view taskId,
                              TAccessBbhInfos* units) {
  THttpRequest& r = session_->Request();
  r.Clear();
  r.AddField("group", group);
  r.AddField("taskid", taskId);
  r.AddField("onlycurbbh", "true");
  Send("client/listbbhofuser.jsp");
  // Cleared after Send, so the caller's list keeps its old content when the request throws.
  units->clear();
  ForEachLine(PayloadText(*reply_), [&](const std::string& line) {
    std::string item = TrimBlanks(line);
    if (item.empty()) return;
    TAccessBbhInfo info;
    size_t start = 0;
    // Example: "a", "b", "c", "d", "readonly" with tabs between fill texts[0] to texts[3] and set
    // readOnly. Columns after the fifth are ignored. The comparison with <= lets an empty text
    // after a last tab count as a column.
    for (int i = 0; start <= item.size(); ++i) {
      size_t tab = item.find('\t', start);
      // Without a further tab the column runs to the end of the line; start then becomes size + 1,
      // which ends the loop.
      if (tab == std::string::npos) tab = item.size();
      std::string text = item.substr(start, tab - start);
      if (i < 4) info.user.texts[i] = text;
      else if (i == 4) info.readOnly = text == "readonly";
      start = tab + 1;
    }
    units->push_back(std::move(info));
  });
}

// Packs the request lines into a zip, sends it and returns the answer's lines in values. No
// requests give false without asking the server. Stream and result are local, so reply_ and
// result_ keep what an earlier request left there.
bool TRpServer::ListCellValue(std::string_view taskId, std::string_view bbq,
                              const std::vector<std::string>& requests, std::string_view userId,
                              std::string_view btype, std::vector<std::string>* values) {
  values->clear();
  if (requests.empty()) return false;
  // Declared outside the try block because the archive is still needed when the request is sent.
  // It is deleted on return and on exceptions alike.
  TempFiles temp;
  std::string archive;
  try {
    std::string lines;
    for (const std::string& line : requests) lines += line + "\r\n";
    temp.names.push_back(core::getTempFileName(".txt"));
    core::str2file(lines, temp.names.back());
    archive = core::getTempFileName(".zip");
    temp.names.push_back(archive);
    zipfile::ZipWriter writer(archive);
    // The archive only travels once: speed over size.
    writer.CompressionLevel = 1;
    // The entry gets the bare file name, without the folder of the temporary file.
    writer.AddFile(vcl::ExtractFileName(temp.names.front()), temp.names.front());
    // The directory of a zip stands at its end, so the archive must be closed before it is
    // attached to the request.
    writer.Close();
  } catch (const std::exception&) {
    throw core::Exception("期初数据压缩异常");
  }
  // Holds a session if FreeSession hands over a new one. It must live as long as the session
  // pointer is used.
  std::unique_ptr<THttpSession> fresh;
  THttpSession* session = FreeSession(&fresh);
  THttpRequest& r = session->Request();
  r.Clear();
  if (!datasetName_.empty()) r.AddField("datasetname", datasetName_);
  r.AddField("defaulttaskid", taskId);
  r.AddField("defaultbbq", bbq);
  r.AddField("defaultuserid", userId);
  r.AddField("defaultbtype", btype);
  r.AddFile("package", archive);
  vcl::TMemoryStream reply;
  TServerResult result;
  try {
    SendOn(*session, reply, result, core::CombineUrl(GetBaseUrl(), "client/listcellvalue.jsp"));
  } catch (const core::Exception& e) {
    // A failed transfer gets a prefix saying that the download went wrong; the message of a reply
    // that is not OK is passed on below as it stands.
    throw core::Exception("下载数据出错原因:" + e.message());
  }
  if (!result.IsOK()) throw core::Exception(result.Message());
  ForEachLine(PayloadText(reply), [&](const std::string& line) { values->push_back(line); });
  return true;
}

}  // namespace tw::server
