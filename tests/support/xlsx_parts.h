#pragma once
// An .xlsx package made by hand from its parts, with the relationships that reach them: the
// workbook from the package's, the sheets (S1, S2, ...), the shared strings and the styles from
// the workbook's.
#include <string>
#include <vector>

#include "platform/zip/zip_archive.h"

namespace tw::testing {

struct XlsxParts {
  std::vector<std::string> sheets;  // each sheet part's XML
  std::string sharedStrings{};      // the shared strings part's XML, "" for none
  std::string workbook{};           // the workbook part's XML, "" for one listing the sheets
  std::string styles{};             // the styles part's XML, "" for none
};

inline void WriteXlsxParts(const std::string& path, const XlsxParts& parts) {
  const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::string list, rels;
  for (size_t i = 1; i <= parts.sheets.size(); ++i) {
    const std::string n = std::to_string(i);
    list += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
  }
  if (!parts.sharedStrings.empty())
    rels += "<Relationship Id=\"rIdS\" Type=\"" + kRel + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
  if (!parts.styles.empty()) rels += "<Relationship Id=\"rIdT\" Type=\"" + kRel + "styles\" Target=\"styles.xml\"/>";
  zipfile::ZipWriter zip(path);
  zip.AddBytes("_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + kRel +
                                  "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  zip.AddBytes("xl/workbook.xml", !parts.workbook.empty() ? parts.workbook
                                  : "<workbook xmlns:r=\"" + kRel.substr(0, kRel.size() - 1) + "\"><sheets>" + list +
                                        "</sheets></workbook>");
  zip.AddBytes("xl/_rels/workbook.xml.rels", "<Relationships>" + rels + "</Relationships>");
  for (size_t i = 1; i <= parts.sheets.size(); ++i)
    zip.AddBytes("xl/worksheets/sheet" + std::to_string(i) + ".xml", parts.sheets[i - 1]);
  if (!parts.sharedStrings.empty()) zip.AddBytes("xl/sharedStrings.xml", parts.sharedStrings);
  if (!parts.styles.empty()) zip.AddBytes("xl/styles.xml", parts.styles);
  zip.Close();
}

}  // namespace tw::testing
