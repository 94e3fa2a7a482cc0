#pragma once
// The units a data package carries data for, read as a loader of the package reads them.
#include <string>
#include <string_view>
#include <vector>

namespace report_server {

// The unit its head names ("" when none) and the unit of every record ("<user id=...>" line)
// of its body, a compressed body inflated. A package a loader would refuse (no head nor data
// block, a body that does not inflate) answers its head's unit alone: no loader applies its
// records.
std::vector<std::string> PackageUnits(std::string_view package);

}  // namespace report_server
