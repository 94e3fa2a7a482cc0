#pragma once
// The query service "client/qset.do": tables of values that data sources hold per unit and
// period, and the rows one request selects from them.
#include <string>
#include <vector>

namespace report_server {

// What one request asks of a data source.
struct QsetRequest {
  std::string bbq, bbhid, btype;
  std::vector<std::string> indicators;  // the "zbs" list, in request order
};

// The store name of a request's data source: the report source "$rpt" is one table per report,
// "$rpt." followed by the "rpt" value of the options (given with or without surrounding double
// quotes, items separated by ";"); any other source is its own name. "" when "$rpt" names no
// report.
std::string QsetSourceName(const std::string& cls, const std::string& option);

// The request's rows of a table: its first line names the columns ("bbq", "bbhid", "btype" and
// the indicators, separated by TAB), every further line is one row. A row belongs to the request
// when its bbq, bbhid and btype columns equal the request's (a table without such a column
// matches every value of it). Each answered row holds the requested indicators in request order,
// empty for an indicator the table does not have, joined by TAB; rows are joined by
// lineSeparator. Tables keep values escaped (a line break as "\r\n"): with rawValues they are
// answered unescaped, as a new server does when the client names a line separator of its own.
std::string SelectQsetRows(const std::string& table, const QsetRequest& request,
                           const std::string& lineSeparator, bool rawValues = false);

}  // namespace report_server
