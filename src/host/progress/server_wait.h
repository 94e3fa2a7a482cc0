#pragma once
// What a request shows while it waits for the server: the program's shared progress window with
// its 取消 button, which cancels the waiting request.

namespace tw::host {

// Installs it for the process. Only requests of the thread that installs it (the one with the
// windows) show it; requests of background threads show nothing.
void InstallServerWaitView();

}  // namespace tw::host
