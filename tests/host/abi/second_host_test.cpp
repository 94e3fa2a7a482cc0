// A second, tiny host: it loads libvostrel by hand and uses only its C functions.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/abi/vostrel.h"
#include "platform/text/encoding.h"
#include "support/temp_root.h"

namespace {

// What the library reported through the callbacks. They reach it by a bare pointer, so it has to
// live as long as the control can call back.
struct Heard {
  std::vector<std::string> events;
  std::vector<std::string> boxes;
};

class SecondHostTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // Kept mapped after dlclose: the leak checker then still sees the library's process-wide
    // objects through its globals, instead of reporting them from an unloaded module.
    lib = dlopen(TW_VOSTREL, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // A fatal failure here skips the test body, but TearDown still runs, which is why that one
    // tests lib before closing it.
    ASSERT_NE(lib, nullptr) << dlerror();
  }
  void TearDown() override {
    if (lib) dlclose(lib);
    TempRootTest::TearDown();
  }
  // Looks up an exported function and casts it to F; callers take F from the header's declaration,
  // so signatures follow the header. ASSERT needs a void function, so a missing name is recorded
  // by EXPECT and null is returned.
  template <class F>
  F Fn(const char* name) {
    auto f = reinterpret_cast<F>(dlsym(lib, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  void* lib = nullptr;
};

TEST_F(SecondHostTest, DrivesTheControlAndHearsItsEvents) {
  ASSERT_EQ(Fn<decltype(&vostrel_start)>("vostrel_start")(), 0);
  auto create = Fn<decltype(&vostrel_create)>("vostrel_create");
  auto destroy = Fn<decltype(&vostrel_destroy)>("vostrel_destroy");
  auto setCallbacks = Fn<decltype(&vostrel_set_callbacks)>("vostrel_set_callbacks");
  auto command = Fn<decltype(&vostrel_do_command2)>("vostrel_do_command2");
  auto freeText = Fn<decltype(&vostrel_free)>("vostrel_free");
  auto canClose = Fn<decltype(&vostrel_can_close)>("vostrel_can_close");
  auto extent = Fn<decltype(&vostrel_get_extent)>("vostrel_get_extent");

  vostrel_control* control = create(0);
  ASSERT_NE(control, nullptr);
  Heard heard;
  vostrel_callbacks callbacks{};
  callbacks.context = &heard;
  // Lambdas without captures convert to plain C function pointers, so the recorder travels in
  // context instead.
  callbacks.page_command = [](void* c, const char* cmd, const char* param) {
    static_cast<Heard*>(c)->events.push_back(std::string(cmd) + "|" + param);
  };
  callbacks.ask = [](void* c, const char*, const char* text, const char*, unsigned) {
    static_cast<Heard*>(c)->boxes.push_back(text);
    return 0;
  };
  setCallbacks(control, &callbacks);

  EXPECT_EQ(canClose(control), 0);
  char* result = command(control, "setprogress page");
  EXPECT_STREQ(result, "");
  // The result text belongs to the library and goes back through its own free function, not the
  // host's.
  freeText(result);
  EXPECT_TRUE(heard.events.empty());
  result = command(control, "nosuch 参数");
  // UTF-8 at the boundary.
  EXPECT_EQ(std::string(result), text::GbkToUtf8("EXCEPTION 不能识别的命令: \"nosuch\"."));
  freeText(result);
  // The unknown command gives an error text, one page event with an empty parameter and one box;
  // the accepted command before it raised no event.
  EXPECT_EQ(heard.events, std::vector<std::string>{"run|"});
  EXPECT_EQ(heard.boxes.size(), 1u);
  int w = 0, h = 0;
  // The code does not fit a signed int, so the cast gives the negative value the C function
  // returns.
  EXPECT_EQ(extent(control, 2, &w, &h), static_cast<int>(0x8004006Bu));
  EXPECT_EQ(extent(control, 1, &w, &h), 0);
  EXPECT_GT(w, 0);
  // The control goes before the library state it was created under is unloaded.
  destroy(control);
  Fn<decltype(&vostrel_unload)>("vostrel_unload")();
}

}  // namespace
