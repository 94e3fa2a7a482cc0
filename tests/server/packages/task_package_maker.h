#pragma once
// Task packages for tests, made with the archive writer from files given by stored name.
#include <map>
#include <string>

namespace tw::server::testing {

// Writes a package to the system path: the header of a task package (id overridable) and
// one entry per file (stored name -> bytes).
void MakeTaskPackage(const std::string& packagePath, const std::string& guid,
                     const std::string& majorVersion, const std::map<std::string, std::string>& files,
                     const std::string& id = "{93FED791-D7A5-4BCF-A1E7-B2678028D880}");

}  // namespace tw::server::testing
