// Questions answered from a task's query tables and data files.
#include "report_server.h"

#include <httplib.h>

#include <algorithm>

#include "qs.h"
#include "qset.h"
#include "reply_forms.h"
#include "request_fields.h"

namespace report_server {

// A data source's rows for one unit and period, columns in the order of "zbs". A source the
// task does not have answers OK with an "EXCEPTION" text, as the query service does.
void ReportServer::Qset(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const std::string cls = Field(req, "cls");
  const std::string source = QsetSourceName(cls, Field(req, "option"));
  std::optional<std::string> table =
      source.empty() ? std::nullopt : store_->QueryTable(Field(req, "taskid"), source);
  std::string payload;
  if (!table) {
    payload = "EXCEPTION 找不到数据源:" + cls;
  } else {
    QsetRequest request{Field(req, "bbq"), Field(req, "bbhid"), Field(req, "btype"), {}};
    std::string zbs = Field(req, "zbs");
    for (size_t pos = 0; !zbs.empty() && pos <= zbs.size();) {
      size_t comma = std::min(zbs.find(',', pos), zbs.size());
      request.indicators.push_back(zbs.substr(pos, comma - pos));
      pos = comma + 1;
    }
    std::string sep = Field(req, "sep");
    payload = SelectQsetRows(*table, request, sep.empty() ? "\r\n" : sep, !sep.empty());
  }
  if (Field(req, "zip") == "true") Answer(res, Reply("OK", {}, Deflate(payload), "format=zip"));
  else Answer(res, Reply("OK", {}, payload));
}

// Rows of a related task's report for a unit and period, the asked cells in order: tables
// listdata/<task>/<report>.txt laid out as the query service's (columns bbq, bbhid, btype and
// the fields).
void ReportServer::ListData(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  std::optional<std::string> table = store_->Table("listdata", Field(req, "taskid"), Field(req, "rpt"));
  if (!table) {
    Answer(res, Reply("FAIL", "找不到报表:" + Field(req, "rpt")));
    return;
  }
  QsetRequest request{Field(req, "bbq"), Field(req, "bbh"), Field(req, "btype"), {}};
  const std::string cells = Field(req, "cells");
  for (size_t pos = 0; !cells.empty() && pos <= cells.size();) {
    size_t comma = std::min(cells.find(',', pos), cells.size());
    request.indicators.push_back(cells.substr(pos, comma - pos));
    pos = comma + 1;
  }
  Answer(res, Reply("OK", {}, SelectQsetRows(*table, request, "\r\n")));
}

// A configured data fetch: a "type" ending in "config" answers the configuration, any other the
// package of the data set that its "params" name ("dataset=...").
void ReportServer::QsData(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  const std::string type = Field(req, "type");
  std::string params = Field(req, "params");
  if (params.size() >= 2 && params.front() == '"' && params.back() == '"')
    params = params.substr(1, params.size() - 2);
  std::string name = type + ".txt";
  if (type.size() < 6 || type.compare(type.size() - 6, 6, "config") != 0) {
    std::string dataset;
    for (size_t pos = 0; pos < params.size();) {
      size_t end = std::min(params.find(';', pos), params.size());
      const std::string item = params.substr(pos, end - pos);
      if (item.rfind("dataset=", 0) == 0) dataset = item.substr(8);
      pos = end + 1;
    }
    name = type + "." + dataset + ".NDT";
  }
  std::optional<std::string> bytes = store_->TaskFile("qsdata", Field(req, "taskid"), name);
  if (!bytes) Answer(res, Reply("FAIL", "没有数据!"));
  else Answer(res, Reply("OK", {}, *bytes));
}

void ReportServer::Qs(const httplib::Request& req, httplib::Response& res) {
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Answer(res, Reply("FAIL", "未登录或登录已超时!"));
    return;
  }
  // The task's values: qset/<taskid>/$qs.txt.
  std::optional<std::string> table = store_->QueryTable(Field(req, "taskid"), "$qs");
  Answer(res, Reply("OK", {}, AnswerQsKeys(table ? *table : std::string(), Field(req, "params"))));
}

}  // namespace report_server
