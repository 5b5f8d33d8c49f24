// A monster kind's death values from the input: its five item-drop entries,
// its downed-body values and downed-hit range, its money value and the
// state bits that keep it dead. The monster dies and its death step runs
// through the whole timeline: the rewards, the downed body, the wait and
// the return home, or as long as a kept-dead monster would lie.
//
// Input, little-endian, missing bytes 0: five drop entries of four i16
// (kind, chance, maximum, minimum); two i32 downed-body enable values; the
// i32 minimum and maximum of the downed hits; the i32 money value; a byte
// whose bit 0 sets the monster's state bit 0x200 and bit 1 the game's
// state bit 0x1; a byte for the money bonus of the striking member.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/player.h"
#include "core/memory/mem_alloc.h"
#include "enemy/core/monster.h"
#include "fuzz/harness.h"
#include "fuzz/monster_world.h"
#include "game/maps/spawn_object.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

constexpr size_t kDropBytes = kItemDrops * 8;
constexpr size_t kInputBytes = kDropBytes + 4 * 4 + 4 + 2;
// The longest timeline: a downed body of 1200 ticks, then the wait of
// 3850 and the fade-in, with room to spare.
constexpr int32_t kTicks = 5600;

FuzzMonsterWorld g_world;
CGame* g_game = nullptr;
GameMain* g_scene = nullptr;
CGLOBAL* g_global = nullptr;

class Reader {
public:
  Reader(const uint8_t* data, size_t size) {
    if (size != 0) std::memcpy(bytes_, data, size < kInputBytes ? size : kInputBytes);
  }
  int16_t I16() {
    const auto v = static_cast<uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return static_cast<int16_t>(v);
  }
  int32_t I32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(bytes_[at_ + k]) << (8 * k);
    at_ += 4;
    return static_cast<int32_t>(v);
  }
  uint8_t U8() { return bytes_[at_++]; }

private:
  uint8_t bytes_[kInputBytes] = {};
  size_t at_ = 0;
};

std::vector<uint8_t> Input(std::initializer_list<int16_t> drops, std::initializer_list<int32_t> words, uint8_t bits,
                           uint8_t bonus) {
  std::vector<uint8_t> bytes;
  for (int16_t v : drops) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  bytes.resize(kDropBytes, 0);
  for (int32_t v : words)
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
  bytes.push_back(bits);
  bytes.push_back(bonus);
  return bytes;
}

}  // namespace

void FuzzSetUp() {
  g_world = FuzzMonsterWorld::SetUp();
  g_global = g_world.global;
  g_game = g_world.game;
  g_scene = g_world.scene;
}

void FuzzSeeds(FuzzSeedList& seeds) {
  // Plain drops, money and a downed body.
  seeds.Add(Input({700, 50, 3, 1, 701, 100, 1, 1}, {1, 0, 2, 4, 300}, 0, 10));
  // Ranges upside down and negative; a huge money value; kept dead.
  seeds.Add(Input({700, 100, 1, 5, 701, 100, -4, -9, 702, -1, 3, 3}, {0, 5, 9, 2, 0x7fffffff}, 3, 0x80));
  // The extremes of every field.
  seeds.Add(Input({-32768, 32767, 32767, -32768, 32767, 100, 32767, 32767}, {-1, -1, INT32_MIN, INT32_MAX, -7},
                  2, 0x7f));
}

void FuzzInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  crt::srand(static_cast<uint32_t>(size));

  auto* striker = new CPlayer;
  striker->kind = 1;
  MemberBlock block{};
  striker->memberBlock = &block;

  auto* m = new CMonsSAI;
  FuzzCheck(m != nullptr && striker != nullptr, "no room for the objects");
  m->Init();
  m->kind = 4;
  m->homePoint = Vec4{4, 5, 0, 1};
  m->status.maxHp = 100.0f;
  m->status.hp = 0.0f;
  m->timeScale = m->timeScale2 = 1.0f;
  m->motion.speedFactor = 1.0f;
  m->lastHpSource = striker;
  for (ItemDrop& d : m->drops) {
    d.kind = in.I16();
    d.chance = in.I16();
    d.maximum = in.I16();
    d.minimum = in.I16();
  }
  for (int32_t i = 0; i < 2; ++i) m->statusWork[i] = static_cast<uint32_t>(in.I32());
  m->statusWork[3] = static_cast<uint32_t>(in.I32());
  m->statusWork[4] = static_cast<uint32_t>(in.I32());
  m->status.money = static_cast<float>(in.I32());
  const uint8_t bits = in.U8();
  block.equipEffects[kEffectMoneyBonus] = static_cast<int8_t>(in.U8());
  if ((bits & 1) != 0) m->motion.stateBits |= 0x200;
  g_game->EventStateBits = (bits & 2) != 0 ? 0x1 : 0;

  for (int32_t tick = 0; tick < kTicks && m->status.hp < 1.0f; ++tick) {
    m->ProcessDeath(0);
    g_world.DrainDrops();
    FuzzCheck(m->motion.deathTimer <= 4071.0f + 1.0f, "the death timer ran past the return");
  }
  const bool keptDead = (bits & 3) != 0;
  FuzzCheck(keptDead || m->status.hp >= 1.0f, "an ordinary monster did not come back");
  FuzzCheck(!keptDead || m->status.hp < 1.0f, "a monster kept dead came back");

  delete m;
  delete striker;
  g_world.DrainDrops();
}
