// Two bosses and their minions under kind names from the input: the
// minions find their bosses and register by the digits of their own kind
// names, everybody thinks and plans for a few ticks, then the minions and
// the bosses die and their death steps run. No table write may leave its
// table and no count may fall below zero.
//
// Input: eight kind names of 8 bytes each (a name ends at its first 0 or
// after 7 bytes) for, in order, the two bosses, a pillar, a floater, two
// guards and two fighters; then a byte for the difficulty, one for the
// process value the motions report and one for the seed; missing bytes 0.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "actor/object_factory.h"
#include "actor/player.h"
#include "enemy/monster_classes.h"
#include "fuzz/harness.h"
#include "fuzz/monster_world.h"
#include "game/scene/game.h"
#include "platform/crt.h"

namespace {

constexpr size_t kNameBytes = 8;
constexpr int32_t kObjects = 8;
constexpr size_t kInputBytes = kNameBytes * kObjects + 3;
constexpr int32_t kTicks = 24;
constexpr int32_t kDeathTicks = 8;
const uint32_t kNumbers[kObjects] = {0x84, 0x8c, 0x56, 0x57, 0x7d, 0x7f, 0xa2, 0xa2};

FuzzMonsterWorld g_world;

std::vector<uint8_t> Input(std::initializer_list<const char*> names, uint8_t difficulty, uint8_t process,
                           uint8_t seed) {
  std::vector<uint8_t> bytes;
  for (const char* n : names) {
    char slot[kNameBytes] = {};
    std::strncpy(slot, n, kNameBytes - 1);
    bytes.insert(bytes.end(), slot, slot + kNameBytes);
  }
  bytes.push_back(difficulty);
  bytes.push_back(process);
  bytes.push_back(seed);
  return bytes;
}

void CheckCounts(const CMonsB003* b3, const CMonsB007* b7) {
  FuzzCheck(b3->revivedCount >= 0 && b3->revivedCount <= CMonsB003::kFloaters, "revived count out of range");
  FuzzCheck(b7->e7009Count >= 0, "fighter count below zero");
  FuzzCheck(b7->fallenCount >= 0 && b7->fallenCount <= 3, "fallen count out of range");
  FuzzCheck(b7->fallenHandled <= b7->fallenCount, "more falls answered than recorded");
  FuzzCheck((b7->fallenMask & ~0xFu) == 0, "fallen mask beyond its bits");
}

}  // namespace

void FuzzSetUp() { g_world = FuzzMonsterWorld::SetUp(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(Input({"b003", "b007", "e5320_1", "e5321_1", "0_e700x", "2_e700x", "e1009", "e3009"}, 2, 1, 7));
  // Bad digits and digit 0 for the fighters, both bosses missing.
  seeds.Add(Input({"b00x", "", "e5320", "e5321_9", "9_e700x", "/", "e0009", "e"}, 4, 21, 3));
  // The same guard twice and a fighter on the live count's digit.
  seeds.Add(Input({"b003", "b007", "e5320_7", "e5321_5", "1_e700x", "1_e700x", "e0009", "e2009"}, 1, 13, 200));
}

void FuzzInput(const uint8_t* data, size_t size) {
  uint8_t bytes[kInputBytes] = {};
  if (size != 0) std::memcpy(bytes, data, size < kInputBytes ? size : kInputBytes);
  const uint8_t* tail = bytes + kNameBytes * kObjects;
  g_world.game->flags.words[kDifficultyFlag] = tail[0] & 0x7u;
  crt::srand(tail[2]);

  auto* leader = new CPlayer;
  leader->kind = 1;
  leader->motion.position = Vec4{3.0f, 11.0f, 0.0f, 1.0f};
  leader->status.hp = leader->status.maxHp = 100.0f;
  g_world.game->ControlledCharacter = leader;

  CMonster* objects[kObjects] = {};
  for (int32_t i = 0; i < kObjects; ++i) {
    auto* m = dynamic_cast<CMonster*>(ObjectFactory(kMonsterCodeBase + kNumbers[i]));
    FuzzCheck(m != nullptr, "the factory made no monster");
    m->Init();
    m->kind = 4;
    m->typeCode = static_cast<int32_t>(kMonsterCodeBase + kNumbers[i]);
    const Vec4 at{static_cast<float>(i), 2.0f * static_cast<float>(i), 0.0f, 1.0f};
    m->SetPosV(&at);
    m->status.hp = m->status.maxHp = 100.0f;
    m->timeScale = m->timeScale2 = 1.0f;
    char name[kNameBytes] = {};
    std::memcpy(name, bytes + kNameBytes * i, kNameBytes - 1);
    m->SetTypeName(name);
    objects[i] = m;
  }
  for (CMonster* m : objects) m->AISetup();
  auto* b3 = static_cast<CMonsB003*>(objects[0]);
  auto* b7 = static_cast<CMonsB007*>(objects[1]);
  for (int32_t tick = 0; tick < kTicks; ++tick) {
    for (CMonster* m : objects) {
      m->layers[0].label = tail[1];
      m->Think();
      m->PlanActions();
      m->ClearActions();
    }
    CheckCounts(b3, b7);
  }
  // Minions first, then the bosses; every death step a few ticks.
  for (int32_t i = kObjects - 1; i >= 0; --i) {
    CMonster* m = objects[i];
    m->status.hp = 0.0f;
    for (int32_t tick = 0; tick < kDeathTicks; ++tick) {
      m->motion.deathTimer = static_cast<float>(tick);
      m->motion.deathFade = tick < kDeathTicks / 2 ? 1.0f : 0.0f;
      m->ProcessDeath(0);
      CheckCounts(b3, b7);
    }
  }
  g_world.DrainDrops();
  // The bosses' special camera ends with the input.
  g_world.scene->camera.ClearSpecialMode();
  g_world.game->currentBoss = nullptr;
  g_world.game->ControlledCharacter = nullptr;
  for (CMonster* m : objects) delete m;
  delete leader;
}
