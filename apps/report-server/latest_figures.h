#pragma once
// What a unit's download answers: the latest figures of every report the store holds for the
// unit and period, not only those of its latest package (a client sends only the reports it
// changed), and only of the units the account reaches.
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "store.h"

namespace report_server {

struct Figures {
  // The unit's latest package when it carries every report held and only units reached (its
  // bytes are then answered as they are stored); none when the answer was built.
  std::optional<std::string> path;
  std::string bytes;
};

// A report the store holds that cannot be gathered (its package emptied, cut, unreadable): the
// download fails with this text, which names the reports.
struct Ungathered : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whether the account reaches a unit (by its id).
using Reaches = std::function<bool(const std::string& unit)>;

// The figures for the unit of latestPath, a package LatestPackage answered with its identity:
// each report from the newest package that carries it (only those packages are read), in one
// package whose head names that identity (so that the client names the unit's latest package
// as the one it saw); records of units reaches refuses are left out. The bytes are bounded by
// maxBytes (past it tw::server::kMergedTooLargeMessage is raised as tw::core::Exception). A
// package that cannot be read raises Ungathered naming the reports it was to give.
Figures LatestFigures(Store& store, const std::string& latestPath, const std::string& identity, size_t maxBytes,
                      const Reaches& reaches);

}  // namespace report_server
