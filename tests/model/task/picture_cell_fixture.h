#pragma once
// The task29 fixture copied into a folder with the text cell B1 of JB made a picture cell whose
// local copy the field B1FILE names.
#include <gtest/gtest.h>

#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "support/test_paths.h"

namespace tw::model::testing {

inline void CopyTaskWithPictureCell(const std::string& dir) {
  ASSERT_TRUE(core::ShellCopyOrMove(std::string(TW_FIXTURES_DIR) + "/task29", dir, false));
  const std::string file = dir + "\\_Reports\\JB.rpf";
  std::string text = core::file2str(file);
  const std::string cell = "<cl r=0 c=1 t=C l=20 b=0,0,0>\r\nid=4\r\n";
  const size_t at = text.find(cell);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, cell.size(), "<cl r=0 c=1 t=G l=20 b=0,0,0>\r\nid=4\r\ndetailfield=B1FILE\r\n");
  core::str2file(text, file);
}

}  // namespace tw::model::testing
