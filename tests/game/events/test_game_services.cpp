// The game object's services on a game in play: script events, script
// functions, look-ups, the script system values, background texture reads
// and the model-draw hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "chardef/object_set.h"
#include "core/file/read_request.h"
#include "core/memory/mem_alloc.h"
#include "field/field_objects.h"
#include "field/motion_scr.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/mesh_hooks.h"
#include "graphics/device/graphic_system.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"
#include "script/script_file.h"
#include "shell/system_data.h"
#include "tests/support/actor_world.h"
#include "tests/support/core_fixture.h"
#include "tests/support/cull_view.h"
#include "tests/support/fake_char.h"
#include "tests/support/test_game.h"

namespace {

// The system data is global to the program, so it is zeroed both before a test, for a known start,
// and after it, for the tests that follow.
class GameServicesTest : public CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    actors = std::make_unique<ActorPools>();
    ASSERT_TRUE(actors->Made());
    std::memset(GetSystemData().bytes, 0, kSystemDataBytes);
  }
  void TearDown() override {
    // Left to itself this member would be destroyed only after CoreTest::TearDown had run, so it
    // is let go by hand first.
    actors.reset();
    std::memset(GetSystemData().bytes, 0, kSystemDataBytes);
    CoreTest::TearDown();
  }

  // An active character of the object array.
  template <class T = FakeChar>
  T& Placed(const char* name) {
    T& c = *new T();
    std::strncpy(c.name, name, sizeof c.name - 1);
    // Kind 2 makes the character count as active. With kind 0 the look-ups pass over it, as the
    // hidden "npc" below shows.
    c.kind = 2;
    return c;
  }

  // The value starts as -777, so an index that the game does not handle shows up as an unchanged
  // -777 and cannot be mistaken for a real 0.
  ScriptValue Value(int32_t index) {
    ScriptValue v = ScriptValue{}.SetInt(-777);
    game.GetScriptSystemValue(index, &v);
    return v;
  }

  TestGame world;
  CGame& game = *world.game;
  GameMain& scene = *world.main;
  std::unique_ptr<ActorPools> actors;
};

// ---- events ---------------------------------------------------------------------------

TEST_F(GameServicesTest, NoEventIsTakenDuringAMapChange) {
  // States 1 and 101 refuse the event, and the others take it. Three of the five requests are
  // therefore left waiting, which the count after the loop confirms.
  const struct {
    int32_t state;
    int32_t taken;
  } cases[] = {{0, 1}, {1, 0}, {2, 1}, {101, 0}, {102, 1}};
  for (const auto& c : cases) {
    game.GameStateWord = c.state;
    EXPECT_EQ(game.RequestEvent("npc:talk", nullptr), c.taken) << "state " << c.state;
  }
  EXPECT_EQ(game.eventPending, 3u);
}

// The 64th name goes into the last entry and the next into entry 0, but
// only once the first has been read: an unread event is never overwritten.
TEST_F(GameServicesTest, TheRingKeepsEveryUnreadEvent) {
  FakeChar& caller = Placed("caller");
  // Only the first request has a caller, so taking it back shows that the caller is kept with its
  // own name.
  for (int32_t i = 0; i < 64; ++i) {
    const std::string name = "ev:" + std::to_string(i);
    ASSERT_EQ(game.RequestEvent(name.c_str(), i == 0 ? &caller : nullptr), 1) << i;
  }
  EXPECT_STREQ(game.eventNames[63], "ev:63");
  // All 64 entries may be in use at once, because eventPending counts them. A full ring is told
  // from an empty one without giving up an entry.
  EXPECT_EQ(game.RequestEvent("ev:64", nullptr), 0) << "the oldest is still unread";
  EXPECT_STREQ(game.eventNames[0], "ev:0");

  char name[kEventNameBytes];
  CArrangeBase* who = nullptr;
  ASSERT_TRUE(game.TakeEvent(name, &who));
  EXPECT_STREQ(name, "ev:0");
  EXPECT_EQ(who, &caller);
  EXPECT_EQ(game.RequestEvent("ev:64", nullptr), 1);
  EXPECT_STREQ(game.eventNames[0], "ev:64");
  // The names left are "ev:1" to "ev:63" and then the new "ev:64" in entry 0, so the reading
  // position has to wrap around to reach the last one.
  for (int32_t i = 1; i <= 64; ++i) ASSERT_TRUE(game.TakeEvent(name, nullptr));
  EXPECT_STREQ(name, "ev:64");
  EXPECT_FALSE(game.TakeEvent(name, nullptr));
}

// A name is 31 characters at most: a longer one is refused whole, never cut.
TEST_F(GameServicesTest, LongEventNamesAreRefused) {
  const std::string fits(31, 'a');
  EXPECT_EQ(game.RequestEvent((fits + "b").c_str(), nullptr), 0);
  EXPECT_EQ(game.eventPending, 0u);
  EXPECT_EQ(game.RequestEvent(fits.c_str(), nullptr), 1);
  // The accepted name lies in entry 0, so the refused one before it did not use up a place.
  EXPECT_EQ(std::string(game.eventNames[0]), fits);
}

// "TBOX" and "DOOR" act at once on the linked box or door and queue nothing.
TEST_F(GameServicesTest, BoxesAndDoorsActAtOnce) {
  FakeChar& alone = Placed("alone");
  FakeChar& atBox = Placed("atBox");
  FakeChar& atDoor = Placed("atDoor");
  FakeChar& atProp = Placed("atProp");
  atBox.motion.linked = &Placed<CObjTBox>("box");
  atDoor.motion.linked = &Placed<CObjDoor>("door");
  // A link to an ordinary character makes sure that the type of the linked object is tested, and
  // not just that there is a link.
  atProp.motion.linked = &Placed("prop");
  // A request succeeds only when the name and the linked object agree. No caller, no link, or a
  // link of the wrong type gives 0.
  const struct {
    const char* name;
    CArrangeBase* caller;
    int32_t result;
  } cases[] = {
      {"TBOX", nullptr, 0}, {"TBOX", &alone, 0}, {"TBOX", &atProp, 0}, {"TBOX", &atDoor, 0}, {"TBOX", &atBox, 1},
      {"DOOR", nullptr, 0}, {"DOOR", &alone, 0}, {"DOOR", &atProp, 0}, {"DOOR", &atBox, 0},  {"DOOR", &atDoor, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(game.RequestEvent(c.name, c.caller), c.result) << c.name << " by " << (c.caller ? c.caller->name : "-");
  EXPECT_EQ(game.eventPending, 0u);
}

// ---- script functions -------------------------------------------------------------------

TEST_F(GameServicesTest, AFunctionNameThatCannotBeSplitKeepsTheCurrentFunction) {
  // The function comes from the heap because the game itself lets go of it when the last call of
  // this test drops it.
  auto* current = static_cast<ScriptFunc*>(MemAlloc(sizeof(ScriptFunc), "getfunc"));
  ASSERT_NE(current, nullptr);
  game.scriptId = 7;
  game.scriptFuncIndex = 2;
  game.scriptFunc = current;
  // Neither name gets as far as a file: one has no colon, and the other has 32 characters before
  // it, one too many. Both are turned down before the current function is touched.
  for (const std::string& name : {std::string("nocolon"), std::string(32, 'f') + ":main"}) {
    EXPECT_EQ(game.StartScriptFunc(name.c_str(), nullptr), 0) << name;
    EXPECT_EQ(game.scriptId, 7);
    EXPECT_EQ(game.scriptFunc, current);
    EXPECT_FALSE(game.ScriptFuncExists(name.c_str()));
  }
  // A file that cannot be read: the current function is gone all the same.
  EXPECT_EQ(game.StartScriptFunc((std::string(31, 'f') + ":main").c_str(), nullptr), 0);
  EXPECT_EQ(game.scriptId, -1);
  EXPECT_EQ(game.scriptFuncIndex, -1);
  EXPECT_EQ(game.scriptFunc, nullptr);
}

// ---- look-ups ----------------------------------------------------------------------------

TEST_F(GameServicesTest, FindCharByNameAndPartySlot) {
  FakeChar& self = Placed("self");
  FakeChar& five = Placed("PLAYER5");
  FakeChar& zero = Placed("PLAYER0");
  FakeChar& hidden = Placed("npc");
  hidden.kind = 0;  // not active: never found
  FakeChar& first = Placed("npc");
  FakeChar& second = Placed("npc");
  FakeChar& member = Placed("member");
  // "PLAYER1" with n 0 means the first party slot: ActiveParty[0] is 2, and entry 2 of partyChars
  // holds member. The digits 0 and 5 name no slot, so those are looked up as plain names.
  scene.ActiveParty[0] = 2;
  game.partyChars.entries[2].character = &member;
  // With n above 0 "PLAYER" and a digit is a plain name.
  Placed("PLAYER1");
  // The second character of this name is the one wanted for n 1, since n counts the matches from 0
  // in the order they were placed.
  FakeChar& secondOne = Placed("PLAYER1");
  const struct {
    const char* name;
    int32_t n;
    CCharMgr* want;
  } cases[] = {
      {"this", 0, &self},      {"this", 1, nullptr},     {"PLAYER1", 0, &member}, {"PLAYER1", 1, &secondOne},
      {"PLAYER2", 0, nullptr}, {"PLAYER5", 0, &five},    {"PLAYER0", 0, &zero},   {"npc", 0, &first},
      {"npc", 1, &second},     {"npc", 2, nullptr},      {"ghost", 0, nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(game.FindChar(c.name, &self, c.n), c.want) << c.name << " " << c.n;
  // Characters named "PLAYER1" do exist, yet none is returned: a slot name does not fall back to a
  // look-up by name.
  game.gameMain = nullptr;
  EXPECT_EQ(game.FindChar("PLAYER1", &self, 0), nullptr) << "no party outside play";
}

TEST_F(GameServicesTest, KindsSetsAndPartyCharactersByName) {
  Placed("a").SetTypeName("e0101");
  FakeChar& second = Placed("b");
  second.SetTypeName("b0201");
  EXPECT_EQ(game.FindObjectByKind("b0201"), &second);
  // The whole kind name has to match; a leading part of it is not enough.
  EXPECT_EQ(game.FindObjectByKind("b02"), nullptr);

  ASSERT_TRUE(MotionScrPool.Create(128, "CMotScrMgr", kPoolBelow));
  game.objectSets.Init(&game);
  // The order gives the set numbers: "pc" becomes set 0 and "e0101" set 1, which the calls below
  // use.
  for (const char* name : {"pc", "e0101"}) {
    auto* file = static_cast<CMotionScr*>(MotionScrPool.Add(sizeof(CMotionScr), "CMotionScr"));
    ASSERT_NE(file, nullptr);
    // The record is cleared first so that the fields besides the name hold zeros.
    std::memset(file, 0, sizeof(*file));
    std::strcpy(file->name, name);
  }
  EXPECT_EQ(game.FindCharSet("e0101"), 1);
  EXPECT_EQ(game.FindCharSet("e010"), -1);
  const int32_t kind = game.objectSets.OpenObjectSet("e0101", "body");
  ASSERT_GE(kind, 0);
  // The kind is already open from the call before, so this adds a second reference to it and does
  // not make another one.
  EXPECT_EQ(game.CreateCharSetPart(1, "body"), kind) << "a held kind is shared";
  EXPECT_EQ(game.objectSets.GetObjectSet(kind)->refCount, 2);
  // With two sets loaded, -1 and 2 are the first numbers outside the range on either side.
  for (int32_t bad : {-1, 2}) {
    EXPECT_EQ(game.CreateCharSetPart(bad, "body"), -1);
    EXPECT_EQ(game.ReleaseCharSet(bad, kind), -1);
  }
  // The first release returns 1, as a reference is still left. The second returns 2, as it gives
  // up the last one and the entry's name is emptied.
  EXPECT_EQ(game.ReleaseCharSet(1, kind), 1);
  EXPECT_EQ(game.ReleaseCharSet(1, kind), 2);
  EXPECT_EQ(game.objectSets.GetObjectSet(kind)->kindName[0], '\0');
  MotionScrPool.Clear();

  // The name lies at the very start of the entry's parameters, which is why they can be written as
  // text here.
  std::strcpy(reinterpret_cast<char*>(game.partyChars.entries[4].params), "Shion");
  EXPECT_EQ(game.FindPartyCharByName("Shion"), 4);
  EXPECT_EQ(game.FindPartyCharByName("Shio"), -1);
}

// ---- system values ------------------------------------------------------------------------

TEST_F(GameServicesTest, SystemValues) {
  FakeChar& alive = Placed("alive");
  FakeChar& fallen = Placed("fallen");
  alive.status.hp = 1.0f;
  fallen.status.hp = 0.5f;
  game.partyChars.entries[1].character = &alive;
  game.partyChars.entries[3].character = &fallen;
  scene.ActiveParty[0] = 1;
  scene.ActiveParty[1] = 3;
  scene.ActiveParty[2] = 5;  // no character
  scene.PartyMoney = 1234;
  scene.scriptValue2 = 22;
  // 253 does not fit a signed byte and reads as 253 - 256 = -3, the value wanted at index 11.
  scene.BgmDuckState = 253;  // read as a signed byte
  game.flags.words[404] = 0x2;
  game.EventStateBits = 0x3;
  game.bgm.current_ = 17;
  const struct {
    int32_t index;
    int32_t want;
  } cases[] = {
      {0, 1234}, {1, 17},  {2, 22},  {10, 4}, {11, -3}, {13, -1}, {16, 1}, {18, 0}, {19, 1}, {20, 0},
      {21, 1},   {23, 1},  {22, 0},  {28, 1}, {29, 0},  {30, 0},  {31, 0}, {32, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Value(c.index).i, c.want) << "value " << c.index;
  // Value 32 was 1 in the table above and becomes 2 once this flag is set. It is also the last
  // index handled, so 33 and -1 leave the caller's value as it was.
  scene.scriptFlag32 = 1;
  EXPECT_EQ(Value(32).i, 2);
  EXPECT_EQ(Value(33).i, -777) << "past the table: unchanged";
  EXPECT_EQ(Value(-1).i, -777);

  // The held item: the area and shrink items count only while in effect.
  const struct {
    // Item 735 counts only with the area mark and 736 only with the shrink mark. With the other
    // item's mark they read as 0, which differs from the -1 of an empty hand; item 12 needs no
    // mark.
    int16_t item;
    int32_t areaMark, shrinkMark, want;
  } held[] = {{-1, 0, 0, -1}, {735, 0, 1, 0}, {735, 1, 0, 735}, {736, 1, 0, 0}, {736, 0, 1, 736}, {12, 0, 0, 12}};
  for (const auto& h : held) {
    scene.ActiveFieldItem = h.item;
    scene.areaItemMark = h.areaMark;
    scene.shrinkMark = h.shrinkMark;
    EXPECT_EQ(Value(3).i, h.want) << "item " << h.item;
  }
}

// Night runs from 20:00 to 4:00; the clock counts 900 a game hour from 8:00.
TEST_F(GameServicesTest, NightAndTheHour) {
  // The hour is 8 plus the clock divided by 900: -3690 gives 8 - 4.1 = 3.9, and 10800 gives 8 + 12
  // = 20. The two limits are treated differently: 20:00 is already night, while 4:00 no longer is.
  const struct {
    int32_t clock;
    float hour;
    int32_t night;
  } cases[] = {{-3690, 3.9f, 1}, {-3600, 4.0f, 0}, {10710, 19.9f, 0}, {10800, 20.0f, 1}, {0, 8.0f, 0}};
  for (const auto& c : cases) {
    game.flags.words[514] = static_cast<uint32_t>(c.clock);
    EXPECT_EQ(Value(14).i, c.night) << "clock " << c.clock;
    const ScriptValue hour = Value(15);
    // Value() hands in an integer, so this shows that the game changed the type of the value along
    // with its contents.
    EXPECT_TRUE(hour.isFloat);
    EXPECT_NEAR(hour.f, c.hour, 1e-4f);
  }
}

// Random members come from the runtime's generator, among the right ones.
TEST_F(GameServicesTest, RandomPartyMembers) {
  scene.ActiveParty[0] = 0;
  scene.ActiveParty[1] = 4;
  scene.ActiveParty[2] = -1;
  // A fixed seed makes the twenty draws the same in every run.
  crt::srand(5);
  for (int32_t k = 0; k < 20; ++k) {
    const int32_t any = Value(24).i;
    // The loop checks that each draw is a member of the party. It does not ask that both turn up.
    EXPECT_TRUE(any == 0 || any == 4) << any;
    EXPECT_EQ(Value(26).i, 4) << "member 0 does not count";
  }
  // Value 25 goes by partyFlags and not by ActiveParty, so it finds nobody here although two slots
  // are filled.
  EXPECT_EQ(Value(25).i, 0) << "nobody in the party";
  game.partyFlags[0] = 1;
  game.partyFlags[3] = 1;
  for (int32_t k = 0; k < 20; ++k) {
    const int32_t any = Value(25).i;
    EXPECT_TRUE(any == 0 || any == 3) << any;
    // Value 27 leaves out member 0 just as value 26 does, and of the two flagged members only 3
    // remains.
    EXPECT_EQ(Value(27).i, 3);
  }
}

// ---- background texture reads ------------------------------------------------------------

TEST_F(GameServicesTest, FinishedReadRequestsLeaveTheRegistry) {
  CGLOBAL& global = *GetGlobalObject();
  game.global = &global;
  ASSERT_NE(CreateAsyncMgr(128), nullptr);
  ReadRequest* idle = GetAsyncMgr()->Add();
  ReadRequest* finished = GetAsyncMgr()->Add();
  ASSERT_TRUE(idle != nullptr && finished != nullptr);
  // The finished request gets a real buffer so that the test can see it freed. The idle one never
  // has any.
  ASSERT_NE(finished->Alloc(16), nullptr);
  finished->status = kReadDone;
  finished->done = 1;
  // This frees the finished buffer and queues message 11 for both requests. They leave the
  // registry only when that message is handled.
  game.ProcessTexRequests();
  EXPECT_EQ(finished->buffer, nullptr) << "its buffer is freed";
  int32_t queued = 0;
  for (int32_t e = 0; e < kAtodeEntries; ++e) {
    // The entries of every slot are counted, so the test does not depend on which slot the message
    // was put in.
    for (int32_t slot = 0; slot < kAtodeSlots; ++slot) queued += global.atode_kinds[slot][e] == 11 ? 1 : 0;
  }
  EXPECT_EQ(queued, 2);
  // The game's message removes each once, however often it was queued.
  game.ProcessTexRequests();
  // The second pass may have queued the same requests again. Handling the message once for each
  // has to clear its other entries too, as they would otherwise still carry the address of a
  // request that has left the registry.
  for (ReadRequest* r : {idle, finished}) EngineMessageProc(11, reinterpret_cast<uintptr_t>(r));
  EXPECT_EQ(GetAsyncMgr()->count, 0u);
  for (int32_t slot = 0; slot < kAtodeSlots; ++slot)
    for (int32_t e = 0; e < kAtodeEntries; ++e) EXPECT_NE(global.atode_kinds[slot][e], 11u);
  FreeAsyncMgr();
}

// ---- model-draw hooks ------------------------------------------------------------------------

class MeshHookTest : public GameServicesTest {
protected:
  void SetUp() override {
    GameServicesTest::SetUp();
    kernel = std::make_unique<GraphicSystem>();
    // The game gets a bare pointer while the fixture keeps ownership, so the kernel must live as
    // long as hooks are called.
    game.kernel = kernel.get();
  }
  std::unique_ptr<GraphicSystem> kernel;
};

// Unless shadows are drawn for the mesh, the shadowed shader sets give way
// to their plain forms.
TEST_F(MeshHookTest, ShaderChoiceReplacesShadowedSets) {
  // Each pair is the shadowed set and its plain form. Some plain forms serve two sets: 17 and 64
  // both give way to 20, and 39 and 65 to 24.
  const int32_t swaps[][2] = {{9, 34},  {17, 20}, {64, 20}, {18, 21}, {19, 36}, {32, 22}, {33, 23}, {39, 24},
                              {65, 24}, {40, 25}, {41, 37}, {53, 26}, {54, 27}, {60, 28}, {61, 29}, {63, 30}};
  // Setting 0 replaces the sets even with bit 0x8000, while 1 and 2 keep them in pass 1 when that
  // bit is set. Setting 2 also keeps them in pass 0 without the bit, which setting 3 does not.
  const struct {
    uint8_t shadows;
    int32_t flags;
    int32_t pass;
    bool replaced;
  } modes[] = {
      {0, 0x8000, 1, true}, {1, 0, 1, true},      {1, 0x8000, 1, false}, {2, 0, 0, false},
      {2, 0, 1, true},      {2, 0x8000, 1, false}, {3, 0, 0, true},
  };
  for (const auto& m : modes) {
    GetSystemData().SetByte(28, m.shadows);
    for (const auto& s : swaps)
      EXPECT_EQ(MeshHookShaderChoice(s[0], m.flags, m.pass), m.replaced ? s[1] : s[0])
          << "set " << s[0] << " shadows " << int{m.shadows} << " flags " << m.flags << " pass " << m.pass;
    // Set 10 is in no pair, so it has to come back unchanged whatever the mode.
    EXPECT_EQ(MeshHookShaderChoice(10, m.flags, m.pass), 10);
  }
}

TEST_F(MeshHookTest, ShaderChoiceInTheSpecialModes) {
  // Each record is reset before its flags are set, so a set carries just the flags named here.
  ShaderSetRecord* sets = kernel->shader_sets;
  sets[40] = ShaderSetRecord{};                 // plain
  sets[41] = ShaderSetRecord{};
  sets[41].flag_b = 1;                          // takes the addend
  sets[42] = ShaderSetRecord{};
  sets[42].flag_c = 1;                          // depth offset
  sets[43] = ShaderSetRecord{};
  sets[43].flag_b = sets[43].flag_c = 1;
  sets[44] = ShaderSetRecord{};
  sets[44].flag_a = 1;                          // skinned
  sets[45] = ShaderSetRecord{};
  sets[45].flag_a = sets[45].flag_b = 1;
  sets[70] = ShaderSetRecord{};
  sets[70].flag_b = 1;
  GetSystemData().SetByte(28, 1);
  const int32_t shadowed = 0x8000;  // keeps the sets as asked

  scene.specialDrawModes[1] = 1;
  // The numbers add up from the flags: 11 for a plain set or 15 for a skinned one, plus 1 for
  // flag_b and 2 for flag_c. Set 43 has both and gives 11 + 1 + 2 = 14; set 45 gives 15 + 1 = 16.
  const int32_t second[][2] = {{40, 11}, {41, 12}, {42, 13}, {43, 14}, {44, 15}, {45, 16}};
  for (const auto& c : second) EXPECT_EQ(MeshHookShaderChoice(c[0], shadowed, 1), c[1]) << "set " << c[0];
  scene.specialDrawModes[0] = 1;
  // Both modes are on now. The second alone would give 15 for this set, so 57 shows which is
  // tested first.
  EXPECT_EQ(MeshHookShaderChoice(44, shadowed, 1), 57) << "the first mode wins";
  // Both modes are switched off again so that the calls below see the flat pass alone.
  scene.specialDrawModes[0] = scene.specialDrawModes[1] = 0;

  // The flat pass: 69 or 70 by the chosen set's second flag, unless bit 0x1.
  EXPECT_EQ(MeshHookShaderChoice(40, shadowed | 0x20000, 1), 70);
  EXPECT_EQ(MeshHookShaderChoice(41, shadowed | 0x20000, 1), 69);
  // 0x20001 is the flat-pass bit together with bit 0x1, which lets the chosen set through
  // unchanged.
  EXPECT_EQ(MeshHookShaderChoice(41, shadowed | 0x20001, 1), 41);
  // Without bit 0x8000 set 9 first becomes 34. The second flag of 34 is clear, so the answer is 70
  // and not 69.
  EXPECT_EQ(MeshHookShaderChoice(9, 0x20000, 1), 70) << "tested on the replacement, set 34";
  game.gameMain = nullptr;
  EXPECT_EQ(MeshHookShaderChoice(44, shadowed, 1), 44) << "no special mode without a scene";
}

// The identity view down +z, near 1 and far 100.
MeshCullView FrontView(int32_t mode) { return FrustumCullView(mode, 1.0f, 100.0f); }

TEST_F(MeshHookTest, CullingByModeDepthAndPlanes) {
  const MeshCullObject map{0, 0};
  const MeshCullObject character{1, 0};
  const MeshCullObject pinned{1, 1};
  // At depth -50 with radius 1 this sphere is far outside the range, so wherever it is drawn, the
  // mode or the pin must have let it through.
  const Vec4 behind{0.0f, 0.0f, -50.0f, 1.0f};
  // The radius is counted at each limit. At depth 0.5 a radius of 0.4 reaches 0.9, short of the
  // near limit 1, while 0.6 reaches 1.1. At depth 101 a radius of 0.9 comes back to 100.1, beyond
  // the far limit 100, while 1.1 reaches 99.9. The sphere at x -12 lies more than 1 but less than
  // 2 outside its side plane.
  const struct {
    int32_t mode;
    const MeshCullObject* object;
    Vec4 sphere;
    int32_t want;
  } cases[] = {
      // Mode 1 always draws map pieces, mode 2 characters, other modes everything.
      {1, &map, behind, 1},
      {2, &character, behind, 1},
      {0, &character, behind, 1},
      {3, &map, behind, 1},
      {1, &character, behind, 0},
      {2, &map, behind, 0},
      {1, &pinned, behind, 1},
      // Depth range, the radius counted.
      {1, &character, {0.0f, 0.0f, 0.5f, 0.4f}, 0},
      {1, &character, {0.0f, 0.0f, 0.5f, 0.6f}, 1},
      {1, &character, {0.0f, 0.0f, 101.0f, 0.9f}, 0},
      {1, &character, {0.0f, 0.0f, 101.0f, 1.1f}, 1},
      // Side planes, the radius counted.
      {1, &character, {0.0f, 0.0f, 10.0f, 0.0f}, 1},
      {1, &character, {-12.0f, 0.0f, 10.0f, 1.0f}, 0},
      {1, &character, {-12.0f, 0.0f, 10.0f, 2.0f}, 1},
      {1, &character, {0.0f, 12.0f, 10.0f, 1.0f}, 0},
      {1, &character, {0.0f, -12.0f, 10.0f, 1.0f}, 0},
      {1, &character, {12.0f, 0.0f, 10.0f, 1.0f}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MeshHookCull(c.sphere, *c.object, FrontView(c.mode), &scene), c.want)
        << "mode " << c.mode << " kind " << c.object->kind << " at " << c.sphere.x << "," << c.sphere.y << ","
        << c.sphere.z << " r " << c.sphere.w;
  }
}

// In the second special mode a character near the eye in depth but far from
// it across is skipped (range 135 for the first view-range setting).
TEST_F(MeshHookTest, TheSecondSpecialModeCullsFarCharacters) {
  const MeshCullObject character{1, 0};
  MeshCullView view = FrontView(1);
  // A plane that looks only at depth passes each of the spheres below, as they all lie in front of
  // the eye. What is culled here is then culled by distance.
  for (Vec4& plane : view.planes) plane = Vec4{0.0f, 0.0f, 1.0f, 0.0f};  // no side limits
  const Vec4 farAcross{100.0f, 40.0f, 20.0f, 1.0f};  // |dx| + |dy| = 140
  const Vec4 nearAcross{100.0f, 30.0f, 20.0f, 1.0f};  // 130
  // Across, this is as far as farAcross, 100 + 40 = 140, so only its greater depth can keep it
  // drawn.
  const Vec4 deep{100.0f, 40.0f, 40.0f, 1.0f};       // 40 from the eye in depth
  // The same sphere is drawn before the mode is switched on, which ties the 0 that follows to the
  // mode.
  EXPECT_EQ(MeshHookCull(farAcross, character, view, &scene), 1);
  scene.specialDrawModes[1] = 1;
  EXPECT_EQ(MeshHookCull(farAcross, character, view, &scene), 0);
  EXPECT_EQ(MeshHookCull(nearAcross, character, view, &scene), 1);
  EXPECT_EQ(MeshHookCull(deep, character, view, &scene), 1);
  const MeshCullObject pinned{1, 1};
  // The pin outranks the special mode, just as it outranks the depth range and the planes.
  EXPECT_EQ(MeshHookCull(farAcross, pinned, view, &scene), 1);
  EXPECT_EQ(MeshHookCull(farAcross, character, view, nullptr), 1) << "no special mode outside play";
  // Through the slot: no object or view draws everything.
  MeshHookContext context{&game, nullptr, nullptr};
  EXPECT_EQ(MeshHookCullSlot(&farAcross, nullptr, &context), 1);
  // With the object and the view filled in, the slot gives the same 0 as the direct call. The
  // scene now comes from the game in the context, and its second mode is still on.
  context = {&game, &character, &view};
  EXPECT_EQ(MeshHookCullSlot(&farAcross, nullptr, &context), 0);
}

}  // namespace
