// The object list of an arrangement: reading its typed fields, the kind
// dispatch, the objects each entry places with their layouts, display
// numbers and touch regions, the same-map refresh, and the lights, prop
// parts and scattered props it sets up.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "actor/map_objects.h"
#include "field/arg_spawn.h"
#include "field/arrangement.h"
#include "field/event_chr.h"
#include "field/event_node.h"
#include "field/field_objects.h"
#include "field/group_obj.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/touch_region.h"
#include "model/col_tree.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "platform/crt.h"
#include "shell/global.h"
#include "sound/env_se.h"
#include "tests/actor/actor_fixture.h"
#include "tests/actor/status_entries.h"
#include "tests/support/arb_writer.h"
#include "tests/support/collision_map.h"
#include "tests/support/model_nodes.h"
#include "ui/hour_zone.h"
#include "ui/minimap_icon.h"
#include "ui/ui_pools.h"

namespace {

using Entry = ArbEntry;

// The list's bytes after its record tag.
std::vector<uint8_t> ListBytes(const std::vector<ArbObject>& objects) {
  ArbWriter w;
  w.Objects(objects);
  const std::vector<uint8_t>& all = w.Bytes();
  // The writer puts 20 bytes of its own ahead of what it is given, which the entry test below
  // skips alone. Here the two bytes of the record tag go as well, hence 22. The result is a copy,
  // as the writer and its bytes end with this function.
  return std::vector<uint8_t>(all.begin() + 22, all.end());
}

// Spawn turns a list of entries into bytes and runs SpawnArgObjects over them. ById then picks the
// objects out of the object array by display number, while group objects, lights and icons are
// looked at in their own pools.
class ArgSpawnTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    // The names stand for the types that entries are looked up by. A character entry whose S2 text
    // is neither here nor "----" makes nothing, as "unknown" shows below.
    for (const auto& [name, code] : std::vector<std::pair<const char*, uint32_t>>{
             {"o_mempt", 267}, {"lightobj", 280}, {"o_warppt", 266}, {"tbox", 269}, {"door", 270}, {"villager", 9}})
      ASSERT_NE(AddStatusEntry(name, code, 50.0f), nullptr);
    // Four places are enough, since the test that makes the most group objects makes three.
    ASSERT_TRUE(GroupObjPool.Create(4, "GroupObj", kPoolBack));
    main.pointLights.Init(Vec4{});
  }
  void TearDown() override {
    // The first item is taken afresh each round, so it doesn't matter how Remove closes the gap it
    // leaves. The loop ends because Remove lowers the count. Release comes first, while the object
    // is still listed.
    while (GroupObjPool.count > 0) {
      auto* g = static_cast<GroupObj*>(GroupObjPool.items[0]);
      g->Release();
      GroupObjPool.Remove(g);
    }
    GroupObjPool.Clear();
    // The objects go before the base fixture takes down the scene they were made in.
    DeleteAllMapObjects();
    ActorTest::TearDown();
  }
  // Spawns the list as the arrangement reader does, numbering from 1.
  bool Spawn(const std::vector<ArbObject>& objects, bool newMap = true) {
    // Starting from 1 on each call is what lets a same-map pass look its objects up under the
    // numbers the first pass gave them.
    main.DisplayIdCounter = 1;
    bytes_ = ListBytes(objects);
    // The reader holds a bare pointer into bytes_, so the bytes live in the fixture and stay valid
    // until the next Spawn replaces them.
    ArbReader in{bytes_.data(), static_cast<uint32_t>(bytes_.size()), 0};
    const bool fit = SpawnArgObjects(&game, &main, "m01", in, newMap);
    // This check doesn't stop the test, so the caller still gets the result and can assert on it
    // separately.
    EXPECT_EQ(in.pos, in.size) << "the closing code is consumed";
    return fit;
  }
  // The result is null both when no object has the number and when the object is of another class,
  // so asserting that it isn't null checks the class too.
  template <class T = CCharMgr>
  T* ById(int32_t id) {
    return dynamic_cast<T*>(FindObjectByDisplayId(id));
  }

private:
  std::vector<uint8_t> bytes_;
};

// The rows with several bits fix the order. 0x91 has the bits of a light (0x80) and a box (0x10)
// yet is a memory point because of 0x11; 0xC0 is a light before a warp point; 0x30 is a box before
// a door; 0x28 is a door before a character. Low bits also win over the high part, as with 0x10001
// and 0x100800. The high kinds are whole values, not bits: 0x300000 is a prop group part although
// it contains 0x100000 and 0x200000.
TEST(ArgDispatch, KindsAreTestedInOrder) {
  const struct {
    uint32_t kind;
    ArgThing thing;
  } cases[] = {
      {0x11, ArgThing::kMemoryPoint},   {0x91, ArgThing::kMemoryPoint},  {0x31, ArgThing::kMemoryPoint},
      {0x90, ArgThing::kLightObject},   {0xC0, ArgThing::kLightObject},  {0x50, ArgThing::kWarpPoint},
      {0x70, ArgThing::kWarpPoint},     {0x30, ArgThing::kTreasureBox},  {0x18, ArgThing::kTreasureBox},
      {0x28, ArgThing::kDoor},          {0x01, ArgThing::kCharacter},    {0x04, ArgThing::kCharacter},
      {0x08, ArgThing::kCharacter},     {0x10001, ArgThing::kCharacter}, {0x100, ArgThing::kTriggerVolume},
      {0x2000, ArgThing::kTriggerVolume}, {0x100800, ArgThing::kTriggerVolume},
      {0x100000, ArgThing::kScatteredProps}, {0x200000, ArgThing::kScatteredProps},
      {0x300000, ArgThing::kPropGroupPart}, {0xA00000, ArgThing::kPropGroupPart},
      {0x400000, ArgThing::kNodeMovement}, {0x500000, ArgThing::kNodeMovement},
      {0x600000, ArgThing::kPointLight},   {0x700000, ArgThing::kEventNode},
      {0x800000, ArgThing::kMinimapIcon},  {0x900000, ArgThing::kEnvSound},
      {0xB00000, ArgThing::kMarker},       {0xC00000, ArgThing::kHourZone},
      {0xD00000, ArgThing::kIgnored},      {0x8000, ArgThing::kIgnored},
      {0, ArgThing::kIgnored},
  };
  for (const auto& c : cases) EXPECT_EQ(ArgThingOf(c.kind), c.thing) << std::hex << c.kind;
}

// Slots take their field's position; the other types keep their defaults
// there; fields past 20 are read over.
TEST(ArgEntryRead, FieldsFillTheSlotsOfTheirPosition) {
  Entry e(0x600000);
  e.F(0, 1.5f).I(1, 7).S(2, "name").Put(3, ArbField::Bare(0x1234));
  // Together with the string at 24 this makes 25 fields, of which positions 0 to 19 have slots.
  // Positions 20 to 24 must still be stepped over by their own lengths, and the string checks that
  // for a field of varying size.
  for (size_t k = 4; k < 24; ++k) e.I(k, static_cast<int32_t>(k));
  e.S(24, "late");
  ArbWriter w;
  w.U32(e.object.kind).U32(static_cast<uint32_t>(e.object.fields.size()));
  for (const ArbField& f : e.object.fields) {
    // Each field is a two-byte code followed by its value: four bytes for a float or an integer, a
    // length and bytes for a string. A bare field is the code alone.
    if (f.kind == ArbField::kFloat) w.U16(0x7FFD).F32(f.f);
    if (f.kind == ArbField::kInt) w.U16(0x7FFE).U32(static_cast<uint32_t>(f.i));
    if (f.kind == ArbField::kString) w.Str(f.s);
    if (f.kind == ArbField::kBare) w.U16(f.code);
  }
  // One more word follows the last field. The reader must stop in front of it, which is why the
  // position expected below is two bytes short of the end.
  w.U16(0x4013);
  const std::vector<uint8_t> bytes(w.Bytes().begin() + 20, w.Bytes().end());
  ArbReader in{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
  ArgEntry out;
  ASSERT_TRUE(ReadArgEntry(in, out));
  EXPECT_EQ(in.pos, bytes.size() - 2) << "every field read, the 21st and later too";
  EXPECT_EQ(out.kind, 0x600000u);
  EXPECT_EQ(out.f[0], 1.5f);
  // A slot that no field of its type filled holds -10000000 as an integer, -1.0e7 as a float and
  // null as a string. Position 0 was a float, so its integer and string slots show the defaults.
  EXPECT_EQ(out.i[0], -10000000);
  EXPECT_EQ(out.s[0], nullptr);
  EXPECT_EQ(out.i[1], 7);
  EXPECT_EQ(out.f[1], -1.0e7f);
  EXPECT_STREQ(out.s[2], "name");
  EXPECT_EQ(out.i[3], -10000000) << "a bare code carries no value";
  EXPECT_EQ(out.f[3], -1.0e7f);
  EXPECT_EQ(out.i[19], 19);

  // A string whose bytes do not end in their zero is taken as absent; a
  // string longer than the bytes fails.
  for (const auto& [bytesOf, fits] : std::vector<std::pair<ArbWriter, bool>>{
           {ArbWriter().U32(8).U32(1).U16(0x7FFF).U32(3).U32(0x00636261), true},
           {ArbWriter().U32(8).U32(1).U16(0x7FFF).U32(3).U16(0x6162), false},
           {ArbWriter().U32(8).U32(2).U16(0x7FFE).U32(1), false},
       }) {
    // The first case declares three characters whose third byte isn't zero: the entry reads well
    // but has no string. The second declares three and holds two. The third announces two fields
    // and holds one, so the reader runs out of bytes. The string slot stays null in all three.
    const std::vector<uint8_t> b(bytesOf.Bytes().begin() + 20, bytesOf.Bytes().end());
    ArbReader r{b.data(), static_cast<uint32_t>(b.size()), 0};
    ArgEntry x;
    EXPECT_EQ(ReadArgEntry(r, x), fits);
    EXPECT_EQ(x.s[0], nullptr);
  }
}

// Each thing of the list with its layout: what it is made as, where it
// stands, its labels, its kind word and its display number.
TEST_F(ArgSpawnTest, EachThingTakesItsLayout) {
  // The same position means different things by kind. The place is read from F2 to F4 for a memory
  // point, lamp or warp point, from F6 to F8 for a box or door, and from F4 to F6 for a character.
  // Angles are given in degrees.
  const std::vector<ArbObject> list = {
      Entry(0x11).S(0, "mp").F(2, 1).F(3, 2).F(4, 3).I(1, 4).S(8, "talk:mp"),
      Entry(0x80).S(0, "lamp").S(1, "LAMPTYPE").F(2, 5).F(3, 6).F(4, 7).F(5, 90),
      Entry(0x40).F(2, 8).F(3, 9).F(4, 10).F(5, 90).I(1, 12).S(8, "talk:wp"),
      Entry(0x10).S(0, "box").F(6, 11).F(7, 12).F(8, 13).F(9, 180).S(12, "ev:box").I(1, 3).I(2, 1).I(3, 900),
      Entry(0x20).S(0, "door1").F(6, 14).F(9, -90).S(12, "ev:door").I(1, 1),
      Entry(0x20).S(0, "door2").I(1, 2),
      Entry(0x02).S(0, "man").S(2, "villager").F(4, 20).F(5, 21).F(6, 22).F(7, 45).S(10, "scr:man")
          .S(11, "ev:man").S(12, "talk:man").S(8, "FC"),
      Entry(0x08).S(2, "----").F(4, 1).F(5, 2).F(6, 3).F(7, 0),
      Entry(0x02).S(0, "nobody").S(2, "unknown"),  // no status entry, no AI file: nothing
  };
  ASSERT_TRUE(Spawn(list));
  // Nine entries made eight objects, so the counter goes from 1 to 9.
  EXPECT_EQ(main.DisplayIdCounter, 9) << "the entry that made nothing took no number";
  EXPECT_EQ(GetArrangeObjectCount(), 8u);

  // The numbers follow the list. A missing type text falls back to the name, and a missing name to
  // "noname". A missing position isn't mended: door1 gives F6 alone, so its y and z are -1.0e7,
  // and door2's missing angle is even converted to radians. The made kind differs from the listed
  // one: 0x11 and 0x80 become 8, 0x10 becomes 0x18, 0x40 becomes 0x48.
  const struct Expect {
    int32_t id;
    uint32_t kind;
    const char* name;
    const char* type;
    float x, y, z, yaw;
    const char* event;
    const char* script;
    const char* talk;
  } expects[] = {
      {1, 8, "mp", "mp", 1, 2, 3, 0, "--------", "--------", "talk:mp"},
      {2, 8, "lamp", "LAMPTYPE", 5, 6, 7, 0, "--------", "--------", "1"},
      {3, 0x48, "noname", "noname", 8, 9, 10, 90 * 0.0174533f, "--------", "--------", "talk:wp"},
      {4, 0x18, "box", "box", 11, 12, 13, 180 * 0.0174533f, "ev:box", "--------", "TBOX"},
      {5, 0x28, "door1", "door1", 14, -1.0e7f, -1.0e7f, -90 * 0.0174533f, "ev:door", "--------", "DOOR"},
      {6, 0x28, "door2", "door2", -1.0e7f, -1.0e7f, -1.0e7f, -1.0e7f * 0.0174533f, "", "--------", "--------"},
      {7, 2, "man", "man", 20, 21, 22, 45 * 0.0174533f, "ev:man", "scr:man", "talk:man"},
      {8, 8, "noname", "noname", 1, 2, 3, 0, "", "", ""},
  };
  for (const Expect& x : expects) {
    SCOPED_TRACE(x.id);
    CCharMgr* c = ById(x.id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->displayId, x.id);
    EXPECT_EQ(c->kind, x.kind);
    EXPECT_STREQ(c->name, x.name);
    EXPECT_STREQ(c->typeName, x.type);
    EXPECT_FLOAT_EQ(c->GetPos()->x, x.x);
    EXPECT_FLOAT_EQ(c->GetPos()->y, x.y);
    EXPECT_FLOAT_EQ(c->GetPos()->z, x.z);
    EXPECT_FLOAT_EQ(c->motion.yaw, x.yaw);
    EXPECT_STREQ(c->eventLabel, x.event);
    EXPECT_STREQ(c->scriptFunc, x.script);
    EXPECT_STREQ(c->talkLabel, x.talk);
    const TouchRegion* region = FindTouchRegion(x.id + 2000);
    ASSERT_NE(region, nullptr) << "touch region id + 2000";
    // The region carries the object's own address, so a region that outlived its object would
    // point at freed memory. The same-map test checks that deleting the object takes the region
    // with it.
    EXPECT_EQ(region->param, reinterpret_cast<uintptr_t>(c));
    EXPECT_EQ(region->group, -999);
    EXPECT_EQ(region->gestures, 8u);
    EXPECT_EQ(region->x1, -100.0f);
  }
  auto* point = ById<CMemoryPt>(1);
  ASSERT_NE(point, nullptr) << "0x11 is a memory point, not a box";
  EXPECT_EQ(point->variant, 4);
  // The default of an absent float passes straight through to the field, so code that reads the
  // radius can meet -1.0e7.
  EXPECT_EQ(point->radius, -1.0e7f) << "no F5";
  EXPECT_FLOAT_EQ(point->position.x, 1.0f) << "start position";
  auto* lamp = ById<CLightObj>(2);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->motion.stateBits, 0x20000000u | 0x1 | 0x2 | 0x8 | 0x10 | 0x20 | 0x40 | 0x800 | 0x1000 | 0x4000);
  EXPECT_EQ(lamp->position.x, 0.0f) << "a light object keeps no start position";
  auto* warp = ById<CWarpPt>(3);
  ASSERT_NE(warp, nullptr);
  EXPECT_EQ(warp->checkPoint, 12);
  auto* box = ById<CObjTBox>(4);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->flagId, 900);
  ASSERT_NE(ById<CObjDoor>(5), nullptr);
  EXPECT_EQ(ById<CObjDoor>(5)->mode, 1);
  EXPECT_EQ(ById(7)->motion.stateBits, 0x1001u);
  // The code comes from the "villager" status entry added in SetUp, found through the entry's S2
  // text and not through its name "man".
  EXPECT_EQ(ById(7)->typeCode, 9);
}

// On the same map the objects are found by their display numbers; a
// missing object shifts the numbers the later entries look up.
TEST_F(ArgSpawnTest, SameMapRefreshesByDisplayNumber) {
  // The light takes no number, so the four objects are a = 1, b = 2, lamp = 3 and c = 4. Each pass
  // is given another x, and an object's x then tells which pass last reached it.
  const auto list = [](float x) {
    return std::vector<ArbObject>{
        Entry(0x02).S(0, "a").S(2, "----").F(4, x),
        Entry(0x600000).S(0, "light"),
        Entry(0x02).S(0, "b").S(2, "----").F(4, x),
        Entry(0x80).S(0, "lamp").S(2, "----").F(2, x),
        Entry(0x02).S(0, "c").S(2, "----").F(4, x),
    };
  };
  ASSERT_TRUE(Spawn(list(1.0f)));
  ASSERT_NE(ById(1), nullptr);
  EXPECT_STREQ(ById(1)->name, "a");
  EXPECT_STREQ(ById(2)->name, "b");
  EXPECT_STREQ(ById(3)->name, "lamp");
  EXPECT_STREQ(ById(4)->name, "c");
  EXPECT_EQ(main.DisplayIdCounter, 5);
  // This value marks the lamp: a refresh that wrote the yaw would replace it.
  ById(3)->motion.yaw = 0.5f;

  // The same map again: every object is found and refreshed in place.
  ASSERT_TRUE(Spawn(list(2.0f), false));
  EXPECT_EQ(GetArrangeObjectCount(), 4u);
  EXPECT_EQ(main.DisplayIdCounter, 5);
  EXPECT_FLOAT_EQ(ById(4)->GetPos()->x, 2.0f);
  EXPECT_FLOAT_EQ(ById(3)->motion.yaw, 0.5f) << "a light object keeps its yaw";
  {
    // One touch region each still: an object's end leaves none behind.
    CArrangeBase* a = ById(1);
    // The kind is read before the delete because the failure message uses it afterwards.
    const int32_t aKind = static_cast<int32_t>(a->kind);
    delete a;
    EXPECT_EQ(FindTouchRegion(2001), nullptr) << "kind " << aKind;
  }

  // Object 1 went: entry "a" finds nothing and takes no number, so "b"
  // looks up 1, and so do "lamp" and "c".
  ASSERT_TRUE(Spawn(list(3.0f), false));
  // The counter moves on only when an object is found. With number 1 gone, all four entries look
  // up 1 in turn and none of them advances it.
  EXPECT_EQ(main.DisplayIdCounter, 1);
  EXPECT_FLOAT_EQ(ById(2)->GetPos()->x, 2.0f) << "not found under its shifted number";
  EXPECT_FLOAT_EQ(ById(4)->GetPos()->x, 2.0f);
  // A new object 1 takes "a"'s fields; "b" then finds 2 again.
  ById(2)->arrangeId = 1;
  ASSERT_TRUE(Spawn(list(4.0f), false));
  EXPECT_EQ(main.DisplayIdCounter, 2);
  EXPECT_STREQ(ById(1)->name, "a") << "the object numbered 2 before answers to 1";
  EXPECT_FLOAT_EQ(ById(1)->GetPos()->x, 4.0f);
  EXPECT_FLOAT_EQ(ById(3)->GetPos()->x, 2.0f) << "the entries after it look up 2, which none has";
}

// Texts longer than their fields are cut to 31 characters.
TEST_F(ArgSpawnTest, LongTextsAreCutToTheirFields) {
  const std::string n(40, 'n'), t(40, 't'), l(40, 'l');
  ASSERT_TRUE(Spawn({Entry(0x02).S(0, n).S(1, t).S(2, "----").S(10, l).S(11, l).S(12, l)}));
  CCharMgr* c = ById(1);
  ASSERT_NE(c, nullptr);
  // The comparison reads up to the closing zero, so it fails both when the text is cut at another
  // length and when the cut leaves no zero behind it.
  EXPECT_EQ(std::string(c->name), n.substr(0, 31));
  EXPECT_EQ(std::string(c->typeName), t.substr(0, 31));
  EXPECT_EQ(std::string(c->eventLabel), l.substr(0, 31));
  EXPECT_EQ(std::string(c->talkLabel), l.substr(0, 31));
}

// The list is one entry longer than the array. The surplus entry is passed over and the spawn
// still reports success, so a full array doesn't stop the reading of the list.
TEST_F(ArgSpawnTest, TheObjectArrayHoldsFiveHundredTwelve) {
  std::vector<ArbObject> list(513, Entry(0x02).S(2, "----"));
  ASSERT_TRUE(Spawn(list));
  EXPECT_EQ(GetArrangeObjectCount(), 512u);
  EXPECT_NE(ById(512), nullptr);
  EXPECT_EQ(main.DisplayIdCounter, 513) << "the 513th entry made nothing";
}

// Trigger volumes: the shape and parameter slots by type, the enemy box's
// target first, no touch region (low byte 0).
TEST_F(ArgSpawnTest, TriggerVolumesTakeTheirShapeByType) {
  const std::vector<ArbObject> list = {
      Entry(0x100).S(0, "box").S(1, "BOXT").F(2, 1).F(3, 2).F(4, 3).F(5, 4).F(6, 5).F(7, 6).I(8, 0).S(9, "ev:box"),
      Entry(0x800).F(2, 1).F(8, 7).I(9, 3).S(10, "ev:box2"),
      Entry(0x1000).F(10, 9).S(11, "ev:pa"),
      Entry(0x2000).I(2, 1).F(3, 1).F(4, 2).F(5, 3).F(6, 1).F(7, 1).F(8, 1).F(9, 0).S(10, "hero").F(11, 4)
          .S(14, "ANI_X"),
  };
  ASSERT_TRUE(Spawn(list));
  // The event text lies one position further on with each of the first three kinds, S9, S10 and
  // S11, and ends up in talkLabel. The enemy box's S10 is its target, so its label stays empty.
  const struct {
    int32_t id;
    uint32_t kind;
    uint32_t param;
    const char* talk;
  } expects[] = {{1, 0x100, 0, "ev:box"}, {2, 0x800, 3, "ev:box2"}, {3, 0x1000, 1, "ev:pa"}, {4, 0x2000, 0, ""}};
  for (const auto& x : expects) {
    SCOPED_TRACE(x.id);
    auto* v = dynamic_cast<CEventChrMgr*>(FindObjectByDisplayId(x.id));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, x.kind);
    EXPECT_EQ(v->param, x.param);
    EXPECT_STREQ(v->talkLabel, x.talk);
    // The kinds here have a low byte of 0. The objects still take display numbers but get no touch
    // region.
    EXPECT_EQ(FindTouchRegion(x.id + 2000), nullptr);
  }
  EXPECT_STREQ(FindObjectByDisplayId(1)->typeName, "BOXT");
  auto* plain = dynamic_cast<CEventBox*>(FindObjectByDisplayId(1));
  ASSERT_NE(plain, nullptr);
  // This is the place given in F2 to F4 of the first entry, so a hit shows that those slots
  // reached the shape.
  Vec4 inside{1.0f, 2.0f, 3.0f, 1.0f};
  EXPECT_EQ(plain->HitTest(&inside, 0.0f, 1), 1);
  auto* enemy = dynamic_cast<CEventEnemyBox*>(FindObjectByDisplayId(4));
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(enemy->squareMode, 1u);
}

// A point light: the node's place, the pulses with their period in ticks
// and the phases it shines in.
TEST_F(ArgSpawnTest, PointLightsTakeTheirPulsesAndStates) {
  Entry e(0x600000);
  // Each pulse is given as a lower and an upper value, and the amplitude kept is their difference:
  // F3 and F4 give 2.0 - 0.5 = 1.5, F7 and F8 give 0.5, F11 and F12 give 0.75. F19 is one period
  // in seconds shared by the pulses: 2.0 x 30 = 60 ticks.
  e.S(0, "torch").F(2, 12).I(5, 1).F(3, 0.5f).F(4, 2.0f).F(6, 3.0f).I(9, 0).F(7, 1).F(8, 1.5f).F(10, 4)
      .I(13, 1).F(11, 0.25f).F(12, 1.0f).F(14, 5).F(15, 1).F(16, 0.5f).F(17, 0.25f).S(18, "ME").F(19, 2.0f);
  ASSERT_TRUE(Spawn({e, Entry(0x600000).S(0, "dark")}));
  EXPECT_EQ(main.DisplayIdCounter, 1) << "lights take no number";
  ASSERT_EQ(main.pointLights.Count(), 2);
  const PointLight* l = main.pointLights.Get(0);
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->name, "torch");
  // No map model is set up in this test, so the name finds no node. The light is kept all the
  // same.
  EXPECT_EQ(l->node, nullptr);
  EXPECT_EQ(l->pulseA.mode, 1u);
  EXPECT_EQ(l->pulseA.base, 0.5f);
  EXPECT_EQ(l->pulseA.amplitude, 1.5f);
  EXPECT_EQ(l->pulseA.phase, 60.0f) << "2 seconds of 30 ticks";
  EXPECT_EQ(l->pulseA.speed, 3.0f);
  EXPECT_EQ(l->pulseB.amplitude, 0.5f);
  EXPECT_EQ(l->pulseB.speed, 4.0f);
  EXPECT_EQ(l->colourPulse.base, 0.25f);
  EXPECT_EQ(l->colourPulse.amplitude, 0.75f);
  EXPECT_EQ(l->colourPulse.phase, 60.0f);
  // The two letters of S18 switch on phases 0 and 2. An entry without the text, like "dark",
  // shines in none.
  EXPECT_EQ(l->phaseOn[0], 1u);
  EXPECT_EQ(l->phaseOn[1], 0u);
  EXPECT_EQ(l->phaseOn[2], 1u);
  EXPECT_EQ(l->phaseOn[3], 0u);
  const PointLight* dark = main.pointLights.Get(1);
  // The four words are unsigned, so their sum is 0 here when each of them is 0.
  EXPECT_EQ(dark->phaseOn[0] + dark->phaseOn[1] + dark->phaseOn[2] + dark->phaseOn[3], 0u);
}

// Characters refreshed in place, each with a model of one collision node:
// the masks by kind, the leader, a monster's health by the difficulty.
TEST_F(ArgSpawnTest, MasksGoByKind) {
  // A single low bit gives the attack mask of the same value. With several bits 8 wins, as for
  // 0x0A and 0x0C, while 0x03 is none of the handled kinds and leaves both masks alone. Kinds 0x10
  // and 0x40 gain 0x08 first and so also attack with 8.
  const struct {
    uint32_t kind;
    uint32_t finalKind;
    uint8_t attack;  // 0xFF untouched
    uint8_t defence;
  } cases[] = {
      {0x01, 0x01, 1, 15}, {0x04, 0x04, 4, 15}, {0x02, 0x02, 2, 15},     {0x08, 0x08, 8, 15},
      {0x0A, 0x0A, 8, 15}, {0x10, 0x18, 8, 15}, {0x40, 0x48, 8, 15},     {0x0C, 0x0C, 8, 15},
      {0x1000001 & 0xFF, 0x01, 1, 15}, {0x03, 0x03, 0xFF, 0xFF},
  };
  game.flags.words[kDifficultyFlag] = 0x4;  // difficulty 1: monsters at 0.8 of their health
  std::vector<ModelNode*> models;
  std::vector<ArbObject> list;
  int32_t id = 1;
  for (const auto& c : cases) {
    // The objects are made by hand and then refreshed as on the same map, because the masks are
    // written into a model's nodes and each object must have its model before the list is read.
    auto* o = new CCharMgr();
    ASSERT_NE(o, nullptr);
    o->arrangeId = id++;
    o->status.maxHp = o->status.hp = 100.0f;
    ModelNode* model = NewArenaModel("body", "body");
    ModelNode* hit = AddNamedChild(model, "hit");
    hit->m_attr = 0x400;
    // With all bits set at the start, a mask that was never written can be told from one that was
    // set to 1, 2, 4, 8 or 15.
    hit->m_atkmask = hit->m_defmask = 0xFF;
    o->motion.model = model;
    models.push_back(model);
    list.push_back(Entry(c.kind).S(2, "----"));
  }
  ASSERT_TRUE(Spawn(list, false));
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(k);
    CCharMgr* c = ById(static_cast<int32_t>(k + 1));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, cases[k].finalKind);
    const ModelNode* hit = c->motion.model->m_child[0];
    EXPECT_EQ(hit->m_atkmask, cases[k].attack);
    EXPECT_EQ(hit->m_defmask, cases[k].defence);
    // A monster's health is the difficulty's 0.8 of what the others keep.
    // the party keeps its status as it was.
    const float others = cases[k].finalKind == 1 ? 100.0f : ById(3)->status.maxHp;
    EXPECT_FLOAT_EQ(c->status.maxHp, ((cases[k].finalKind & 4) != 0 ? 0.8f : 1.0f) * others);
    EXPECT_EQ(c->motion.tintColor.w, 1.0f);
  }
  // Entries 1 and 9 are both of kind 1 and the later one replaces the earlier. Entry 10 has bit 1
  // as well, but its kind 3 doesn't make it a leader.
  EXPECT_EQ(game.ControlledCharacter, ById(9)) << "the last party character leads";
  // The leader is dropped here because TearDown deletes the objects and the pointer would be left
  // dangling.
  game.ControlledCharacter = nullptr;
  // The models are taken off the objects before they are freed, so that deleting the objects later
  // can't reach freed nodes.
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) AsCharMgr(GetArrangeObject(i))->motion.model = nullptr;
  for (ModelNode* m : models) {
    ReleaseModel(m, 0);
    MemFree(m);
  }
}

// Parts of a named prop group: a group without a free part grows by 8.
TEST_F(ArgSpawnTest, PropGroupPartsGrowByEight) {
  auto* g = new (GroupObjPoolAdd(sizeof(GroupObj))) GroupObj();
  ModelNode* bush = NewArenaModel("bush", "bush");
  g->models[0] = bush;
  // A part's box reaches one width and one depth to either side of its place: the first part at
  // (0, 10) spans x from -1 and y from 8 to 12. In height it goes from 6 below to 9 above, so z 1
  // gives -5 to 10.
  g->instanceWidth = 1.0f;
  g->instanceDepth = 2.0f;
  std::vector<ArbObject> list;
  for (int32_t k = 0; k < 8; ++k) list.push_back(Entry(0x300000).S(0, "bush").F(1, static_cast<float>(k)).F(2, 10).F(3, 1).I(4, 3));
  list.push_back(Entry(0xA00000).S(0, "bush").F(1, 20).F(2, 30).F(3, 2).I(4, 5).I(5, 0).I(6, 1).I(7, 2).I(8, 134)
                     .I(9, 500).I(10, 135).I(11, 50));
  // No group has a model of this name, so the entry places nothing. The tenth part, checked at the
  // end, is still empty.
  list.push_back(Entry(0x300000).S(0, "tree").F(1, 1));
  ASSERT_TRUE(Spawn(list));
  EXPECT_EQ(main.DisplayIdCounter, 1);
  EXPECT_EQ(g->partCount, 16) << "8, and 8 more for the ninth";
  const GroupPart& first = g->parts[0];
  EXPECT_EQ(first.minCorner.x, -1.0f);
  EXPECT_EQ(first.minCorner.y, 8.0f);
  EXPECT_EQ(first.minCorner.z, -5.0f);
  EXPECT_EQ(first.maxCorner.y, 12.0f);
  EXPECT_EQ(first.maxCorner.z, 10.0f);
  EXPECT_EQ(first.hitsToCut, 3);
  ASSERT_EQ(first.instanceCount, 1);
  EXPECT_EQ(first.instances[0].alive, 1);
  EXPECT_EQ(first.instances[0].position.z, 1.0f);
  const GroupPart& ninth = g->parts[8];
  EXPECT_EQ(ninth.minCorner.x, 19.0f);
  EXPECT_EQ(ninth.hitsToCut, 5);
  EXPECT_EQ(ninth.minDrops, 1);
  EXPECT_EQ(ninth.maxDrops, 2);
  EXPECT_EQ(ninth.normalItem, 134);
  EXPECT_EQ(ninth.normalChance, 500);
  EXPECT_EQ(ninth.rareItem, 135);
  EXPECT_EQ(ninth.rareChance, 50);
  EXPECT_NE(g->hitMask, 0u) << "the 0xA00000 part sets the mask flag";
  EXPECT_EQ(g->parts[9].instanceCount, 0);
  // TearDown calls Release on the group, which must not find a model that was already freed here.
  g->models[0] = nullptr;
  ReleaseModel(bush, 0);
  MemFree(bush);
}

// A map model "MAP0" whose node "ground" holds two faces looking up over
// x -0.25..3.75 and y -0.25..1.75 at height 0.
class GroundMap {
public:
  // The map is in place from construction to destruction. The node points at pack_ and pack_ at
  // the storage of triangles_, both members, so the object must not be copied or moved while the
  // map is in use.
  explicit GroundMap(GameMain& main) : main_(main) {
    root_ = NewArenaModel("MAP0", "map");
    ground_ = AddNamedChild(root_, "ground");
    for (const CollisionFace& f : FloorFaces(-0.25f, -0.25f, 3.75f, 1.75f, 0.0f)) {
      ColTriangle t{};
      for (int i = 0; i < 3; ++i) t.vertex[i] = f.v[i];
      PlaneFrom3Points(t.plane, f.v[0], f.v[1], f.v[2]);
      for (int axis = 0; axis < 3; ++axis) {
        // These boxes are wider than the whole floor, so no box test turns a ray away and the
        // triangles alone decide what is hit.
        t.boxMin[axis] = -10;
        t.boxMax[axis] = 10;
      }
      triangles_.push_back(t);
    }
    pack_.count = static_cast<int32_t>(triangles_.size());
    // The pointer is taken after the last triangle was added, since a growing vector moves its
    // storage.
    pack_.triangles = triangles_.data();
    pack_.boxMin = {-10, -10, -10, 0};
    pack_.boxMax = {10, 10, 10, 0};
    // With a translation of zero the faces' coordinates are also their places in the world.
    MatTranslation(ground_->m_world, 0.0f, 0.0f, 0.0f);
    ground_->m_attr = 0x04;
    ground_->m_vpackindexsp = &pack_;
    ground_->m_numvpacksp = 1;
    ground_->m_bbox[0] = {-0.25f, -0.25f, 0.0f, 0.0f};
    ground_->m_bbox[1] = {3.75f, 1.75f, 0.0f, 0.0f};
    main_.mapRecord.models[0] = root_;
  }
  ~GroundMap() {
    main_.mapRecord.models[0] = nullptr;
    // The pack belongs to this object and not to the model, so it is unhooked before the model is
    // released.
    ground_->m_vpackindexsp = nullptr;
    ground_->m_numvpacksp = 0;
    ReleaseModel(root_, 0);
    MemFree(root_);
  }

private:
  GameMain& main_;
  ModelNode* root_;
  ModelNode* ground_;
  std::vector<ColTriangle> triangles_;
  ColTriPack pack_{};
};

// Scattered props: the ground's bounds (grown by 39) cut into cells; only
// cells whose samples hit the ground become parts, each instance a hit
// point moved by the jitter, its model drawn from rand.
TEST_F(ArgSpawnTest, ScatteredPropsFillTheCellsThatHitTheGround) {
  GroundMap map(main);
  std::strcpy(main.argPath, "map/m01/m01.arb");
  // The seed is set right before the spawn, because jitter and models depend on each draw made
  // from there on.
  crt::srand(7);
  ASSERT_TRUE(Spawn({Entry(0x200000).S(0, "ground").S(1, "a.it3").S(2, "b.it3").S(3, "c.it3").F(4, 0.7f)
                         .F(5, 0.7f).F(7, 30).F(8, 80).I(6, 0).I(9, 3).I(10, 0).I(11, -1).I(12, -1).F(13, 0.5f)}));
  ASSERT_EQ(GroupObjPool.count, 1u);
  const auto* g = static_cast<const GroupObj*>(GroupObjPool.items[0]);
  EXPECT_EQ(g->mode, 1);
  EXPECT_EQ(g->passItem, 3);
  EXPECT_EQ(g->solid, 1) << "pattern flag 1";
  EXPECT_EQ(g->contactDamage, -1.0f);
  EXPECT_EQ(g->instanceWidth, 0.7f);
  // In x the bounds run from -0.25 - 39 = -39.25 to 3.75 + 39 = 42.75, so 82 units take three
  // cells of 30, starting at -39.25, -9.25 and 20.75. In y they run from -39.25 to 40.75, which is
  // one cell of 80.
  ASSERT_EQ(g->partCount, 1) << "of three cells across, only the middle one (x -9.25 .. 20.75) hits";
  const GroupPart& part = g->parts[0];
  // Samples lie 0.7 apart from the cell's corner. In x, -9.25 + 13 x 0.7 = -0.15 is the first on
  // the floor and 3.35 the last; in y, -39.25 + 56 x 0.7 = -0.05 is the first and 1.35 the last.
  // That gives 6 x 3 = 18 hits.
  ASSERT_EQ(part.instanceCount, 18) << "six columns by three rows over the faces";
  // The cell widened by 0.7 x (0.25 + 0.5) each side.
  EXPECT_NEAR(part.minCorner.x, -9.25f - 0.525f, 1e-4f);
  EXPECT_NEAR(part.maxCorner.x, 20.75f + 0.525f, 1e-4f);
  EXPECT_NEAR(part.minCorner.y, -39.25f - 0.525f, 1e-4f);
  EXPECT_NEAR(part.minCorner.z, -40.0f, 1e-4f) << "bounds min z (-39) lowered by 1";
  EXPECT_NEAR(part.maxCorner.z, 39.0f + 78.0f + 1.0f, 1e-4f);
  bool variants[3] = {};
  for (int32_t n = 0; n < part.instanceCount; ++n) {
    const GroupInstance& inst = part.instances[n];
    EXPECT_EQ(inst.alive, 1) << n;
    // The height is that of the hit itself, as the jitter moves an instance in x and y alone.
    EXPECT_EQ(inst.position.z, 0.0f);
    // The sample's place: column n / 3 of x -0.15, 0.55 ..., row n % 3 of
    // y -0.05, 0.65, 1.35; moved at most 0.7 x 0.25 either way.
    EXPECT_NEAR(inst.position.x, -0.15f + 0.7f * static_cast<float>(n / 3), 0.175f + 1e-3f) << n;
    EXPECT_NEAR(inst.position.y, -0.05f + 0.7f * static_cast<float>(n % 3), 0.175f + 1e-3f) << n;
    // These two stop the test at once, since the variant is used as an index into an array of
    // three.
    ASSERT_GE(inst.variant, 0);
    ASSERT_LE(inst.variant, 2);
    variants[inst.variant] = true;
  }
  EXPECT_TRUE(variants[0] && variants[1] && variants[2]) << "all three models drawn";

  std::string drawn;
  for (int32_t n = 0; n < part.instanceCount; ++n) drawn += static_cast<char>('0' + part.instances[n].variant);
  // The string pins the order of the draws. One more or one fewer call to rand during the spawn
  // shifts the models that follow it.
  EXPECT_EQ(drawn, "010102112202020121")
      << "the models rand draws under seed 7 after the object's model clocks: two floats, then the model";
}

// Steps or cells of 0 or below, more cells than a block can hold or more
// samples than a 1024 x 1024 grid make no props (they would sample without
// end, allocate wildly or hit-test for hours).
TEST_F(ArgSpawnTest, ScatteredPropsOfBadSizesMakeNothing) {
  GroundMap map(main);
  // In the last case a single cell of 100 x 100 at steps of 0.05 would take 2000 x 2000 =
  // 4,000,000 samples, against the 1,048,576 of a 1024 x 1024 grid. The cells alone would pass.
  const struct {
    const char* what;
    float stepX, stepY, cellW, cellD;
  } cases[] = {
      {"step x 0", 0, 1, 10, 10},       {"step y below 0", 1, -1, 10, 10}, {"cell width 0", 1, 1, 0, 10},
      {"cell depth below 0", 1, 1, 10, -2}, {"huge counts", 1, 1, 1e-6f, 1e-6f},
      {"samples past a 1024 x 1024 grid", 0.05f, 0.05f, 100, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused entry doesn't fail the list: the spawn still returns true and the entries after it
    // would be read.
    ASSERT_TRUE(Spawn({Entry(0x100000).S(0, "ground").F(4, c.stepX).F(5, c.stepY).F(7, c.cellW).F(8, c.cellD)}));
    EXPECT_EQ(GroupObjPool.count, 0u);
  }
  // These sizes are well within the limits, so the same-map flag is the one thing that keeps the
  // props away.
  ASSERT_TRUE(Spawn({Entry(0x100000).S(0, "ground").F(4, 1).F(5, 1).F(7, 100).F(8, 100)}, false));
  EXPECT_EQ(GroupObjPool.count, 0u) << "scattered props only on a new map";
}

// Icons, zones, sounds, node settings and event nodes go to their owners;
// event nodes alone take a display number.
TEST_F(ArgSpawnTest, OtherKindsReachTheirOwners) {
  // SetUp creates the group object pool alone, so this test makes the other two pools itself and
  // must clear them at its end.
  ASSERT_TRUE(HourZonePool.Create(8, "EvTimeShift", kPoolBack));
  ASSERT_TRUE(MinimapIconPool.Create(32, "MMapPopup", kPoolBack));
  ModelNode* map = NewArenaModel("MAP0", "map");
  ModelNode* lift = AddNamedChild(map, "lift");
  ModelNode* gate = AddNamedChild(map, "gate");
  // The map has to be in place before the spawn, as the entries name its nodes and are matched
  // while the list is read. The name "nothing" matches none, and its entry is passed over.
  main.mapRecord.models[0] = map;
  const std::vector<ArbObject> list = {
      Entry(0x800000).I(0, 5).F(1, 1).F(2, 2).F(3, 3).S(4, "Inn").I(5, 2).I(6, 0x00123456).I(7, 1),
      Entry(0xC00000).I(0, 9).F(1, -10).F(2, 0).F(3, 10).F(4, 0).F(5, 22).F(6, 2),
      Entry(0x900000).I(0, 40).I(1, 41).I(2, 1).I(3, 80).I(4, 1).F(5, 2).F(6, 6).F(7, 7).F(8, 8).S(9, "lift"),
      Entry(0x400000).S(0, "lift").I(1, 3).I(2, 17).I(3, 0),
      Entry(0x500000).S(0, "gate").I(1, 3).I(2, 18).I(3, 999),
      Entry(0x400000).S(0, "nothing").I(1, 3),
      Entry(0x700000).S(0, "node").S(2, "lift").S(3, "box"),
  };
  ASSERT_TRUE(Spawn(list));
  ASSERT_EQ(MinimapIconPool.count, 1u);
  const auto* icon = static_cast<const MinimapIcon*>(MinimapIconPool.items[0]);
  EXPECT_EQ(icon->iconId, 5);
  EXPECT_EQ(icon->worldPos.y, 2.0f);
  EXPECT_EQ(icon->shape, 2);
  EXPECT_EQ(icon->colour, 0xFF123456u) << "the top byte forced to 0xFF";
  ASSERT_EQ(HourZonePool.count, 1u);
  const auto* zone = static_cast<const HourZone*>(HourZonePool.items[0]);
  EXPECT_EQ(zone->zoneId, 9);
  // A zone may start later than it ends, here from 22 to 2. The hours are kept as given and not
  // put in order.
  EXPECT_EQ(zone->startHour, 22.0f);
  EXPECT_EQ(zone->endHour, 2.0f);
  const EnvSESlot& sound = game.envSe.slots[0];
  EXPECT_EQ(sound.seId, 40);
  EXPECT_EQ(sound.kind, 1) << "I2";
  EXPECT_EQ(sound.soundId, 41) << "I1";
  EXPECT_EQ(sound.baseVolume, 80);
  EXPECT_EQ(sound.distanceScale, 2.0f);
  EXPECT_EQ(sound.boxIndex, -1);
  EXPECT_EQ(lift->m_pass, 3u);
  EXPECT_EQ(lift->m_effectvalue, 17u);
  EXPECT_EQ(lift->m_stepinterval, 1) << "step 0 raised to 1";
  // The word is unsigned, so -3 is held as 0xFFFFFFFD and has to be compared as such.
  EXPECT_EQ(gate->m_pass, static_cast<uint32_t>(-3)) << "0x500000 turns the word";
  EXPECT_EQ(gate->m_stepinterval, 255) << "step 999 lowered to 255";
  auto* node = dynamic_cast<CEvNode*>(FindObjectByDisplayId(1));
  ASSERT_NE(node, nullptr);
  // The list's 0x700000 becomes 0x8000 in the object. It is number 1 although its entry is the
  // last, because the six before it took none.
  EXPECT_EQ(node->kind, 0x8000u);
  EXPECT_EQ(node->node, lift);
  EXPECT_EQ(main.DisplayIdCounter, 2);
  EXPECT_EQ(FindTouchRegion(2001), nullptr);

  game.envSe.StopEnvSE(15);
  // The event node holds a pointer to "lift", so the objects go before the map model is released.
  DeleteAllMapObjects();
  HourZoneClearAll();
  HourZonePool.Clear();
  MinimapIconClearAll();
  MinimapIconPool.Clear();
  main.mapRecord.models[0] = nullptr;
  ReleaseModel(map, 0);
  MemFree(map);
}

// The map's group objects go through the deferred release, last first.
TEST_F(ArgSpawnTest, GroupObjectsAllGoAtTheNextFlush) {
  for (int32_t k = 0; k < 3; ++k) {
    auto* g = new (GroupObjPoolAdd(sizeof(GroupObj))) GroupObj();
    g->GrowParts(8);
  }
  // The callback is shared by the whole process, so the earlier one is kept and put back. The
  // checks in between don't end the test early, which means the restoring line is reached even
  // when they fail.
  const EngineMessageCallback previous = game.global->engine_message;
  game.global->engine_message = EngineMessageProc;
  GroupObjReleaseAll();
  // Until the flush the pool still lists all three, so code that runs between the two calls can
  // still come upon them.
  EXPECT_EQ(GroupObjPool.count, 3u) << "deferred";
  game.global->AtodeFlush(1);
  EXPECT_EQ(GroupObjPool.count, 0u);
  game.global->engine_message = previous;
}

}  // namespace
