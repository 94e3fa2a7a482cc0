#pragma once
// What a unit's download answers: the latest figures of every report the store holds for the
// unit and period, not only those of its latest package (a client sends only the reports it
// changed).
#include <cstddef>
#include <optional>
#include <string>

#include "store.h"

namespace report_server {

struct Figures {
  // The unit's latest package when it carries every report held (its bytes are then answered
  // as they are stored); none when the answer was built.
  std::optional<std::string> path;
  std::string bytes;
};

// The figures for the unit of latestPath, a package LatestPackage answered with its identity:
// each report from the newest package that carries it, in one package whose head names that
// identity (so that the client names the unit's latest package as the one it saw). The bytes
// are bounded by maxBytes (past it tw::server::kMergedTooLargeMessage is raised); a stored
// package that cannot be read leaves the latest package's bytes as the answer.
Figures LatestFigures(Store& store, const std::string& latestPath, const std::string& identity, size_t maxBytes);

}  // namespace report_server
