#pragma once
// Whether the task a person fills is still the one the server publishes: a task published again
// (a cell moved, a table changed) cannot take figures placed by the earlier one, so nothing of
// hers goes to the server, nor is merged with figures of the new one, until she opens the new
// one. The publication open (TaskPackageDigest, TaskPublishDate) is the package the task cache's
// folder the task was loaded from was installed from, noted when it opens; the server is asked
// what it publishes before each submission (the package's digest its list names, or from a
// server that names none, the digest of the package it serves), never judged by a date alone,
// and judges every package by the publication it names.
#include <optional>
#include <string>

#include "server/server_records.h"

namespace tw::host {

class TRpPlugInCommander;

// The open task (TaskId) as the server lists it now, asked afresh (the list kept from the log-in
// tells the publication of then); nothing when it does not tell, *why saying why.
std::optional<server::TServerTaskInfo> ListedNow(TRpPlugInCommander& c, std::string* why);

// What the person reads when her package must not go: the server publishes another publication
// of the open task than the one open, or what it publishes cannot be learnt (asked, then asked
// again after a new login), or the publication open was not recorded. "" when it may go: the
// same publication, or a task from a local folder.
std::string TaskRepublishedNotice(TRpPlugInCommander& c);

// What she reads when the server refused her package as one of an earlier publication (the date
// it lists named when it tells it).
std::string RefusedAsRepublishedNotice(TRpPlugInCommander& c);

}  // namespace tw::host
