// Reading compiled script files into the table of loaded files: shared
// loads, releases, ids, both headers, the function entries and the files
// the reader refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "script/script_file.h"
#include "script/script_release.h"
#include "shell/display.h"
#include "shell/paths.h"
#include "tests/script/script_run_fixture.h"

namespace {

using ScriptLoaderTest = ScriptRunTest;

// The argument values differ between the two bodies, so the numbers a run records tell which
// function was executed: 1 and 2 for "start", 3 and 4 for "next".
const std::vector<AsmFunction> kTwoFunctions = {{"start", "SetFlag(1, 2)"}, {"next", "Wait(30) SetFlag(3, 4)"}};

// What a statement handed to the recording handler carried.
std::vector<int32_t>& Seen() {
  // The handler is a plain function pointer and has nowhere to keep state, so the list is a static
  // that Record fills and RunToEnd empties.
  static std::vector<int32_t> seen;
  return seen;
}
// Stands in for the SetFlag command: it appends the first two arguments to the list and hands back
// the next position, so the run carries on behind the statement.
const uint8_t* Record(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context, ScriptArg* args,
                      CArrangeBase*) {
  Seen().push_back(args[0].value.i);
  Seen().push_back(args[1].value.i);
  *advance = 1;
  context->continueFlag = 1;
  return next;
}

// Runs the function to its end; the arguments its SetFlag statements had.
std::vector<int32_t> RunToEnd(int32_t id, const char* function) {
  // Without this the values of an earlier run would be returned along with the new ones.
  Seen().clear();
  // An unknown name gives index -1, for which getfunc answers null. The caller then gets {-1},
  // which matches none of the expected lists.
  ScriptFunc* copy = getfunc(id, FindScriptFunc(id, function));
  if (copy == nullptr) return {-1};
  StatementContext context = FreshContext();
  // Each call returns the position of the following statement, and null ends the loop. There is no
  // step limit, so pass only functions that come to an end.
  for (const uint8_t* at = copy->body; at != nullptr;) at = ExecStatement(at, copy, &context, nullptr, 0);
  // getfunc hands out a copy that belongs to the caller, so it is given back here before the list
  // is returned.
  FreeScriptFuncCopy(copy);
  return Seen();
}

// Lists the names in table order, so one comparison checks both which files are present and how
// they are arranged.
std::vector<std::string> TableNames() {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < ScriptFileTable.count; ++i)
    names.emplace_back(static_cast<ScriptFile*>(ScriptFileTable.items[i])->name);
  return names;
}

TEST_F(ScriptLoaderTest, OneNameLoadsOnceAndIsFreedByItsLastRelease) {
  Offer("ev", Assemble(kTwoFunctions));
  const int32_t id = LoadScript("ev");
  ASSERT_GE(id, 1);
  EXPECT_EQ(LoadScript("ev"), id) << "a second load shares the file";
  // Names compare exactly: another spelling is another record, even where
  // the file layer finds the same file.
  const int32_t upper = LoadScript("EV");
  EXPECT_GT(upper, id);
  // "EV" was loaded once, so this release drops its last reference. The answer 2 means the record
  // was freed, and the -1 leaves the table entry unspecified.
  EXPECT_EQ(ReleaseScript(upper, -1), 2);
  ScriptFile* file = FileOf(id);
  ASSERT_NE(file, nullptr);
  // The two loads of "ev" count here; the load of "EV" went to its own record.
  EXPECT_EQ(file->refCount, 2);
  EXPECT_EQ(file->textId, -99999);
  EXPECT_EQ(file->count, 2);
  EXPECT_STREQ(file->name, "ev");
  EXPECT_EQ(ScriptFileTable.count, 1u);

  // Three releases meet a count of 2: the first leaves one reference and answers 1, the second
  // frees the file and answers 2, the third finds no such id and answers 0.
  for (int32_t answer : {1, 2, 0}) EXPECT_EQ(ReleaseScript(id, -1), answer);
  EXPECT_EQ(ScriptFileTable.count, 0u);

  // Ids are never handed out again, not even to the same name.
  const int32_t again = LoadScript("ev");
  EXPECT_GT(again, id);
  Offer("other", Assemble(kTwoFunctions));
  EXPECT_GT(LoadScript("other"), again);
  // Only the table entry asked about is looked at.
  EXPECT_EQ(ReleaseScript(again, 1), 0);
  // This record was loaded first after the table emptied, so it sits at entry 0 and "other" at
  // entry 1. The same id that failed with entry 1 is found here.
  EXPECT_EQ(ReleaseScript(again, 0), 2);
}

TEST_F(ScriptLoaderTest, BothHeadersFindTheirCountAndEntries) {
  struct Case {
    uint32_t version;
    uint32_t countAt;
  };
  // The border lies between 0x01FFFFFF and 0x02000000: below it the count is at byte 12, from
  // there on at byte 20. 0xFF000000 has its top bit set, so a signed comparison would take it for
  // a small version and read the wrong header.
  const Case cases[] = {{0x00000000, 12}, {0x01000000, 12}, {0x01FFFFFF, 12},
                        {0x02000000, 20}, {0x03000000, 20}, {0xFF000000, 20}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ScriptAsmOptions options;
    options.version = c.version;
    std::vector<uint8_t> bytes = Assemble(kTwoFunctions, options);
    // Checks the assembled bytes themselves first, so that a later failure points at the reader
    // and not at a misplaced count.
    EXPECT_EQ(LoadLe32(bytes.data() + c.countAt), 2u);
    // The long header's words before the count are not read.
    if (c.countAt == 20) StoreLe32(bytes.data() + 12, 7);
    // Each case needs a new name: a name already in the table would share the earlier file and its
    // bytes would not be read.
    const std::string name = "ver" + std::to_string(n++);
    Offer(name, bytes);
    const int32_t id = LoadScript(name.c_str());
    ASSERT_GE(id, 1);
    EXPECT_EQ(FileOf(id)->count, 2);
    Handle(kEvSetFlag, &Record);
    // Running both bodies shows that the entries were resolved to the right places, which the
    // count alone would not.
    EXPECT_EQ(RunToEnd(id, "start"), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(RunToEnd(id, "next"), (std::vector<int32_t>{3, 4}));
  }
}

TEST_F(ScriptLoaderTest, TheFirstBodyStartsTheBlobWhateverItsOffsetSays) {
  // Assembled without changes, this copy supplies the true offsets and lengths the altered files
  // are measured against.
  const AssembledScript honest = AssembleScript(ctx, kTwoFunctions);
  ASSERT_TRUE(honest.Ok());
  // The second body's place, a place before the blob, the file's last byte,
  // one past the file.
  const auto size = static_cast<uint32_t>(honest.bytes.size());
  const uint32_t offsets[] = {honest.offsets[1], 0, size - 1, size + 1};
  int n = 0;
  for (const uint32_t offset : offsets) {
    SCOPED_TRACE(offset);
    ScriptAsmOptions options;
    options.offsets[0] = offset;
    const int32_t id = Load("first" + std::to_string(n++), kTwoFunctions, options);
    ASSERT_GE(id, 1);
    const ScriptFile* file = FileOf(id);
    // The second offset is untouched, so this distance shows where the first body was put. Had the
    // stored offset been followed, the case using honest.offsets[1] would give a distance of 0.
    EXPECT_EQ(file->funcs[1].body - file->funcs[0].body, honest.lengths[0]);
    EXPECT_EQ(file->funcs[0].length, honest.lengths[0]);
    EXPECT_EQ(file->funcs[1].length, honest.lengths[1]);
    EXPECT_EQ(file->funcs[1].owner, file);
    Handle(kEvSetFlag, &Record);
    EXPECT_EQ(RunToEnd(id, "start"), (std::vector<int32_t>{1, 2}));
  }
}

TEST_F(ScriptLoaderTest, FunctionsAreFoundByExactNameAndCopiedForRunning) {
  // Function indexes follow the order written here. The second "a" has index 2, which a search by
  // name does not reach because it stops at index 0.
  const int32_t id = Load("names", {{"a", "SetFlag(1, 0)"},
                                    {"b", "SetFlag(2, 0)"},
                                    {"a", "SetFlag(3, 0)"},
                                    {"0123456789abcdef0123456789abcdefXYZ", "SetFlag(4, 0)"}});
  ASSERT_GE(id, 1);
  EXPECT_EQ(FindScriptFunc(id, "a"), 0) << "the first of two functions of one name";
  EXPECT_EQ(FindScriptFunc(id, "b"), 1);
  EXPECT_EQ(FindScriptFunc(id, "A"), -1) << "names compare exactly";
  EXPECT_EQ(FindScriptFunc(id, "c"), -1);
  EXPECT_EQ(FindScriptFunc(id + 1, "a"), -1);
  // A name filling its 32 bytes is cut to 31 characters.
  EXPECT_EQ(FindScriptFunc(id, "0123456789abcdef0123456789abcde"), 3);

  // The pairs are an id that is not loaded, an index one past the four functions, the -1 of a
  // failed name search, and the -1 of a failed load. Results of failed calls can therefore be
  // passed straight to getfunc.
  for (const auto& [fileId, index] : {std::pair{id + 1, 0}, {id, 4}, {id, -1}, {-1, 0}})
    EXPECT_EQ(getfunc(fileId, index), nullptr) << fileId << " " << index;
  ScriptFunc* copy = getfunc(id, 2);
  ASSERT_NE(copy, nullptr);
  const ScriptFunc& original = FileOf(id)->funcs[2];
  // The copy is a record of its own but points at the same body bytes. Branch state and block
  // depth live in the copy, so one run does not disturb another.
  EXPECT_NE(copy, &original);
  EXPECT_EQ(copy->body, original.body);
  EXPECT_EQ(copy->owner, original.owner);
  EXPECT_EQ(copy->branchState, 0);
  EXPECT_EQ(copy->blockDepth, 0);
  FreeScriptFuncCopy(copy);
}

TEST_F(ScriptLoaderTest, AFullTableRefusesNewNamesButSharesLoadedOnes) {
  const std::vector<uint8_t> bytes = Assemble(kTwoFunctions);
  // One set of bytes serves all 33 files, since records are told apart by name and not by content.
  // The table holds 32.
  for (int i = 0; i < 33; ++i) Offer("s" + std::to_string(i), bytes);
  for (int i = 0; i < 32; ++i) ASSERT_GE(LoadScript(("s" + std::to_string(i)).c_str()), 1) << i;
  EXPECT_EQ(LoadScript("s32"), -1);
  EXPECT_EQ(ScriptFileTable.count, 32u);
  // The table is still full here, so the search for a loaded name has to come before the check for
  // a free place.
  const int32_t id = LoadScript("s5");
  EXPECT_GE(id, 1);
  EXPECT_EQ(FileOf(id)->refCount, 2);
}

TEST_F(ScriptLoaderTest, RemovingAFileKeepsTheOthersInOrder) {
  std::vector<int32_t> ids;
  for (const char* name : {"a", "b", "c", "d"}) ids.push_back(Load(name, kTwoFunctions));
  // The entries behind the removed one move up. Filling the gap with the last entry would give a,
  // d, c and fail the next check.
  EXPECT_EQ(ReleaseScript(ids[1], -1), 2);
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"a", "c", "d"}));
  ScriptFile* first = FileOf(ids[0]);
  // Freeing with 0 clears the record but leaves it in the table, so its name can still be read as
  // empty. Taking it off the list is a separate call.
  FreeScriptFile(first, 0);
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"", "c", "d"})) << "emptied, still listed";
  ScriptFileTableRemove(first);
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"c", "d"}));
  // A record that was not put in the table; asking for its removal has to leave the list as it is.
  ScriptFile stranger{};
  ScriptFileTableRemove(&stranger);
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"c", "d"}));
  // File "c" has moved from entry 2 to entry 0, yet its id still finds it: ids do not depend on
  // the place in the table.
  EXPECT_EQ(FindScriptFunc(ids[2], "next"), 1);
}

TEST_F(ScriptLoaderTest, DamagedFilesLoadNothing) {
  const AssembledScript honest = AssembleScript(ctx, kTwoFunctions);
  ASSERT_TRUE(honest.Ok());
  const uint32_t blob = honest.offsets[0];
  const uint32_t size = static_cast<uint32_t>(honest.bytes.size());
  struct Case {
    const char* what;
    ScriptAsmOptions options;
  };
  // Builds default options with one change applied, so that a refused file can be traced to the
  // damage its case names.
  auto with = [](auto change) {
    ScriptAsmOptions options;
    change(options);
    return options;
  };
  // Most sizes miss by one byte: cut at 15, the file lacks the last byte of the count at 12 to 15,
  // and a first length of size - blob + 1 is one more than the blob holds. The huge length tests
  // overflow: an offset of 0x100 plus 0xFFFFFFF0 wraps to 0xF0 in 32 bits, which would look like a
  // valid end.
  const Case cases[] = {
      {"wrong magic", with([](ScriptAsmOptions& o) { o.magic = "KR7_SCX"; })},
      {"magic without its zero", with([](ScriptAsmOptions& o) { o.magic = "KR7_SCPX"; })},
      {"count 0", with([](ScriptAsmOptions& o) { o.count = 0; })},
      {"negative count", with([](ScriptAsmOptions& o) { o.count = 0x80000000u; })},
      {"count past the file", with([](ScriptAsmOptions& o) { o.count = 3; })},
      {"entries filling the file", with([&](ScriptAsmOptions& o) { o.truncate = blob; })},
      {"short header cut", with([](ScriptAsmOptions& o) { o.truncate = 15; })},
      {"long header cut", with([](ScriptAsmOptions& o) {
         // The version is needed as well: it moves the count to byte 20, just where the file is
         // cut. With the short header, 20 bytes would still contain the count.
         o.version = 0x02000000;
         o.truncate = 20;
       })},
      {"empty file", with([](ScriptAsmOptions& o) { o.truncate = 0; })},
      {"first length past the blob", with([&](ScriptAsmOptions& o) { o.lengths[0] = size - blob + 1; })},
      {"second offset before the blob", with([&](ScriptAsmOptions& o) { o.offsets[1] = blob - 1; })},
      {"second offset past the file", with([&](ScriptAsmOptions& o) { o.offsets[1] = size + 1; })},
      {"second body past the file", with([&](ScriptAsmOptions& o) { o.lengths[1] = honest.lengths[1] + 1; })},
      {"huge length", with([&](ScriptAsmOptions& o) { o.lengths[1] = 0xFFFFFFF0u; })},
      {"last byte missing", with([&](ScriptAsmOptions& o) { o.truncate = size - 1; })},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "bad" + std::to_string(n++);
    Offer(name, AssembleScript(ctx, kTwoFunctions, c.options).bytes);
    EXPECT_EQ(LoadScript(name.c_str()), -1) << c.what;
    EXPECT_EQ(ScriptFileTable.count, 0u) << c.what << ": the new record goes again";
  }
  // The same layouts whole do load: the cases above fail for their damage.
  Offer("good", honest.bytes);
  EXPECT_GE(LoadScript("good"), 1);
  // Missing files and names that do not fit.
  EXPECT_EQ(LoadScript("missing"), -1);
  EXPECT_EQ(LoadScript(std::string(260, 'n').c_str()), -1);
  EXPECT_EQ(LoadScript(nullptr), -1);
  // Only "good" is left; the three failed loads above added no record.
  EXPECT_EQ(ScriptFileTable.count, 1u);
}

TEST_F(ScriptLoaderTest, FilesAreReadFromTheLanguageFolder) {
  PathRing& ring = GetPathRing();
  // Kept as a string of its own, because the next line replaces the folder and it has to be put
  // back at the end.
  const std::string previous = ring.BaseFolder();
  ASSERT_TRUE(ring.SetBaseFolder(dir_.Path().c_str()));
  // The folder follows the display language, so the test works in either one.
  const std::string lang = IsJapanese() ? "ja" : "en";
  const std::vector<uint8_t> bytes = Assemble(kTwoFunctions);
  Write("lang/" + lang + "/script/disk.bin", std::string(bytes.begin(), bytes.end()));
  Write("script/plain.bin", std::string(bytes.begin(), bytes.end()));
  const int32_t id = LoadScript("disk");
  EXPECT_GE(id, 1);
  EXPECT_EQ(LoadScript("plain"), -1) << "only the language folder is looked in";
  // The checks since the folder was changed are EXPECTs, which do not leave the test, so a failure
  // there still reaches this line. The last check then needs only the file in memory.
  ring.SetBaseFolder(previous.c_str());
  EXPECT_EQ(FindScriptFunc(id, "next"), 1);
}

TEST_F(ScriptLoaderTest, FreeingEverythingEmptiesTheTableAndTheStatementSet) {
  Load("one", kTwoFunctions);
  Load("two", kTwoFunctions);
  // "two" now has two references. Freeing everything has to remove it whatever its count, where a
  // single release would leave it loaded.
  LoadScript("two");
  EXPECT_EQ(FreeAllScripts(), 1);
  EXPECT_EQ(ScriptFileTable.count, 0u);
  EXPECT_FALSE(store->sets.sets[scrSet].IsUsed());
  EXPECT_EQ(GetScriptSystem().scrSet, -1);
  EXPECT_EQ(GetScriptSystem().store, nullptr) << "the store is forgotten with the files";
}

}  // namespace
