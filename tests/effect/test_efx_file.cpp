/*
 * Loads effect definition files that the tests write byte by byte, and checks what is kept. A file
 * is a header and a row of packed chunks, and a definition is a 48-byte head followed by tagged
 * records. Load returns 1 once the header is accepted, even if no definition comes out of it, so
 * Ids and InUse are what tell the outcome. A definition is kept whole or not at all. Tests that
 * load repeatedly call EfxShutdown between rounds, because an id already present would win over
 * the new one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/file/file_cache.h"
#include "core/file/lz_unpack.h"
#include "model/key_file.h"
#include "tests/effect/efx_fixture.h"
#include "tests/support/arena_squeeze.h"

namespace {

using EfxFileTest = EfxTest;

// The smallest useful definition: an id and a base block of default values.
ByteVector Def(int32_t id) { return EfxDefWriter(id).Base({}).Bytes(); }

TEST_F(EfxFileTest, OnlyVersionsUpToOnePointZeroOneGiveDefinitions) {
  // NaN compares false with everything, so only a check that asks for at most 1.01 turns it away;
  // one that asks for more than 1.01 would let it in.
  const struct {
    float version;
    std::vector<int32_t> ids;
  } rows[] = {{1.0f, {3, 4}}, {1.01f, {3, 4}}, {1.02f, {}}, {NAN, {}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.version);
    EXPECT_EQ(Load("versions", EfxFileOf({Def(3), Def(4)}, row.version)), 1);
    EXPECT_EQ(Ids(), row.ids);
    EXPECT_EQ(InUse(), static_cast<int32_t>(row.ids.size()));
    // Ids 3 and 4 come again in the next row and would be refused as duplicates if they stayed.
    EfxShutdown(lib.get());
  }
}

TEST_F(EfxFileTest, AFileThatIsNoEffectFileChangesNothing) {
  ByteVector other = EfxFileOf({Def(3)});
  other[12] = 'f';  // "VEKA_EFX_FILf"
  ByteVector longer = EfxFileOf({Def(3)});
  longer[13] = 'S';  // the terminator is part of the magic
  // Taken before the first load, so that a buffer left behind by one of the refused files would
  // show at the end.
  const uint32_t free_before = GetMemHeap().FreeBytes();
  EXPECT_EQ(Load("other", other), 0);
  EXPECT_EQ(Load("longer", longer), 0);
  const ByteVector whole = EfxFileOf({Def(3)});
  // One byte less than the header needs, although the magic itself is complete.
  EXPECT_EQ(Load("short", ByteVector(whole.begin(), whole.begin() + 31)), 0);
  EXPECT_EQ(EfxLoadFile(lib.get(), "/kestrova-efx-test/efx/none.ite"), 0);
  EXPECT_EQ(InUse(), 0);
  EXPECT_EQ(lib->defCursor, 0);
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);

  // Bytes after the terminator are not part of the magic.
  ByteVector tail = EfxFileOf({Def(3)});
  // The magic takes bytes 0 to 13 with its terminator, so 14 and 15 may hold anything.
  tail[14] = 'x';
  tail[15] = 'y';
  EXPECT_EQ(Load("tail", tail), 1);
  EXPECT_EQ(Ids(), std::vector<int32_t>{3});
}

TEST_F(EfxFileTest, TheFirstDefinitionOfAnIdStaysAndTheSecondFileIsNamed) {
  ASSERT_EQ(Load("First", EfxFileOf({EfxDefWriter(7).Base({.type = 1}).Bytes()})), 1);
  testing::internal::CaptureStdout();
  // Id 7 is refused here but id 8 after it is still read: a duplicate costs only itself, not the
  // rest of the file.
  ASSERT_EQ(Load("second", EfxFileOf({EfxDefWriter(7).Base({.type = 2}).Name("TEX_", "t").Bytes(), Def(8)})), 1);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said, "#7 has been already read name[second]...\n");
  EXPECT_EQ(Ids(), (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(InUse(), 2) << "the dropped definition keeps no record";
  const EfxDef* kept = EfxFindDef(lib.get(), 7);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->type, 1);
  // The key is lower-cased and filled up with zeros to eight bytes.
  EXPECT_EQ(std::string(kept->fileKey, 8), std::string("first\0\0\0", 8));
  // The refused definition had a texture name; a null here shows that none of it reached the kept
  // one.
  EXPECT_EQ(kept->textureName, nullptr);
}

TEST_F(EfxFileTest, FileKeysAreTheBaseNameCutToEightBytes) {
  ASSERT_EQ(EfxLoadFile(lib.get(), Mount("efx/Party_Chars01.ite", EfxFileOf({Def(1)})).c_str()), 1);
  ASSERT_EQ(EfxLoadFile(lib.get(), Mount("pack/e.iep", EfxFileOf({Def(2)})).c_str()), 1);
  // Folder and extension are dropped and the rest is cut after eight bytes. Such a key has no
  // terminator, so it must be compared by length and not as a C string.
  EXPECT_EQ(std::string(EfxFindDef(lib.get(), 1)->fileKey, 8), "party_ch");
  EXPECT_EQ(std::string(EfxFindDef(lib.get(), 2)->fileKey, 8), std::string("e\0\0\0\0\0\0\0", 8));
}

TEST_F(EfxFileTest, BaseAndItsOlderLayoutGiveTheSameFields) {
  // The values differ from one another and several are negative, so a swapped field or a lost sign
  // shows up in one of the layouts.
  EfxBaseSpec spec{.type = 4, .drawList = 3, .blend = 2, .gravityAxis = 1, .trailLife = -12, .trailFadeStart = 300,
                   .attachMode = 5, .columns = -3, .rows = 7, .length = 123456, .gravity = -0.5f,
                   .hitAttributes = 0x80000001u, .hitValue = 2.5f, .drawFlags = 0x21008, .behaviourFlags = 0x2401,
                   .randomScale = {0.25f, 0.5f, 0.75f}};
  // An event is kind, param, id and count in that order; the checks below take each of the four
  // from a different event.
  spec.events = {{{1, 2, 3, 4}, {5, -6, 7, 8}, {12, 9, 10, 11}, {0, 0, 0, -1}}};
  ASSERT_EQ(Load("bases", EfxFileOf({EfxDefWriter(1).OldBase(spec).Bytes(), EfxDefWriter(2).Base(spec).Bytes()})), 1);
  for (int32_t id : {1, 2}) {
    SCOPED_TRACE(id);
    const EfxDef* def = EfxFindDef(lib.get(), id);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->type, 4);
    EXPECT_EQ(def->drawList, 3);
    EXPECT_EQ(def->blend, 2);
    EXPECT_EQ(def->gravityAxis, 1);
    EXPECT_EQ(def->trailLife, -12);
    EXPECT_EQ(def->trailFadeStart, 300);
    EXPECT_EQ(def->attachMode, 5);
    EXPECT_EQ(def->columns, -3);
    EXPECT_EQ(def->rows, 7);
    EXPECT_EQ(def->length, 123456);
    EXPECT_EQ(def->gravity, -0.5f);
    EXPECT_EQ(def->hitAttributes, 0x80000001u);
    EXPECT_EQ(def->hitValue, 2.5f);
    EXPECT_EQ(def->drawFlags, 0x21008u);
    EXPECT_EQ(def->behaviourFlags, 0x2401u);
    EXPECT_EQ(def->randomScale[0], 0.25f);
    EXPECT_EQ(def->randomScale[2], 0.75f);
    EXPECT_EQ(def->events[1].param, -6);
    EXPECT_EQ(def->events[2].kind, 12);
    EXPECT_EQ(def->events[3].count, -1);
    EXPECT_EQ(def->events[0].id, 3);
  }
}

TEST_F(EfxFileTest, TheHeadIsKeptAsRead) {
  ASSERT_EQ(Load("head", EfxFileOf({EfxDefWriter(-20, 0x90).Bytes()})), 1);
  const EfxDef* def = EfxFindDef(lib.get(), -20);
  ASSERT_NE(def, nullptr);
  // The id comes first, low byte first: -20 is 0xFFFFFFEC, so byte 0 is 0xEC. The filler counts up
  // from byte 4, which makes byte 47 equal to 0x90 + 43.
  EXPECT_EQ(def->head[0], 0xEC);
  EXPECT_EQ(def->head[4], 0x90);
  EXPECT_EQ(def->head[47], 0x90 + 43);
  EXPECT_EQ(def->length, 0) << "a definition without a base block keeps cleared fields";
  EXPECT_EQ(def->textureSlot, -1);
}

TEST_F(EfxFileTest, VectorRecordsShareOneZeroedBlock) {
  EfxDefWriter def(1);
  def.Vector("FVEC", {1, 2, 3, 4}, {0.5f, 0, 0, 0}).Vector("REV_", {0, 0, 90, 0}, {0, 0, 45, 0});
  def.Vector("FVEC", {5, 6, 7, 8});  // a later record of the same vector replaces it
  ASSERT_EQ(Load("vectors", EfxFileOf({def.Bytes(), Def(2)})), 1);
  const EfxDef* d = EfxFindDef(lib.get(), 1);
  ASSERT_NE(d->vectors, nullptr);
  EXPECT_EQ(d->motion[kEfxMotionVelocity], &d->vectors->velocity);
  EXPECT_EQ(d->motion[kEfxMotionVelocity]->value.x, 5.0f);
  // The replacing record gave no range, and the 0.5 of the first one does not survive it.
  EXPECT_EQ(d->motion[kEfxMotionVelocity]->range.x, 0.0f);
  EXPECT_EQ(d->motion[kEfxMotionRevolution], &d->vectors->revolution);
  EXPECT_EQ(d->motion[kEfxMotionRevolution]->range.z, 45.0f);
  // The shared block has room for these vectors too, but their pointers stay null. The pointer,
  // not the zeroed value, tells whether the file gave the vector.
  for (int m : {kEfxMotionPosition, kEfxMotionAcceleration, kEfxMotionRotation, kEfxMotionVelocityLimit})
    EXPECT_EQ(d->motion[m], nullptr) << m;
  EXPECT_EQ(d->vectors->position.value.z, 0.0f);
  EXPECT_EQ(d->vectors->velocityLimit.range.w, 0.0f);
  // Record order inside the block: "POS_", "AVEC", "AVEL", "FVEC", "ROT_", "REV_".
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&d->vectors->velocity) - reinterpret_cast<const uint8_t*>(d->vectors), 96);
  EXPECT_EQ(EfxFindDef(lib.get(), 2)->vectors, nullptr);
}

TEST_F(EfxFileTest, NamesEndWithinTheirSixteenBytes) {
  EfxDefWriter def(1);
  // Seventeen letters go into a field of sixteen bytes whose last must be the terminator, so
  // fifteen remain.
  def.Name("TEX_", "abcdefghijklmnopq").Name("OBJ_", "orb.it3");
  ASSERT_EQ(Load("names", EfxFileOf({def.Bytes()})), 1);
  const EfxDef* d = EfxFindDef(lib.get(), 1);
  EXPECT_STREQ(d->textureName, "abcdefghijklmno");
  EXPECT_STREQ(d->modelName, "orb.it3");
}

TEST_F(EfxFileTest, FormOneKeysAreColumnsWithoutTangents) {
  // Three keys take 63 bytes after the count: the name record after them
  // is read in its place.
  EfxDefWriter def(1);
  // The keys are written at frames 10, 0 and 20 on purpose: the loader has to sort them.
  def.Track("COL_", {1},
            {{.frame = 10, .value = {0.5f, 0.5f, 0.5f, 1}, .flags = 0x04},
             {.frame = 0, .value = {1, 1, 1, 1}, .flags = 0x84},
             {.frame = 20, .value = {1, 0, 0, 0}, .flags = 0x10}});
  def.Name("TEX_", "after");
  // The record header takes 8 bytes, the enable word 4 and the key count 2, and three keys of 21
  // bytes make 63.
  ASSERT_EQ(def.RecordStarts()[1] - def.RecordStarts()[0], 8u + 4 + 2 + 63);
  ASSERT_EQ(Load("form1", EfxFileOf({def.Bytes()})), 1);
  const EfxDef* d = EfxFindDef(lib.get(), 1);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->textureName, "after");
  const EfxTrackSlot& colour = d->tracks[kEfxTrackColour];
  EXPECT_EQ(colour.enable, 1u);
  ASSERT_EQ(colour.keys.count, 3);
  EXPECT_EQ(colour.keys.kind, 0);
  // The flags are taken after sorting. The key at frame 0 has 0x84 with the loop bit 0x80, while
  // the first key in the file has 0x04 and would give no loop.
  EXPECT_EQ(colour.keys.flags, uint32_t{kTrackLoop}) << "the loop bit of the first key by frame";
  const int32_t frames[3] = {colour.keys.keys[0].frame, colour.keys.keys[1].frame, colour.keys.keys[2].frame};
  EXPECT_EQ(frames[0], 0);
  EXPECT_EQ(frames[1], 10);
  EXPECT_EQ(frames[2], 20);
  EXPECT_EQ(colour.keys.keys[1].value.x, 0.5f);
  // Flag 0x10 on the key at frame 20 becomes the hold mode.
  EXPECT_EQ(colour.keys.keys[2].mode, uint32_t{kKeyHold});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(colour.keys.keys[i].tcb.x, 0.0f) << "tangent word 0";
    EXPECT_EQ(colour.keys.keys[i].tcb.y, 0.0f);
  }
}

TEST_F(EfxFileTest, FormTwoKeysCarryTangentWords) {
  EfxDefWriter def(1);
  // Tangent indices 1 (bits 0..4) and 25 (bits 5..9).
  def.Track("SIZ2", {1},
            {{.frame = 4, .value = {1, 1, 1, 1}, .tangent = 1 | 25 << 5, .flags = 0x40},
             {.frame = 8, .value = {2, 2, 2, 2}},
             {.frame = 4, .value = {3, 3, 3, 3}, .tangent = 1 | 25 << 5, .flags = 0xC0}});
  def.Name("OBJ_", "after");
  ASSERT_EQ(Load("form2", EfxFileOf({def.Bytes()})), 1);
  const EfxDef* d = EfxFindDef(lib.get(), 1);
  // A key of form 2 is two bytes longer than one of form 1, 23 instead of 21. A wrong key size
  // would miss the name record that follows.
  EXPECT_STREQ(d->modelName, "after") << "three keys of form 2 take 69 bytes";
  const KeyTrack& size = d->tracks[kEfxTrackSize].keys;
  ASSERT_EQ(size.count, 2) << "a later key of the same frame replaces the earlier";
  EXPECT_EQ(size.keys[0].value.x, 3.0f);
  // The flags come from the replacing key as well: 0xC0 is loop and ping-pong, where the replaced
  // key had only 0x40.
  EXPECT_EQ(size.flags, uint32_t{kTrackLoop | kTrackPingPong});
  // The word is 1 + 25 x 32 = 801. Its low five bits give 1 and the next five give 25, and both
  // are indices, turned into values by KeyParamValue.
  EXPECT_EQ(size.keys[0].tcb.x, KeyParamValue(1));
  EXPECT_EQ(size.keys[0].tcb.y, KeyParamValue(25));
}

TEST_F(EfxFileTest, FormThreeReadsAKeyBlock) {
  const ByteVector block = TrackBlockBytes(
      {.flags = 0x80, .kind = 3, .keys = {{.frame = 2, .value = {9, 8, 7, 6}}, {.frame = 30, .value = {1, 2, 3, 4}}}});
  EfxDefWriter def(1);
  // The colour block has a version the reader does not take. It loses its keys but the definition
  // goes on, and CLL3 after it is still read.
  def.Track3("PSC3", {5}, block).Track3("COL3", {1}, TrackBlockBytes({.version = 0x00020000, .keys = {{}}}));
  // The hit track has three words before its keys: the enable word, the hit flags and the
  // interval.
  def.Track3("CLL3", {1, 0x6, 15}, block);
  ASSERT_EQ(Load("form3", EfxFileOf({def.Bytes()})), 1);
  const EfxDef* d = EfxFindDef(lib.get(), 1);
  ASSERT_NE(d, nullptr);
  const EfxTrackSlot& view = d->tracks[kEfxTrackViewOffset];
  EXPECT_EQ(view.enable, 5u);
  ASSERT_EQ(view.keys.count, 2);
  EXPECT_EQ(view.keys.kind, 3);
  EXPECT_EQ(view.keys.flags, 0x80u);
  EXPECT_EQ(view.keys.keys[1].frame, 30);
  EXPECT_EQ(d->tracks[kEfxTrackColour].keys.count, 0) << "a block of another version gives no keys";
  EXPECT_EQ(d->tracks[kEfxTrackColour].enable, 1u);
  EXPECT_EQ(d->tracks[kEfxTrackHitSphere].keys.count, 2);
  EXPECT_EQ(d->hitFlags, 0x6u);
  EXPECT_EQ(d->hitInterval, 15u);
}

TEST_F(EfxFileTest, TracksWithoutKeysKeepTheirDefaults) {
  EfxDefWriter def(1);
  def.Track("UVRE", {1}, {}).Track("GLOW", {1}, {{.frame = 0, .value = {2, 0, 0, 0}}});
  // Replacing GLOW by a record without keys must also drop the key it had, and turns the track
  // off.
  def.Track("GLO2", {0}, {});  // a later record of a track replaces the earlier, keys and all
  def.Track3("ROG3", {1}, {});
  ASSERT_EQ(Load("empty", EfxFileOf({def.Bytes()})), 1);
  const EfxDef* d = EfxFindDef(lib.get(), 1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->tracks[kEfxTrackUvRect].enable, 1u);
  // A track can be enabled and have no keys at all. The pointer is then null, so a reader has to
  // look at the count first.
  EXPECT_EQ(d->tracks[kEfxTrackUvRect].keys.keys, nullptr);
  EXPECT_EQ(d->tracks[kEfxTrackGlow].enable, 0u);
  EXPECT_EQ(d->tracks[kEfxTrackGlow].keys.count, 0);
  EXPECT_EQ(d->tracks[kEfxTrackRotation].enable, 1u);
  EXPECT_EQ(d->tracks[kEfxTrackRotation].keys.keys, nullptr);
}

TEST_F(EfxFileTest, UnknownRecordsAreSkippedByTheirLength) {
  EfxDefWriter def(1);
  // The payload is all 0xFF, so if the skip were off by a few bytes the name record behind it
  // would not be recognised.
  def.Record("XYZW", ByteVector(20, 0xFF)).Name("TEX_", "next");
  // A known record takes its own layout whatever its length word says.
  def.Record("GLOW", EfxTrackPayload(1, {1}, {{.value = {3, 0, 0, 0}}}), 999).Name("OBJ_", "last");
  ASSERT_EQ(Load("unknown", EfxFileOf({def.Bytes()})), 1);
  const EfxDef* d = EfxFindDef(lib.get(), 1);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->textureName, "next");
  EXPECT_EQ(d->tracks[kEfxTrackGlow].keys.count, 1);
  EXPECT_STREQ(d->modelName, "last");
}

// A definition of every kind of record.
ByteVector FullDef(int32_t id) {
  EfxDefWriter def(id);
  def.Base({.type = 2, .length = 60}).Vector("POS_", {1, 2, 3, 0}).Vector("AVEL", {4, 4, 4, 0});
  def.Name("TEX_", "none").Name("OBJ_", "").Record("MISC", ByteVector(7, 1));
  def.Track("COL_", {1}, {{.frame = 0, .value = {1, 1, 1, 1}}, {.frame = 9}});
  def.Track("UVS2", {1}, {{.frame = 3, .value = {0.5f, 0, 0, 0}, .tangent = 7}});
  // The three keys here and the single one in UVS2 are counted again in the test that loads this
  // definition with little room.
  def.Track3("POG3", {1}, TrackBlockBytes({.keys = {{.frame = 1}, {.frame = 2}, {.frame = 3}}}));
  def.Track("COLL", {1, 1, 4}, {{.frame = 0, .value = {5, 0, 0, 0}}});
  return def.Bytes();
}

TEST_F(EfxFileTest, DamagedFilesAreReadUpToTheDamage) {
  const ByteVector good = FullDef(1);
  // Definition 2 begins well, with a complete base block, and is damaged only at its end. It must
  // still be refused as a whole.
  const auto def_with = [](const ByteVector& tail) { return EfxDefWriter(2).Base({}).Raw(tail).Bytes(); };
  const auto record = [](std::string_view tag, const ByteVector& payload, std::optional<uint32_t> length = {}) {
    return EfxDefWriter(0).Record(tag, payload, length).Bytes();  // the record alone, after a 48-byte head
  };
  const auto tail = [&](std::string_view tag, const ByteVector& payload, std::optional<uint32_t> length = {}) {
    const ByteVector whole = record(tag, payload, length);
    // Takes off the head, so that the record can be put behind another definition's records.
    return ByteVector(whole.begin() + kEfxDefHeadSize, whole.end());
  };
  const ByteVector keys3 = EfxTrackPayload(1, {1}, {{}, {.frame = 1}, {.frame = 2}});
  // One byte short, so the count of three is right and only the last key does not fit.
  const ByteVector cut_keys(keys3.begin(), keys3.end() - 1);
  const ByteVector block = TrackBlockBytes({.keys = {{}, {.frame = 5}}});
  // Claims three keys and holds two, while the length of the block is stated correctly.
  ByteVector damaged_block = TrackBlockBytes({.keys = {{}, {.frame = 5}}, .keyCount = 3});

  struct Row {
    const char* name;
    EfxFileSpec file;
    std::vector<int32_t> ids;
  };
  // Puts the damaged definition between two good ones. Ids 1 and 3 then show that the damage costs
  // only its own chunk.
  const auto three = [&](const ByteVector& middle) {
    return EfxFileSpec{.chunks = {{good}, {middle}, {Def(3)}}};
  };
  // The cut rows stop one byte short, for instance at 31 of a vector's 32 bytes or 13 of the 14
  // before the keys of CLL2. Damage inside a chunk loses that definition alone. A wrong chunk tag,
  // or an unpacked size that is too small or beyond the limit, ends the reading there, so id 3 is
  // lost too. A stated size above the real one does no harm.
  std::vector<Row> rows = {
      {"record header cut", three(def_with({'T', 'E', 'X', '_', 16})), {1, 3}},
      {"base block cut", three(def_with(tail("BAS2", ByteVector(111, 0)))), {1, 3}},
      {"older base block cut", three(def_with(tail("BASE", ByteVector(131, 0)))), {1, 3}},
      {"vector cut", three(def_with(tail("AVEC", ByteVector(31, 0)))), {1, 3}},
      {"name cut", three(def_with(tail("OBJ_", ByteVector(15, 'a')))), {1, 3}},
      {"track words cut", three(def_with(tail("CLL2", ByteVector(13, 0)))), {1, 3}},
      {"keys past the chunk", three(def_with(tail("COL_", cut_keys))), {1, 3}},
      {"negative key count", three(def_with(tail("SIZE", EfxTrackPayload(1, {1}, {{}}, -1)))), {1, 3}},
      {"block length past the chunk", three(def_with(tail("COL3", EfxTrack3Payload({1}, block, 1000)))), {1, 3}},
      {"block length beyond 2 GiB", three(def_with(tail("COL3", EfxTrack3Payload({1}, block, 0x80000000u)))),
       {1, 3}},
      {"keys past their block", three(def_with(tail("COL3", EfxTrack3Payload({1}, damaged_block)))), {1, 3}},
      {"unknown record past the chunk", three(def_with(tail("JUNK", ByteVector(4, 0), 5))), {1, 3}},
      {"head cut", three(ByteVector(47, 0)), {1, 3}},
      {"not a 'DATA' chunk", {.chunks = {{good}, {Def(2), "DAT2"}, {Def(3)}}}, {1}},
      {"size beyond any stream", {.chunks = {{good}, {Def(2), "DATA", kLzMaxTotal + 1}, {Def(3)}}}, {1}},
      {"size below the stream's", {.chunks = {{good}, {Def(2), "DATA", 60}, {Def(3)}}}, {1}},
      {"size above the stream's", {.chunks = {{good}, {Def(2), "DATA", 4096}, {Def(3)}}}, {1, 2, 3}},
      {"packed size past the file", {.chunks = {{good}, {Def(3)}, {Def(2), "DATA", {}, 4096}}}, {1, 3}},
      {"more chunks counted than held", {.chunkCount = 9, .chunks = {{good}, {Def(3)}}}, {1, 3}},
      {"fewer chunks counted than held", {.chunkCount = 1, .chunks = {{good}, {Def(3)}}}, {1}},
      {"no chunks counted", {.chunkCount = 0, .chunks = {{good}}}, {}},
      {"a negative count", {.chunkCount = -1, .chunks = {{good}}}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Load("damaged", WriteEfxFile(row.file)), 1);
    EXPECT_EQ(Ids(), row.ids);
    EXPECT_EQ(InUse(), static_cast<int32_t>(row.ids.size())) << "a refused definition keeps no record";
    EfxShutdown(lib.get());
    // With the library shut down the heap must be back where it started, so nothing of the refused
    // definition was left behind.
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_at_start_);
    // Stops at the first failing row, since what it leaves behind could make later rows fail as
    // well.
    if (HasFailure()) break;
  }
}

TEST_F(EfxFileTest, AFileCutAnywhereKeepsTheChunksBeforeTheCut) {
  std::vector<size_t> starts;
  const ByteVector file = WriteEfxFile({.chunks = {{FullDef(1)}, {FullDef(2)}, {Def(3)}}}, &starts);
  // With the file size added, starts[c] is the end of the chunk that holds id c, and the last
  // chunk needs no special case.
  starts.push_back(file.size());
  for (size_t n = 0; n < file.size(); ++n) {
    SCOPED_TRACE(n);
    std::vector<int32_t> whole;
    // Id c is complete when its end lies within the n bytes kept: a cut exactly at starts[2] keeps
    // 1 and 2, one byte less keeps only 1. Id 3 is never complete, because n stays below the file
    // size.
    for (size_t c = 1; c < starts.size(); ++c)
      if (starts[c] <= n) whole.push_back(static_cast<int32_t>(c));
    EXPECT_EQ(Load("cut", ByteVector(file.begin(), file.begin() + static_cast<ptrdiff_t>(n))),
              n >= kEfxFileHeaderSize ? 1 : 0);
    EXPECT_EQ(Ids(), whole);
    EfxShutdown(lib.get());
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_at_start_);
    if (HasFailure()) break;
  }
}

TEST_F(EfxFileTest, FilesAlreadyInMemoryAreReadInPlace) {
  const ByteVector file = EfxFileOf({FullDef(1)});
  FileCache::Register("held.ite", static_cast<uint32_t>(file.size()), file.data(), 0);
  // Registered without a folder and never mounted, so the load can only succeed by finding the
  // held copy under its base name.
  EXPECT_EQ(EfxLoadFile(lib.get(), "efx/held.ite"), 1);
  // The entry refers to a buffer local to this test, so it is taken out again before the buffer
  // goes.
  FileCache::ClearSlot(0);
  EXPECT_EQ(Ids(), std::vector<int32_t>{1});

  // While the lend slot is taken the file is read from its own place.
  EfxShutdown(lib.get());
  const std::string path = Mount("efx/disk.ite", file);
  // Occupies the slot the loader would borrow, which makes it take the other way to the file's
  // bytes.
  FileCache::Register("busy", 1, file.data(), kFileCacheLendSlot);
  EXPECT_EQ(EfxLoadFile(lib.get(), path.c_str()), 1);
  FileCache::ClearSlot(kFileCacheLendSlot);
  EXPECT_EQ(Ids(), std::vector<int32_t>{1});
}

TEST_F(EfxFileTest, WithoutRoomADefinitionIsRefusedWhole) {
  // Mounted once before the sweep, so that it is the load and not the preparation that runs short
  // of room.
  Mount("efx/full.ite", EfxFileOf({FullDef(1)}));
  SweepArena(0, 16384, [&] {
    const int loaded = EfxLoadFile(lib.get(), "/kestrova-efx-test/efx/full.ite");
    const EfxDef* def = EfxFindDef(lib.get(), 1);
    // Running out of memory does not show in the result, which is 1 as for a damaged definition;
    // only looking up the id tells.
    EXPECT_EQ(loaded, 1);
    if (def == nullptr) {
      EXPECT_EQ(InUse(), 0) << "a refused definition keeps no record";
    } else {
      // Keys, names and vectors are checked together, so a definition that can be found but lacks
      // one of its parts fails here.
      EXPECT_EQ(def->tracks[kEfxTrackPosition].keys.count, 3);
      EXPECT_EQ(def->tracks[kEfxTrackUvShift].keys.count, 1);
      EXPECT_STREQ(def->textureName, "none");
      EXPECT_NE(def->motion[kEfxMotionVelocityLimit], nullptr);
    }
    // Gives the memory back before the next round, which would otherwise start with less room and
    // find id 1 already present.
    EfxShutdown(lib.get());
    // Tells the sweep whether the definition fitted this time.
    return def != nullptr;
  });
}

}  // namespace
