// The unit "COM": scripts using COM automation compile; a call raises an error naming the
// function, which try/except catches and which, uncaught, ends an event handler in the event
// failure form.
#include "script/units/com_unit.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "script/script_engine.h"
#include "unit_script.h"

namespace tw::script {
namespace {

TEST(ComUnitTest, CaughtInTryExcept) {
  EXPECT_EQ(testing::NotesOf("var excel: ComVariant; all: ComVariantArray; begin\n"
                             "  try excel := CreateOleObject('Excel.Application');\n"
                             "  except on E: Exception do Note(E.Message); end;\n"
                             "  try excel := GetActiveOleObject('Word.Application');\n"
                             "  except on E: Exception do Note(E.Message); end;\n"
                             "end."),
            (std::vector<std::string>{"CreateOleObject: COM automation is not available on this system",
                                      "GetActiveOleObject: COM automation is not available on this system"}));
}

TEST(ComUnitTest, UncaughtItEndsTheHandlerInTheEventFailureForm) {
  TScriptEngine engine;
  ASSERT_TRUE(engine.Compile("procedure onAfterOpen;\n"
                             "var excel: Variant;\n"
                             "begin excel := CreateOleObject('Excel.Application'); end;\n"
                             "begin end."));
  TScriptMethod* handler = engine.GetMethod("onAfterOpen");
  ASSERT_NE(handler, nullptr);
  try {
    handler->RunScriptEvent();
    FAIL() << "no exception";
  } catch (const core::Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "运行脚本事件(onAfterOpen)出现异常：\r\n"
              "CreateOleObject: COM automation is not available on this system");
  }
}

}  // namespace
}  // namespace tw::script
