#pragma once
// Data packages as clients send them, with the reports of one or more units: an information
// table (XXB), a balance sheet whose memo looks like the end of the report and of the unit
// (ZCFZ), a staff table of rows (ZGRS).
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "apps/report-server/http_client.h"
#include "server/packages/data_package_format.h"

namespace report_server::testing {

inline std::string Head(const std::string& unit, const std::string& format) {
  return "<head>\r\nID=" + std::string(tw::server::kDataPackageId) + "\r\nversion=3.0\r\nformat=" + format +
         "\r\nuserid=" + unit + "\r\nbbq=202601\r\nbbhcount=1\r\n</head>\r\n";
}

// A report of a package: its structure entry and its element.
struct Report {
  std::string entry, element;
};

inline Report Info(const std::string& name) {
  return {"<report name=XXB type=xxb>\r\nhash=1\r\ncells=NAME/C/20/1\r\n</report>\r\n",
          "<report name=XXB type=xxb shtag=0>\r\n" + name + ",\r\n</report>\r\n"};
}
// A fixed report with a memo whose text looks like the end of the report and of the unit: it
// is passed over by its length.
inline Report Balance(const std::string& figure) {
  const std::string memo = "note\r\n</report>\r\n</user>\r\n";
  return {"<report name=ZCFZ type=basic>\r\nhash=2\r\ncells=C4/N/12/1,M1/M/100/2\r\n</report>\r\n",
          "<report name=ZCFZ type=basic shtag=0>\r\n" + figure + ",\r\n<cell name=M1 length=" +
              std::to_string(memo.size()) + ">\r\n" + memo + "\r\n</cell>\r\n</report>\r\n"};
}
inline Report Staff(const std::string& rows) {
  return {"<report name=ZGRS type=planar>\r\nhash=3\r\ncells=A3/N/12/1\r\n</report>\r\n",
          "<report name=ZGRS type=planar>\r\n" + rows + "</report>\r\n"};
}

// The records of one unit.
struct UnitRecords {
  std::string unit;
  std::vector<Report> reports;
};

inline std::string Body(const std::vector<UnitRecords>& units) {
  std::vector<std::string> entries;
  std::string data = "<data>\r\n";
  for (const UnitRecords& u : units) {
    data += "<user id=" + u.unit + " name=" + u.unit + " bbq=202601 type=0>\r\n";
    for (const Report& r : u.reports) {
      if (std::find(entries.begin(), entries.end(), r.entry) == entries.end()) entries.push_back(r.entry);
      data += r.element;
    }
    data += "</user>\r\n";
  }
  std::string structure = "<structure>\r\n";
  for (const std::string& entry : entries) structure += entry;
  return structure + "</structure>\r\n" + data + "</data>\r\n";
}
inline std::string Body(const std::string& unit, const std::vector<Report>& reports) { return Body({{unit, reports}}); }
inline std::string Plain(const std::string& unit, const std::vector<Report>& reports) {
  return Head(unit, "txt") + Body(unit, reports);
}
inline std::string Zipped(const std::string& unit, const std::vector<Report>& reports) {
  return Head(unit, "zip") + tw::server::DeflatePackageBytes(Body(unit, reports));
}

inline std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The package a download reply carries; "" when it carries none.
inline std::string PackageOf(const std::string& reply) {
  const size_t at = reply.find("<detail>\r\n");
  return ResultOf(reply) != "OK" || at == std::string::npos ? "" : reply.substr(at + 10);
}

}  // namespace report_server::testing
