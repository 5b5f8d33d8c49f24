/*
 * Carries out work that was put off until the frame is over: deleting objects and pool items,
 * loading a map, rebuilding party members, switching the leader, redrawing the minimap.
 * EngineMessageProc takes a code and a value, which is a pointer for some codes and a plain number
 * for others, and hands it to a helper or a pool. Cases that destroy a queued object also revoke
 * its entries, so that a second entry does not reach freed memory. The party helpers save the live
 * status before a character's model state is rebuilt, an order that must be kept.
 * SwitchPartyLeader and the minimap helpers work on the scene alone, without the message.
 */
#include "game/maps/engine_message.h"

#include <algorithm>
#include <cstring>

#include "actor/actor_pools.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/skills.h"
#include "core/file/read_request.h"
#include "core/memory/mem_alloc.h"
#include "core/table/number.h"
#include "effect/bounce_text.h"
#include "effect/effect_pools.h"
#include "effect/efx_cont.h"
#include "effect/orb_sprite.h"
#include "effect/ripple.h"
#include "field/group_obj.h"
#include "field/map_load.h"
#include "game/maps/spawn_object.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_release.h"
#include "platform/crt.h"
#include "shell/atode_revoke.h"
#include "shell/paths.h"
#include "shell/system_data.h"
#include "ui/ui_pools.h"

namespace {

constexpr size_t kMapPathBytes = 260;
constexpr int32_t kLeaderEffect = 110240;
constexpr float kLeaderBlinkTicks = 14.0f;
constexpr float kCameraBlendFrames = 5.0f;
constexpr uint32_t kStateNoEffects = 0x1;
constexpr uint32_t kFlagBigMap = 434;
constexpr uint32_t kFlagBigMapOriginX = 532;
constexpr uint32_t kFlagBigMapOriginY = 533;
constexpr uint32_t kFlagNoAreaMotion = 564;
constexpr int32_t kActiveTrio = 3;
constexpr float kAlive = 1.0f;

// The voices a new leader announces itself with, by character number.
constexpr int16_t kLeaderSounds[7][2] = {{0, 0}, {19, 20}, {100, 101}, {198, 199}, {299, 300}, {397, 398}, {497, 498}};

// Takes the remaining queue entries with this code and value out of the queue.
void Revoke(uint32_t code, uintptr_t value) { AtodeRevoke(static_cast<int32_t>(code), value); }

// Answers null for a number outside the party table as well as for an empty entry, so callers can
// pass an unfilled place's -1 straight in.
CCharMgr* MemberChar(const CGame* game, int32_t member) {
  return member >= 0 && member < kPartyMemberCount ? game->partyChars.entries[member].character : nullptr;
}

// Keeps both halves of a member's live status, which the character's
// rebuild would lose.
void StoreMemberStatus(GameMain* scene, int32_t member, const CCharMgr* character) {
  // The first copy starts at the beginning of the status and is as long as a LevelRecord. It
  // covers everything up to the bonus half only while that half begins exactly where the record
  // ends, so a change to either structure has to stop the build here.
  static_assert(sizeof(LevelRecord) == offsetof(CharStatus, bonus));
  std::memcpy(&scene->MemberStatusStore.levelRecords[member], &character->status, sizeof(LevelRecord));
  std::memcpy(scene->MemberStatusStore.statusBonus[member], character->status.bonus, sizeof scene->MemberStatusStore.statusBonus[member]);
}

void StoreEveryMemberStatus(GameMain* scene) {
  for (int32_t m = 0; m < kPartyMemberCount; ++m)
    if (const CCharMgr* character = MemberChar(scene->game, m)) StoreMemberStatus(scene, m, character);
}

// Builds the character's model again (its equipment may have changed it)
// and sets it up where it stands; the camera stays on it.
void SetUpMemberAgain(GameMain* scene, CCharMgr* character) {
  // Noted before the rebuild and applied last, when the pose, ground point and framing are up to
  // date. A camera that follows someone else is left alone.
  const bool followed = scene->camera.followChar == character;
  character->RebuildModelState();
  character->UpdatePose(1);
  character->UpdateGroundPoint(1);
  character->UpdateCameraFraming(1);
  if (followed) scene->camera.SetFollowPoint(character->GetPos(), character);
}

void RefreshMember(GameMain* scene, int32_t member) {
  // Indices past the party table name no member.
  if (member >= kPartyMemberCount) return;
  // A negative number goes to the party loader and stores no status here.
  if (member < 0) {
    scene->LoadPartyCharacter(-1, 0);
    return;
  }
  // The status of the whole party is stored, although only one member is rebuilt.
  StoreEveryMemberStatus(scene);
  if (CCharMgr* character = MemberChar(scene->game, member)) SetUpMemberAgain(scene, character);
}

void RefreshParty(GameMain* scene) {
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    CCharMgr* character = MemberChar(scene->game, m);
    if (character == nullptr) continue;
    // Must come before the set-up, which rebuilds the character and would lose the live values.
    StoreMemberStatus(scene, m, character);
    SetUpMemberAgain(scene, character);
  }
  // Once the rebuilds are done, the active members get the animation that suits the area item's
  // state. Those whose parameter 2 is below 1 are left out, and flag 564 turns the step off for
  // everyone.
  for (const int32_t member : scene->ActiveParty) {
    CCharMgr* character = MemberChar(scene->game, member);
    if (character == nullptr || character->GetParam(2) < kAlive || scene->game->flags.words[kFlagNoAreaMotion] != 0)
      continue;
    character->ChangeAnimationByName(scene->areaItemMark != 0 ? "ANI_ROUX_START" : "ANI_ROUX_END", -1, 1);
  }
}

// Passes the amount to AwardExp as a list of one zeroed status that carries the leader's level, or
// level 0 without a leader. The amount becomes a float, so above 16,777,216 it is rounded.
void GiveExperience(GameMain* scene, uint32_t amount) {
  CharStatus reward{};
  const CCharMgr* leader = scene->game->ControlledCharacter;
  reward.level = static_cast<int16_t>(leader != nullptr ? leader->GetParam(0) : 0.0f);
  reward.experience = static_cast<float>(amount);
  scene->AwardExp(&reward, 1, -1);
}

void RebuildMinimap(GameMain* scene) {
  const MinimapArea area = MinimapRebuildArea(scene);
  scene->BuildExploredMapImage(area.x, area.y, area.a, area.b);
  CGame* game = scene->game;
  // The mode is the flag plus one: 1 while the big-map flag is 0, 2 while it is 1.
  game->minimapMode = static_cast<int16_t>(game->flags.words[kFlagBigMap] + 1);
  CGLOBAL* global = game->global;
  if (global != nullptr) global->kernel.FlushCues();
  // Every one of the three textures the minimap draws from holds the image.
  for (int32_t i = 0; i < kRotatingTextureSlots; ++i) scene->UploadExploredImage(global != nullptr ? &global->tex_mgr : nullptr);
}

}  // namespace

// The character number is the row itself, and row 0 only fills the place of a number that does not
// exist. Character 3 with column 1 gives 199.
int32_t LeaderSound(int32_t charNumber, int32_t column) {
  if (charNumber < 1 || charNumber > 6 || column < 0 || column > 1) return -1;
  const int16_t id = kLeaderSounds[charNumber][column];
  return id >= 0 ? id : -1;
}

MinimapArea MinimapRebuildArea(GameMain* scene) {
  const Vec4* at = scene->camera.GetLookAtPtr();
  const uint32_t* flags = scene->game->flags.words;
  if (flags[kFlagBigMap] == 1) {
    // The flag words are unsigned, and the cast through a signed integer brings negative origins
    // back. A word of 0xFFFFFF9C is -100, so a look-at x of 50 becomes 150; converted directly it
    // would be about 4.29 billion.
    const auto originX = static_cast<float>(static_cast<int32_t>(flags[kFlagBigMapOriginX]));
    const auto originY = static_cast<float>(static_cast<int32_t>(flags[kFlagBigMapOriginY]));
    return {RoundToInt(at->x - originX), RoundToInt(at->y - originY), 120, 130};
  }
  return {RoundToInt(at->x), RoundToInt(at->y), 45, 45};
}

// Gathers the filled party places, tries the neighbour on the wanted side and then the one on the
// other side, and gives up with an unchanged result if neither can lead. With three places at
// most, these two are all the other candidates. Effects, voice and screen state follow only after
// the controlled character has really changed.
LeaderSwitchResult SwitchPartyLeader(GameMain* scene, int32_t value) {
  LeaderSwitchResult result{0, 0, -1};
  CGame* game = scene->game;
  int32_t list[kActiveTrio];
  int32_t n = 0;
  // An index into the closed-up list, not a party place. With places 2, -1, 5 and member 5
  // leading, the list is 2, 5 and c is 1. It stays -1 when the leader is not among them.
  int32_t c = -1;
  for (int32_t place = 0; place < kActiveTrio; ++place) {
    const int32_t member = scene->ActiveParty[place];
    if (member < 0) continue;
    // The null test keeps a member without a character from matching when there is no controlled
    // character either.
    if (MemberChar(game, member) == game->ControlledCharacter && game->ControlledCharacter != nullptr) c = n;
    list[n++] = member;
  }
  if (n == 0) return result;
  const int32_t leaderMember = c >= 0 ? list[c] : -1;
  const bool quiet = value == kLeaderQuiet;
  // Read before the switch, while the old leader's hidden state still decides.
  const bool noEffects = (leaderMember >= 0 && scene->members[leaderMember].hidden != 0) ||
                         (game->EventStateBits & kStateNoEffects) != 0;
  bool relaxed = false;
  if (value != kLeaderForward && value != kLeaderQuiet && value != kLeaderBackward) {
    // Assumed true and taken back as soon as one living member is free of the second halt timer.
    // The easier rule therefore applies only when no such member is left in the active party.
    relaxed = true;
    for (int32_t i = 0; i < n; ++i) {
      const CCharMgr* character = MemberChar(game, list[i]);
      if (character != nullptr && character->motion.ailments.timers[kAilmentHalt2] <= 0.0f &&
          character->GetParam(2) >= kAlive)
        relaxed = false;
    }
  }
  // The first halt timer, a hidden member and a parameter 2 below 1 rule a member out in every
  // case; relaxed lifts only the second halt timer.
  auto canLead = [&](int32_t member) {
    const CCharMgr* character = MemberChar(game, member);
    return character != nullptr && scene->members[member].hidden == 0 &&
           character->motion.ailments.timers[kAilmentHalt] <= 0.0f &&
           (relaxed || character->motion.ailments.timers[kAilmentHalt2] <= 0.0f) && character->GetParam(2) >= kAlive;
  };
  // Both directions wrap around: with n = 3 and c = 2, next is 0 and previous is 1. With c = -1
  // they are the first and the last entry. In a party of one both are the leader itself, and the
  // comparison after the switch then reports no change.
  const int32_t next = (c + 1) % n;
  const int32_t previous = c - 1 < 0 ? n - 1 : c - 1;
  int32_t chosen = value == kLeaderBackward ? previous : next;
  if (!canLead(list[chosen])) {
    chosen = value == kLeaderBackward ? next : previous;
    if (!canLead(list[chosen])) return result;
  }
  // Kept because the call below replaces the controlled character; comparing the two shows whether
  // the switch took place.
  CCharMgr* old = game->ControlledCharacter;
  scene->ChangePartyLeader(list[chosen], 0, noEffects ? 1 : 0);
  CCharMgr* leader = game->ControlledCharacter;
  if (leader == old || leader == nullptr) return result;
  result.changed = 1;

  if (!quiet && !noEffects) {
    // Stops the effect left from an earlier switch, so that quick switches do not pile up copies.
    EfxStopById(&game->efx, kLeaderEffect, 1, 0);
    const Vec4 zero{};
    const Vec4 unit = Vec4::Vec4XYZ(1.0f, 1.0f, 1.0f);
    scene->RequestEffect(kLeaderEffect, &zero, &zero, &unit, &leader->motion.worldCopy, leader, nullptr, nullptr,
                         leader, nullptr, leader);
    scene->leaderBlink = kLeaderBlinkTicks;
    // Raises a short or finished camera blend to 5 and leaves a longer one as it is.
    if (scene->camera.transitionTimer < kCameraBlendFrames) scene->camera.transitionTimer = kCameraBlendFrames;
    result.effect = 1;
  }
  // A quiet switch still speaks; one without effects does not.
  if (GetSystemData().UByte(kSysLeaderVoice) != 2 && !noEffects && scene->menuOpen == 0 &&
      scene->window == nullptr) {
    // Picks one of the two voices at random. A typeCode outside 1 to 6 gives -1 and plays nothing.
    const int32_t id = LeaderSound(leader->typeCode, crt::rand() % 2);
    if (id >= 0) {
      game->soundTable.PlaySEOrVoiceAt(id, &leader->GetPos()->x, 100, 0, 0, 1, 1.0f, 0);
      result.sound = id;
    }
  }
  // The screen filter bound to the surroundings stays as it was.
  auto* oldPlayer = old != nullptr && old->kind == 1 ? dynamic_cast<CPlayer*>(old) : nullptr;
  auto* newPlayer = leader->kind == 1 ? dynamic_cast<CPlayer*>(leader) : nullptr;
  // Both states are handed over together, and only between two real player objects.
  if (oldPlayer != nullptr && newPlayer != nullptr) {
    newPlayer->screenState = oldPlayer->screenState;
    newPlayer->prevScreenState = oldPlayer->prevScreenState;
  }
  leader->UpdateGroundPoint(1);
  leader->UpdateCameraFraming(1);
  return result;
}

int32_t EngineMessageProc(uint32_t code, uintptr_t value) {
  CGame* game = GetGame();
  // Without a game there is no scene. The cases that need one then do nothing, while the pool
  // removals still run.
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  void* pointer = reinterpret_cast<void*>(value);
  switch (code) {
    case kMsgDeleteObject:
      // The first entry deletes the object; later ones for it must not reach it.
      Revoke(code, value);
      delete static_cast<CArrangeBase*>(pointer);
      break;
    case kMsgReadRequest:
      Revoke(code, value);
      if (CAsyncMgr* requests = GetAsyncMgr()) {
        // The request is released while it is still registered, and taken out of the registry
        // afterwards.
        if (pointer != nullptr) static_cast<ReadRequest*>(pointer)->Release();
        requests->Remove(static_cast<ReadRequest*>(pointer));
      }
      break;
    case kMsgLoadMap:
      if (scene == nullptr) break;
      // The path comes from scripts and map data: one without its end in the
      // block, or that leaves the data folder or does not fit, loads nothing.
      if (const auto* relative = static_cast<const char*>(pointer);
          relative != nullptr && strnlen(relative, kMapPathBytes) < kMapPathBytes) {
        const char* path = GetPathRing().MakeDataPath(relative);
        // An empty string is the path builder's refusal.
        if (path[0] != '\0') LoadMap(scene, path);
      }
      Revoke(code, value);
      break;
    case kMsgTargetSight:
      TargetSightPool.Remove(pointer);
      Revoke(code, value);
      break;
    case kMsgRipple:
      RippleRemove(static_cast<Ripple*>(pointer));
      break;
    case kMsgHeadPopup:
      HeadPopupPool.Remove(pointer);
      Revoke(code, value);
      break;
    case kMsgGroupObj:
      // Only a pool item is released: one queued twice or never added is
      // not touched.
      if (std::find(GroupObjPool.items, GroupObjPool.items + GroupObjPool.count, pointer) !=
          GroupObjPool.items + GroupObjPool.count)
        static_cast<GroupObj*>(pointer)->Release();
      GroupObjPool.Remove(pointer);
      Revoke(code, value);
      break;
    case kMsgFreeBlock:
      if (pointer != nullptr) MemFree(pointer);
      break;
    case kMsgOrbSprite:
      OrbSpriteRemove(static_cast<OrbSprite*>(pointer));
      Revoke(code, value);
      break;
    case kMsgStrPopup:
      RemoveBounceText(static_cast<BounceTextPopup*>(pointer));
      Revoke(code, value);
      break;
    case kMsgNoticePopup:
      NoticePool.Remove(pointer);
      Revoke(code, value);
      break;
    case kMsgRefreshMember:
      // The cast to 32 bits restores the sign: a -1 sent as an unsigned value arrives negative
      // again and asks for the whole party.
      if (scene != nullptr) RefreshMember(scene, static_cast<int32_t>(value));
      break;
    case kMsgSwitchLeader:
      if (scene != nullptr) SwitchPartyLeader(scene, static_cast<int32_t>(value));
      break;
    case kMsgDropPiece:
      if (scene != nullptr) CreateDropPiece(scene, static_cast<const DropBlock*>(pointer));
      break;
    case kMsgReleaseModel:
      // The node's contents go first, since ReleaseModel still needs the node, and then its own
      // memory.
      if (auto* block = static_cast<ModelReleaseBlock*>(pointer); block != nullptr && block->model != nullptr) {
        ReleaseModel(block->model, static_cast<int>(block->releaseTextures));
        MemFree(block->model);
      }
      break;
    case kMsgRefreshParty:
      if (scene != nullptr) RefreshParty(scene);
      break;
    case kMsgUseSkill:
      // An unfilled first place holds -1, which would index in front of the party table.
      if (scene != nullptr && scene->ActiveParty[0] >= 0 && scene->ActiveParty[0] < kPartyMemberCount)
        SkillUse(game->partyChars.entries[scene->ActiveParty[0]].character, static_cast<int32_t>(value), nullptr);
      break;
    case kMsgAwardExp:
      if (scene != nullptr) GiveExperience(scene, static_cast<uint32_t>(value));
      break;
    case kMsgEfxCont:
      EfxContRelease(static_cast<CEfxCont*>(pointer));
      Revoke(code, value);
      break;
    case kMsgPSECont:
      PSEContRelease(static_cast<CPSECont*>(pointer));
      Revoke(code, value);
      break;
    case kMsgRebuildMinimap:
      if (scene != nullptr) RebuildMinimap(scene);
      break;
    default:
      break;
  }
  return 0;
}
