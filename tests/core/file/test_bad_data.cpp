#include "core/file/bad_data.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A file is spoken of once a run, with the first fault found in it; the
// line names the file and says what is wrong.
TEST(BadData, OneLineAFileARun) {
  testing::internal::CaptureStderr();
  ReportBadData("data/map/m/m.arb", "record %d at byte %u runs past the end", 7, 312u);
  ReportBadData("data/map/m/m.arb", "record %d at byte %u runs past the end", 8, 400u);
  ReportBadData("data/text/pc.tbb", "is empty");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quilmarion: data/map/m/m.arb: record 7 at byte 312 runs past the end\n"
            "quilmarion: data/text/pc.tbb: is empty\n");

  char line[64];
  ASSERT_TRUE(BadDataLine("data/map/m/m.arb", line, sizeof line));
  EXPECT_STREQ(line, "data/map/m/m.arb: record 7 at byte 312 runs past the end");
  char small[12];
  ASSERT_TRUE(BadDataLine("data/text/pc.tbb", small, sizeof small));
  EXPECT_STREQ(small, "data/text/p") << "cut to the buffer";
  EXPECT_FALSE(BadDataLine("data/text/none.tbb", line, sizeof line));
  EXPECT_STREQ(line, "");
}

}  // namespace
