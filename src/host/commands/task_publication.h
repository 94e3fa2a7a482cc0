#pragma once
// Whether the task a person fills is still the one the server publishes: a task published again
// (a cell moved, a table changed) cannot take figures placed by the earlier one, so nothing of
// hers goes to the server, nor is merged with figures of the new one, until she opens the new
// one. The publication open (TaskPackageDigest, TaskPublishDate) is the package the task cache's
// folder the task was loaded from was installed from, noted when it opens; the server is asked
// what it lists before each submission, and judges every package by the publication it names.
#include <string>

namespace tw::host {

class TRpPlugInCommander;

// What the person reads when her package must not go: the server lists another publication of
// the open task than the one open, or what it lists cannot be learnt (asked, then asked again
// after a new login). "" when it may go: the same publication, or a task from a local folder.
std::string TaskRepublishedNotice(TRpPlugInCommander& c);

// What she reads when the server refused her package as one of an earlier publication (the date
// it lists named when it tells it).
std::string RefusedAsRepublishedNotice(TRpPlugInCommander& c);

}  // namespace tw::host
