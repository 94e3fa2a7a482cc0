#pragma once
// The plug-in folder: the control's own writable folder per user (property map, skins, task
// cache, logs), under the working root of the path mapping.
#include <string>

namespace tw::core {

// GetBaseWorkFolder + "plugin\" (system path, trailing backslash), after checking that a folder
// can be created in it; raises Exception "无法创建目录:<folder>" when it cannot.
std::string GetPluginFolder();

}  // namespace tw::core
