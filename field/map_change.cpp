// The game scene's restores around a map's lifetime: the map change that
// brings back a loaded save, the retry checkpoint or the state before a
// memory battle and loads the saved map, and the start of a new game that
// takes over a cleared game.
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/map_objects.h"
#include "actor/member_level.h"
#include "actor/player.h"
#include "core/memory/mem_alloc.h"
#include "core/save/save_slot.h"
#include "effect/efx_library.h"
#include "effect/notice_popup.h"
#include "effect/scene_fade.h"
#include "field/event_box.h"
#include "field/group_obj.h"
#include "field/map_load.h"
#include "field/map_model.h"
#include "field/map_release.h"
#include "menu/memory_battle.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "shell/pad_button_map.h"
#include "game/scene/play_services.h"
#include "shell/paths.h"
#include "game/saves/save_requests.h"
#include "game/saves/save_snapshot.h"
#include "game/scene/sound_resources.h"
#include "ui/portrait.h"

namespace {

enum : uint32_t {
  kFlagReload = 405,
  kFlagMemoryBattle = 521,
  kFlagSettled = 530,
  kFlagFromFirstSnapshot = 541,
};

using AilmentRecords = uint8_t[kPartyMemberCount][kAilmentBytes];

// Each party character takes its stored status and bonus blocks and, when
// given, the ailment records kept from the restored image (into its member
// block too); a fallen one lies still.
void ApplyStoredStatus(GameMain& scene, const AilmentRecords* ailments) {
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    CCharMgr* c = scene.game->partyChars.entries[m].character;
    if (c == nullptr) continue;
    std::memcpy(&c->status, &scene.MemberStatusStore.levelRecords[m], sizeof scene.MemberStatusStore.levelRecords[m]);
    std::memcpy(c->status.bonus, scene.MemberStatusStore.statusBonus[m], sizeof scene.MemberStatusStore.statusBonus[m]);
    if (ailments != nullptr) {
      static_assert(sizeof c->motion.ailments == kAilmentBytes);
      std::memcpy(&c->motion.ailments, (*ailments)[m], kAilmentBytes);
      std::memcpy(scene.members[m].ailments, (*ailments)[m], kAilmentBytes);
    }
    if (c->status.hp < 1.0f) c->ChangeAnimationByName("ANI_DEAD2", -1, 1);
  }
}

// The party's characters made again from the restored member state. Making
// them stores their fresh state over the member entries: those are kept
// aside and put back, and each member's level values are worked out again
// with its HP and EXP as restored.
void RebuildParty(GameMain& scene) {
  LevelRecord kept[kPartyMemberCount];
  std::memcpy(kept, scene.MemberStatusStore.levelRecords, sizeof kept);
  scene.LoadPartyCharacter(-1, 0);
  std::memcpy(scene.MemberStatusStore.levelRecords, kept, sizeof kept);
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    LevelRecord& record = scene.MemberStatusStore.levelRecords[m];
    const int32_t level = record.level;
    record.level = 0;  // the same level would change nothing
    scene.SetMemberLevel(&record, m, level);
    record.hp = kept[m].hp;
    record.experience = kept[m].experience;
  }
}

// The settings' button assignment and the pad's shown order after it.
void ApplyButtonSettings(CGame& game) {
  ApplyStoredButtonAssigns(&game.buttonAssign);
  if (game.global != nullptr) BuildPadButtonMap(game.buttonAssign, game.global->text.pad_button_order);
}

CCharMgr* SlotChar(const GameMain& scene, int32_t slot) {
  const int32_t member = scene.ActiveParty[slot];
  if (member < 0 || member >= kPartyMemberCount) return nullptr;
  return scene.game->partyChars.entries[member].character;
}

// The map's own state goes before the saved one comes back.
void ClearMapState(GameMain& scene) {
  CGame& g = *scene.game;
  if (g.kernel != nullptr) g.kernel->FlushCues();
  g.EventStateBits = 0;
  StopMapEvents(scene);
  EfxResetAll(&g.efx);
  scene.ClearScreenFade();
  scene.camera.ResetZoom();
  scene.camera.current.nearZ = 0.5f;
  scene.camera.current.farZ = 600.0f;
  scene.camera.SetPreset(-1, 0.0f, 0.0f, kEntryPitch, 0.0f, 0, nullptr, nullptr);
  PopupQueueFreeAll();
  // No window, balloon, prompt or gauge survives a map change.
  ClearMapDisplays(scene);
  scene.camera.ResetTilt();
  PortraitReleaseAll(&g.portraits);
  if (scene.mapRecord.models[0] != nullptr) ReleaseMapModel(&scene, scene.mapRecord.name);
  // The party goes with the map's objects: it is made again from the
  // restored state.
  DeleteAllMapObjects();
  if (scene.argData.loadState >= 0) scene.argData.Release();
  // What the objects gave back goes, then every texture no level keeps: the
  // party's too, which is made again.
  if (g.global != nullptr) g.global->AtodeFlush(1);
  if (g.texMgr != nullptr) g.texMgr->ReleaseLevel(1);
  for (uint32_t id = 0; id <= kLastMapFlag; ++id) g.flags.words[id] = 0;
  ReleaseCountedTable(scene.entryPoints);
  ReleaseCountedTable(scene.evBox);
  if (g.global != nullptr) g.global->AtodeFlush(1);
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
    // Solid props standing where the member is put back are cut, without
    // effects; the facing angle serves as the widening.
    GroupObjDamage(c->GetPos(), c->motion.yaw, 0, 1, 1);
  }
  scene.ResetPartyPositions(0);
  scene.ApplyPartyStatus(1);
  // After the stored values: a party that is all down keeps its leader up.
  bool standing = false;
  for (int32_t s = 0; s < kActivePartySlots; ++s)
    if (const CCharMgr* c = SlotChar(scene, s); c != nullptr && c->status.hp >= 1.0f) standing = true;
  CCharMgr* leader = g.ControlledCharacter;
  if (!standing && leader != nullptr) {
    leader->status.hp = 1.0f;
    leader->ChangeAnimationByName("ANI_WAIT", -1, 1);
  }
  if (std::memcmp(slotsBefore, scene.ActiveParty, sizeof scene.ActiveParty) != 0) scene.ResetPartyPositions(0);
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
  std::memcpy(slotsBefore, ActiveParty, sizeof slotsBefore);
  SaveImageHeld held{};
  const int32_t restored = ReadSaveImage(*this, image, checkpoint, &held);
  if (restored != 0 && IsMemoryBattle() == 0) ApplySoundVolumes(g.bgm, g.soundTable, g.envSe);
  ApplyButtonSettings(g);
  if (source == 1) g.flags.words[kFlagFromFirstSnapshot] = 1;
  SceneFadeIn(&g.sceneFade, 0, 10);

  // The loaded block has served; one a request still reads into stays for
  // the per-frame step to give back.
  if (g.loadBuffer != nullptr && SaveWorkerState() == kSaveOpNone) {
    MemFree(g.loadBuffer);
    g.loadBuffer = nullptr;
  }
  camera.current.nearZ = 0.5f;
  camera.current.farZ = 600.0f;
  camera.Calc(1, 0);
  // The ailment records as restored: rebuilding the party stores the new
  // characters' own over them.
  AilmentRecords ailments;
  for (int32_t m = 0; m < kPartyMemberCount; ++m) std::memcpy(ailments[m], members[m].ailments, kAilmentBytes);
  g.flags.words[kFlagReload] = 1;
  SettleHeldItemEffects(g, *this);
  RebuildParty(*this);
  // The reload asked for is done.
  g.flags.words[kFlagReload] = 0;
  ApplyStoredStatus(*this, &ailments);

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
    if (OpenMenuWindow("MEMORYMENU", 0.0f, 0.0f, 0, nullptr, 0) != nullptr) menuOpen = 2;
  }
  return 1;
}

int32_t GameMain::ApplySaveSnapshot() {
  CGame& g = *game;
  if (ReadCarryOverImage(*this, g.carryOver) != 0) ApplySoundVolumes(g.bgm, g.soundTable, g.envSe);
  ApplyButtonSettings(g);
  ApplyStoredStatus(*this, nullptr);
  if (g.carryOver != nullptr) {
    MemFree(g.carryOver);
    g.carryOver = nullptr;
  }
  return 1;
}
