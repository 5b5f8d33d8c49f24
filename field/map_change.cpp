// The game scene's restores around a map's lifetime: the map change that
// brings back a loaded save, the retry checkpoint or the state before a
// memory battle, and the start of a new game that takes over a cleared
// game. So far the work-area side: the map itself is not loaded here, and
// the party characters that exist take their stored state at once.
#include "field/map_change.h"

#include <cstring>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "core/save/save_slot.h"
#include "menu/memory_battle.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/save_requests.h"
#include "shell/save_snapshot.h"
#include "shell/stand_in_calls.h"
#include "ui/window_pool.h"

namespace {

// Each party character takes its stored status and bonus blocks and its
// stored ailments; a fallen one lies still.
void ApplyStoredStatus(GameMain& scene, bool withAilments) {
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    CCharMgr* c = scene.game->partyChars.entries[m].character;
    if (c == nullptr) continue;
    std::memcpy(&c->status, &scene.levelRecords[m], sizeof scene.levelRecords[m]);
    std::memcpy(c->status.bonus, scene.statusBonus[m], sizeof scene.statusBonus[m]);
    if (withAilments) std::memcpy(&c->motion.ailments, scene.members[m].ailments, sizeof scene.members[m].ailments);
    if (c->status.hp < 1.0f) c->ChangeAnimationByName("ANI_DEAD2", -1, 1);
  }
}

}  // namespace

int32_t ChangeMapResult = 1;
void (*ChangeMapRestore)(GameMain*, int32_t) = nullptr;

int32_t GameMain::ChangeMap(int32_t source) {
  NoteStandInCall("ChangeMap", static_cast<float>(source));
  // No window survives a map change.
  WindowDestroyAll();
  // Until maps load here, a test can have the load fail.
  if (ChangeMapResult == 0) return 0;
  const uint8_t* image = nullptr;
  const uint8_t* checkpoint = nullptr;
  if (source == 1) {
    image = checkpointImage;
  } else if (source == 2) {
    image = memoryBattleBlock;
    checkpoint = memoryBattleBlock + kSaveImageHalfBytes;
  } else {
    image = game->loadBuffer;
    if (image != nullptr) checkpoint = image + kSaveImageHalfBytes;
    ClearMemoryBattle();
  }

  SaveImageHeld held{};
  const int32_t restored = ReadSaveImage(*this, image, checkpoint, &held);
  if (source == 1) game->flags.words[kRetryMarkFlag] = 1;
  ApplyStoredStatus(*this, true);

  // What waits for the map: each slot's character at its place, then the
  // camera from its record.
  if (restored != 0) {
    for (int32_t s = 0; s < kActivePartySlots; ++s) {
      const int32_t member = activeParty[s];
      CCharMgr* c = member >= 0 ? game->partyChars.entries[member].character : nullptr;
      if (c == nullptr) continue;
      const float* at = held.slotPositions[s];
      const Vec4 position{at[0], at[1], at[2], at[3]};
      c->SetPosV(&position);
    }
    camera.StartMap(held.camera);
  }

  // The loaded block has served; one a request still reads into stays for
  // the per-frame step to give back.
  if (game->loadBuffer != nullptr && GetSaveOperation() == kSaveOpNone) {
    MemFree(game->loadBuffer);
    game->loadBuffer = nullptr;
  }
  // A reloaded scene starts outside the game over.
  gameOverState = 0;
  if (ChangeMapRestore != nullptr) ChangeMapRestore(this, source);
  return ChangeMapResult;
}

int32_t GameMain::ApplySaveSnapshot() {
  ReadCarryOverImage(*this, game->carryOver);
  ApplyStoredStatus(*this, false);
  if (game->carryOver != nullptr) {
    MemFree(game->carryOver);
    game->carryOver = nullptr;
  }
  return 1;
}
