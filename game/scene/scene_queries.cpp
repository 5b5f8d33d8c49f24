// The game scene's small queries: the camera mode, characters by name, the
// work bits and the day hour.
#include "game/scene/scene_queries.h"

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/system_data.h"
#include "model/model_node.h"

namespace {

constexpr uint32_t kFlagWorkBitsLow = 401;
constexpr uint32_t kFlagWorkBitsHigh = 402;
constexpr uint32_t kFlagPartyRefresh = 409;
constexpr uint32_t kFlagCameraLock = 411;
// Each flag word carries 31 work bits and leaves its top bit out, so two words hold ids 0 to 61.
constexpr uint32_t kWorkBitsPerFlag = 31;
constexpr uint32_t kLastWorkBit = 61;

}  // namespace

int32_t GetCameraMode() {
  const int32_t setting = GetSystemData().Byte(kSysCameraMode);
  const GameMain* scene = GetGameMain();
  const CGame* game = GetGame();
  // Without a scene, -1 stands for no forced mode; values outside 0 to 2 fall through to the
  // focus.
  const int8_t forced = scene != nullptr ? scene->camera.forcedType : -1;
  if (forced >= 0 && forced <= 2) return forced;
  if (scene != nullptr) {
    if (const ModelNode* focus = scene->camera.GetFocusObject()) {
      // The order of the tests is their priority: a focus with both 0x2 and 0x8 set gives 2.
      if ((focus->m_camflags2 & 0x2) != 0) return 2;
      if ((focus->m_camflags2 & 0x8) != 0) return 1;
      if ((focus->m_camflags2 & 0x800000) != 0) return 0;
    }
  }
  if (game != nullptr && (game->currentBoss != nullptr || game->flags.words[kFlagPartyRefresh] != 0 ||
                          game->flags.words[kFlagCameraLock] != 0))
    return 0;
  return setting;
}

CCharMgr* GameMain::FindCharByName(const char* name, CCharMgr* self) {
  return game != nullptr ? game->FindChar(name, self, 0) : nullptr;
}

// A negative id becomes a huge unsigned value, so the upper bound rejects it too. Id 40 reads bit
// 9 of flag 402.
int32_t GameMain::TestWorkBit(int32_t id) const {
  const auto bit = static_cast<uint32_t>(id);
  if (game == nullptr || bit > kLastWorkBit) return 0;
  const uint32_t word = game->flags.words[bit < kWorkBitsPerFlag ? kFlagWorkBitsLow : kFlagWorkBitsHigh];
  return static_cast<int32_t>((word >> (bit % kWorkBitsPerFlag)) & 1u);
}

float CachedDayHour(CGame& game, GameMain& scene) {
  const auto clock = static_cast<int32_t>(game.flags.words[kClockFlag]);
  // Tests for any difference, so a clock set back also refreshes the hour. Hour and clock must be
  // stored together, or a stale hour would pass as current.
  if (clock != scene.hourClock) {
    scene.hourCache = ::GetDayHour(game);
    scene.hourClock = clock;
  }
  return scene.hourCache;
}

float GameMain::GetDayHour() { return game != nullptr ? CachedDayHour(*game, *this) : 0.0f; }
