#include "platform/backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct EnvGuard {
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* old = std::getenv(name)) { had_ = true; old_ = old; }
  }
  ~EnvGuard() {
    if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
  }
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(Backend, ChoiceAndOverrides) {
  EnvGuard headless("KESTROVA_HEADLESS"), audio("KESTROVA_AUDIO"), gpu("KESTROVA_GPU");
  unsetenv("KESTROVA_HEADLESS");
  unsetenv("KESTROVA_AUDIO");
  unsetenv("KESTROVA_GPU");

  platform::SelectBackends(false);
  EXPECT_STREQ(platform::BackendName("window"), "");
  setenv("KESTROVA_AUDIO", "none", 1);
  EXPECT_STREQ(platform::BackendName("audio"), "none");
  EXPECT_STREQ(platform::BackendName("gpu"), "");

  platform::SelectBackends(true);
  EXPECT_STREQ(platform::BackendName("gpu"), "headless");
  EXPECT_STREQ(platform::BackendName("audio"), "none");

  setenv("KESTROVA_HEADLESS", "1", 1);
  platform::SelectBackends(false);
  EXPECT_STREQ(platform::BackendName("window"), "headless");
  platform::SelectBackends(true);  // later tests run headless
}

}  // namespace
