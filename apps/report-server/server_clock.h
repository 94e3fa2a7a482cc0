#pragma once
// The server's clock: the system's, unless a test set it to another moment (the clock is then
// that moment plus the time passed since), as when an administrator steps it.
namespace report_server {

long long ServerNow();
// From now on the clock reads when plus the seconds passed.
void SetServerNow(long long when);

}  // namespace report_server
