#pragma once
// What shows while this program waits for another program's hold of its local record: a
// progress window with its words and a 取消 (Escape too) that stops the wait, its messages and
// those of the windows behind it worked between the tries.

namespace tw::host {

// Installs it for the process. Only waits of the thread that installs it (the one with the
// windows) show it; waits of background threads show nothing and run to their end.
void InstallLockWaitView();

}  // namespace tw::host
