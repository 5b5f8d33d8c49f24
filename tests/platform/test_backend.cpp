#include "platform/backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/env_var.h"

namespace {

TEST(Backend, ChoiceAndOverrides) {
  EnvVar headless("KESTROVA_HEADLESS", nullptr), audio("KESTROVA_AUDIO", nullptr), gpu("KESTROVA_GPU", nullptr);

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
