#pragma once
// Task scripts come from the report server, which any publisher can fill: like a document's
// macros, they run programs, write outside the task's folder, the folder of the units' files and
// their own temporary folder, read outside those, or send requests to hosts other than the task's
// own server only once the user allowed the task. Each such effect is asked of the guard
// a task's script manager puts on its programs (platform/text/reach_gate.h), whatever road led
// there. The guard holds its own record of the task, made when the task's scripts are first
// used: the folder, and the publication the user is asked about (the server, the task id it
// lists and the digest of the package as received; a task from a local folder is the folder and
// its scripts' digests). Its own folders are the task's folder and its units' folder, each known
// by the folder itself. A local folder never has an installed task's units, and an installed
// task has its id's units only when its server installed the id first (server::UnitsFolderKeeper).
//
// The user is asked once per publication; the answer is remembered in the property
// "taskScriptTrust.<task id>" as "<publication>|yes" or "|no" and written to the settings at
// once. A question closed without an answer decides nothing: the task's effects stay refused
// while it is open, and the next opening asks again. Headless, where no one answers, the host
// setting "taskScriptsAllowed" decides, and without it nothing is allowed. A refused effect fails
// as a denied file or program does, and the log says why. Scripts without a task (the system's
// own) are not concerned.
#include <memory>
#include <string>

namespace reach {
class Guard;
}

namespace tw::model {
class TTask;
}

namespace tw::server {
class TTaskScriptFiles;
}

namespace tw::script {

inline constexpr const char* kTaskScriptsAllowedSetting = "taskScriptsAllowed";
inline constexpr const char* kTaskScriptTrustPrefix = "taskScriptTrust.";

// The temporary folder of the scripts of an installed task, by the server and the id its
// publication lists (a system path with a trailing backslash): getTempPath while they run. A task
// from a local folder has one named by its folder.
std::string InstalledTaskTempFolder(const std::string& server, const std::string& listedTaskId);

// The guard for the task's scripts, over its own record of the task. files: the script files the
// task runs, held at the same moment; the guard judges each as it is first read (its checker). A
// task from a local folder is allowed the scripts it held when the leave was given, alone.
std::shared_ptr<reach::Guard> MakeTaskReachGuard(const model::TTask& task,
                                                 const std::shared_ptr<server::TTaskScriptFiles>& files);

}  // namespace tw::script
