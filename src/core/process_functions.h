#pragma once
// Running a command and capturing its output; the service functions, which have no
// counterpart here and answer "not available".
#include <string>
#include <string_view>
#include <vector>

namespace tw::core {

// Splits a command line into arguments by the usual rules: blanks separate, double quotes
// group, backslashes are literal except before a double quote (2n of them give n and a
// quote that groups, 2n+1 give n and a literal quote).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Runs the program with the arguments (no shell is involved, so no argument is interpreted)
// and answers everything it writes to standard output and standard error, zero bytes dropped,
// converted from UTF-8 to GBK. Standard input is /dev/null, so a program that reads it sees
// its end at once. A program name holding a separator is a system path; otherwise it is looked
// up in PATH. An empty text when the program cannot be started. The child is reaped without
// waiting beyond the end of its output.
std::string execmd(const std::vector<std::string>& arguments);
// execmd of SplitCommandLine(commandLine).
std::string execmd(std::string_view commandLine);

// Services have no counterpart here: these answer false, or -1 for the state.
bool startService(std::string_view name);
bool stopService(std::string_view name);
bool installService(std::string_view name, std::string_view displayText,
                    std::string_view commandLine, std::string_view description);
void SetServiceDescription(std::string_view name, std::string_view commandLine,
                           std::string_view description);
bool unInstallService(std::string_view name);
int getServiceState(std::string_view name);

}  // namespace tw::core
