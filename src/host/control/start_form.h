#pragma once
// The start form for a person at the desktop: report server, account and password, then a task
// the server lists for that account, then the unit, picked from the tree of units the server
// lists for the account in that task (typed when it lists none), and the period, picked from the
// task's periods. Made of the toolkit's dialogs; a failed log-in is shown in a box and the form
// stays open.
#include <string>

namespace tw::host {

// defaults: "server", "account", "userid" (the unit picked first), "username" and "bbq" (the
// latest period offered) as a ";"-separated name=value text (GBK). Answers the
// start-up command lines to run (SetServerUrl, LoginTask, InitPlugIn), or '' when the person
// cancelled. The password lives only in the answer.
std::string RunStartForm(const std::string& defaults);

}  // namespace tw::host
