// Character definition files: sections of both binary header forms and of
// definition texts, the binary reader's records and its limits on
// malformed files, and kinds created from either form.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "chardef/definition_file.h"
#include "chardef/object_set.h"
#include "core/memory/mem_alloc.h"
#include "field/motion_scr.h"
#include "render/tex_mgr_y.h"
#include "shell/paths.h"
#include "tests/chardef/chardef_fixture.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/chardef_writer.h"
#include "tests/chardef/action_codes.h"

namespace {

// Builds character definition files, as binary sections or as text, and checks the kind records
// they turn into. A test calls Binary or Text, which relink the shared file object to new content,
// then looks up a section or calls CreateObjectSet and reads table.sets at the returned index.
// Kinds stay in the table until FreeAll or their last release, so tests that loop over cases with
// one file name free the table in each round. The last test goes through a path and ReadScript
// instead, with a file object of its own.
std::vector<uint8_t> WaitScript(int32_t ticks) { return ActionScriptWriter().Word(kWait).Int(ticks).End(); }

// A sub-hit volume with every field group set: the SUBATARI block
// "SUBATARI_TYPE(3, 1, 0x18, 1.5, 0, 0) SUBATARI_POS(Bone_head, 0, 0, -2)
// SUBATARI_HP(1, 400) SUBATARI_ZOKU(67, 9) SUBATARI_PARAM(6, 0, -5)".
SASet HeadPart() {
  // Fields not set below must stay zero, because the tests compare whole records with memcmp.
  SASet part{};
  part.type = 3;
  part.flags = 0x18;
  // The option is the second argument of SUBATARI_TYPE and the flags are the third, the reverse of
  // the order here.
  part.option = 1;
  part.size[0] = 1.5f;
  std::strcpy(part.nodeName, "Bone_head");
  part.offset[2] = -2.0f;
  part.hpMode = 1;
  part.hpValue = 400;
  part.attrs[67] = 9;
  // SUBATARI_PARAM fills two slots for each number: 6 starts at 6 * 2 = 12, so its values 0 and -5
  // go to slots 12 and 13.
  part.params[13] = -5;
  return part;
}

// Data paths lead to the temporary folder.
class DefinitionFileTest : public CharDefTest {
protected:
  void SetUp() override {
    CharDefTest::SetUp();
    // The base folder is shared state that outlives the test, so the old one is kept for TearDown
    // to put back.
    previousBase_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(dir_.Path().c_str()));
  }
  void TearDown() override {
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    // Kinds and texts go back before the base fixture's TearDown, which checks the arena and would
    // otherwise find them still held.
    table.FreeAll();
    for (int32_t id : texts_) store->ReleaseScriptBase(id, 1);
    CharDefTest::TearDown();
  }

  // A file object over the binary bytes, held in a block of their exact
  // size so that a read past them is caught.
  CMotionScr& Binary(const char* name, const std::vector<uint8_t>& bytes) {
    // An empty file still gets one byte, so the buffer is a real address while bufferLength says
    // 0. The reset also frees the bytes of the previous call, so an earlier binary can no longer
    // be read through the file object.
    bytes_.reset(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    // Skipped for an empty vector, whose data() may be null; memcpy does not allow that even for a
    // length of 0.
    if (!bytes.empty()) std::memcpy(bytes_.get(), bytes.data(), bytes.size());
    // Must come before the fields below are set, since Link replaces the whole file object.
    Link(name);
    file.state = kMotionScrBinary;
    file.buffer = bytes_.get();
    file.bufferLength = static_cast<uint32_t>(bytes.size());
    return file;
  }

  // A file object over a definition text that includes "defs.h".
  CMotionScr& Text(const char* name, const std::string& text, const std::string& defines = "") {
    // Written even when there are no defines, because the text includes it by name and the include
    // has to resolve.
    Write("defs.h", defines);
    Link(name);
    // The state of a text file is the id of its loaded script base, a positive number; a binary
    // file carries kMotionScrBinary in the same field.
    file.state = store->LoadScriptBase(Write(std::string(name) + ".txt", "#include \"defs.h\"\r\n" + text).c_str(), mtd);
    EXPECT_GT(file.state, 0);
    // Remembered here because the next Link overwrites file.state, and TearDown still has to
    // release the text.
    texts_.push_back(file.state);
    return file;
  }

  // Starts from a fresh object so that no section, buffer or state of the previous case is left.
  // The state stays -1, meaning nothing loaded, until Binary or Text sets it.
  void Link(const char* name) {
    file = CMotionScr{};
    std::strcpy(file.name, name);
    file.game = &game;
    file.store = store.get();
    file.objectSets = &table;
    file.puncSet = mtd;
    file.state = -1;
  }

  int32_t UsedKinds() const {
    int32_t n = 0;
    // A record is in use exactly when its kind name is not empty.
    for (const ObjectSet& s : table.sets) n += s.kindName[0] != '\0' ? 1 : 0;
    return n;
  }

  // The section is a range inside the loaded file and has no terminating zero of its own, so the
  // length must be used.
  std::string Section() const { return std::string(file.sectionStart, file.sectionLength); }

private:
  std::unique_ptr<uint8_t[]> bytes_;
  std::vector<int32_t> texts_;
  std::string previousBase_;
};

TEST_F(DefinitionFileTest, KeyWordsAreClassifiedExactly) {
  // A token that opens with a brace, square bracket or parenthesis is a block and gives 257,
  // whatever it holds. Key words must match in case and length: "set", "SETS" and " SET" give 0.
  const struct {
    const char* token;
    int32_t code;
  } cases[] = {
      {"SET", 258},         {"NAME", 259},      {"OBJECT", 260},   {"ADD_OBJECT", 261}, {"MOTION", 263},
      {"ANIMATION", 264},   {"FACE_SET", 265},  {"GLOBAL_TIMER", 266}, {"SUBATARI", 267}, {"FACENAME", 268},
      {"LIGHT_SET", 269},   {"LIGHT_SHAKE", 270}, {"{ Wait(1) }", 257}, {"[MOTIONSET]", 257}, {"(1, 2)", 257},
      {"set", 0},           {"SETS", 0},        {"SUBATARI_TYPE", 0}, {"", 0},          {" SET", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyDefinitionKey(c.token), c.code) << c.token;
}

TEST_F(DefinitionFileTest, BothBinaryHeaderFormsFindTheirSections) {
  for (const bool longHeader : {false, true}) {
    SCOPED_TRACE(longHeader);
    // Two sections, with the wanted one second, so the lookup has to pass over an entry and use
    // its own offset and length.
    CharDefBinarySection a("alpha");
    a.Set({{"ANI_A", 1, 2}});
    CharDefBinarySection b("beta");
    b.Set({{"ANI_B", 3, 4}, {"ANI_C", 5, 6}});
    Binary("m01", CharDefBinary({a, b}, longHeader));
    ASSERT_EQ(FindMotionSetSection(&file, "beta"), 1);
    EXPECT_EQ(file.sectionLength, b.Bytes().size());
    EXPECT_EQ(std::memcmp(file.sectionStart, b.Bytes().data(), b.Bytes().size()), 0);
    EXPECT_EQ(FindMotionSetSection(&file, "gamma"), 0);
    // "bet" is a prefix of "beta", so comparing by the length of the searched name would wrongly
    // match.
    EXPECT_EQ(FindMotionSetSection(&file, "bet"), 0) << "names compare whole";

    const int32_t kind = file.CreateObjectSet("beta");
    ASSERT_GE(kind, 0);
    EXPECT_EQ(table.sets[kind].motionCount, 2);
    int32_t first = 0, last = 0;
    ASSERT_EQ(table.GetMotionSetFrames(kind, table.FindMotionSet(kind, "ANI_C"), &first, &last), 1);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 6);
    // Both rounds use the same file and kind name, so a kind left here would be shared and the
    // second header form would not fill a new one.
    table.FreeAll();
  }
}

// Characters of one file and kind share the record; it goes with the last
// holder. A kind that is not in the file opens nothing.
TEST_F(DefinitionFileTest, CharactersShareOneKindUntilBothReleaseIt) {
  ASSERT_TRUE(MotionScrPool.Create(128, "CMotScrMgr", kPoolBelow));
  // The table gets the pool that the file object is copied into, so that FindCharSet can look it
  // up by name. The pool is global, so it is cleared again and the pointer removed at the end.
  table.files = &MotionScrPool;
  CharDefBinarySection s("hero");
  s.Set({{"ANI_WAIT", 0, 10}}).Animation({{"ANI_WAIT", 3, WaitScript(10)}});
  Binary("pc01", CharDefBinary({s}));
  auto* pooled = static_cast<CMotionScr*>(MotionScrPool.Add(sizeof(CMotionScr), "CMotScr"));
  *pooled = file;

  const int32_t set = game.FindCharSet("pc01");
  ASSERT_EQ(set, 0);
  const int32_t first = game.CreateCharSetPart(set, "hero");
  const int32_t second = game.CreateCharSetPart(set, "hero");
  ASSERT_GE(first, 0);
  EXPECT_EQ(second, first);
  EXPECT_EQ(table.sets[first].refCount, 2);
  EXPECT_EQ(table.sets[first].animCount, 1) << "filled once";

  EXPECT_EQ(game.CreateCharSetPart(set, "villain"), -1);
  EXPECT_EQ(UsedKinds(), 1) << "a kind not in the file opens no record";

  // The result tells the two cases apart: 1 while another holder remains and the record stays, 2
  // when the last holder lets go and its tables are freed.
  EXPECT_EQ(game.ReleaseCharSet(set, first), 1);
  EXPECT_STREQ(table.sets[first].kindName, "hero");
  EXPECT_EQ(game.ReleaseCharSet(set, second), 2);
  EXPECT_EQ(UsedKinds(), 0);
  EXPECT_EQ(table.sets[first].anims, nullptr);

  MotionScrPool.Clear();
  table.files = nullptr;
}

TEST_F(DefinitionFileTest, ABinarySectionFillsEveryTable) {
  const SASet part = HeadPart();
  const std::vector<uint8_t> wait = WaitScript(10);
  const std::vector<uint8_t> twice = ActionScriptWriter().Word(kWait).Int(1).Word(kWait).Int(2).End();
  CharDefBinarySection s("guard");
  // These codes add nothing to the tables checked below; they come first so that a wrong step over
  // them would spoil all the records after.
  s.Code(259)
      .Code(262)
      .Code(300)  // no key: read on two bytes further
      .Set({{"ANI_WAIT", 0, 10}, {"ANI_RUN", 11, 20}})
      .Animation({{"ANI_WAIT", 3, wait}, {"ANI_RUN", 7, twice}})
      .FaceSet({{4, "chr/face/missing.itp"}, {5, ""}})
      .GlobalTimer({"nowhere"})
      .SubAtari({SASet{}, part})
      .FaceName()
      .LightSet({{9, "Bone_lamp", {1, 2, 3}, {255, 128, 0}, 6.0f, {0.1f, 0.2f, 0.3f}, {1.1f, 1.2f, 1.3f}}});
  Binary("g01", CharDefBinary({s}));
  const int32_t kind = file.CreateObjectSet("guard");
  ASSERT_GE(kind, 0);
  const ObjectSet& k = table.sets[kind];

  EXPECT_EQ(k.motionCount, 2);
  EXPECT_EQ(table.FindMotionSet(kind, "ANI_RUN"), 1);

  ASSERT_EQ(k.animCount, 2);
  EXPECT_STREQ(k.anims[1].name, "ANI_RUN");
  EXPECT_EQ(k.anims[1].priority, 7);
  EXPECT_EQ(k.anims[1].sum, NameByteSum("ANI_RUN"));
  // One Wait takes 8 bytes and the end mark 2, so a single Wait gives 10 and two give 18.
  ASSERT_EQ(k.anims[0].scriptSize, 10);
  ASSERT_EQ(k.anims[1].scriptSize, 18);
  EXPECT_EQ(std::vector<uint8_t>(k.anims[0].script, k.anims[0].script + 10), wait);
  EXPECT_EQ(std::vector<uint8_t>(k.anims[1].script, k.anims[1].script + 18), twice);
  EXPECT_EQ(k.anims[1].script, k.anims[0].script + 10) << "one block, in record order";
  EXPECT_EQ(table.FindAnimeSet(kind, "ANI_WAIT"), 0);

  // The count is that of the records in the file, not of the faces kept: record 5 has no name, so
  // its slot is counted but stays at -1.
  ASSERT_EQ(k.faceCount, 2);
  EXPECT_EQ(k.faces[0].id, 4);
  // The face keeps its id although its picture file does not exist; the missing texture is marked
  // with -1.
  EXPECT_EQ(k.faces[0].texture, -1);
  EXPECT_EQ(k.faces[1].id, -1) << "a record without a name adds nothing";
  EXPECT_EQ(k.faceTexture, -1) << "not a monster or boss file";

  // A timer whose node is not found still takes its place in the table, with a null node.
  ASSERT_EQ(k.timerNodeCount, 1);
  EXPECT_EQ(k.timerNodes[0].node, nullptr);

  // The empty first record takes index 0, so the filled one is expected at 1; records go in by
  // their position in the file.
  ASSERT_EQ(k.subHitCount, 2);
  EXPECT_EQ(std::memcmp(&k.subHits[1], &part, sizeof part), 0);

  ASSERT_EQ(k.lightCount, 1);
  const LightSet& l = k.lights[0];
  EXPECT_EQ(l.id, 9);
  EXPECT_STREQ(l.nodeName, "Bone_lamp");
  EXPECT_EQ(l.position[2], 3.0f);
  EXPECT_EQ(l.colour[0], 255);
  EXPECT_EQ(l.colour[1], 128);
  EXPECT_EQ(l.colour[2], 0);
  EXPECT_EQ(l.range, 6.0f);
  // The text key LIGHT_SHAKE interleaves amplitude and rate, while the binary record stores the
  // three amplitudes together.
  EXPECT_EQ(l.shakeAmplitude[0], 0.1f);
  EXPECT_EQ(l.shakeAmplitude[2], 0.3f);
  EXPECT_EQ(l.shakeRate[0], 1.1f);
  EXPECT_EQ(l.shakeRate[1], 1.2f) << "the rates follow the three amplitudes in the file";
}

// Malformed files: nothing outside the buffer is read (the bytes lie in a
// block of their exact size), and the fixture checks the arena.
TEST_F(DefinitionFileTest, MalformedBinariesAreReadOnlyAsFarAsTheyFit) {
  CharDefBinarySection good("k");
  good.Set({{"ANI_WAIT", 0, 10}});
  const std::vector<uint8_t> whole = CharDefBinary({good});
  // Drops the tail of the file without touching the lengths stored in it, so the header promises
  // more than the buffer holds.
  const auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  const auto patched = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    // Writes the value low byte first, as the reader expects: 0x7FFFFFFF becomes FF FF FF 7F.
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  // A section whose records are followed by a SET that must not be reached.
  const auto after = [](CharDefBinarySection s) {
    // If the reader stepped over the broken record and went on, motionCount would be 1 instead of
    // the expected 0.
    s.Set({{"ANI_LATE", 1, 1}});
    return CharDefBinary({s});
  };
  // Sixteen letters fill the 16-byte name field of the directory entry and leave no room for a
  // zero, so the reader must stop at the field width.
  CharDefBinarySection wideName("abcdefghijklmnop");
  wideName.Set({{"ANI_WAIT", 0, 10}});
  std::vector<uint8_t> unterminatedMotion = whole;
  // 16 bytes of header, 24 of directory entry, 2 of code and 8 of count and entry size put the
  // first motion name at byte 50. Its 32 bytes are overwritten, terminator included.
  std::memset(unterminatedMotion.data() + 16 + 24 + 2 + 8, 'x', 32);

  // Faults in the header, the directory or a section's bounds make no kind. Faults inside a
  // section still make one, holding what was read before the fault. The counts are so large that a
  // 32-bit product of count and record size can wrap round and seem to fit: 0x40000000 times any
  // multiple of 4 gives 0.
  const struct {
    const char* what;
    // Raw bytes start with the code, low byte first: {8, 1} is 0x0108, which is 264 for ANIMATION,
    // {4, 1} is 260 for OBJECT and {12, 1} is 268 for FACENAME. A lone {2} is half a code, so
    // reading stops there and the motion before it is kept.
    std::vector<uint8_t> bytes;
    const char* kind;
    int32_t created;  // 1: a kind is made
    int32_t motions;  // its motion count
  } cases[] = {
      {"empty", {}, "k", 0, 0},
      {"short header", cut(whole, 11), "k", 0, 0},
      {"header without count", cut(whole, 15), "k", 0, 0},
      {"directory past the end", patched(whole, 12, 4), "k", 0, 0},
      {"directory count overflow", patched(whole, 12, 0xFFFFFFFF), "k", 0, 0},
      {"section past the end", patched(whole, 16 + 16, static_cast<uint32_t>(whole.size())), "k", 0, 0},
      {"section length past the end", patched(whole, 16 + 20, 0x7FFFFFFF), "k", 0, 0},
      {"section cut", cut(whole, whole.size() - 1), "k", 0, 0},
      {"count overflow", after(CharDefBinarySection("k").Set({{"A", 0, 1}}, 0xFFFFFFFF)), "k", 1, 0},
      {"entry size 37", after(CharDefBinarySection("k").Set({{"A", 0, 1}}, -1, 37)), "k", 1, 0},
      {"sub-hit entry size 231", after(CharDefBinarySection("k").SubAtari({SASet{}}, -1, 231)), "k", 1, 0},
      {"animation script past the end",
       after(CharDefBinarySection("k").Raw({8, 1, 1, 0, 0, 0}).Raw(std::vector<uint8_t>(37, 0)).Raw({0xFF, 0xFF, 0, 0})),
       "k", 1, 0},
      {"animation count overflow", after(CharDefBinarySection("k").Animation({}, 0x7FFFFFFF)), "k", 1, 0},
      {"face count overflow", after(CharDefBinarySection("k").FaceSet({}, 0x40000000)), "k", 1, 0},
      {"timer count overflow", after(CharDefBinarySection("k").GlobalTimer({}, 0x04000000)), "k", 1, 0},
      {"light count overflow", after(CharDefBinarySection("k").LightSet({}, 0x02492493)), "k", 1, 0},
      {"model path cut", CharDefBinary({CharDefBinarySection("k").Raw({4, 1, 'a', 'b'})}), "k", 1, 0},
      {"facename cut", CharDefBinary({CharDefBinarySection("k").Raw({12, 1, 0, 0})}), "k", 1, 0},
      {"lone code byte", CharDefBinary({CharDefBinarySection("k").Set({{"A", 0, 1}}).Raw({2})}), "k", 1, 1},
      {"name without zero", CharDefBinary({wideName}), "abcdefghijklmnop", 1, 1},
      {"motion name without zero", unterminatedMotion, "k", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Binary("m01", c.bytes);
    const int32_t kind = file.CreateObjectSet(c.kind);
    EXPECT_EQ(kind >= 0, c.created == 1);
    if (kind >= 0) {
      EXPECT_EQ(table.sets[kind].motionCount, c.motions);
      // A name that fills its 32 bytes must be cut to at most 31 characters, or strlen would run
      // on into the next field.
      if (c.motions > 0) { EXPECT_LT(std::strlen(table.sets[kind].motions[0].name), 32u); }
    } else {
      // A refused file must not leave a half-made record behind, since that would take up a place
      // in the table.
      EXPECT_EQ(UsedKinds(), 0);
    }
    table.FreeAll();
  }
}

TEST_F(DefinitionFileTest, FaceNamesOf256BytesOrMoreAreDropped) {
  CharDefBinarySection s("k");
  // 255 characters and the closing zero make 256 bytes, so the second name is the longest that
  // fits. The SET after the faces shows that the reader still steps over the full 300 bytes of the
  // dropped one.
  s.FaceSet({{1, std::string(300, 'f')}, {2, std::string(255, 'g')}, {3, "short.itp"}}).Set({{"ANI_WAIT", 0, 1}});
  Binary("m01", CharDefBinary({s}));
  const int32_t kind = file.CreateObjectSet("k");
  ASSERT_GE(kind, 0);
  const ObjectSet& k = table.sets[kind];
  // Three records are counted, but the two usable faces move up to the front and the last slot
  // keeps the id -1.
  ASSERT_EQ(k.faceCount, 3);
  EXPECT_EQ(k.faces[0].id, 2) << "the 300-byte name gives no face";
  EXPECT_EQ(k.faces[1].id, 3);
  EXPECT_EQ(k.faces[2].id, -1);
  EXPECT_EQ(k.motionCount, 1) << "and the section is read on";
}

// ---- definition texts ----

TEST_F(DefinitionFileTest, TextSectionsAreFoundByTheirName) {
  // Words before and between the sections belong to none of them, and the last section is left
  // without its end marker on purpose.
  const std::string text = "anything outside\r\n" +
                           CharDefText().Section("first").Key("SET", "(ANI_A, 0, 1)").End().Text() +
                           "between\r\n" + CharDefText().Section("second").Key("SET", "(ANI_B, 2, 3)").End().Text() +
                           CharDefText().Section("last").Key("SET", "(ANI_C, 4, 5)").Text() + "SET (ANI_D, 6, 7)\r\n";
  Text("m01", text);
  ASSERT_EQ(FindMotionSetSection(&file, "second"), 1);
  EXPECT_EQ(Section(), "\r\nNAME \"second\"\r\nSET (ANI_B, 2, 3)\r\n") << "between the two markers";
  // Found after a later section was, so a lookup starts again from the top of the text and does
  // not go on from the last hit.
  EXPECT_EQ(FindMotionSetSection(&file, "first"), 1);
  EXPECT_EQ(FindMotionSetSection(&file, "missing"), 0);

  // The last section has no end marker: it runs to the end of the text.
  const int32_t kind = file.CreateObjectSet("last");
  ASSERT_GE(kind, 0);
  // The SET appended behind the last section counts as part of it, which makes two motions.
  EXPECT_EQ(table.sets[kind].motionCount, 2);
  EXPECT_EQ(table.FindMotionSet(kind, "ANI_D"), 1);

  file.name[0] = '\0';
  EXPECT_EQ(FindMotionSetSection(&file, "first"), 0) << "a file without a name has no sections";
}

TEST_F(DefinitionFileTest, ASectionWithoutNameEndsTheSearch) {
  // The nameless section comes first; the search stops there and does not skip to the one that
  // would match.
  Text("m01", CharDefText().Section("").Key("SET", "(ANI_A, 0, 1)").End().Text() +
                  CharDefText().Section("named").End().Text());
  EXPECT_EQ(FindMotionSetSection(&file, "named"), 0);
  EXPECT_EQ(file.CreateObjectSet("named"), -1);
  // The name was not found, so no record may have been taken.
  EXPECT_EQ(UsedKinds(), 0);
}

TEST_F(DefinitionFileTest, TheLargestSubAtariIndexSizesTheTable) {
  Text("m01", CharDefText()
                  .Section("k")
                  .Key("SUBATARI", "5 { SUBATARI_HP(1, 77) }")
                  .Key("SUBATARI", "-3 { SUBATARI_HP(1, 66) }")
                  .End()
                  .Text());
  const int32_t kind = file.CreateObjectSet("k");
  ASSERT_GE(kind, 0);
  const ObjectSet& k = table.sets[kind];
  // The table runs from 0 to the largest index used, so index 5 gives 6 entries. The index -3 adds
  // none.
  ASSERT_EQ(k.subHitCount, 6);
  const SASet empty{};
  // The gaps below index 5 are zeroed, which also shows that the 66 of the negative index was not
  // written to any of them.
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(std::memcmp(&k.subHits[i], &empty, sizeof empty), 0) << i;
  EXPECT_EQ(k.subHits[5].hpMode, 1);
  EXPECT_EQ(k.subHits[5].hpValue, 77);
}

TEST_F(DefinitionFileTest, ASubAtariIndexNoTableCanHoldLeavesTheRestOfTheKind) {
  Text("m01", CharDefText()
                  .Section("k")
                  .Key("SUBATARI", "2000000000 { SUBATARI_HP(1, 77) }")
                  .Key("SET", "(ANI_A, 0, 1)")
                  .End()
                  .Text());
  // The kind is still made: the oversized sub-hit table is given up with a count of 0 and a null
  // pointer, and the SET behind it is read as usual.
  const int32_t kind = file.CreateObjectSet("k");
  ASSERT_GE(kind, 0);
  EXPECT_EQ(table.sets[kind].subHitCount, 0);
  EXPECT_EQ(table.sets[kind].subHits, nullptr);
  EXPECT_EQ(table.sets[kind].motionCount, 1);
}

// The same definition as text and as binary gives the same kind, table by
// table and script byte by script byte.
TEST_F(DefinitionFileTest, ATextKindEqualsItsBinaryForm) {
  // The text uses these names where the binary form has the plain numbers 11 and 6.5, so equal
  // tables show that the defines were replaced.
  const std::string defines = "#define FIRST_RUN 11\r\n#define LAMP_RANGE 6.5\r\n";
  // SUBATARI 1 leaves index 0 empty, which the binary matches with a blank first record.
  // LIGHT_SHAKE gives amplitude and rate in turn, and they must end up in the same fields as the
  // binary's two groups of three.
  const std::string text = "junk before\r\n" + CharDefText()
                                                   .Section("guard")
                                                   .Key("SET", "(ANI_WAIT, 0, 10)")
                                                   .Key("SET", "(ANI_RUN, FIRST_RUN, 20)")
                                                   .Key("ANIMATION", "ANI_WAIT 3 { Wait(10) }")
                                                   .Key("ANIMATION", "ANI_RUN 7 {\r\n Wait(1)\r\n Wait(2)\r\n}")
                                                   .Key("FACE_SET", "(4, chr/face/missing.itp)")
                                                   .Key("FACENAME", "ignored")
                                                   .Key("SUBATARI",
                                                        "1 { SUBATARI_TYPE(3, 1, 0x18, 1.5, 0, 0) "
                                                        "SUBATARI_POS(Bone_head, 0, 0, -2) SUBATARI_HP(1, 400) "
                                                        "SUBATARI_ZOKU(67, 9) SUBATARI_PARAM(6, 0, -5) }")
                                                   .Key("LIGHT_SET", "(9, Bone_lamp, 1, 2, 3, 255, 128, 0, LAMP_RANGE)")
                                                   .Key("LIGHT_SHAKE", "(9, 0.1, 1.1, 0.2, 1.2, 0.3, 1.3)")
                                                   .End()
                                                   .Text();
  Text("g01", text, defines);
  // The kind lives in the table and not in the file object, so it survives when Binary relinks
  // that object below.
  const int32_t fromText = file.CreateObjectSet("guard");
  ASSERT_GE(fromText, 0);

  const SASet part = HeadPart();
  CharDefBinarySection s("guard");
  s.Code(259)
      .Set({{"ANI_WAIT", 0, 10}, {"ANI_RUN", 11, 20}})
      .Animation({{"ANI_WAIT", 3, WaitScript(10)},
                  {"ANI_RUN", 7, ActionScriptWriter().Word(kWait).Int(1).Word(kWait).Int(2).End()}})
      .FaceSet({{4, "chr/face/missing.itp"}})
      .FaceName()
      .SubAtari({SASet{}, part})
      .LightSet({{9, "Bone_lamp", {1, 2, 3}, {255, 128, 0}, 6.5f, {0.1f, 0.2f, 0.3f}, {1.1f, 1.2f, 1.3f}}});
  std::vector<uint8_t> bytes = CharDefBinary({s});
  const std::string textName = file.name;
  // A different file name is needed: the same file and kind would be shared, and the text kind
  // would be compared with itself.
  Binary("g02", bytes);
  const int32_t fromBinary = file.CreateObjectSet("guard");
  ASSERT_GE(fromBinary, 0);
  ASSERT_NE(fromBinary, fromText);

  const ObjectSet& t = table.sets[fromText];
  const ObjectSet& b = table.sets[fromBinary];
  ASSERT_EQ(t.motionCount, b.motionCount);
  // Compares raw bytes, so anything left behind a name's closing zero counts as a difference too.
  EXPECT_EQ(std::memcmp(t.motions, b.motions, sizeof(MotionSet) * static_cast<size_t>(t.motionCount)), 0);
  ASSERT_EQ(t.animCount, 2);
  ASSERT_EQ(b.animCount, 2);
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(t.anims[i].name, b.anims[i].name);
    EXPECT_EQ(t.anims[i].sum, b.anims[i].sum);
    EXPECT_EQ(t.anims[i].priority, b.anims[i].priority);
    // Must stop the test on a mismatch, as the size of the text script bounds the memcmp that
    // follows.
    ASSERT_EQ(t.anims[i].scriptSize, b.anims[i].scriptSize);
    EXPECT_EQ(std::memcmp(t.anims[i].script, b.anims[i].script, static_cast<size_t>(t.anims[i].scriptSize)), 0);
  }
  EXPECT_EQ(t.anims[1].script, t.anims[0].script + t.anims[0].scriptSize) << "text scripts gathered in one block";
  ASSERT_EQ(t.faceCount, b.faceCount);
  EXPECT_EQ(t.faces[0].id, b.faces[0].id);
  ASSERT_EQ(t.subHitCount, b.subHitCount);
  EXPECT_EQ(std::memcmp(t.subHits, b.subHits, sizeof(SASet) * static_cast<size_t>(t.subHitCount)), 0);
  ASSERT_EQ(t.lightCount, b.lightCount);
  EXPECT_EQ(std::memcmp(t.lights, b.lights, sizeof(LightSet) * static_cast<size_t>(t.lightCount)), 0);
  EXPECT_EQ(t.timerNodeCount, b.timerNodeCount);
}

}  // namespace

namespace {

// The kind face picture of monster ("e") and boss ("b") files, named
// "f_<file name>"; other files, upper-case ones included, have none. The
// pictures are held by the texture manager already, so that a load finds
// them by name.
TEST_F(DefinitionFileTest, MonsterAndBossFilesTakeTheKindFacePicture) {
  CTexMgr& tex = game.global->tex_mgr;
  // The upper-case and "x" pictures are held as well, so when their files get no face it is the
  // file name that was refused and not a picture that was missing.
  const char* held[] = {"f_e0101", "f_b0201", "f_E0303", "f_x0404"};
  for (int32_t i = 0; i < 4; ++i) {
    // One reference marks the slot as in use; a load that finds the name raises it to 2.
    tex.refs_[20 + i] = 1;
    tex.SetName(20 + i, held[i]);
  }
  CharDefBinarySection s("k");
  s.Set({{"ANI_WAIT", 0, 1}});
  const std::vector<uint8_t> bytes = CharDefBinary({s});
  const struct {
    const char* file;
    // "e0909" begins with the right letter but has no picture, so the kind is still made and its
    // face stays -1.
    bool found;
  } cases[] = {{"e0101", true}, {"b0201", true}, {"E0303", false}, {"x0404", false}, {"e0909", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Binary(c.file, bytes);
    const int32_t kind = file.CreateObjectSet("k");
    ASSERT_GE(kind, 0);
    const int32_t face = table.sets[kind].faceTexture;
    if (!c.found) {
      EXPECT_EQ(face, -1);
    } else {
      ASSERT_GE(face, 0);
      EXPECT_EQ(std::string(tex.names_[face]), std::string("f_") + c.file);
      EXPECT_EQ(tex.refs_[face], 2) << "one more holder";
    }
    table.FreeAll();
  }
}

}  // namespace

namespace {

// A listed path is read as its binary twin: the last character becomes "b".
TEST_F(DefinitionFileTest, ReadScriptReadsTheBinaryTwinOfThePath) {
  CharDefBinarySection s("k");
  s.Set({{"ANI_WAIT", 0, 1}});
  const std::vector<uint8_t> bytes = CharDefBinary({s});
  // Stored with the ending "mtb", while the test asks for "mtd"; no file is written under the
  // requested name.
  Write("chr/E0101.mtb", std::string(bytes.begin(), bytes.end()));
  std::ifstream punc(DataPath("inc/mtdpunc.txt"), std::ios::binary);
  // The data paths now lead to the temporary folder, so the punctuation list has to be copied
  // there before InitScriptBase and Init can get the MTD_PUNC set from it.
  Write("inc/mtdpunc.txt", std::string(std::istreambuf_iterator<char>(punc), {}));
  ASSERT_EQ(game.scriptText.InitScriptBase(), 1);
  CMotionScr f;
  ASSERT_EQ(f.Init(&game), 1);
  ASSERT_GE(f.puncSet, 0);
  EXPECT_EQ(std::string(game.scriptText.sets.sets[f.puncSet].name), "MTD_PUNC");
  // Kept because Release sets f.puncSet to -1, and the set itself is still to be checked
  // afterwards.
  const int32_t set = f.puncSet;
  EXPECT_EQ(f.ReadScript(GetPathRing().MakeDataPath("chr/E0101.mtd")), kMotionScrBinary);
  EXPECT_STREQ(f.name, "e0101") << "the base name in lower case";
  EXPECT_EQ(f.bufferLength, bytes.size());
  const uint8_t* buffer = f.buffer;
  // No file was written under this lower-case spelling. The path reduces to the name the object
  // already has, so it returns with the old buffer.
  EXPECT_EQ(f.ReadScript(GetPathRing().MakeDataPath("chr/e0101.mtd")), kMotionScrBinary);
  EXPECT_EQ(f.buffer, buffer) << "a file of the current name is not read again";
  const int32_t kind = f.CreateObjectSet("k");
  ASSERT_GE(kind, 0);
  EXPECT_EQ(table.sets[kind].motionCount, 1);
  EXPECT_STREQ(table.sets[kind].fileName, "e0101");

  // A failed read first lets go of the previous file, so the buffer is null and the object can no
  // longer make kinds.
  EXPECT_EQ(f.ReadScript(GetPathRing().MakeDataPath("chr/gone.mtd")), -1);
  EXPECT_EQ(f.buffer, nullptr);
  EXPECT_EQ(f.CreateObjectSet("other"), -1);
  f.Release();
  EXPECT_EQ(f.puncSet, -1);
  // Init took a hold on the punctuation set; with that returned, and no other user, the set is
  // free again.
  EXPECT_FALSE(game.scriptText.sets.sets[set].IsUsed()) << "the file's hold on the set is given back";
  game.scriptText.ClearScriptBase();
}

}  // namespace
