#pragma once
// Whether the task a person fills is still the one the server publishes: a task published again
// (a cell moved, a table changed) cannot take figures placed by the earlier one, so nothing of
// hers goes to the server, nor is merged with figures of the new one, until she works on it.
#include <string>

namespace tw::host {

class TRpPlugInCommander;

// The publication date the server lists for the control's task now (asked afresh); "" when it
// cannot be asked. Noted when the task opens (TaskPublishDate): the date a page gives names a
// copy in the task cache, not what the server publishes.
std::string ListedPublication(TRpPlugInCommander& c);

// What the person reads when the server publishes the open task again since it was opened (the
// publication dates differ); "" when it is the same, when the task came from a local folder, or
// when the server cannot be asked (the submission then meets the server's own answer).
std::string TaskRepublishedNotice(TRpPlugInCommander& c);

}  // namespace tw::host
