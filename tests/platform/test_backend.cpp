/*
 * Checks which backend name each platform service reports. SelectBackends sets a process-wide
 * default from its argument and the environment, and BackendName answers with that default unless
 * a KESTROVA_ variable named after the service overrides it. The selection outlasts the test that
 * made it, so the tests that change it finish by selecting headless again.
 */
#include "platform/backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/env_var.h"

namespace {

TEST(Backend, ChoiceAndOverrides) {
  EnvVar headless("KESTROVA_HEADLESS", nullptr), audio("KESTROVA_AUDIO", nullptr), gpu("KESTROVA_GPU", nullptr);
  // A display is set so that the first selection isn't turned headless for want of one.
  EnvVar display("DISPLAY", ":0"), wayland("WAYLAND_DISPLAY", nullptr);

  platform::SelectBackends(false);
  // An empty name is the desktop default, which IsSdl2Backend and IsGlBackend both accept.
  EXPECT_STREQ(platform::BackendName("window"), "");
  // Set after the selection and still seen below, so overrides are read at lookup.
  setenv("KESTROVA_AUDIO", "none", 1);
  EXPECT_STREQ(platform::BackendName("audio"), "none");
  EXPECT_STREQ(platform::BackendName("gpu"), "");

  platform::SelectBackends(true);
  EXPECT_STREQ(platform::BackendName("gpu"), "headless");
  EXPECT_STREQ(platform::BackendName("audio"), "none");

  // With this variable set, even a false argument selects headless.
  setenv("KESTROVA_HEADLESS", "1", 1);
  platform::SelectBackends(false);
  EXPECT_STREQ(platform::BackendName("window"), "headless");
  platform::SelectBackends(true);  // later tests run headless
}

// A desktop run needs somewhere to show its window: X or Wayland.
TEST(Backend, WithoutADisplayADesktopRunIsHeadless) {
  EnvVar headless("KESTROVA_HEADLESS", nullptr), window("KESTROVA_WINDOW", nullptr);
  const struct {
    const char* display;
    const char* wayland;
    const char* chosen;
  } cases[] = {{nullptr, nullptr, "headless"}, {"", "", "headless"}, {":1", nullptr, ""}, {nullptr, "wayland-0", ""}};
  for (const auto& c : cases) {
    EnvVar display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", c.wayland);
    platform::SelectBackends(false);
    EXPECT_STREQ(platform::BackendName("window"), c.chosen) << (c.display ? c.display : "-") << " "
                                                            << (c.wayland ? c.wayland : "-");
  }
  platform::SelectBackends(true);
}

// Makes no selection of its own: the "headless" answers here come from the one already in force.
TEST(Backend, OverridesAreReadForEveryServiceName) {
  EnvVar input("KESTROVA_INPUT", "sdl2"), empty("KESTROVA_WINDOW", "");
  EXPECT_STREQ(platform::BackendName("input"), "sdl2");
  EXPECT_STREQ(platform::BackendName("window"), "headless") << "an empty override is none";
  // A name longer than any variable has no override rather than a cut one.
  const std::string long_name(80, 'a');
  // 9 + 54 = 63 characters, what a 64-byte buffer would keep of the 89-character variable name.
  const std::string cut_variable = "KESTROVA_" + std::string(54, 'A');
  EnvVar cut(cut_variable.c_str(), "sdl2");
  EXPECT_STREQ(platform::BackendName(long_name.c_str()), "headless");
  EXPECT_TRUE(platform::IsSdl2Backend("sdl2"));
  EXPECT_TRUE(platform::IsSdl2Backend(""));
  EXPECT_FALSE(platform::IsSdl2Backend("headless"));
  EXPECT_FALSE(platform::IsSdl2Backend("none"));
  EXPECT_TRUE(platform::IsGlBackend("gl"));
  EXPECT_TRUE(platform::IsGlBackend(""));
  EXPECT_FALSE(platform::IsGlBackend("headless"));
  EXPECT_FALSE(platform::IsGlBackend("sdl2"));
}

}  // namespace
