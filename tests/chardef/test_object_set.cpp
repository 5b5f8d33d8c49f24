// The table of character kinds: holders, names, lookups, the sub-table
// queries and the emptying of a kind.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "chardef/object_set.h"
#include "shell/global.h"
#include "tests/chardef/chardef_fixture.h"
#include "tests/support/model_tree_builder.h"

namespace {

using ObjectSetTest = CharDefTest;
namespace mt = model_tree;

// A second open of the same pair returns the same index and adds a holder. The release result
// tells the caller what happened: 1 while holders remain, 2 when this release emptied the record,
// 0 when there was nothing to give back.
TEST_F(ObjectSetTest, AKindIsSharedByItsHoldersAndEmptiedByTheLast) {
  const int32_t kind = table.OpenObjectSet("e0101", "body");
  ASSERT_GE(kind, 0);
  EXPECT_EQ(table.OpenObjectSet("e0101", "body"), kind);
  // The record lives inside the table's own array, so this reference can still be read after the
  // last release to see what the emptying left in it.
  ObjectSet& set = table.sets[kind];
  EXPECT_EQ(set.refCount, 2);
  EXPECT_EQ(table.ReleaseObjectSet(kind), 1);
  EXPECT_STREQ(set.kindName, "body") << "one holder left";
  EXPECT_EQ(table.ReleaseObjectSet(kind), 2);
  EXPECT_EQ(set.kindName[0], '\0');
  EXPECT_EQ(set.fileName[0], '\0');
  EXPECT_EQ(set.faceTexture, -1);
  EXPECT_EQ(table.ReleaseObjectSet(kind), 0) << "no holder";
  EXPECT_EQ(table.OpenObjectSet("e0102", "wing"), kind) << "the record is free again";
}

// The key is the pair of file and kind name, compared whole and with case. A miss gives -1 and a
// hit gives the index.
TEST_F(ObjectSetTest, NamesAreMatchedByFileAndKind) {
  const int32_t a = table.OpenObjectSet("e0101", "body");
  const int32_t b = table.OpenObjectSet("e0102", "body");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b) << "the same kind name in another file is another kind";
  EXPECT_EQ(table.FindObjectSet("e0102", "body"), b);
  // The open gave the first reference and the find the second, so a caller that finds a kind owes
  // a release just as one that opens it.
  EXPECT_EQ(table.sets[b].refCount, 2) << "a find holds too";
  EXPECT_EQ(table.FindObjectSet("e0103", "body"), -1);
  EXPECT_EQ(table.FindObjectSet("e0101", "bod"), -1);
  EXPECT_EQ(table.FindObjectSet("e0101", "Body"), -1) << "with case";

  // A name that does not fit its field (16 and 32 bytes with the zero) is
  // refused, never cut to another kind's name.
  const std::string file15(15, 'f'), file16(16, 'f'), kind31(31, 'k'), kind32(32, 'k');
  // These are the longest names that fit: 15 characters and a zero fill 16 bytes, 31 and a zero
  // fill 32. One character more in either is refused below.
  EXPECT_GE(table.OpenObjectSet(file15.c_str(), kind31.c_str()), 0);
  EXPECT_EQ(table.OpenObjectSet(file16.c_str(), "body"), -1);
  EXPECT_EQ(table.OpenObjectSet("e0101", kind32.c_str()), -1);
  // The kind stored above equals the first 31 characters of this name, so a lookup that cut its
  // argument to the field would wrongly find it.
  EXPECT_EQ(table.FindObjectSet(file15.c_str(), kind32.c_str()), -1);
  EXPECT_EQ(table.OpenObjectSet("e0101", ""), -1) << "an empty kind name marks a free record";
  EXPECT_EQ(table.OpenObjectSet(nullptr, "body"), -1);
}

TEST_F(ObjectSetTest, AFullTableRefusesANewKindAndStaysAsItWas) {
  // A fresh table hands out its records in order, so the loop counter is also the expected index,
  // and 128 kinds fill it.
  for (int32_t i = 0; i < 128; ++i) {
    const std::string name = "k" + std::to_string(i);
    ASSERT_EQ(table.OpenObjectSet("e0101", name.c_str()), i);
  }
  // The whole array is kept as bytes, so a refused open that had already written part of a record
  // would show up, whichever field it touched.
  std::vector<uint8_t> before(sizeof table.sets);
  std::memcpy(before.data(), table.sets, sizeof table.sets);
  EXPECT_EQ(table.OpenObjectSet("e0101", "one_more"), -1);
  EXPECT_EQ(std::memcmp(before.data(), table.sets, sizeof table.sets), 0);
  // This open must come after the comparison, because finding a held kind adds a holder and so
  // changes the table's bytes.
  EXPECT_EQ(table.OpenObjectSet("e0101", "k5"), 5) << "a held kind is still found";
}

// Names with equal sums are stored side by side, so a lookup that trusted the sum alone would
// return the wrong entry. Entries are taken in order of adding, which fixes the indices expected
// below.
TEST_F(ObjectSetTest, LookupsCompareTheByteSumThenTheWholeNameWithCase) {
  const int32_t kind = table.OpenObjectSet("e0101", "body");
  ASSERT_EQ(table.InitAnimeSet(kind, 4), 1);
  ASSERT_EQ(table.InitMotionSet(kind, 4), 1);
  // "ANI_AB" and "ANI_BA" have one byte sum, and so have "ANI_Ab" and
  // "ANI_aB", and "MOT_XY" and "MOT_YX".
  for (const char* name : {"ANI_AB", "ANI_BA", "ani_ab", "ANI_Ab"})
    ASSERT_EQ(table.AddAnimeSet(&file, mtd, kind, name, 0, "", 0), 1);
  for (const char* name : {"MOT_XY", "MOT_YX"}) ASSERT_EQ(table.AddMotionSet(kind, name, 0, 9), 1);
  // The sum is kept in one byte: 442 - 256 = 186. ANI_BA has the same letters in another order and
  // so the same sum.
  EXPECT_EQ(table.sets[kind].anims[0].sum, 186) << "the bytes of ANI_AB add to 442";
  EXPECT_EQ(table.sets[kind].anims[1].sum, 186);

  // Each name is asked of both tables. ANI_aB shares its sum with the stored ANI_Ab and still has
  // to miss, ANI_A is a mere prefix, and the empty name must not match one of the two unused
  // motion entries.
  const struct {
    const char* name;
    int32_t anim;
    int32_t motion;
  } rows[] = {
      {"ANI_AB", 0, -1}, {"ANI_BA", 1, -1}, {"ani_ab", 2, -1}, {"ANI_Ab", 3, -1}, {"ANI_aB", -1, -1}, {"ANI_A", -1, -1},
      {"MOT_XY", -1, 0}, {"MOT_YX", -1, 1}, {"", -1, -1},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(table.FindAnimeSet(kind, r.name), r.anim) << r.name;
    EXPECT_EQ(table.FindMotionSet(kind, r.name), r.motion) << r.name;
  }
  EXPECT_EQ(table.sets[kind].FindAnimeSet(nullptr), -1);
}

// The refused add returns 0 and uses up no place, so "B", added after it, lands in entry 0 and
// entry 1 stays without a script.
TEST_F(ObjectSetTest, AnAnimationWithoutANameTakesNoEntry) {
  const int32_t kind = table.OpenObjectSet("e0101", "body");
  ASSERT_EQ(table.InitAnimeSet(kind, 2), 1);
  EXPECT_EQ(table.AddAnimeSet(&file, mtd, kind, "", 0, "Wait(1)", 7), 0);
  ASSERT_EQ(table.AddAnimeSet(&file, mtd, kind, "B", 0, "Wait(2)", 7), 1);
  const AnimeSet* anims = table.sets[kind].anims;
  EXPECT_STREQ(anims[0].name, "B");
  EXPECT_NE(anims[0].script, nullptr);
  EXPECT_EQ(anims[1].script, nullptr) << "the nameless script was never stored";
}

TEST_F(ObjectSetTest, KindsOutsideTheTableTouchNothing) {
  const int32_t kind = table.OpenObjectSet("e0101", "body");
  // The kind has to be record 0: then -1 names the memory just before a filled record, and 128 the
  // memory just past the last one.
  ASSERT_EQ(kind, 0);
  ASSERT_EQ(table.InitAnimeSet(kind, 1), 1);
  ASSERT_EQ(table.AddAnimeSet(&file, mtd, kind, "ANI_WAIT", 0, "", 0), 1);
  std::vector<uint8_t> before(sizeof table.sets);
  std::memcpy(before.data(), table.sets, sizeof table.sets);

  // -1 is also what a failed open or find returns, so a caller that passes such a result straight
  // on must get a plain refusal from each of these calls.
  for (const int32_t k : {-1, 128, -99}) {
    SCOPED_TRACE(k);
    // The outputs start with values no call would produce here, so a write made despite the
    // refusal can be seen.
    int32_t first = 7, last = 8;
    SASet* entry = nullptr;
    ModelNode* node = nullptr;
    EXPECT_EQ(table.GetObjectSet(k), nullptr);
    EXPECT_EQ(table.ReleaseObjectSet(k), 0);
    EXPECT_EQ(table.FindAnimeSet(k, "ANI_WAIT"), -1);
    EXPECT_EQ(table.FindMotionSet(k, "ANI_WAIT"), -1);
    EXPECT_EQ(table.GetAnimeSetEntry(k, 0), nullptr);
    EXPECT_EQ(table.GetMotionSetFrames(k, 0, &first, &last), 0);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(table.GetFaceTexture(k, 0), -1);
    EXPECT_EQ(table.GetSASet(k, -1, &entry), 0);
    EXPECT_EQ(table.GetGTSet(k, 0, &node), 0);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(table.InitAnimeSet(k, 2), 0);
    EXPECT_EQ(table.InitMotionSet(k, 2), 0);
    EXPECT_EQ(table.InitFaceSet(k, 2), 0);
    EXPECT_EQ(table.InitSASet(k, 2), 0);
    EXPECT_EQ(table.InitGTSet(k, 2), 0);
    EXPECT_EQ(table.InitLightSet(k, 2), 0);
    EXPECT_EQ(table.AddMotionSet(k, "M", 0, 1), 0);
    EXPECT_EQ(table.AddAnimeSet(&file, mtd, k, "A", 0, "Wait(1)", 7), 0);
    EXPECT_EQ(table.AddFaceSet(k, 1, "f.itp"), 0);
    EXPECT_EQ(table.AddGTSet(k, "n"), 0);
    EXPECT_EQ(table.AddLightSet(k, 1, "n", 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(table.SetLightShake(k, 1, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(table.AddSASet(mtd, file.state, k, 0, "", 0), 0);
    EXPECT_EQ(table.LoadObjectSetModel(k, "m.it3"), 0);
    EXPECT_EQ(table.AddObjectSetAddon(k, "n", "m.it3"), 0);
    EXPECT_EQ(table.SetObjectSetMotion(k, 0, "n", "m.mot"), 0);
    // These two return nothing; what they did to the records shows in the byte comparison after
    // the loop.
    table.MarkFaceTextures(k);
    table.ReleaseFaceTextures(k);
  }
  EXPECT_EQ(std::memcmp(before.data(), table.sets, sizeof table.sets), 0);
}

// For both queries, index -1 asks for the count and writes nothing, a valid index returns the
// count and writes the entry, and another index returns 0 and writes null.
TEST_F(ObjectSetTest, SubHitAndTimerQueriesCountWithMinusOne) {
  const int32_t kind = table.OpenObjectSet("e0101", "body");
  ObjectSet& set = table.sets[kind];
  set.model = mt::Root("body");
  // The node has to be in the model before AddGTSet runs, since the name is looked up there at
  // that moment and the node pointer is what gets stored.
  ModelNode* spin = mt::Child(set.model, "Spin");
  ASSERT_EQ(table.InitSASet(kind, 3), 1);
  ASSERT_EQ(table.InitGTSet(kind, 2), 1);
  EXPECT_EQ(table.AddGTSet(kind, "Spin"), 1);
  // With two entries, "Spin" takes entry 0, "Missing" reports 1 but leaves entry 1 free, "spin"
  // then takes entry 1, and the fourth add finds no room.
  EXPECT_EQ(table.AddGTSet(kind, "Missing"), 1) << "a node not found leaves the entry free";
  EXPECT_EQ(set.timerNodes[1].node, nullptr);
  EXPECT_EQ(table.AddGTSet(kind, "spin"), 1) << "node names ignore case";
  EXPECT_EQ(table.AddGTSet(kind, "Spin"), 0) << "full";

  // The pointer starts at a real entry instead of null, so that both "left alone" and "set to
  // null" can be told apart.
  SASet* entry = &set.subHits[0];
  EXPECT_EQ(table.GetSASet(kind, -1, &entry), 3);
  EXPECT_EQ(entry, &set.subHits[0]) << "a count writes nothing";
  EXPECT_EQ(table.GetSASet(kind, 2, &entry), 3);
  EXPECT_EQ(entry, &set.subHits[2]);
  // Index 3 is one past the last of three entries. The null it writes keeps a caller from going on
  // with the entry of an earlier query.
  EXPECT_EQ(table.GetSASet(kind, 3, &entry), 0);
  EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(table.GetSASet(kind, -2, &entry), 0);

  ModelNode* node = set.model;
  EXPECT_EQ(table.GetGTSet(kind, -1, &node), 2);
  EXPECT_EQ(node, set.model);
  EXPECT_EQ(table.GetGTSet(kind, 1, &node), 2);
  EXPECT_EQ(node, spin);
  EXPECT_EQ(table.GetGTSet(kind, 2, &node), 0);
  EXPECT_EQ(node, nullptr);
}

// The id is the key of a light. A known id overwrites its entry in place, even in a full table,
// while a new id needs a free entry.
TEST_F(ObjectSetTest, ALightWithAKnownIdIsReplaced) {
  const int32_t kind = table.OpenObjectSet("e0101", "body");
  ObjectSet& set = table.sets[kind];
  EXPECT_EQ(table.AddLightSet(kind, 1, "Null_a", 0, 0, 0, 0, 0, 0, 0), 0) << "no table";
  ASSERT_EQ(table.InitLightSet(kind, 3), 1);
  EXPECT_EQ(table.AddLightSet(kind, 5, "Null_a", 1, 2, 3, 255, 0, 51, 0), 1);
  EXPECT_EQ(table.SetLightShake(kind, 5, 2, 3, 4, 5, 6, 7), 1);
  const LightSet& first = set.lights[0];
  // The six shake values come as pairs of amplitude and rate, one pair per axis: 2,3 then 4,5 then
  // 6,7. Axis 1 thus has amplitude 4 and axis 2 has rate 7.
  EXPECT_EQ(first.shakeAmplitude[1], 4.0f);
  EXPECT_EQ(first.shakeRate[2], 7.0f);
  // Each colour byte is scaled so that 255 becomes 0.5, which makes 51 come out as 51 / 510 = 0.1.
  // The fourth component is 1 whatever the colour.
  EXPECT_FLOAT_EQ(first.colourVector.x, 0.5f);
  EXPECT_FLOAT_EQ(first.colourVector.z, 0.1f);
  EXPECT_EQ(first.colourVector.w, 1.0f);

  // Id 6 takes entry 1 first, so if the second light of id 5 were appended instead of replacing
  // the first, it would appear in entry 2, which is checked to be empty.
  EXPECT_EQ(table.AddLightSet(kind, 6, "Null_c", 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(table.AddLightSet(kind, 5, "Null_b", 4, 5, 6, 10, 20, 30, 1.5f), 1);
  EXPECT_STREQ(first.nodeName, "Null_b") << "the light of id 5, where it was";
  EXPECT_EQ(first.position[0], 4.0f);
  EXPECT_EQ(first.colour[2], 30);
  EXPECT_EQ(first.range, 1.5f);
  // Replacing a light also drops its shake: amplitude returns to 0 and rate to 1, so SetLightShake
  // has to be called again after AddLightSet.
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(first.shakeAmplitude[axis], 0.0f);
    EXPECT_EQ(first.shakeRate[axis], 1.0f);
  }
  EXPECT_STREQ(set.lights[1].nodeName, "Null_c");
  EXPECT_EQ(set.lights[2].nodeName[0], '\0');

  // Node names are cut, unlike kind names, which are refused: of 45 characters the first 39 are
  // kept.
  const std::string longNode(45, 'n');
  EXPECT_EQ(table.AddLightSet(kind, 7, longNode.c_str(), 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(std::string(set.lights[2].nodeName), std::string(39, 'n'));
  EXPECT_EQ(table.AddLightSet(kind, 8, "Null_d", 0, 0, 0, 0, 0, 0, 0), 0) << "full";
  EXPECT_EQ(table.AddLightSet(kind, 6, "Null_e", 0, 0, 0, 0, 0, 0, 0), 1) << "full, but the id is there";
  EXPECT_EQ(table.SetLightShake(kind, 9, 1, 1, 1, 1, 1, 1), 0);
}

TEST_F(ObjectSetTest, MotionRangesKeepTheirFramesAndCutLongNames) {
  const int32_t kind = table.OpenObjectSet("e0101", "body");
  EXPECT_EQ(table.AddMotionSet(kind, "RUN", 1, 2), 0) << "no table";
  ASSERT_EQ(table.InitMotionSet(kind, 2), 1);
  // The last frame is negative and below the first, and both come back unchanged: the range is
  // neither ordered nor clamped.
  EXPECT_EQ(table.AddMotionSet(kind, "RUN", 10, -20), 1);
  const std::string longName(40, 'm');
  EXPECT_EQ(table.AddMotionSet(kind, longName.c_str(), 3, 4), 1);
  EXPECT_EQ(table.AddMotionSet(kind, "WALK", 0, 1), 0) << "full";

  int32_t first = 0, last = 0;
  EXPECT_EQ(table.GetMotionSetFrames(kind, 0, &first, &last), 1);
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, -20);
  // Index 2 is one past the table. Both outputs must keep their 99, so a caller can preset
  // defaults before asking.
  first = last = 99;
  EXPECT_EQ(table.GetMotionSetFrames(kind, 2, &first, &last), 0);
  EXPECT_EQ(table.GetMotionSetFrames(kind, -1, &first, &last), 0);
  EXPECT_EQ(first, 99) << "nothing written";
  EXPECT_EQ(last, 99);
  EXPECT_EQ(table.FindMotionSet(kind, std::string(31, 'm').c_str()), 1) << "kept as its first 31 characters";
  // The whole name is compared, so the uncut 40 characters no longer match the 31 that were
  // stored.
  EXPECT_EQ(table.FindMotionSet(kind, longName.c_str()), -1);
}

TEST_F(ObjectSetTest, FacesAreFoundByIdAndMarkedToSurviveLevelReleases) {
  const int32_t kind = table.OpenObjectSet("e0101", "body");
  ObjectSet& set = table.sets[kind];
  ASSERT_EQ(table.InitFaceSet(kind, 3), 1);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(set.faces[i].id, -1);
    EXPECT_EQ(set.faces[i].texture, -1);
  }
  // The add succeeds although the picture is absent: the entry is taken with texture -1.
  // GetFaceTexture therefore answers -1 both for such a face and for an unknown id.
  EXPECT_EQ(table.AddFaceSet(kind, 4, "chr/missing.itp"), 1);
  EXPECT_EQ(set.faces[0].id, 4);
  EXPECT_EQ(set.faces[0].texture, -1) << "a picture that does not load";

  // The texture slot is filled by hand, with a name and one reference, so the test needs no
  // picture file. Face 7 then stands as the owner of that reference.
  CTexMgr& tex = game.global->tex_mgr;
  std::strcpy(tex.names_[12], "face");
  tex.refs_[12] = 1;
  set.faces[1] = FaceSet{7, 12};
  EXPECT_EQ(table.GetFaceTexture(kind, 7), 12);
  EXPECT_EQ(table.GetFaceTexture(kind, 4), -1);
  EXPECT_EQ(table.GetFaceTexture(kind, 8), -1);
  // Entries 0 and 2 have texture -1 at this point, so the marking also has to pass over faces
  // without a picture.
  table.MarkFaceTextures(kind);
  EXPECT_EQ(tex.marks_[12], 2) << "kept at level 1";

  EXPECT_EQ(table.AddFaceSet(kind, 9, "chr/missing.itp"), 1);
  // The id is already there, yet the add is refused: faces are not replaced by id as lights are,
  // and each add needs a free entry.
  EXPECT_EQ(table.AddFaceSet(kind, 9, "chr/missing.itp"), 0) << "full";
  // Replacing the face table gives the pictures back at once.
  ASSERT_EQ(table.InitFaceSet(kind, 1), 1);
  EXPECT_EQ(tex.refs_[12], 0);
  EXPECT_EQ(tex.marks_[12], 0);
  EXPECT_EQ(set.faces[0].id, -1);
}

// A kind with every table filled, its scripts in blocks of their own as
// AddAnimeSet leaves them (after one animation without a script), its face
// pictures and its own face picture.
class EmptyingTest : public ObjectSetTest {
protected:
  // The two slots cover both outcomes: kFace has two references and outlives the kind, kKindFace
  // has one and goes with it.
  static constexpr TexSlot kFace = 12;
  static constexpr TexSlot kKindFace = 14;

  void SetUp() override {
    ObjectSetTest::SetUp();
    // Read before the kind makes its first allocation, so the tests can compare against it to
    // prove that each block was given back.
    freeBefore = GetMemHeap().FreeBytes();
    CTexMgr& tex = game.global->tex_mgr;
    std::strcpy(tex.names_[kFace], "face");
    tex.refs_[kFace] = 2;
    std::strcpy(tex.names_[kKindFace], "f_e0101");
    tex.refs_[kKindFace] = 1;

    kind = table.OpenObjectSet("e0101", "body");
    ObjectSet& set = table.sets[kind];
    set.model = mt::Root("body");
    mt::Child(set.model, "Spin");
    set.faceTexture = kKindFace;
    ASSERT_EQ(table.InitMotionSet(kind, 2), 1);
    ASSERT_EQ(table.AddMotionSet(kind, "RUN", 0, 10), 1);
    ASSERT_EQ(table.InitAnimeSet(kind, 3), 1);
    std::strcpy(set.anims[0].name, "ANI_NONE");  // an animation left without a script
    ASSERT_EQ(table.AddAnimeSet(&file, mtd, kind, "ANI_WAIT", 1, "Wait(1)", 7), 1);
    ASSERT_EQ(table.AddAnimeSet(&file, mtd, kind, "ANI_RUN", 2, "Wait(2) Wait(3)", 15), 1);
    ASSERT_EQ(table.InitFaceSet(kind, 2), 1);
    // The face is written directly to avoid loading a picture. It accounts for one of the slot's
    // two references, and the mark set next lets a test see the unmarking.
    set.faces[0] = FaceSet{1, kFace};
    tex.MarkLevel(kFace, 1);
    ASSERT_EQ(table.InitSASet(kind, 2), 1);
    ASSERT_EQ(table.InitGTSet(kind, 1), 1);
    ASSERT_EQ(table.AddGTSet(kind, "Spin"), 1);
    ASSERT_EQ(table.InitLightSet(kind, 1), 1);
    ASSERT_EQ(table.AddLightSet(kind, 1, "Spin", 0, 0, 0, 1, 2, 3, 0), 1);
  }
  // kFace still has a reference after either test, so the slots filled by hand are cleared before
  // the base tear-down runs.
  void TearDown() override {
    CTexMgr& tex = game.global->tex_mgr;
    for (TexSlot slot : {kFace, kKindFace}) {
      tex.names_[slot][0] = '\0';
      tex.refs_[slot] = 0;
      tex.marks_[slot] = 0;
    }
    ObjectSetTest::TearDown();
  }

  int32_t kind = -1;
  uint32_t freeBefore = 0;
};

TEST_F(EmptyingTest, TheLastReleaseFreesEveryTableAndDefersThePictures) {
  // The frames' scratch, in which deferred texture releases wait.
  CGLOBAL& global = *game.global;
  for (int32_t s = 0; s < kAtodeFrameSlots; ++s) {
    global.scratch[s].Init(kAtodeFrameScratchBytes, nullptr);
    ASSERT_NE(global.scratch[s].base, nullptr);
  }
  // The frame number at the release decides when the waiting references fall due: queued at 40,
  // they are given back by the flush at 43.
  global.kernel.frame_counter = 40;

  CTexMgr& tex = global.tex_mgr;
  EXPECT_EQ(table.ReleaseObjectSet(kind), 2);
  const ObjectSet& set = table.sets[kind];
  EXPECT_EQ(set.kindName[0], '\0');
  EXPECT_EQ(set.model, nullptr);
  EXPECT_EQ(set.anims, nullptr);
  EXPECT_EQ(set.animCount, 0);
  EXPECT_EQ(set.motions, nullptr);
  EXPECT_EQ(set.faces, nullptr);
  EXPECT_EQ(set.subHits, nullptr);
  EXPECT_EQ(set.timerNodes, nullptr);
  EXPECT_EQ(set.lights, nullptr);
  EXPECT_EQ(set.faceTexture, -1) << "the kind's own picture goes with the faces";
  EXPECT_EQ(tex.marks_[kFace], 0) << "unmarked at once";
  EXPECT_EQ(tex.refs_[kFace], 2) << "the frame being drawn may still show it";
  EXPECT_EQ(tex.refs_[kKindFace], 1);

  global.kernel.frame_counter = 43;
  global.AtodeFlush(0);
  EXPECT_EQ(tex.refs_[kFace], 1) << "one reference given back, three frames on";
  EXPECT_EQ(tex.refs_[kKindFace], 0);
  EXPECT_EQ(tex.names_[kKindFace][0], '\0');

  // The scratch buffers were allocated after freeBefore was read, so they must go before the two
  // byte counts can agree.
  for (int32_t s = 0; s < kAtodeFrameSlots; ++s) MemFree(global.scratch[s].buffer);
  EXPECT_EQ(GetMemHeap().FreeBytes(), freeBefore) << "every block of the kind went";
}

TEST_F(EmptyingTest, ShutDownFreesEveryKindWithItsPicturesAtOnce) {
  CTexMgr& tex = game.global->tex_mgr;
  // A second holder is added on purpose: ReleaseObjectSet would only count down here, while
  // FreeAll empties the record regardless.
  ASSERT_EQ(table.OpenObjectSet("e0101", "body"), kind);
  const int32_t other = table.OpenObjectSet("e0101", "wing");
  EXPECT_EQ(table.FreeAll(), 1);
  EXPECT_EQ(table.sets[kind].kindName[0], '\0') << "whatever its holders";
  EXPECT_EQ(table.sets[other].kindName[0], '\0');
  // No scratch is set up and no flush runs in this test, so the references can have dropped only
  // inside FreeAll itself.
  EXPECT_EQ(tex.refs_[kFace], 1);
  EXPECT_EQ(tex.refs_[kKindFace], 0);
  EXPECT_EQ(table.sets[kind].faceTexture, -1);
  EXPECT_EQ(GetMemHeap().FreeBytes(), freeBefore);
}

}  // namespace
