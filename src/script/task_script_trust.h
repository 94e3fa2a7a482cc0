#pragma once
// Task scripts come from the report server, which any publisher can fill: like a document's
// macros, they run programs, or write outside the task's folder and the folder of the units'
// files, only once the user allowed the task. The user is asked once per task and publish date
// and the answer is remembered (the property "taskScriptTrust.<task id>"); headless, where no one
// answers, the host setting "taskScriptsAllowed" decides, and without it nothing is allowed.
// Scripts without a task (the system's own) are not concerned.
#include <string>

namespace se {
class CallContext;
}

namespace tw::script {

inline constexpr const char* kTaskScriptsAllowedSetting = "taskScriptsAllowed";
inline constexpr const char* kTaskScriptTrustPrefix = "taskScriptTrust.";

// Raises core::Exception (and logs it) when the calling script may not run the command.
void CheckScriptMayRun(const se::CallContext& call, const std::string& command);
// Raises core::Exception (and logs it) when the calling script may not write, make or remove
// the file or folder (system path, relative to the current folder when not absolute).
void CheckScriptMayWrite(const se::CallContext& call, const std::string& path);

}  // namespace tw::script
