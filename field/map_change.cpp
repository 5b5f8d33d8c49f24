// The game scene's restores around a map's lifetime: the map change that
// brings back a loaded save, the retry checkpoint or the state before a
// memory battle and loads the saved map, and the start of a new game that
// takes over a cleared game.
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/memory/mem_alloc.h"
#include "core/save/save_slot.h"
#include "effect/bounce_text.h"
#include "effect/efx_cont.h"
#include "effect/efx_library.h"
#include "effect/notice_popup.h"
#include "effect/ripple.h"
#include "effect/scene_fade.h"
#include "field/event_box.h"
#include "field/map_load.h"
#include "field/map_model.h"
#include "menu/memory_battle.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/global.h"
#include "shell/pad_button_map.h"
#include "shell/paths.h"
#include "shell/save_requests.h"
#include "shell/save_snapshot.h"
#include "sound/sound_resources.h"
#include "ui/window_pool.h"

namespace {

enum : uint32_t {
  kFlagReload = 405,
  kFlagMemoryBattle = 521,
  kFlagSettled = 530,
  kFlagFromFirstSnapshot = 541,
};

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

// The settings' button assignment and the pad's shown order after it.
void ApplyButtonSettings(CGame& game) {
  ApplyStoredButtonAssigns(&game.buttonAssign);
  if (game.global != nullptr) BuildPadButtonMap(game.buttonAssign, game.global->text.pad_button_order);
}

CCharMgr* SlotChar(const GameMain& scene, int32_t slot) {
  const int32_t member = scene.activeParty[slot];
  if (member < 0 || member >= kPartyMemberCount) return nullptr;
  return scene.game->partyChars.entries[member].character;
}

// The map's own state goes before the saved one comes back.
void ClearMapState(GameMain& scene) {
  CGame& g = *scene.game;
  if (g.kernel != nullptr) g.kernel->FlushCues();
  scene.scriptRequests.ClearEventQueue();
  g.scriptThreads.StopAll();
  EfxResetAll(&g.efx);
  scene.ClearScreenFade();
  scene.camera.ResetZoom();
  scene.camera.nearPlane = 0.5f;
  scene.camera.farPlane = 600.0f;
  scene.camera.SetPreset(-1, 0.0f, 0.0f, kEntryPitch, 0.0f, 0, nullptr, nullptr);
  PopupQueueFreeAll();
  RippleFreeAll();
  EfxContFreeAll();
  PSEContFreeAll();
  ClearBounceText();
  EventStillRelease(&scene.eventStill);
  scene.camera.ResetTilt();
  // No window survives a map change.
  WindowDestroyAll();
  if (scene.mapRecord.models[0] != nullptr) ReleaseMapModel(&scene, scene.mapRecord.name);
  if (scene.argData.loadState >= 0) scene.argData.Release();
  for (uint32_t id = 0; id <= kLastMapFlag; ++id) g.flags.words[id] = 0;
  ReleaseCountedTable(scene.entryPoints);
  ReleaseCountedTable(scene.evBox);
}

// After the saved map is there: each slot's character where it stood, a
// party with nobody standing gets its leader up, the leader on the ground,
// then the camera from its record.
void Settle(GameMain& scene, const SaveImageHeld& held, const int32_t slotsBefore[kActivePartySlots]) {
  CGame& g = *scene.game;
  for (int32_t s = 0; s < kActivePartySlots; ++s) {
    CCharMgr* c = SlotChar(scene, s);
    if (c == nullptr) continue;
    const float* at = held.slotPositions[s];
    const Vec4 position{at[0], at[1], at[2], at[3]};
    c->SetPosV(&position);
    if (CPlayer* p = AsPlayer(c)) p->ResetFollowPoint();
  }
  scene.ResetPartyPositions(0);
  scene.ApplyPartyStatus(1);
  // After the stored values: a party that is all down keeps its leader up.
  bool standing = false;
  for (int32_t s = 0; s < kActivePartySlots; ++s)
    if (const CCharMgr* c = SlotChar(scene, s); c != nullptr && c->status.hp >= 1.0f) standing = true;
  CCharMgr* leader = g.controlledChar;
  if (!standing && leader != nullptr) {
    leader->status.hp = 1.0f;
    leader->ChangeAnimationByName("ANI_WAIT", -1, 1);
  }
  if (std::memcmp(slotsBefore, scene.activeParty, sizeof scene.activeParty) != 0) scene.ResetPartyPositions(0);
  if (leader != nullptr) {
    leader->CheckEntryPoints(0, 0, nullptr, 0);
    Vec4 start = *leader->GetPos();
    const Vec4 drop{0.0f, 0.0f, -1.5f, 0.0f};
    Vec4 hit{};
    if (scene.TestMapCollision(&start, &drop, &hit, nullptr, 3, nullptr) != 0) {
      start = Vec4{hit.x, hit.y, hit.z, start.w};
      leader->SetPosV(&start);
    }
  }
  scene.camera.StartMap(held.camera);
}

}  // namespace

int32_t GameMain::ChangeMap(int32_t source) {
  CGame& g = *game;
  ClearMapState(*this);

  const uint8_t* image = nullptr;
  const uint8_t* checkpoint = nullptr;
  if (source == 1) {
    image = checkpointImage;
  } else if (source == 2) {
    image = memoryBattleBlock;
    checkpoint = memoryBattleBlock + kSaveImageHalfBytes;
  } else {
    image = g.loadBuffer;
    if (image != nullptr) checkpoint = image + kSaveImageHalfBytes;
    ClearMemoryBattle();
  }

  // The slots as they were, to line the party up again when the save
  // changed them.
  int32_t slotsBefore[kActivePartySlots];
  std::memcpy(slotsBefore, activeParty, sizeof slotsBefore);
  SaveImageHeld held{};
  const int32_t restored = ReadSaveImage(*this, image, checkpoint, &held);
  if (restored != 0 && IsMemoryBattle() == 0) ApplySoundVolumes(g.bgm, g.soundTable, g.envSe);
  ApplyButtonSettings(g);
  if (source == 1) g.flags.words[kFlagFromFirstSnapshot] = 1;
  SceneFadeIn(&g.sceneFade, 0, 10);

  // The loaded block has served; one a request still reads into stays for
  // the per-frame step to give back.
  if (g.loadBuffer != nullptr && GetSaveOperation() == kSaveOpNone) {
    MemFree(g.loadBuffer);
    g.loadBuffer = nullptr;
  }
  ApplyStoredStatus(*this, true);
  // The reload asked for is done.
  g.flags.words[kFlagReload] = 0;

  // The saved map; a path that names nothing leaves it empty.
  char path[kPathChars];
  StrCopyTrunc(path, GetPathRing().MakeDataPath(argPath), sizeof path);
  LoadMap(this, path, 1);
  GameFieldStep(0);
  if (restored != 0) Settle(*this, held, slotsBefore);

  g.flags.words[kFlagSettled] = 3;
  // A reloaded scene starts outside the game over.
  gameOverState = 0;
  if (g.flags.words[kFlagMemoryBattle] != 0 && source == 2) {
    OpenMenuWindow("MEMORYMENU", 0.0f, 0.0f, 0, nullptr, 0);
    menuOpen = 2;
  }
  return 1;
}

int32_t GameMain::ApplySaveSnapshot() {
  CGame& g = *game;
  if (ReadCarryOverImage(*this, g.carryOver) != 0) ApplySoundVolumes(g.bgm, g.soundTable, g.envSe);
  ApplyButtonSettings(g);
  ApplyStoredStatus(*this, false);
  if (g.carryOver != nullptr) {
    MemFree(g.carryOver);
    g.carryOver = nullptr;
  }
  return 1;
}
