/*
 * Sorts the program's arguments into switches, which fill the options, and the rest, which form
 * the command line. An error returns at once, so what came before it has already been stored.
 */
#include "shell/run_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

RunOptions& GetRunOptions() {
  static RunOptions options;
  return options;
}

bool ParseRunOptions(int argc, const char* const* argv, RunOptions* options, std::string* command_line,
                     std::string* error) {
  command_line->clear();
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool takes_value =
        std::strcmp(arg, "--frames") == 0 || std::strcmp(arg, "--input") == 0 || std::strcmp(arg, "--data") == 0;
    if (std::strcmp(arg, "--headless") == 0) {
      options->headless = true;
      continue;
    }
    if (std::strcmp(arg, "--verbose") == 0) {
      options->verbose = true;
      continue;
    }
    if (!takes_value) {
      if (!command_line->empty()) *command_line += ' ';
      *command_line += arg;
      continue;
    }
    if (i + 1 >= argc) {
      *error = std::string(arg) + " needs a value";
      return false;
    }
    // The next argument is taken whatever it looks like: "--input --verbose" names a file
    // "--verbose".
    const char* value = argv[++i];
    if (std::strcmp(arg, "--frames") == 0) {
      char* end = nullptr;
      errno = 0;
      const long frames = std::strtol(value, &end, 10);
      // The first-character test refuses the blanks, signs and empty text strtol would accept;
      // *end catches "12x", and the last two tests catch numbers too large for long or for
      // int32_t.
      if (value[0] < '0' || value[0] > '9' || *end != '\0' || errno != 0 || frames > INT32_MAX) {
        *error = std::string("--frames takes a whole number of 0 or more, not \"") + value + "\"";
        return false;
      }
      options->frames = static_cast<int32_t>(frames);
    } else if (std::strcmp(arg, "--input") == 0) {
      options->input_file = value;
    } else {
      options->data_folder = value;
    }
  }
  return true;
}
