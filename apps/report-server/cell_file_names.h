#pragma once
// The names of cell files: each unit record's (period, unit, type) its own. The parts are joined
// by "_", each with "%" and "_" written as "%25" and "%5F", so that no record's name is another's
// (unit "U2" of type "A_0" and unit "U2_A" of type "0" are two names).
#include <optional>
#include <string>

namespace report_server {

std::string CellRecordName(const std::string& period, const std::string& unit, const std::string& type);
// The name the record's file was kept under before, the parts joined as they are, where it is
// the record's alone: none when a part holds a "_" or the name holds a "%25" or "%5F" (the name
// could be another record's, then or now), or it is the name above.
std::optional<std::string> FormerCellRecordName(const std::string& period, const std::string& unit,
                                                const std::string& type);

}  // namespace report_server
