#pragma once
// A script kept running between calls, for tests that act on a script's windows between two
// of its functions: procedure Build makes and shows, the test clicks and types, a function
// reads what the script received. Handles come back through Note as decimal texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/types.h"
#include "script/script_engine.h"
#include "script/script_test_kit.h"

namespace tw::script::testing {

class FormScript {
 public:
  explicit FormScript(const std::string& text) {
    Notes().clear();
    compiled_ = engine_.Compile(text);
    EXPECT_TRUE(compiled_) << engine_.MessagesText();
    EXPECT_EQ(engine_.MessagesText(), "");
    if (compiled_) Call("Build");
  }
  // The result of a script function without parameters ('' when it has none).
  std::string Call(const std::string& function) {
    TScriptMethod* method = engine_.GetMethod(function);
    EXPECT_NE(method, nullptr) << function;
    if (!method) return "";
    se::Value result = method->RunScriptEvent();
    return result.IsUnassigned() ? std::string() : result.AsString();
  }
  // The window whose handle the script noted at the index.
  static win::HWND NotedWindow(size_t index) {
    EXPECT_LT(index, Notes().size());
    if (index >= Notes().size()) return nullptr;
    return reinterpret_cast<win::HWND>(static_cast<intptr_t>(std::stoll(Notes()[index])));
  }

 private:
  // The test kit's unit must be registered before the engine makes the units.
  bool kitRegistered_ = (RegisterTestKit(), true);
  TScriptEngine engine_;
  bool compiled_ = false;
};

}  // namespace tw::script::testing
