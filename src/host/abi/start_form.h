#pragma once
// The start form for a person at the desktop: report server, account and password, then a task
// the server lists for that account, then the unit and the period. Made of the toolkit's input
// and pick-one dialogs; a failed log-in is shown in a box and the form stays open.
#include <string>

namespace tw::host {

// defaults: "server", "userid" and "bbq" as a ";"-separated name=value text (GBK). Answers the
// start-up command lines to run (SetServerUrl, LoginTask, InitPlugIn), or '' when the person
// cancelled. The password lives only in the answer.
std::string RunStartForm(const std::string& defaults);

}  // namespace tw::host
