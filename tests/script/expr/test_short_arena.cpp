// The script text store's loaders run with the arena nearly full, at each
// size of free space where one of their allocations fails.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "script/expr/script_base.h"
#include "tests/script/expr/script_fixture.h"
#include "tests/support/arena_squeeze.h"

namespace {

using ShortArenaScriptTest = ScriptFolderTest;

TEST_F(ShortArenaScriptTest, LoadersFailCleanlyWhereverTheArenaRunsShort) {
  Write("base.h", "#define BASEVAL 40\r\n");
  Write("defs.h", "#include \"base.h\"\r\n#define K BASEVAL\r\n#define L 7\r\n");
  Write("more.h", "#define M 2\r\n");
  // K is resolved across two levels of inclusion: main.scp takes K from defs.h, which takes
  // BASEVAL from base.h, giving 40, while M comes straight from more.h.
  const std::string main = Write("main.scp", "#include \"defs.h\"\r\n#include \"more.h\"\r\nbody  // note\r\nend\r\n");
  const std::string punc = DataPath("inc/opepunc.txt");
  // Each callable is handed to the sweep to be run, so a run has to give back what it loaded and
  // leave nothing for the next one.
  const struct {
    const char* name;
    std::function<bool()> load;  // loads, checks, releases; true when it loaded
  } loaders[] = {
      {"text with definition headers and includes",
       [&] {
         const int32_t id = store->LoadScriptBase(main.c_str(), 0);
         // A failed load ends the condition at id > 0, so no definition is looked up with an
         // invalid id.
         const bool ok = id > 0 && store->EvalDefineInt(id, "K", nullptr) == 40 &&
                         store->EvalDefineInt(id, "M", nullptr) == 2;
         if (id > 0) {
           EXPECT_EQ(store->ReleaseScriptBase(id, 0), 2);
         }
         // Both pools have to be empty after a failed load as well, so partly built definition
         // tables must be given back too.
         EXPECT_EQ(DefTablePool.count, 0u);
         EXPECT_EQ(DefListPool.count, 0u);
         return ok;
       }},
      {"punctuation set",
       [&] {
         const int32_t set = store->LoadPuncSet(punc.c_str(), "OPEPUNC");
         if (set < 0) {
           EXPECT_EQ(store->sets.Find("OPEPUNC"), -1) << "a set kept after a failed load";
         }
         if (set < 0) return false;
         const bool ok = store->sets.sets[set].words.count > 0;
         store->ReleasePuncSet(set);
         return ok;
       }},
  };
  for (const auto& row : loaders) {
    SCOPED_TRACE(row.name);
    SweepArena(0, 16384, row.load);
    // Whatever a failing loader left behind could upset the checks of the next row.
    if (HasFailure()) break;
  }
}

}  // namespace
