#pragma once
// The plug-in commander as the host of the server-computed values pool and its background
// jobs: it answers the pool's questions and runs posted work on the interface thread.
#include <memory>

namespace tw::server {
class IValuesPoolHost;
}

namespace tw::host {

class TRpPlugInCommander;

std::unique_ptr<server::IValuesPoolHost> MakeValuesPoolHost(TRpPlugInCommander& commander);

}  // namespace tw::host
