// The units of a package's records, read from the bytes in memory (one piece) and from a file
// (pieces of the size read): the same units either way, wherever a piece ends.
#include <stdexcept>
#include <string>
#include <vector>

#include "package_records.h"
#include "server/packages/data_package_format.h"
#include "support/temp_root.h"

namespace report_server::testing {
namespace {

class PackageRecordsTest : public tw::testing::TempRootTest {};

std::string Records(const std::vector<std::string>& units) {
  std::string records = "<data>\r\n";
  for (const std::string& unit : units) records += "<user id=" + unit + " bbq=202601>\r\n1,2,3\r\n</user>\r\n";
  return records + "</data>\r\n";
}

// A head of the format naming U1, its key lines padded to size bytes (0: not padded).
std::string RecordsHead(const std::string& format, size_t size = 0, const std::string& end = "</head>\r\n") {
  std::string head = "<head>\r\nID=" + std::string(tw::server::kDataPackageId) + "\r\nversion=3.0\r\nformat=" + format +
                     "\r\nuserid=U1\r\nbbq=202601\r\n";
  for (int line = 0; head.size() + 40 < size; ++line) head += "note" + std::to_string(line) + "=padding padding\r\n";
  if (size > head.size() + 1) head += std::string(size - head.size() - 2, 'x') + "\r\n";
  return head + end;
}

TEST_F(PackageRecordsTest, TheUnitsAreTheSameWhereverAPieceEnds) {
  constexpr size_t kPiece = 1 << 16;  // what a file is read in
  // A head whose "</head>" ends a piece.
  const std::string cutHead = RecordsHead("txt", kPiece - 9, "\r\n</head>");
  struct Case {
    const char* name;
    std::string package;
    std::vector<std::string> units;  // empty: refused
  } cases[] = {
      {"plain", RecordsHead("txt") + Records({"U1", "U2"}), {"U1", "U1", "U2"}},
      {"compressed", RecordsHead("zip") + tw::server::DeflatePackageBytes(Records({"U1", "U3"})), {"U1", "U1", "U3"}},
      {"a head longer than a piece", RecordsHead("zip", 3 * kPiece) + tw::server::DeflatePackageBytes(Records({"U2"})),
       {"U1", "U2"}},
      {"a head closing at a piece's end", cutHead + "\r\n" + Records({"U4"}), {"U1", "U4"}},
      {"a head closing past a piece's end",
       cutHead + "x\r\n</head>\r\n" + tw::server::DeflatePackageBytes(Records({"U5"})), {"U1"}},
      {"no head", Records({"U6"}), {"", "U6"}},
      {"a head never closed", RecordsHead("txt", 0, "") + Records({"U7"}), {"U1", "U7"}},
      {"a head never closed past its bound", RecordsHead("txt", (1 << 20) + 100, "") + Records({"U8"}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLocal("package", c.package);
    if (c.units.empty()) {
      EXPECT_THROW(PackageUnits(c.package), std::runtime_error);
      EXPECT_THROW(PackageFileUnits(root() + "/package"), std::runtime_error);
      continue;
    }
    EXPECT_EQ(PackageUnits(c.package), c.units);
    EXPECT_EQ(PackageFileUnits(root() + "/package"), c.units);
  }
}

}  // namespace
}  // namespace report_server::testing
