// Benchmarks print nothing but the benchmark library's report on the
// standard output, so that its JSON form ("--benchmark_format=json") can be
// read; the engine's banners go to the error output.
#include "core/sys/str_format.h"

namespace {

const bool kBannersToStderr = [] {
  SetDebugPrintTarget(DebugPrintTarget::kStderr);
  return true;
}();

}  // namespace
