#pragma once
// The current unit's data package, as the submission and the package commands make it.
#include <string>
#include <vector>

namespace tw::host {

class TRpPlugInCommander;

struct TUnitPackageOptions {
  // Every report; otherwise only those of the commander's need-submit list.
  bool allReports = false;
  bool zip = true;
  bool skipHiddenCells = false;
  // Keep every file cell inside the package (nothing is left for a separate upload).
  bool keepAllFiles = false;
};

// The folder of a cache folder's unit files, with a trailing separator: fnDir, made when absent;
// a folder that cannot be made gives way to "tasksdata" in the program's temporary work folder,
// so the files stay under the root.
std::string UnitFilesFolder(const std::string& fnDir);

// Writes the open task's current unit into file; the records of the file cells left out of
// the package are appended to separateFiles when given.
void MakeUnitPackage(TRpPlugInCommander& c, const std::string& file, const TUnitPackageOptions& options,
                     std::vector<std::string>* separateFiles);

}  // namespace tw::host
