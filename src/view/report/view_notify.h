#pragma once
// The notify event by which views and their headers ask their owner: sender, notice name,
// answer text (out) and parameter text.
#include <functional>
#include <string>

namespace vcl {
class TObject;
}

namespace tw::view {

using TViewNotifyEvent = std::function<void(vcl::TObject* sender, const std::string& name,
                                            std::string& result, const std::string& param)>;

}  // namespace tw::view
