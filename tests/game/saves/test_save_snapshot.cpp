// The save snapshot: where each field of the work area lands in an image
// (read back by the file format's own table), the zero ranges, the second
// image, the retry mark, the save block's lifetime; the restore of the map
// change in its three sources with the rules for damaged images; the
// carry-over of a cleared game; and the images through the save slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "core/save/save_slot.h"
#include "core/sys/byte_order.h"
#include "field/map_release.h"
#include "game/scene/game_main.h"
#include "shell/paths.h"
#include "game/saves/save_requests.h"
#include "game/saves/save_snapshot.h"
#include "field/party_char.h"
#include "tests/actor/status_entries.h"
#include "tests/game/scene/work_area_fixture.h"
#include "tests/support/actor_world.h"
#include "tests/support/arena_squeeze.h"
#include "tests/support/sample_data.h"
#include "tests/support/save_image_layout.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"
#include "ui/menu_window.h"

namespace {

// A block holds two images of 409,600 bytes each, 819,200 in all: image 0 is the snapshot just
// taken, image 1 a copy of the checkpoint.
constexpr uint32_t kBlock = 819200;
constexpr uint32_t kHalf = 409600;

// Fixture for snapshot tests. Scramble fills the work area with random state, OnTheSampleMap
// settles the parts a load would change, AutoSave and PlayerSave turn the state into bytes, and
// Arena puts bytes back where ChangeMap or ApplySaveSnapshot can take them. MakeMember is for
// tests that need real characters in the party.
class SaveSnapshotTest : public WorkAreaTest {
protected:
  // The base fixture has to come first, since it sets up the work area the later steps write into.
  // The items are made here because Scramble reads records into Item(id) and some tests set item
  // kinds.
  void SetUp() override {
    WorkAreaTest::SetUp();
    pools_ = std::make_unique<ActorPools>(1);
    ASSERT_TRUE(pools_->Made());
    main.camera.Init(&main);
    MakeItems();
    main.markerLock.Init("rwlockMapMarker");
    // The data folder holds the sample maps a restore loads.
    previousBase_ = GetPathRing().BaseFolder();
    // The old folder is noted before this call replaces it, as the path ring outlives a single
    // test and TearDown has to put it back.
    ASSERT_TRUE(GetPathRing().SetBaseFolder(dir_.Path().c_str()));
    ASSERT_TRUE(WriteSampleMaps(dir_.Path()));
  }

  // Some tests end with a block still in loadBuffer, and a failed ASSERT can leave one at other
  // points, so both block pointers are given back here. The map is released while the actor pools
  // still exist, and the base fixture goes last.
  void TearDown() override {
    FreeBlock(game.loadBuffer);
    FreeBlock(game.carryOver);
    ReleaseMap(&main);
    pools_.reset();
    main.markerLock.Destroy();
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    WorkAreaTest::TearDown();
  }

  // The sample map smp01 read: its arrangement's map number and its two
  // entry points (the model needs the program's loader).
  void ExpectOnTheSampleMap() {
    EXPECT_STREQ(main.argPath, "map/smp01/smp01.arg");
    EXPECT_EQ(main.mapNumber, 1);
    EXPECT_EQ(main.entryPoints.count, 2);
  }

  // The state as loading the sample map "smp01" leaves it, so that a save
  // made in it comes back the same: its map flags 0 to 307 and the words a
  // load clears are 0, the clock's saved copy follows it, and a kept load,
  // its marks and the settled party are noted.
  void OnTheSampleMap() {
    std::strcpy(main.argPath, "map/smp01/smp01.arg");
    // A scrambled hidden word would be written to the image, in the last four bytes of the
    // member's block, and would not match the image built after a load.
    for (MemberBlock& m : main.members) m.hidden = 0;
    uint32_t* flags = game.flags.words;
    // ChangeMap zeroes words 0 to 307 even when no image is restored, so random values there could
    // not survive a save and load. Word 308 is the first one it leaves alone.
    std::fill(flags, flags + 308, 0u);
    for (const uint32_t id : {405u, 409u, 410u, 411u, 412u, 436u, 451u, 455u, 515u, 516u, 517u, 518u, 519u, 520u,
                              529u, 531u, 532u, 533u, 537u, 543u, 546u, 550u, 560u, 561u, 562u})
      flags[id] = 0;
    flags[432] = 0;  // the entry the party stands at
    flags[433] = 1;
    flags[453] = 1;
    flags[530] = 3;
    flags[536] = flags[514];
    // The party as a restore makes it again: its slots closed up and its
    // variety worked out.
    main.LoadPartyCharacter(-1, 0);
  }

  // Takes the pointer by reference and nulls it, so a second call on the same field, such as the
  // one in TearDown after a test has freed its block, does nothing.
  static void FreeBlock(uint8_t*& block) {
    if (block != nullptr) MemFree(block);
    block = nullptr;
  }

  // A block of the arena holding the bytes.
  static uint8_t* Arena(const std::vector<uint8_t>& bytes) {
    // The bytes have to be in arena memory because the game gives the block back itself after a
    // restore; a vector's storage could not be handed over that way. The result is null when the
    // arena has no room.
    auto* block = static_cast<uint8_t*>(MemAllocBack(static_cast<uint32_t>(bytes.size()), "LoadTemp"));
    if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
    return block;
  }

  std::vector<uint8_t> AutoSave() {
    // The 0xCC filler makes bytes that the snapshot never writes visible: a zero range it merely
    // skipped would read as 0xCC, not 0. Taking the snapshot also stores the live characters'
    // status in the work area and frees a block left in loadBuffer.
    std::vector<uint8_t> image(kBlock, 0xCC);
    main.MakeAutoSaveTemp(image.data());
    return image;
  }

  // A player save's block, given back afterwards.
  std::vector<uint8_t> PlayerSave() {
    // Mode 0 leaves its result in game.loadBuffer. The bytes are copied out before the block is
    // freed, so a test can hold several saves at once. An allocation failure gives an empty
    // vector, which round-trip tests catch by comparing the size with kBlock.
    main.MakeSaveTemp(0);
    EXPECT_NE(game.loadBuffer, nullptr);
    if (game.loadBuffer == nullptr) return {};
    std::vector<uint8_t> image(game.loadBuffer, game.loadBuffer + kBlock);
    FreeBlock(game.loadBuffer);
    return image;
  }

  // Everything the image holds set from the generator; the party slots hold
  // members without characters.
  void Scramble(uint32_t seed) {
    // The generator's sequence is fixed by the C++ standard, and plain remainders are used in
    // place of the library's distributions, whose results may differ between implementations. One
    // generator feeds the fields in turn, so adding or moving a draw changes the values of the
    // fields after it.
    std::mt19937 rng(seed);
    auto bytes = [&rng](void* p, size_t n) {
      auto* b = static_cast<uint8_t*>(p);
      for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(rng());
    };
    // The length runs from 0 to field - 1, so there is room for the end mark. The rest of the
    // field is zeroed because the tests compare whole fields, including the bytes after the text.
    auto text = [&rng](char* p, size_t field) {
      const size_t n = rng() % field;
      for (size_t i = 0; i < n; ++i) p[i] = static_cast<char>('a' + rng() % 26);
      std::memset(p + n, 0, field - n);
    };
    bytes(main.MemberStatusStore.levelRecords, sizeof main.MemberStatusStore.levelRecords);
    bytes(main.MemberStatusStore.statusBonus, sizeof main.MemberStatusStore.statusBonus);
    bytes(main.members, sizeof main.members);
    for (MemberBlock& m : main.members) {
      // Levels run from 0 to 3 and gathered counts from -1 to 99,999 (the remainder 0 to 100,000,
      // less one). A load pulls values outside these ranges to the nearest end, so unrestricted
      // bytes would fail the round trip.
      for (SkillSlot& slot : m.skills) {  // within the ranges a game keeps
        slot.level = static_cast<int32_t>(rng() % 4);
        slot.gathered = static_cast<int32_t>(rng() % 100001) - 1;
      }
    }
    bytes(main.escortPosition, sizeof main.escortPosition);
    bytes(main.MemberState, sizeof main.MemberState);
    // Gives -1 for an empty slot or a member from 0 to 9. The same member can land in several
    // slots; OnTheSampleMap settles the party afterwards, before a round trip is compared.
    for (int32_t& s : main.ActiveParty) s = static_cast<int32_t>(rng() % 11) - 1;
    for (int32_t& s : main.extraPartySlots) s = static_cast<int32_t>(rng() % 11) - 1;
    main.PartyMoney = rng();
    main.spGauge = static_cast<int32_t>(rng() % 10001);
    main.PlayTimeTicks = rng();
    // Covers -1, for no item, up to 2015, the last item id. A restore turns ids outside that range
    // into -1.
    main.ActiveFieldItem = static_cast<int16_t>(static_cast<int32_t>(rng() % 2017) - 1);
    main.heldItemFlag = static_cast<uint16_t>(rng());
    bytes(game.flags.words, sizeof game.flags.words);
    bytes(main.itemCounts, sizeof main.itemCounts);
    text(main.argPath, sizeof main.argPath);
    text(main.EscortMapName, sizeof main.EscortMapName);
    bytes(main.MonsterInfoBits, sizeof main.MonsterInfoBits);
    bytes(main.MonsterKillCount, sizeof main.MonsterKillCount);
    bytes(main.obtained.bytes, sizeof main.obtained.bytes);
    bytes(main.mapMarkers, sizeof main.mapMarkers);
    bytes(main.mapScreen, sizeof main.mapScreen);
    bytes(&main.mapZoom, sizeof main.mapZoom);
    bytes(main.ExploreMask, sizeof main.ExploreMask);
    bytes(main.LeaderTrail, sizeof main.LeaderTrail);
    // The trail has 64 entries, so 0 to 63 are the indexes a restore accepts; 64 would come back
    // as 0.
    main.LeaderTrailIndex = static_cast<int32_t>(rng() % 64);
    bytes(main.worldMapState, sizeof main.worldMapState);
    bytes(main.lastWorldPos, sizeof main.lastWorldPos);
    main.partyVariety = static_cast<int16_t>(rng() % 3);
    main.difficultyConfirmed = static_cast<int32_t>(rng() % 2);
    main.itemMenuLastItem = static_cast<int32_t>(rng() % 2017) - 1;
    main.itemMenuMagicCursor = static_cast<int32_t>(rng() % 8);
    bytes(main.gatherMaps, sizeof main.gatherMaps);
    main.killTrigger.weapon = static_cast<int32_t>(rng());
    main.killTrigger.monster = static_cast<int32_t>(rng());
    main.killTrigger.remaining = static_cast<int32_t>(rng());
    text(main.killTrigger.event, sizeof main.killTrigger.event);
    // The image stores records 1000 to 1999. The sixteen after them are filled too, so that the
    // restore test can see them come back as free records and not keep what was there. Going
    // through ReadItemRecord gives each record a state that the stored 68-byte form can express.
    for (int32_t id = 1000; id < 2016; ++id) {
      uint8_t stored[68];
      bytes(stored, sizeof stored);
      ReadItemRecord(stored, &Item(id));
    }
    // The tail behind the used bytes stays zero, as a restore leaves it. Random bytes there would
    // be lost on the way through a save block and the second images would differ.
    std::memset(main.checkpointImage, 0, sizeof main.checkpointImage);
    bytes(main.checkpointImage, kSaveImageUsedBytes);
  }

  // Member m as a character kind of its own ("pcM") in the state and party
  // slot given (-1: none), with its stored level and HP and no bonus.
  void MakeMember(int32_t m, int32_t state, int32_t slot, float hp) {
    // Only sets up the tables: the character itself appears after the next LoadPartyCharacter, and
    // Char(m) may be null until then. The member is not taken out of a slot it already holds, so
    // callers empty the party slots first when they start from scrambled state.
    const std::string name = "pc" + std::to_string(m);
    // The status entry is added once per member and remembered in made_, because tests call this
    // again for the same member in a loop.
    if (made_[m] == nullptr) made_[m] = AddStatusEntry(name.c_str(), static_cast<uint32_t>(m + 1), 100.0f);
    char* definition = reinterpret_cast<char*>(game.partyChars.entries[m].params + kPcDefinitionOffset);
    // All 16 bytes are cleared first and the name is copied without its end mark, so the zeros
    // left behind it end the string.
    std::memset(definition, 0, 16);
    std::memcpy(definition, name.c_str(), name.size());
    main.MemberState[m] = state;
    if (slot >= 0) main.ActiveParty[slot] = m;
    // Replaces whatever Scramble put in the record, so that the character is made from known
    // numbers: level 33, 100 maximum HP and the HP asked for.
    main.MemberStatusStore.levelRecords[m] = LevelRecord{};
    main.MemberStatusStore.levelRecords[m].level = 33;
    main.MemberStatusStore.levelRecords[m].maxHp = 100.0f;
    main.MemberStatusStore.levelRecords[m].hp = hp;
    std::memset(main.MemberStatusStore.statusBonus[m], 0, sizeof main.MemberStatusStore.statusBonus[m]);
  }

  // Null while the member has no character, which tests use to check that somebody has left the
  // party.
  CCharMgr* Char(int32_t m) const { return game.partyChars.entries[m].character; }

  std::string previousBase_;
  std::unique_ptr<ActorPools> pools_;
  // Holds the entry MakeMember added for each member; null means the member has none yet.
  StatusMgrEntry* made_[kPartyMemberCount] = {};

  static float F32(const uint8_t* p) {
    const uint32_t bits = LoadLe32(p);
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
};

// ---- the image's layout ---------------------------------------------------------

TEST_F(SaveSnapshotTest, EveryFieldLandsAtItsPlaceLittleEndian) {
  // Many fields are set at their first or last element, so a wrong stride or count shifts the
  // value away from where the reader looks. Values such as 0x0A0B0C0D have four different bytes,
  // so a swapped byte order shows as well.
  main.MemberStatusStore.levelRecords[2].level = 7;
  main.MemberStatusStore.levelRecords[2].hp = 123.5f;
  main.MemberStatusStore.statusBonus[9][9] = 0x0A0B0C0D;
  main.members[3].attackType = 0x11223344;
  main.members[3].equipIds[0] = 0x0123;
  main.members[9].hidden = 1;
  main.MemberState[4] = 2;
  main.ActiveParty[0] = 4;
  main.ActiveParty[1] = -1;
  // Slot 3 is the guest's. Member 6 has no character here and the escort name is not the current
  // map's, so the name and position set below should reach the image unchanged.
  main.ActiveParty[3] = 6;
  main.extraPartySlots[3] = 9;
  std::strcpy(main.EscortMapName, "mp9999");
  main.escortPosition[1] = 2.5f;
  main.PartyMoney = 0x01020304;
  main.spGauge = 9876;
  main.PlayTimeTicks = 0x0A0B0C0D;
  main.ActiveFieldItem = -1;
  main.heldItemFlag = 0xBEEF;
  game.flags.words[0] = 0x31323334;
  game.flags.words[4999] = 0x41424344;
  main.itemCounts[0] = 5;
  main.itemCounts[2015] = -3;
  std::strcpy(main.argPath, "map/mp1000/mp1000.arg");
  main.MonsterInfoBits[191] = 0x8001;
  main.MonsterKillCount[5] = 99;
  main.obtained.Set(1003);
  // The last of 600 markers, with a different value in each field, so that two fields exchanged
  // inside the 36-byte record would be noticed.
  main.mapMarkers[599] = {7, -1, -300, 400, 0xCAFE, 1.5f, -2.5f, {0x6D706D70, 0x31}, 77};
  main.mapScreen[2] = -2;
  main.mapZoom = 2.0f;
  main.ExploreMask[262143] = 0x80;
  main.LeaderTrail[63][1] = -5;
  main.LeaderTrailIndex = 63;
  main.worldMapState[0] = 0xAB;
  main.lastWorldPos[0] = 10.0f;
  main.lastWorldPos[1] = -20.0f;
  main.partyVariety = 2;
  main.difficultyConfirmed = 1;
  main.itemMenuLastItem = 700;
  main.itemMenuMagicCursor = 5;
  Item(1999).cost = 4321;
  main.gatherMaps[99][2] = 42;
  main.SetKillTrigger(12, 0x100005, 3, "mp6321:EV_Door_not_broken");

  const std::vector<uint8_t> block = AutoSave();
  const SaveImageReader r(block.data());
  EXPECT_EQ(r.U32("version"), 0x900u);
  // A status record takes 40 bytes, so member 2 starts at 80 and its HP sits at 88.
  EXPECT_EQ(r.I16("status", 2 * 40), 7);
  EXPECT_EQ(r.F32("status", 2 * 40 + 8), 123.5f);
  EXPECT_EQ(r.U32("bonus", 9 * 40 + 36), 0x0A0B0C0Du);
  // A member block takes 328 bytes. The attack type is at 176, the equipment ids start at 248, and
  // the hidden word fills the last four bytes from 324.
  EXPECT_EQ(r.U32("members", 3 * 328 + 176), 0x11223344u);
  EXPECT_EQ(r.I16("members", 3 * 328 + 248), 0x0123);
  EXPECT_EQ(r.I32("members", 9 * 328 + 324), 1);
  EXPECT_EQ(r.I32("member states", 16), 2);
  // The row holds the four active slots followed by the four extra ones. Slot 2 and the first
  // three extra slots were not set above and show the fixture's starting values, -1 and 0.
  const int32_t slots[8] = {4, -1, -1, 6, 0, 0, 0, 9};
  for (int32_t s = 0; s < 8; ++s) EXPECT_EQ(r.I32("party slots", 4 * s), slots[s]) << s;
  EXPECT_EQ(r.Text("resume map"), "mp9999") << "another map's name stays";
  EXPECT_EQ(r.F32("resume position", 4), 2.5f);
  EXPECT_EQ(r.U32("money"), 0x01020304u);
  EXPECT_EQ(r.I32("sp gauge"), 9876);
  EXPECT_EQ(r.U32("play time"), 0x0A0B0C0Du);
  EXPECT_EQ(r.I32("held item"), -1) << "sign-extended";
  EXPECT_EQ(r.U16("held item flag"), 0xBEEF);
  EXPECT_EQ(r.U32("flags"), 0x31323334u);
  EXPECT_EQ(r.U32("flags", 4 * 4999), 0x41424344u);
  EXPECT_EQ(r.I16("item counts"), 5);
  EXPECT_EQ(r.I16("item counts", 2 * 2015), -3);
  EXPECT_EQ(r.Text("map path"), "map/mp1000/mp1000.arg");
  EXPECT_EQ(r.U16("monster info", 2 * 191), 0x8001);
  EXPECT_EQ(r.At("kill counters")[5], 99);
  // Each item has two bits in this table, with the obtained bit as the lower of the pair: 2 * 1003
  // = 2006, which is byte 250 and bit 6, or 0x40.
  EXPECT_EQ(r.At("discovery")[250], 0x40) << "item 1003's obtained bit";
  // Byte offset of the last marker, 21,564 into the row. The reads that follow walk through its
  // fields in stored order.
  const uint32_t m = 599 * 36;
  EXPECT_EQ(r.I16("markers", m), 7);
  EXPECT_EQ(r.I16("markers", m + 2), -1);
  EXPECT_EQ(r.I32("markers", m + 4), -300);
  EXPECT_EQ(r.I32("markers", m + 8), 400);
  EXPECT_EQ(r.U32("markers", m + 12), 0xCAFEu);
  EXPECT_EQ(r.F32("markers", m + 16), 1.5f);
  EXPECT_EQ(r.F32("markers", m + 20), -2.5f);
  EXPECT_EQ(r.U32("markers", m + 24), 0x6D706D70u);
  EXPECT_EQ(r.U32("markers", m + 28), 0x31u);
  EXPECT_EQ(r.U32("markers", m + 32), 77u);
  EXPECT_EQ(r.I32("map screen", 8), -2);
  // The zoom is stored right behind the three screen words, so it shares their row at offset 12.
  EXPECT_EQ(r.F32("map screen", 12), 2.0f);
  EXPECT_EQ(r.At("explored")[262143], 0x80);
  EXPECT_EQ(r.I16("trail", 63 * 4 + 2), -5);
  EXPECT_EQ(r.I32("trail index"), 63);
  EXPECT_EQ(r.At("world map")[0], 0xAB);
  // The world map state takes the first 104 bytes of this row, from image offset 314,632, and the
  // last world position follows it as two floats.
  EXPECT_EQ(r.F32("world map", 104), 10.0f) << "image offset 314,736";
  EXPECT_EQ(r.F32("world map", 108), -20.0f) << "image offset 314,740";
  EXPECT_EQ(r.I16("party variety"), 2);
  EXPECT_EQ(r.I32("menu words"), 1);
  // The item is stored one higher so that 0 can mean none: 700 becomes 701, and -1 becomes 0. An
  // image with zeros in these words therefore reads as one without a last item.
  EXPECT_EQ(r.I32("menu words", 4), 701) << "the last used item plus one";
  EXPECT_EQ(r.I32("menu words", 8), 5);
  // The row starts at record 1000, so record 1999 is number 999 in it, and the last.
  EXPECT_EQ(r.I32("item records", 999 * 68 + 16), 4321) << "record 1999's cost";
  EXPECT_EQ(r.I32("item records"), -1) << "a free record";
  // Three bytes per map: 99 * 3 + 2 = 299, the last byte of the row.
  EXPECT_EQ(r.At("gathering maps")[299], 42);
  EXPECT_EQ(r.I32("kill trigger"), 12);
  EXPECT_EQ(r.I32("kill trigger", 4), 0x100005);
  EXPECT_EQ(r.I32("kill trigger", 8), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.At("kill trigger", 12))), "mp6321:EV_Door_not_broken");
  // The camera's record of a camera at its defaults.
  EXPECT_EQ(r.F32("camera", 48), 0.69813f);
  EXPECT_EQ(r.F32("camera", 56), 600.0f);
  EXPECT_EQ(r.I32("camera", 68), -1);
}

// Works on an image of random state so that neither a zero range nor a matching second half can
// come about just because the work area was empty.
TEST_F(SaveSnapshotTest, TheZeroRangesStayZeroAndImageOneIsTheCheckpoint) {
  Scramble(7);
  main.ActiveParty[kGuestSlot] = -1;
  const std::vector<uint8_t> block = AutoSave();
  const SaveImageReader r(block.data());
  // AutoSave filled the buffer with 0xCC, so these ranges pass because the snapshot cleared them,
  // not because nobody touched them.
  for (const char* zero : {"zero 1", "zero 2", "zero 3"}) EXPECT_TRUE(r.AllZero(zero)) << zero;
  EXPECT_EQ(SaveImageReader::Row("zero 1").offset, 29587u);
  EXPECT_EQ(SaveImageReader::Row("zero 2").offset, 314760u);
  EXPECT_EQ(SaveImageReader::Row("zero 3").offset, 383148u);
  EXPECT_EQ(std::memcmp(block.data() + kHalf, main.checkpointImage, kHalf), 0);
  // The test table covers the image without gaps.
  uint32_t next = 0;
  // Each row has to start where the one before it ended. A gap or an overlap in the table would
  // let the field-by-field comparisons in other tests pass over bytes without checking them.
  for (const SaveImageRow& row : SaveImageLayout()) {
    EXPECT_EQ(row.offset, next) << row.field;
    next = row.offset + row.size;
  }
  EXPECT_EQ(next, kHalf);
}

// The resume map and position depend on the guest slot and on whether the escort name is the
// current map's. The slot positions are checked in the same images.
TEST_F(SaveSnapshotTest, TheGuestAndTheSlotsWithoutCharacters) {
  CCharMgr leader;
  CCharMgr guest;
  leader.SetPos(1.0f, 2.0f, 3.0f);
  guest.SetPos(7.0f, 8.0f, 9.0f);
  game.partyChars.entries[0].character = &leader;
  game.partyChars.entries[5].character = &guest;
  std::strcpy(main.mapRecord.name, "mp2000");

  // SetPos is given three coordinates, so the fourth expected value is read from the character and
  // not assumed.
  const float w = leader.GetPos()->w;
  struct Case {
    int32_t guestMember;  // -1 none
    const char* escortName;
    const char* wantName;
    float wantPos[4];
  };
  const Case cases[] = {
      {-1, "mp2000", "", {0, 0, 0, 0}},           // no guest: cleared
      {5, "mp2000", "mp2000", {7, 8, 9, w}},      // on the map taken: follows the guest
      {7, "mp2000", "mp2000", {1, 2, 3, w}},      // a guest without a character: the leader
      {5, "mp3000", "mp3000", {-4, -4, -4, -4}},  // another map: kept
  };
  for (const Case& c : cases) {
    // The party, the controlled character, the escort name and the position are set anew for each
    // case, so that what an earlier snapshot did to them cannot leak into the next one.
    main.ActiveParty[0] = 0;
    main.ActiveParty[1] = 2;  // a member without a character
    main.ActiveParty[2] = -1;
    main.ActiveParty[3] = c.guestMember;
    game.ControlledCharacter = &leader;
    std::strcpy(main.EscortMapName, c.escortName);
    // -4 matches neither character's coordinates nor a cleared field, so a kept position, a
    // followed one and a zeroed one can be told apart.
    for (float& v : main.escortPosition) v = -4.0f;
    const std::vector<uint8_t> block = AutoSave();
    const SaveImageReader r(block.data());
    EXPECT_EQ(r.Text("resume map"), c.wantName) << c.guestMember;
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(r.F32("resume position", 4 * i), c.wantPos[i]) << c.guestMember;
    if (c.guestMember < 0) {
      EXPECT_TRUE(r.AllZero("resume map"));
    }
    EXPECT_EQ(r.F32("slot positions", 0), 1.0f);
    EXPECT_EQ(r.F32("slot positions", 8), 3.0f);
    // Slot 1 has a member without a character and slot 2 has no member. Both are stored the same
    // way, with x at -200,000 and the other three values 0.
    for (int32_t s : {1, 2}) {
      EXPECT_EQ(r.F32("slot positions", 16 * s), -200000.0f);
      for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(r.F32("slot positions", 16 * s + 4 * i), 0.0f);
    }
  }
  // Both characters live on this function's stack. The tables must let go of them before it
  // returns, or TearDown would run with pointers to dead objects.
  game.ControlledCharacter = nullptr;
  game.partyChars.entries[0].character = nullptr;
  game.partyChars.entries[5].character = nullptr;
}

TEST_F(SaveSnapshotTest, TheLiveStatusIsStoredBeforeTheImageIsWritten) {
  // The stored records are left untouched here and the values exist in the character alone. The
  // snapshot has to copy them into the work area first and write the image from there, or the
  // image would hold the stale records.
  CCharMgr member;
  member.status.level = 12;
  member.status.hp = 55.0f;
  member.status.bonus[0] = 77;
  member.memberWord = 0x5151;
  game.partyChars.entries[1].character = &member;
  const std::vector<uint8_t> block = AutoSave();
  const SaveImageReader r(block.data());
  EXPECT_EQ(main.MemberStatusStore.levelRecords[1].level, 12);
  EXPECT_EQ(main.MemberStatusStore.statusBonus[1][0], 77u);
  EXPECT_EQ(r.I16("status", 40), 12);
  EXPECT_EQ(r.F32("status", 48), 55.0f);
  EXPECT_EQ(r.U32("bonus", 40), 77u);
  EXPECT_EQ(r.U32("members", 328 + 316), 0x5151u) << "the member's live state went into its block";
  // The HP appears in the image twice: as the float 55.0 in the status record and as the 16-bit
  // number 55 in the member block.
  EXPECT_EQ(r.U16("members", 328 + 320), 55u);
  game.partyChars.entries[1].character = nullptr;
}

// ---- the retry mark and the save block ------------------------------------------

TEST_F(SaveSnapshotTest, TheRetryMarkByKindOfSnapshot) {
  struct Case {
    int32_t mode;  // -1 the autosave
    uint32_t stored;
    uint32_t liveAfter;
  };
  // A player save stores the mark as 0 and clears the live one too. The autosave also stores 0 but
  // leaves the live mark set. The checkpoint (mode 1) and the memory battle block (mode 2) store
  // it as it is.
  const Case cases[] = {{0, 0, 0}, {-1, 0, 1}, {1, 1, 1}, {2, 1, 1}};
  for (const Case& c : cases) {
    // Set again for every case, because the player save in the first one clears it.
    game.flags.words[kRetryMarkFlag] = 1;
    const uint8_t* image = nullptr;
    std::vector<uint8_t> kept;
    if (c.mode < 0) {
      kept = AutoSave();
      image = kept.data();
    } else {
      main.MakeSaveTemp(c.mode);
      // Each mode writes to a place of its own: mode 0 to a newly allocated block, mode 1 to the
      // checkpoint image and mode 2 to the memory battle block.
      image = c.mode == 0 ? game.loadBuffer : c.mode == 1 ? main.checkpointImage : main.memoryBattleBlock;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(SaveImageReader(image).U32("flags", 4 * 541), c.stored) << c.mode;
    EXPECT_EQ(game.flags.words[kRetryMarkFlag], c.liveAfter) << c.mode;
  }
}

TEST_F(SaveSnapshotTest, TheMemoryBattleBlockCarriesTheCheckpointAsImageOne) {
  Scramble(3);
  // Copied beforehand, since the mode 1 snapshot further down overwrites the checkpoint.
  const std::vector<uint8_t> checkpoint(main.checkpointImage, main.checkpointImage + kHalf);
  game.flags.words[521] = 1;
  main.MakeSaveTemp(2);
  EXPECT_EQ(std::memcmp(main.memoryBattleBlock + kHalf, checkpoint.data(), kHalf), 0);
  EXPECT_EQ(SaveImageReader(main.memoryBattleBlock).U32("flags", 4 * 521), 1u);
  main.MakeSaveTemp(1);
  // Nothing changes between the two snapshots, so the new checkpoint must equal image 0 of the
  // memory battle block. Image 1 of that block still has the old checkpoint.
  EXPECT_EQ(std::memcmp(main.checkpointImage, main.memoryBattleBlock, kHalf), 0)
      << "the checkpoint holds the same state";
}

TEST_F(SaveSnapshotTest, ThePreviousSaveBlockIsGivenBackFirst) {
  // The free byte count finds a lost block that the pointers alone would not show: forgetting the
  // old one would leave the arena at least 819,200 bytes short after the first round.
  const uint32_t before = GetMemHeap().FreeBytes();
  for (int32_t mode : {0, 1, 2}) {
    game.loadBuffer = static_cast<uint8_t*>(MemAllocBack(kBlock, "SaveTemp"));
    ASSERT_NE(game.loadBuffer, nullptr);
    main.MakeSaveTemp(mode);
    if (mode == 0) {
      ASSERT_NE(game.loadBuffer, nullptr);
      // Mode 0 frees the old block and then allocates one of the same size, so the pointer itself
      // proves nothing. The block's size and the free count after freeing it are compared instead.
      EXPECT_EQ(MemBlockBytes(game.loadBuffer), kBlock);
      FreeBlock(game.loadBuffer);
    } else {
      EXPECT_EQ(game.loadBuffer, nullptr) << mode;
    }
    EXPECT_EQ(GetMemHeap().FreeBytes(), before) << mode;
  }
  game.loadBuffer = static_cast<uint8_t*>(MemAllocBack(kBlock, "SaveTemp"));
  std::vector<uint8_t> image(kBlock);
  main.MakeAutoSaveTemp(image.data());
  EXPECT_EQ(game.loadBuffer, nullptr);
}

// A pending save request still reads from the block in loadBuffer. Freeing or rebuilding it at
// that point would change the data under the request, so snapshots of either mode must leave the
// pointer alone.
TEST_F(SaveSnapshotTest, ABlockThatASaveRequestStillUsesStays) {
  main.MakeSaveTemp(0);
  uint8_t* block = game.loadBuffer;
  ASSERT_NE(block, nullptr);
  // A save through the dialog still waits for its slot.
  ASSERT_EQ(SaveRequestSave(0, block, kBlock, kSaveModeDialog, -1, false), 1);
  main.MakeSaveTemp(1);
  main.MakeSaveTemp(0);
  EXPECT_EQ(game.loadBuffer, block) << "no second save while the first is pending";
  int32_t result = 0;
  // The worker runs a frame at a time until it reports a result. The limit of 10 keeps a request
  // that never ends from hanging the test.
  for (int32_t frame = 0; frame < 10 && result == 0; ++frame) result = SaveWorker(0);
  EXPECT_EQ(result, kSaveFailed) << "the dialog closed without a slot";
  // With the request finished the block is no longer in use, so a player save works again.
  // TearDown frees the one it leaves.
  main.MakeSaveTemp(0);
  EXPECT_NE(game.loadBuffer, nullptr);
}

TEST_F(SaveSnapshotTest, APlayerSaveWithoutItsBlockWritesNothing) {
  game.flags.words[kRetryMarkFlag] = 1;
  {
    // The size is 4,096 bytes below what a save block needs, so the allocation inside MakeSaveTemp
    // fails. The inner scope ends the squeeze before the checks and the rest of the test run.
    ArenaSqueeze squeeze(kBlock - 4096);
    main.MakeSaveTemp(0);
  }
  EXPECT_EQ(game.loadBuffer, nullptr);
  // Clearing the live mark is part of a player save. Finding it still set shows that the function
  // stopped before changing any state.
  EXPECT_EQ(game.flags.words[kRetryMarkFlag], 1u) << "nothing was built";
  // The system menu hands the missing block on: no slot list opens.
  game.SaveToSlot(game.loadBuffer, kBlock);
  EXPECT_EQ(SaveWorkerState(), kSaveOpNone);
}

// ---- the restore ------------------------------------------------------------

TEST_F(SaveSnapshotTest, ARestoredImageBuildsTheSameImageAgain) {
  // Saves a random state, replaces it with another, loads the save and saves once more. The two
  // blocks must match byte for byte, which covers writing and reading together without listing a
  // single field.
  for (uint32_t seed : {1u, 2u, 3u}) {
    Scramble(seed);
    // Has to follow Scramble and come before the save: it overrides those random values that
    // loading the map would change anyway and that would differ in the second image.
    OnTheSampleMap();
    const std::vector<uint8_t> saved = PlayerSave();
    ASSERT_EQ(saved.size(), kBlock);
    // A different seed, so that a field the restore forgets keeps a foreign value and shows up in
    // the comparison.
    Scramble(seed + 100);
    game.loadBuffer = Arena(saved);
    ASSERT_NE(game.loadBuffer, nullptr);
    ASSERT_EQ(main.ChangeMap(0), 1);
    ExpectOnTheSampleMap();
    EXPECT_EQ(game.loadBuffer, nullptr) << "the save block is given back";
    // These records lie behind the 1,000 in the image. Scramble filled them, so the restore has to
    // reset them itself; a free record reads as -1 in its first word and 0xFF at byte 52.
    for (int32_t id = 2000; id < 2016; ++id) {
      uint8_t stored[68];
      WriteItemRecord(Item(id), stored);
      EXPECT_EQ(LoadLe32(stored), 0xFFFFFFFFu) << id;
      EXPECT_EQ(stored[52], 0xFF) << id;
    }
    EXPECT_EQ(std::memcmp(main.checkpointImage, saved.data() + kHalf, kHalf), 0);
    const std::vector<uint8_t> again = PlayerSave();
    ASSERT_EQ(again.size(), kBlock);
    // Comparing row by row first names the field that differs. The comparison of the whole blocks
    // after it also covers the second image.
    for (const SaveImageRow& row : SaveImageLayout()) {
      EXPECT_EQ(std::memcmp(saved.data() + row.offset, again.data() + row.offset, row.size), 0)
          << row.field << ", seed " << seed;
    }
    EXPECT_EQ(saved, again);
  }
}

TEST_F(SaveSnapshotTest, ARetryRestoresTheCheckpointAndSetsTheMark) {
  Scramble(11);
  OnTheSampleMap();
  main.MakeSaveTemp(1);
  const std::vector<uint8_t> checkpoint(main.checkpointImage, main.checkpointImage + kHalf);
  // Taken with the state unchanged since the checkpoint, to serve as the expected image after the
  // retry.
  const std::vector<uint8_t> first = AutoSave();
  Scramble(12);
  // Scramble overwrote the checkpoint as well, so it is put back before the retry reads from it.
  std::memcpy(main.checkpointImage, checkpoint.data(), kHalf);
  ASSERT_EQ(main.ChangeMap(1), 1);
  EXPECT_EQ(game.flags.words[kRetryMarkFlag], 1u);
  EXPECT_EQ(std::memcmp(main.checkpointImage, checkpoint.data(), kHalf), 0) << "the checkpoint stays";
  const std::vector<uint8_t> again = AutoSave();
  // The live mark is 1 after a retry, yet the images can be equal because an autosave stores the
  // mark as 0.
  EXPECT_EQ(std::memcmp(first.data(), again.data(), kHalf), 0);
}

TEST_F(SaveSnapshotTest, ModesZeroAndTwoTakeImageOneAsTheCheckpoint) {
  for (int32_t mode : {0, 2}) {
    std::vector<uint8_t> block(kBlock, 0);
    StoreLe32(block.data(), 0x900);
    // A pattern that changes from byte to byte, so a copy from the wrong offset is noticed. The
    // checkpoint is filled with 0x5A beforehand, so leftovers of the old one show as well.
    for (uint32_t i = kHalf; i < kBlock; ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);
    std::memset(main.checkpointImage, 0x5A, kHalf);
    if (mode == 0) {
      game.loadBuffer = Arena(block);
    } else {
      std::memcpy(main.memoryBattleBlock, block.data(), kBlock);
    }
    ASSERT_EQ(main.ChangeMap(mode), 1);
    // 383,148 bytes are taken, up to where the last zero range starts. The remaining 26,452 are
    // cleared and not copied, even though the block has the pattern there too.
    EXPECT_EQ(std::memcmp(main.checkpointImage, block.data() + kHalf, 383148), 0) << mode;
    for (uint32_t i = 383148; i < kHalf; ++i) ASSERT_EQ(main.checkpointImage[i], 0) << mode << " at " << i;
    EXPECT_EQ(game.flags.words[kRetryMarkFlag], 0u) << mode;
  }
}

TEST_F(SaveSnapshotTest, AnotherVersionRestoresNothingButClearsTheMapFlags) {
  Scramble(21);
  OnTheSampleMap();
  const std::vector<uint8_t> before = AutoSave();
  // Every byte behind the version word is 0x77, so a field taken from this block in spite of its
  // version would differ from the earlier state.
  std::vector<uint8_t> other(kBlock, 0x77);
  StoreLe32(other.data(), 0x901);
  game.loadBuffer = Arena(other);
  ASSERT_EQ(main.ChangeMap(0), 1);
  for (uint32_t id = 0; id < 308; ++id) ASSERT_EQ(game.flags.words[id], 0u) << id;
  // Marks the end of the cleared range: Scramble left a nonzero value in word 308, and it has to
  // be there still.
  EXPECT_NE(game.flags.words[308], 0u);
  const std::vector<uint8_t> after = AutoSave();
  const SaveImageRow flags = SaveImageReader::Row("flags");
  for (const SaveImageRow& row : SaveImageLayout()) {
    // The flags row cannot match as a whole, since its first 308 words were cleared. It is
    // compared separately from byte 4 * 308 = 1,232 onwards.
    if (row.offset == flags.offset) continue;
    EXPECT_EQ(std::memcmp(before.data() + row.offset, after.data() + row.offset, row.size), 0) << row.field;
  }
  EXPECT_EQ(std::memcmp(before.data() + flags.offset + 4 * 308, after.data() + flags.offset + 4 * 308,
                        flags.size - 4 * 308),
            0);
  EXPECT_EQ(game.loadBuffer, nullptr);
  // Without a save block the map flags go all the same.
  game.flags.words[5] = 9;
  ASSERT_EQ(main.ChangeMap(0), 1);
  EXPECT_EQ(game.flags.words[5], 0u);
}

// Overwrites single fields of an otherwise valid image with values out of range or without an end
// mark. The load must still succeed, with each bad value replaced and nothing read past its field.
TEST_F(SaveSnapshotTest, ADamagedImageIsTakenWithinItsFields) {
  std::vector<uint8_t> block(kBlock, 0);
  StoreLe32(block.data(), 0x900);
  // The members that exist are 0 to 9, so 9, 0 and 3 are kept, while -2, 10, 1000 and -7 come back
  // as -1, the same as an empty slot.
  const int32_t slots[8] = {-2, 10, 9, -1, 1000, 0, -7, 3};
  for (int32_t s = 0; s < 8; ++s) StoreLe32(block.data() + 4204 + 4 * s, static_cast<uint32_t>(slots[s]));
  std::memset(block.data() + 28484, 'p', 260);     // a map path without its end
  std::memset(block.data() + 28744, 'n', 16);      // the same for the map name
  std::memset(block.data() + 383072 + 12, 'e', 64);  // and the trigger's event
  StoreLe32(block.data() + 314628, 64);             // a trail index past the trail
  struct HeldCase {
    uint32_t stored;
    int16_t want;
  };
  // The low 16 bits count, read as signed: 0x12340005 gives 5, and 0x8000 is negative and gives
  // -1. 2015 is the last item, so 2016 becomes -1 too.
  for (const HeldCase& c : {HeldCase{0xFFFF, -1}, HeldCase{2015, 2015}, HeldCase{2016, -1},
                            HeldCase{0x8000, -1}, HeldCase{0x12340005, 5}}) {
    StoreLe32(block.data() + 4448, c.stored);
    game.loadBuffer = Arena(block);
    ASSERT_EQ(main.ChangeMap(0), 1);
    EXPECT_EQ(main.ActiveFieldItem, c.want) << c.stored;
  }
  EXPECT_STREQ(main.argPath, "") << "too long to name a file in the data folder";
  EXPECT_EQ(main.entryPoints.count, 0) << "the map stays empty";
  // The field has 16 bytes and the last is kept for the end mark, leaving 15 characters. The
  // trigger's event keeps 63 of 64 for the same reason.
  EXPECT_EQ(std::string(main.EscortMapName), std::string(15, 'n'));
  EXPECT_EQ(std::strlen(main.killTrigger.event), 63u);
  EXPECT_EQ(main.LeaderTrailIndex, 0);
  // Menu words out of their ranges read as a game that never set them; an
  // image written without them holds zeros, which read the same.
  struct WordsCase {
    uint32_t words[3];
    int32_t confirmed, lastItem, cursor;
  };
  // A nonzero first word counts as confirmed, so 7 gives 1. The last item is stored plus one: 1
  // means item 0, 2016 means 2015, and 2017 is past the end and gives -1. Cursors 0 to 7 are kept
  // and 8 gives 0.
  for (const WordsCase& c : {WordsCase{{0, 0, 0}, 0, -1, 0}, WordsCase{{7, 2017, 8}, 1, -1, 0},
                             WordsCase{{1, 2016, 7}, 1, 2015, 7}, WordsCase{{0, 0xFFFFFFFF, 0xFFFFFFFF}, 0, -1, 0},
                             WordsCase{{0, 1, 0}, 0, 0, 0}, WordsCase{{0, 0x80000000, 0x80000000}, 0, -1, 0},
                             WordsCase{{0, 0x7FFFFFFF, 0}, 0, -1, 0}}) {
    for (int32_t i = 0; i < 3; ++i) StoreLe32(block.data() + 314748 + 4 * i, c.words[i]);
    ASSERT_EQ(ReadSaveImage(main, block.data(), nullptr, nullptr), 1);
    EXPECT_EQ(main.difficultyConfirmed, c.confirmed) << c.words[0];
    EXPECT_EQ(main.itemMenuLastItem, c.lastItem) << c.words[1];
    EXPECT_EQ(main.itemMenuMagicCursor, c.cursor) << c.words[2];
  }
  // The image's own field holds the path within its 260 bytes.
  ASSERT_EQ(ReadSaveImage(main, block.data(), nullptr, nullptr), 1);
  // The eight stored slots after checking, the first four for the active party and the rest for
  // the extra slots.
  const int32_t want[8] = {-1, -1, 9, -1, -1, 0, -1, 3};
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(main.ActiveParty[s], want[s]) << s;
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(main.extraPartySlots[s], want[4 + s]) << s;
  // Reading the image alone keeps 259 characters and the end mark. It is ChangeMap that drops the
  // overlong path, which is why argPath was empty in the check further up.
  EXPECT_EQ(std::strlen(main.argPath), 259u);

  // A map path that would leave the data folder is dropped; one that names
  // no arrangement leaves the map empty.
  struct PathCase {
    const char* path;
    bool kept;
    int32_t entries;  // of the map loaded
  };
  // A path is dropped for a ".." component behind either kind of slash, for a leading slash or
  // backslash and for a drive letter. "map/..x/y.arg" stays, because "..x" is an ordinary name.
  // The sample map is the one that brings entry points.
  for (const PathCase& c : {PathCase{"map/mp1000/mp1000.arg", true, 0}, PathCase{"../mp1000.arg", false, 0},
                            PathCase{"map/smp01/smp01.arg", true, 2}, PathCase{"map/../../x.arg", false, 0},
                            PathCase{"/etc/passwd", false, 0}, PathCase{"\\share\\x.arg", false, 0},
                            PathCase{"C:/x.arg", false, 0}, PathCase{"map/..x/y.arg", true, 0},
                            PathCase{"map\\..\\..\\y", false, 0}}) {
    // The whole field is cleared each time, so a shorter path does not keep the end of the longer
    // one before it and the copied text gets its end mark.
    std::memset(block.data() + 28484, 0, 260);
    std::memcpy(block.data() + 28484, c.path, std::strlen(c.path));
    game.loadBuffer = Arena(block);
    ASSERT_EQ(main.ChangeMap(0), 1);
    EXPECT_EQ(std::string(main.argPath), c.kept ? c.path : "") << c.path;
    EXPECT_EQ(main.entryPoints.count, c.entries) << c.path;
  }
}

// The SP gauge and the skill slots' levels and counts are added to and taken
// from by the skill code: a damaged image's words come back within their
// ranges, the nearest end for one outside, on a load and on a carry-over.
TEST_F(SaveSnapshotTest, GaugeAndSkillWordsComeBackWithinTheirRanges) {
  std::vector<uint8_t> block(kBlock, 0);
  StoreLe32(block.data(), 0x900);
  struct Case {
    uint32_t stored;
    int32_t sp, level, gathered;
  };
  // One stored word goes into three fields with different limits: 0 to 10,000 for the gauge, 0 to
  // 3 for the level and -1 to 99,999 for the count. So 10,001 gives 10,000, 3 and 10,001. Words
  // with the top bit set are negative and land on the lower end.
  const Case cases[] = {{0, 0, 0, 0},
                        {0xFFFFFFFF, 0, 0, -1},
                        {0x80000000, 0, 0, -1},
                        {0xFFFFFFFE, 0, 0, -1},
                        {3, 3, 3, 3},
                        {4, 4, 3, 4},
                        {5500, 5500, 3, 5500},
                        {10000, 10000, 3, 10000},
                        {10001, 10000, 3, 10001},
                        {99999, 10000, 3, 99999},
                        {100000, 10000, 3, 99999},
                        {0x7FFFFFFF, 10000, 3, 99999}};
  for (const Case& c : cases) {
    StoreLe32(block.data() + 4240, c.stored);
    // Member blocks start at 804 with 328 bytes each and skill slots take 12, so member 2's slot 5
    // is at 804 + 656 + 60 = 1,520, with its level at 1,524 and its count at 1,528.
    StoreLe32(block.data() + 804 + 2 * 328 + 12 * 5 + 4, c.stored);  // member 2, slot 5: level
    StoreLe32(block.data() + 804 + 2 * 328 + 12 * 5 + 8, c.stored);  // and the uses gathered
    for (const bool carried : {false, true}) {
      // -5 is outside all three ranges, so a field that the restore leaves alone fails the check.
      main.spGauge = -5;
      main.members[2].skills[5].level = main.members[2].skills[5].gathered = -5;
      if (carried) {
        game.carryOver = Arena(block);
        ASSERT_EQ(main.ApplySaveSnapshot(), 1);
      } else {
        game.loadBuffer = Arena(block);
        ASSERT_EQ(main.ChangeMap(0), 1);
      }
      EXPECT_EQ(main.spGauge, c.sp) << c.stored << (carried ? " carried over" : "");
      EXPECT_EQ(main.members[2].skills[5].level, c.level) << c.stored << (carried ? " carried over" : "");
      EXPECT_EQ(main.members[2].skills[5].gathered, c.gathered) << c.stored << (carried ? " carried over" : "");
    }
  }
}

// A save whose party is all down comes back with its leader up at 1.0 HP;
// one member standing leaves the leader as saved.
TEST_F(SaveSnapshotTest, APartyAllDownKeepsItsLeaderUp) {
  struct Case {
    float leaderHp, otherHp;  // when saved
    float leaderAfter;
  };
  // 0.5 HP with nobody else standing still counts as down and is raised to 1.0. With the other
  // member at 5.0 the leader stays at 0, and a leader at 3.0 is not touched.
  for (const Case& c : {Case{0.0f, 0.0f, 1.0f}, Case{0.5f, 0.0f, 1.0f}, Case{0.0f, 5.0f, 0.0f}, Case{3.0f, 0.0f, 3.0f}}) {
    Scramble(81);
    OnTheSampleMap();
    // Scramble left random members in the slots and random states. They are emptied so that the
    // party consists of just the two made here.
    std::fill(std::begin(main.ActiveParty), std::end(main.ActiveParty), -1);
    std::fill(std::begin(main.MemberState), std::end(main.MemberState), 0);
    MakeMember(0, kMemberLeader, 0, c.leaderHp);
    MakeMember(4, kMemberInParty, 1, c.otherHp);
    main.LoadPartyCharacter(-1, 0);
    ASSERT_NE(Char(0), nullptr);
    ASSERT_NE(Char(4), nullptr);
    const std::vector<uint8_t> saved = PlayerSave();
    // Neither character was saved with 9.0, so the values checked after the load must come from
    // the save and not from what was live.
    Char(0)->status.hp = Char(4)->status.hp = 9.0f;
    game.loadBuffer = Arena(saved);
    ASSERT_EQ(main.ChangeMap(0), 1);
    ASSERT_NE(Char(0), nullptr);
    ASSERT_NE(Char(4), nullptr);
    EXPECT_EQ(game.ControlledCharacter, Char(0));
    EXPECT_EQ(Char(0)->status.hp, c.leaderAfter) << c.leaderHp << " " << c.otherHp;
    EXPECT_EQ(Char(4)->status.hp, c.otherHp);
  }
}

// Leaving a memory battle (source 2 with its flag 521 saved set) goes back
// to the memory gallery's menu; a window that cannot be made leaves none.
TEST_F(SaveSnapshotTest, LeavingAMemoryBattleReturnsToItsMenu) {
  WindowPoolScope windows(&game);
  ScopedPlainMenus plainMenus(game);
  struct Case {
    int32_t source;
    uint32_t memoryBattle;  // flag 521 in the image
    int32_t menuOpen;
  };
  // Both conditions are needed: source 2 without the flag opens nothing, and neither does the flag
  // in an ordinary save loaded through source 0.
  for (const Case& c : {Case{2, 1, 2}, Case{2, 0, 0}, Case{0, 1, 0}}) {
    std::vector<uint8_t> block(kBlock, 0);
    StoreLe32(block.data(), 0x900);
    // The flags row starts at 4,452 with four bytes per word, so flag 521 is at 6,536.
    StoreLe32(block.data() + 4452 + 4 * 521, c.memoryBattle);
    if (c.source == 2) {
      std::memcpy(main.memoryBattleBlock, block.data(), kBlock);
    } else {
      game.loadBuffer = Arena(block);
    }
    main.menuOpen = 0;
    ASSERT_EQ(main.ChangeMap(c.source), 1);
    EXPECT_EQ(main.menuOpen, c.menuOpen) << c.source << " " << c.memoryBattle;
    const auto* window = static_cast<const CKrQuiWindowBase*>(main.window);
    EXPECT_STREQ(window != nullptr ? window->params.name : "", c.menuOpen != 0 ? "MEMORYMENU" : "");
    // The menu is closed and its kind cleared before the next case, so that a window still open
    // from the first one cannot be mistaken for a new one.
    main.CloseMenuWindow();
    main.windowKind = 0;
  }
  // Without the gallery's block nothing opens and play is not held.
  game.menuBlocks = &game.menuLayout;
  std::memset(main.memoryBattleBlock, 0, kBlock);
  StoreLe32(main.memoryBattleBlock, 0x900);
  StoreLe32(main.memoryBattleBlock + 4452 + 4 * 521, 1);
  // Both conditions for the menu hold here and its window still cannot be made. menuOpen has to
  // stay 0 then: a value left at 2 would hold play for a menu that does not exist.
  main.menuOpen = 0;
  ASSERT_EQ(main.ChangeMap(2), 1);
  EXPECT_EQ(main.menuOpen, 0);
  EXPECT_EQ(main.window, nullptr);
}

// The party comes back as saved, whatever it is when the save is loaded:
// a member that joined since is gone, one that left is made again with its
// stored status, bonus and ailments.
TEST_F(SaveSnapshotTest, ThePartyIsMadeAgainAsSaved) {
  Scramble(31);
  OnTheSampleMap();
  std::fill(std::begin(main.ActiveParty), std::end(main.ActiveParty), -1);
  std::fill(std::begin(main.MemberState), std::end(main.MemberState), 0);
  MakeMember(0, kMemberLeader, 0, 50.0f);
  MakeMember(2, kMemberInParty, 1, 7.0f);
  main.LoadPartyCharacter(-1, 0);
  ASSERT_NE(Char(2), nullptr);
  // Set on the live character, not in the stored record. It can come back after the load only if
  // the save took it from the character.
  Char(2)->status.bonus[3] = 444;
  const int16_t level = Char(2)->status.level;
  std::vector<uint8_t> saved = PlayerSave();
  // The member's block went in from the character; put an ailment in the
  // image as a stored one.
  saved[804 + 2 * 328 + 256] = 0x3C;

  // The live party is changed so that it differs both ways from the saved one: member 2 leaves and
  // member 5 takes its slot. The load then has to remove one character and make the other again.
  main.MemberState[2] = 0;
  main.ActiveParty[1] = -1;
  MakeMember(5, kMemberInParty, 1, 9.0f);
  main.LoadPartyCharacter(-1, 0);
  ASSERT_EQ(Char(2), nullptr);
  ASSERT_NE(Char(5), nullptr);
  game.loadBuffer = Arena(saved);
  ASSERT_EQ(main.ChangeMap(0), 1);

  EXPECT_EQ(Char(5), nullptr) << "not in the saved party";
  ASSERT_NE(Char(0), nullptr);
  EXPECT_EQ(game.ControlledCharacter, Char(0));
  CCharMgr* member = Char(2);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->status.level, level);
  EXPECT_EQ(member->status.hp, 7.0f);
  EXPECT_EQ(member->status.bonus[3], 444u);
  // The ailment byte was put into the image by hand, so finding it in the character shows that the
  // stored record is carried from the member block into the newly made character.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&member->motion.ailments)[0], 0x3C);
  EXPECT_EQ(main.members[2].ailments[0], 0x3C) << "its member block keeps the record too";
}

// ---- the carry-over of a cleared game ------------------------------------------

TEST_F(SaveSnapshotTest, ACarryOverTakesOnlyWhatLasts) {
  Scramble(41);
  // Item kinds by id: the lasting ones keep their counts.
  struct KindCase {
    int32_t id;
    uint8_t kind;
    bool kept;
  };
  // Neighbouring kinds with different outcomes mark the edges of the kept ranges, for example 85
  // kept and 86 dropped, or 132 kept, 133 and 134 dropped and 135 kept again.
  const KindCase kinds[] = {{1, 1, true},     {2, 85, true},    {3, 86, false},   {4, 124, true},  {5, 125, false},
                            {6, 126, true},   {7, 128, false},  {8, 129, true},   {9, 132, true},  {10, 133, false},
                            {11, 134, false}, {12, 135, true},  {13, 140, true},  {14, 141, false}, {15, 0, false}};
  for (const KindCase& k : kinds) {
    SetItem(k.id, k.kind);
    main.itemCounts[k.id] = 3;
  }
  // Item 16 has kind 1, which is carried over, so its negative count is the one reason left for
  // not taking it.
  main.itemCounts[16] = -2;
  SetItem(16, 1);
  // Like the item kinds, these sit on both sides of each limit, such as 7 and 8, 11 and 12, or 42
  // and 43. Kind 0 is included as an unused marker.
  const int16_t kinds16[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 42, 43, 44, 0};
  constexpr int32_t kMarkerCases = static_cast<int32_t>(std::size(kinds16));
  for (int32_t i = 0; i < kMarkerCases; ++i) main.mapMarkers[i].kind = kinds16[i];
  main.difficultyConfirmed = 1;
  main.itemMenuLastItem = 5;
  main.itemMenuMagicCursor = 3;
  const std::vector<uint8_t> image = AutoSave();

  // A new game in the state its start leaves.
  Scramble(42);
  // The counts start at 0, so each 3 found afterwards must have come from the image.
  for (int16_t& count : main.itemCounts) count = 0;
  for (const KindCase& k : kinds) SetItem(k.id, k.kind);
  SetItem(16, 1);
  // The live flags are copied before the carry-over, as the words that are not taken must keep
  // exactly these values.
  const std::vector<uint32_t> liveFlags(game.flags.words, game.flags.words + 5000);
  const int32_t liveScreen[3] = {main.mapScreen[0], main.mapScreen[1], main.mapScreen[2]};
  main.difficultyConfirmed = 0;
  main.itemMenuLastItem = -1;
  main.itemMenuMagicCursor = 0;
  const int32_t liveWords[3] = {0, -1, 0};
  game.carryOver = Arena(image);
  ASSERT_EQ(main.ApplySaveSnapshot(), 1);
  EXPECT_EQ(game.carryOver, nullptr);

  const SaveImageReader r(image.data());
  // The flags that pass to the new game: 58 from 456, 38 from 1300, 26 from 1850, number 528 alone
  // and 39 from 4950.
  auto carried = [](uint32_t id) {
    return (id >= 456 && id <= 513) || (id >= 1300 && id <= 1337) || (id >= 1850 && id <= 1875) || id == 528 ||
           (id >= 4950 && id <= 4988);
  };
  for (uint32_t id = 0; id < 5000; ++id) {
    // Three outcomes are possible: flags 548 and 553 are set to 1 whatever the image says, the
    // carried ranges come from the image, and the rest stay as they were in the new game.
    const uint32_t want = id == 548 || id == 553 ? 1u : carried(id) ? r.U32("flags", 4 * id) : liveFlags[id];
    ASSERT_EQ(game.flags.words[id], want) << id;
  }
  for (int32_t i = 0; i < kMarkerCases; ++i) {
    const int16_t kind = kinds16[i];
    const bool dropped = kind == 1 || kind == 4 || (kind >= 8 && kind <= 11) || (kind >= 13 && kind <= 42);
    EXPECT_EQ(main.mapMarkers[i].kind, dropped ? 0 : kind) << kind;
    if (dropped) {
      // A dropped marker is cleared over its full 36 bytes, so no position or name stays behind
      // under kind 0.
      const auto* bytes = reinterpret_cast<const uint8_t*>(&main.mapMarkers[i]);
      for (int32_t b = 0; b < 36; ++b) ASSERT_EQ(bytes[b], 0) << kind;
    }
  }
  for (const KindCase& k : kinds) EXPECT_EQ(main.itemCounts[k.id], k.kept ? 3 : 0) << int{k.kind};
  EXPECT_EQ(main.itemCounts[16], 0) << "a count below 1 is not taken";
  EXPECT_EQ(main.PartyMoney, r.U32("money"));
  EXPECT_EQ(main.PlayTimeTicks, r.U32("play time"));
  EXPECT_EQ(main.members[4].attackType, r.I32("members", 4 * 328 + 176));
  EXPECT_EQ(main.mapZoom, r.F32("map screen", 12));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(main.mapScreen[i], liveScreen[i]) << "only the zoom is taken";
  EXPECT_EQ(std::memcmp(main.ExploreMask, r.At("explored"), 262144), 0);
  EXPECT_EQ(std::memcmp(main.gatherMaps, r.At("gathering maps"), 300), 0);
  // The menu words belong to the game that was cleared, not the new one.
  EXPECT_EQ(main.difficultyConfirmed, liveWords[0]);
  EXPECT_EQ(main.itemMenuLastItem, liveWords[1]);
  EXPECT_EQ(main.itemMenuMagicCursor, liveWords[2]);
}

// A block of zeros has version 0, not 0x900, so nothing is taken from it. The call still returns 1
// and frees the block; a block kept here would stay allocated for the rest of the game.
TEST_F(SaveSnapshotTest, AnInvalidCarryOverIsStillGivenBack) {
  Scramble(51);
  const std::vector<uint8_t> before = AutoSave();
  game.carryOver = Arena(std::vector<uint8_t>(kBlock, 0));
  ASSERT_EQ(main.ApplySaveSnapshot(), 1);
  EXPECT_EQ(game.carryOver, nullptr);
  EXPECT_EQ(AutoSave(), before);
}

// ---- through the save slots -------------------------------------------------

TEST_F(SaveSnapshotTest, APlayerSaveLoadedFromItsSlotRestoresTheSameState) {
  ASSERT_EQ(SetSaveRoot(dir_.Path().c_str()), 0);
  Scramble(61);
  OnTheSampleMap();
  main.MakeSaveTemp(0);
  ASSERT_NE(game.loadBuffer, nullptr);
  // The last 8 bytes are left out here, as they are in the autosave test, where the file's sums
  // are checked by SaveSumsMatch.
  const std::vector<uint8_t> built(game.loadBuffer, game.loadBuffer + kBlock - 8);
  // With slot 5 named and no dialog, one worker call completes the request. The block must stay
  // allocated until then and is freed afterwards.
  ASSERT_EQ(SaveRequestSave(0, game.loadBuffer, kBlock, 0, 5, false), 1);
  ASSERT_EQ(SaveWorker(0), kSaveDone);
  FreeBlock(game.loadBuffer);

  // Replaces the live state completely, so the image built at the end can match only through what
  // was read from the slot.
  Scramble(62);
  auto* loaded = static_cast<uint8_t*>(MemAllocBack(kBlock, "LoadTemp"));
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(SaveRequestLoad(0, loaded, kBlock, 0, 5), 1);
  ASSERT_EQ(SaveWorker(0), kSaveDone);
  // Hands the loaded block to the restore, which frees it. That is why it was allocated from the
  // arena and is not freed here.
  game.loadBuffer = loaded;
  ASSERT_EQ(main.ChangeMap(0), 1);
  main.MakeSaveTemp(0);
  ASSERT_NE(game.loadBuffer, nullptr);
  EXPECT_EQ(std::memcmp(game.loadBuffer, built.data(), built.size()), 0);
}

TEST_F(SaveSnapshotTest, TheAutosaveWritesTheSnapshotToAnAutoSlot) {
  ASSERT_EQ(SetSaveRoot(dir_.Path().c_str()), 0);
  Scramble(71);
  game.InitSaveRequests();
  ASSERT_NE(game.autosaveBuffer, nullptr);
  // Built from the same state just before the autosave runs, so the file can be compared with it
  // directly.
  const std::vector<uint8_t> expected = AutoSave();
  game.autosaveState = kAutosaveSnapshot;
  game.AutosaveStep();
  EXPECT_EQ(game.autosaveState, kAutosaveThumbnail);
  // The state is set by hand to pass over the thumbnail step, and the next call goes straight to
  // writing the slot.
  game.autosaveState = kAutosaveSave;
  game.AutosaveStep();
  const std::vector<uint8_t> file = dir_.Read("game/auto0001/SAVEDATA.DAT");
  ASSERT_EQ(file.size(), kBlock);
  EXPECT_TRUE(SaveSumsMatch(file.data(), kBlock));
  EXPECT_EQ(std::memcmp(file.data(), expected.data(), kBlock - 8), 0);
  // Gives back what InitSaveRequests set up, before TearDown takes the work area apart.
  game.ReleaseSaveRequests();
}

}  // namespace

namespace {

// A map change drops the event under way with those queued, clears the
// mode word and lets go of the current targets before the saved state
// comes back.
TEST_F(SaveSnapshotTest, AMapChangeDropsTheEventsTheModeWordAndTheTargets) {
  game.EventStateBits = 0x137;
  // Three events wait in the queue, at read position 1 and write position 4, in step with the
  // pending count. Afterwards the two positions must be equal, wherever they stand, and the count
  // 0.
  game.eventRead = 1;
  game.eventWrite = 4;
  game.eventPending = 3;
  CCharMgr* monster = new CCharMgr();
  monster->kind = 4;
  main.selectedTarget = monster;
  main.focusObject = monster;
  // loadBuffer is empty, so no image is restored here. The events, mode word and targets are
  // cleared by the map change itself.
  ASSERT_EQ(main.ChangeMap(0), 1);
  EXPECT_EQ(game.EventStateBits, 0u);
  EXPECT_EQ(game.eventPending, 0u);
  EXPECT_EQ(game.eventRead, game.eventWrite);
  EXPECT_EQ(main.selectedTarget, nullptr);
  EXPECT_EQ(main.focusObject, nullptr);
}

}  // namespace

namespace {

// A restored state takes the held item's effects at once: the shrinking
// item (736) at its full depth unless flag 409 holds; the area item (735)
// with flag 409 only when flag 546 is set too.
TEST_F(SaveSnapshotTest, ARestoredHeldItemTakesItsEffectAtOnce) {
  const struct {
    int16_t item;
    uint32_t flag409, flag546;
    int32_t shrinkMark;
    float shrinkTimer, scale;
    int32_t areaMark;
  } cases[] = {
      {736, 0, 0, 1, 10.0f, 0.3f, 0}, {736, 1, 0, 0, 0.0f, 1.0f, 0}, {735, 0, 0, 0, 0.0f, 1.0f, 1},
      {735, 1, 0, 0, 0.0f, 1.0f, 0},  {735, 1, 1, 0, 0.0f, 1.0f, 1}, {-1, 0, 0, 0, 0.0f, 1.0f, 0},
  };
  for (const auto& c : cases) {
    // Puts the case into one number for failure messages: item 736 with flag 409 set and 546 clear
    // reads 73610.
    SCOPED_TRACE(c.item * 100 + static_cast<int32_t>(c.flag409 * 10 + c.flag546));
    main.ActiveFieldItem = c.item;
    game.flags.words[409] = c.flag409;
    game.flags.words[546] = c.flag546;
    // Both marks start at the opposite of what is expected, and the timer at 5.0, which no case
    // expects. A value that the map change fails to write is therefore caught, also in the cases
    // that expect 0.
    main.shrinkMark = 1 - c.shrinkMark;
    main.shrinkTimer = 5.0f;
    main.areaItemMark = 1 - c.areaMark;
    // No save block is given, so the item and flags set above stand in for a restored state.
    ASSERT_EQ(main.ChangeMap(0), 1);
    EXPECT_EQ(main.shrinkMark, c.shrinkMark);
    EXPECT_FLOAT_EQ(main.shrinkTimer, c.shrinkTimer);
    EXPECT_FLOAT_EQ(main.partyEffectScale, c.scale);
    EXPECT_EQ(main.areaItemMark, c.areaMark);
  }
}

}  // namespace
