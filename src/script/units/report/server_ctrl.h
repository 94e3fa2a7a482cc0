#pragma once
// Where getPlugInServerCtrl finds the server client of the plug-in that shows a task: the host
// registers a source at start-up; without one (or when it gives none) scripts get nil.
#include <functional>

namespace tw::model {
class TTask;
}
namespace tw::server {
class TRpServer;
}

namespace tw::script {

// The plug-in's client for the task, or nullptr; the client stays the plug-in's.
using TPlugInServerSource = std::function<server::TRpServer*(model::TTask& task)>;
void SetPlugInServerSource(TPlugInServerSource source);

}  // namespace tw::script
