#pragma once
// Reports derived from the road task inside a test's own copy of it: a report file changed by
// replacements, either in place or saved as a new report listed in the copy's task file. The
// task is opened again afterwards (OpenTaskTest::OpenRoad). Replacement texts are ASCII, as the
// files are GBK.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/file_funcs.h"
#include "host/commands/startup_fixture.h"

namespace tw::host::testing {

using TReplacements = std::vector<std::pair<std::string, std::string>>;

inline std::string RoadReportFile(const std::string& name) {
  return std::string(kRoadNrp) + "\\_Reports\\" + name + ".rpf";
}

// Each text must occur in the file; its first occurrence is replaced.
inline void ReplaceEach(std::string& text, const TReplacements& replacements) {
  for (const auto& [from, to] : replacements) {
    const size_t at = text.find(from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "not in the report file: " << from;
      continue;
    }
    text.replace(at, from.size(), to);
  }
}

inline void ChangeRoadReport(const std::string& name, const TReplacements& replacements) {
  std::string text = core::file2str(RoadReportFile(name));
  ReplaceEach(text, replacements);
  core::str2file(text, RoadReportFile(name));
}

// The copy of report `from` becomes report `name` of the type given, listed after the task's
// other reports.
inline void DeriveRoadReport(const std::string& from, const std::string& name, const std::string& type,
                             TReplacements replacements) {
  std::string text = core::file2str(RoadReportFile(from));
  replacements.insert(replacements.begin(), {"name=" + from + "\r\n", "name=" + name + "\r\n"});
  ReplaceEach(text, replacements);
  const size_t typeAt = text.find("\r\ntype=");
  ASSERT_NE(typeAt, std::string::npos);
  text.replace(typeAt + 7, text.find("\r\n", typeAt + 7) - typeAt - 7, type);
  core::str2file(text, RoadReportFile(name));
  const std::string taskFile = std::string(kRoadNrp) + "\\Task.TSK";
  std::string task = core::file2str(taskFile);
  const size_t end = task.find("</reports>");
  ASSERT_NE(end, std::string::npos);
  task.insert(end, "<report>\r\nname=" + name + "\r\ntype=" + type + "\r\ncaption=" + name +
                       "\r\nalias=\r\ngrp=\r\nfn=_Reports\\" + name + ".rpf\r\n</report>\r\n");
  core::str2file(task, taskFile);
}

// FB: the list BB as a fixed report whose code cell became a caption, so that a caption row and
// a caption column stand before its first figure, B2.
inline void DeriveCaptionedReport() {
  DeriveRoadReport("BB", "FB", "basic",
                   {{"D2HZCodeCellName=A2\r\n", ""},
                    {"<cl r=1 c=0 t=C l=4 b=0,0,0>\r\nid=5\r\n</cl>", "<cl r=1 c=0>\r\nText=X\r\n</cl>"}});
}

}  // namespace tw::host::testing
