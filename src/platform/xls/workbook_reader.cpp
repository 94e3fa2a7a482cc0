#include "platform/xls/workbook_reader.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"

namespace xls {

FileFormat DetectFormat(std::string_view path) {
  if (!reach::MayRead(text::LocalPath(path))) return FileFormat::kNone;
  std::ifstream in(text::LocalPath(path), std::ios::binary);
  char head[8] = {};
  if (!in.read(head, sizeof head)) return FileFormat::kNone;
  if (std::memcmp(head, "PK\x03\x04", 4) == 0) return FileFormat::kXlsx;
  if (std::memcmp(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0) return FileFormat::kXls;
  return FileFormat::kNone;
}

Workbook ReadWorkbook(std::string_view path, const ReadPace& pace) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(text::LocalPath(path), error))
    throw WorkbookError("无法读取工作簿 " + std::string(path) + ": 文件不存在");
  switch (DetectFormat(path)) {
    case FileFormat::kXlsx: return ReadXlsx(path, kMaxXlsxCells, pace);
    case FileFormat::kXls: return ReadXls(path, kMaxXlsxCells, pace);
    case FileFormat::kNone: break;
  }
  throw WorkbookError("无法读取工作簿 " + std::string(path) + ": 不是Excel工作簿文件");
}

}  // namespace xls
