/*
 * Checks how the program's arguments are split into switches, which fill the options, and the
 * remaining words, which form the command line. One table holds argument lists that must parse,
 * with the expected outcome of each, and the other holds lists that must be refused with an error
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/run_options.h"

namespace {

TEST(RunOptions, SwitchesComeOutAndTheRestFormsTheCommandLine) {
  struct Case {
    std::vector<const char*> args;
    bool headless;
    bool verbose;
    int32_t frames;
    std::string input, data, command_line;
  };
  // The program name is left out, frames stays -1 without its switch, and 0 is a valid count.
  // Switches may stand before, between or after the other words, which are joined by one space and
  // keep their own spaces, as " nlc" does.
  const Case cases[] = {
      {{"quilmarion"}, false, false, -1, "", "", ""},
      {{"quilmarion", "nlc"}, false, false, -1, "", "", "nlc"},
      {{"quilmarion", "--headless", "--frames", "2", "nlc"}, true, false, 2, "", "", "nlc"},
      {{"quilmarion", "NLC", "--frames", "0", "x"}, false, false, 0, "", "", "NLC x"},
      {{"quilmarion", "--data", "/games/q", "--input", "keys.txt", " nlc"}, false, false, -1, "keys.txt", "/games/q",
       " nlc"},
      {{"quilmarion", "--verbose", "nlc", "--verbose"}, false, true, -1, "", "", "nlc"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    // Starts non-empty so that the first row proves the old text is replaced even when no words
    // remain.
    std::string command_line = "old";
    std::string error;
    ASSERT_TRUE(ParseRunOptions(static_cast<int>(c.args.size()), c.args.data(), &options, &command_line, &error))
        << error;
    EXPECT_EQ(options.headless, c.headless);
    EXPECT_EQ(options.verbose, c.verbose);
    EXPECT_EQ(options.frames, c.frames);
    EXPECT_EQ(options.input_file, c.input);
    EXPECT_EQ(options.data_folder, c.data);
    EXPECT_EQ(command_line, c.command_line);
  }
}

TEST(RunOptions, BadSwitchesAreRefused) {
  // A switch at the end lacks its value, and a frame count must be digits alone that fit an
  // int32_t. The lists carry no null after the last argument, so the parser has to stop at the
  // count it is given.
  const std::vector<std::vector<const char*>> cases = {
      {"quilmarion", "--frames"}, {"quilmarion", "nlc", "--data"}, {"quilmarion", "--frames", "-1"},
      {"quilmarion", "--frames", "2x"}, {"quilmarion", "--frames", ""}, {"quilmarion", "--frames", "+3"},
      {"quilmarion", "--frames", "99999999999"},
  };
  for (const auto& args : cases) {
    RunOptions options;
    std::string command_line, error;
    EXPECT_FALSE(ParseRunOptions(static_cast<int>(args.size()), args.data(), &options, &command_line, &error))
        << args.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
