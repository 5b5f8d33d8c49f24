// Party, equipment and skill commands: who is in the party, the members'
// equipment and skills and the extra-skill gauge. A member outside 0 to 9
// never indexes the member tables: such a command changes nothing.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/game_state.h"
#include "actor/member_level.h"
#include "actor/player.h"
#include "actor/status_mgr.h"
#include "combat/gauge_gain.h"
#include "core/table/item_table.h"
#include "core/table/number.h"
#include "game/items/equipment_looks.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/commands/command_installers.h"
#include "script/commands/party_command_rules.h"
#include "script/event_words.h"
#include "shell/global.h"

namespace {

// Also the number of words that saving and restoring the trio use in extraPartySlots.
constexpr int32_t kTrio = 3;

// Reads one argument as an integer; k is not checked, so it must be an argument the command really
// has.
int32_t Int(const ScriptArg* args, int k) { return GetArgInt(args[k].value); }

// Serves two event words and tells them apart by the opcode: anything but kEvJoinGuest joins as a
// full member.
const uint8_t* JoinPartyHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  const int32_t member = Int(args, 0);
  if (scene != nullptr && IsMemberNumber(member)) {
    if (context->opcode == kEvJoinGuest)
      scene->JoinGuestMember(member);
    else
      scene->JoinPartyMember(member, 0);
  }
  return CommandDone(next, advance, context);
}

// Without a scene or with a number outside the members, nothing is separated and the command still
// completes.
const uint8_t* SeparatePartyHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  const int32_t member = Int(args, 0);
  if (scene != nullptr && IsMemberNumber(member)) scene->SeparatePartyMember(member);
  return CommandDone(next, advance, context, 0);
}

// A number outside the members leaves its trio slot empty.
void SetTrio(GameMain& scene, const int32_t (&trio)[kTrio]) {
  // Checked into a copy, so the other places keep their order: {2, 12, 5} becomes {2, -1, 5}.
  int32_t checked[kTrio];
  for (int32_t k = 0; k < kTrio; ++k) checked[k] = IsMemberNumber(trio[k]) ? trio[k] : -1;
  scene.SetActiveTrio(checked, 1);
}

// Hands all three numbers to SetTrio at once, so the whole trio is replaced and not a single place
// in it.
const uint8_t* SetPartyMemberHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                     ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain()) SetTrio(*scene, {Int(args, 0), Int(args, 1), Int(args, 2)});
  return CommandDone(next, advance, context, 0);
}

// The saved trio is kept in the scene's further party slot words.
const uint8_t* SavePartyMemberHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                      ScriptArg*, CArrangeBase*) {
  // The words are copied as they are; they are checked when RestorePartyMemberHandler passes them
  // through SetTrio. A second save overwrites the first.
  if (GameMain* scene = GetGameMain()) std::copy_n(scene->ActiveParty, kTrio, scene->extraPartySlots);
  return CommandDone(next, advance, context);
}

// Only reads the saved words, so the same trio can be restored more than once.
const uint8_t* RestorePartyMemberHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                         StatementContext* context, ScriptArg*, CArrangeBase*) {
  if (GameMain* scene = GetGameMain())
    SetTrio(*scene, {scene->extraPartySlots[0], scene->extraPartySlots[1], scene->extraPartySlots[2]});
  return CommandDone(next, advance, context, 0);
}

// Raises a live member to the level by giving it the experience one level
// short of it and letting the level curve do the rest.
void RaiseLiveLevel(GameMain& scene, CCharMgr& c, int32_t level, int32_t which) {
  // Lifts the experience just past the threshold. For level 10 the member gets the experience of
  // level 9 plus 0.1.
  constexpr float kJustOver = 0.1f;
  // Cleared so that the level is built up again from the experience alone, which also lets a
  // member go down to a lower level.
  c.status.level = 0;
  c.status.experience = static_cast<float>(scene.GetExpForLevel(level - 1, &c)) + kJustOver;
  // An all-zero reward: the call is made for its level calculation and not to give experience.
  const CharStatus noReward{};
  scene.AwardExp(&noReward, 0, which);
}

// A character that is no party member takes its kind's status at the
// level: without the pull toward the party or the night's raise, so that it
// keeps the level asked. A kind that is not loaded changes nothing.
void SetOtherCharLevel(GameMain& scene, CCharMgr& c, int32_t level) {
  const auto kind = static_cast<uint32_t>(c.typeCode);
  // Parameter 0 is the current level, so asking for the level the character already has does no
  // work.
  if (static_cast<float>(level) == c.GetParam(0) || FindStatusMgrEntryByCode(kind) == nullptr) return;
  // The front of the status is handled as a level record. It is copied out and back instead of
  // cast, and the assertion keeps both copies within the status. Fields of the status beyond the
  // record keep their values.
  LevelRecord block{};
  static_assert(sizeof block <= sizeof c.status);
  std::memcpy(&block, &c.status, sizeof block);
  // The level is set in the block before CalcLevelStatus, which receives the level only through
  // it.
  block.level = static_cast<int16_t>(level);
  scene.CalcLevelStatus(&block, kind, 0.0f, LevelStrengthFactor(c), 0);
  std::memcpy(&c.status, &block, sizeof block);
}

// A party member only goes up unless the level flag allows any change.
const uint8_t* SetLevelHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase* owner) {
  constexpr uint32_t kAnyLevelFlag = 560;
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return CommandDone(next, advance, context);
  // There are three cases: a name without a party slot is looked up in the scene, a slot with a
  // live character changes that character, and a slot without one changes the stored record.
  const int32_t slot = scene->game->FindPartyCharByName(args[0].text);
  const int32_t level = Int(args, 1);
  if (slot < 0) {
    if (CCharMgr* c = scene->FindCharByName(args[0].text, AsCharMgr(owner))) SetOtherCharLevel(*scene, *c, level);
    return CommandDone(next, advance, context);
  }
  // With this flag set a member may also go down. A level 12 member asked for level 10 stays at 12
  // without it and becomes 10 with it.
  const bool anyLevel = scene->game->flags.GetFlag(kAnyLevelFlag) != 0;
  if (CCharMgr* c = scene->game->partyChars.entries[slot].character) {
    // The comparison is strict, so asking for the present level rebuilds nothing unless the flag
    // is set.
    if (anyLevel || static_cast<float>(level) > c->GetParam(0)) RaiseLiveLevel(*scene, *c, level, slot);
  } else if (anyLevel || static_cast<float>(level) > scene->GetPartyMemberParam(slot, 0)) {
    // Zeroed first, as RaiseLiveLevel does for a live member, so the old level does not count in
    // the new calculation.
    scene->MemberStatusStore.levelRecords[slot].level = 0;
    scene->SetMemberLevel(&scene->MemberStatusStore.levelRecords[slot], slot, level);
  }
  return CommandDone(next, advance, context);
}

// The target takes the source's level, bonuses, skills, equipment and
// member data; the source is left without equipment or data.
void CopyMemberStatus(GameMain& scene, int32_t t, int32_t s) {
  constexpr int32_t kCopiedShortcuts = 7;
  CCharMgr* target = scene.game->partyChars.entries[t].character;
  CCharMgr* source = scene.game->partyChars.entries[s].character;
  CPlayer* looks = target != nullptr ? AsPlayer(target) : nullptr;
  // The looks must be read before the equipment is overwritten below, as they are compared with
  // the new ones at the end. Only a live target that is a player has looks to compare.
  const EquipLooks before = looks != nullptr ? ReadEquipLooks(looks) : EquipLooks{};
  const auto level = static_cast<int32_t>(scene.GetPartyMemberParam(s, 0));
  // A live character carries its own bonuses; the stored ones are used only for a source without a
  // character. The target is chosen the same way below.
  const uint32_t* bonus = source != nullptr ? source->GetStatus()->bonus : scene.MemberStatusStore.statusBonus[s];
  uint32_t copied[10];
  // Kept in a local copy, taken before the target's level is changed, so the bonuses are those
  // from before even if source and target are the same member.
  std::copy_n(bonus, 10, copied);
  if (target != nullptr) {
    RaiseLiveLevel(scene, *target, level, -1);
    std::copy_n(copied, 10, target->GetStatus()->bonus);
  } else {
    scene.SetMemberLevel(&scene.MemberStatusStore.levelRecords[t], t, level);
    std::copy_n(copied, 10, scene.MemberStatusStore.statusBonus[t]);
  }
  MemberBlock& to = scene.members[t];
  MemberBlock& from = scene.members[s];
  std::copy_n(from.skills, kSkillSlotCount, to.skills);
  std::copy_n(from.shortcuts, kCopiedShortcuts, to.shortcuts);
  // The four pieces are moved, not duplicated: the source's slots are set to -1, the empty value,
  // right after the copy.
  std::copy_n(from.equipIds, 4, to.equipIds);
  std::fill_n(from.equipIds, 4, static_cast<int16_t>(-1));
  to.attackType = from.attackType;
  // The size in bytes serves as the number of elements, which holds only as long as an element is
  // one byte.
  std::copy_n(from.equipEffects, sizeof from.equipEffects, to.equipEffects);
  std::fill_n(from.equipEffects, sizeof from.equipEffects, static_cast<int8_t>(0));
  // The refresh is queued only when the visible equipment really changed, so a change of level or
  // skills alone does not cause one.
  if (looks != nullptr && EquipLooksDiffer(before, ReadEquipLooks(looks)))
    if (CGLOBAL* global = GetGlobalObject())
      global->AtodePush(kMsgRefreshMember, static_cast<uintptr_t>(t), kAtodeDrainCues);
}

// Argument 0 is the target and 1 the source. Both must be member numbers, as both index the member
// tables.
const uint8_t* CopyStatusHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  const int32_t t = Int(args, 0);
  const int32_t s = Int(args, 1);
  if (scene != nullptr && IsMemberNumber(t) && IsMemberNumber(s)) CopyMemberStatus(*scene, t, s);
  return CommandDone(next, advance, context, 0);
}

// The last party-character slot of the name, or -1.
int32_t LastPartySlotNamed(const CGame& game, const char* name) {
  // Searches from the end, so with a name in several slots the highest one wins.
  for (int32_t slot = kPcCount - 1; slot >= 0; --slot)
    if (PartySlotNamed(game, slot, name)) return slot;
  return -1;
}

// The slot found by name is used as the member number. An unknown name or an absent scene gives -1
// and changes nothing.
const uint8_t* EquipHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                            ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  const int32_t member = scene != nullptr ? LastPartySlotNamed(*scene->game, args[0].text) : -1;
  if (member < 0) return CommandDone(next, advance, context);
  const int32_t item = Int(args, 1);
  switch (context->opcode) {
    case kEvEquipWeapon: scene->SetEquipWeapon(member, item, 1, 0); break;
    case kEvEquipArmor: scene->SetEquipArmor(member, item, 1, 0); break;
    // Only this word has a third argument, the accessory place, so it is read in this case alone.
    case kEvEquipAccessory: scene->SetEquipAccessory(member, item, Int(args, 2), 1, 0); break;
    default: break;
  }
  return CommandDone(next, advance, context);
}

// Takes the item off its wearers, member by member and weapon first, until
// count pieces came off.
const uint8_t* RemovePartyEquipHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                       StatementContext* context, ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  const int32_t item = Int(args, 0);
  int32_t count = Int(args, 1);
  // The loop ends as soon as enough pieces are off. The scene is tested in the condition, so
  // without one the body never runs, and a count of zero or less removes nothing.
  for (int32_t m = 0; scene != nullptr && m < kPartyMemberCount && count > 0; ++m) {
    // Members whose state is zero are passed over and keep the item on.
    if (scene->MemberState[m] == 0) continue;
    for (int32_t piece = 0; piece < 4 && count > 0; ++piece) {
      if (scene->members[m].equipIds[piece] != item) continue;
      if (piece == 0) scene->SetEquipWeapon(m, -1, 1, 0);
      if (piece == 1) scene->SetEquipArmor(m, -1, 1, 0);
      // Pieces 2 and 3 are the accessory places 0 and 1. With a count of 2, a member wearing the
      // item in both loses both.
      if (piece >= 2) scene->SetEquipAccessory(m, -1, piece - 2, 1, 0);
      --count;
    }
  }
  return CommandDone(next, advance, context);
}

// The first six party characters lose weapon and armour; then owned
// equipment goes: catalogue pieces nine copies at a time, extra records
// once nothing holds them.
const uint8_t* RemoveEquipAllHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                     ScriptArg*, CArrangeBase*) {
  constexpr int32_t kStrippedSlots = 6;
  constexpr uint8_t kEquipmentKinds = 56;
  constexpr int32_t kExtraRecords = 1000;
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return CommandDone(next, advance, context);
  for (int32_t slot = 0; slot < kStrippedSlots; ++slot) {
    // Slots without a live character keep their equipment, as do the accessory places 2 and 3 of
    // the stripped ones.
    if (scene->game->partyChars.entries[slot].character == nullptr) continue;
    scene->members[slot].equipIds[0] = -1;
    scene->members[slot].equipIds[1] = -1;
  }
  for (int32_t k = kItemRecordCount - 1; k >= 0; --k) {
    const ItemSortEntry* entry = scene->GetItemSortEntry(k);
    // Places without an entry or record are skipped, and so are kinds from 56 upward, which are
    // not equipment here.
    if (entry == nullptr || entry->record == nullptr || entry->record->kind >= kEquipmentKinds) continue;
    // Ids below 1000 are counted items, so copies are consumed; an id from 1000 up stands for a
    // record of its own, which is released as a whole.
    if (entry->id < kExtraRecords)
      scene->ConsumeItem(entry->id, 9);
    else
      scene->ReleaseItemRecord(entry->id);
  }
  return CommandDone(next, advance, context);
}

// Raises the member's skill to the level (at most 10), one level at a time
// with the experience each level asks.
const uint8_t* GetSkillHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                               ScriptArg* args, CArrangeBase*) {
  constexpr int32_t kTopSkillLevel = 10;
  GameMain* scene = GetGameMain();
  const int32_t member = Int(args, 0);
  if (scene == nullptr || !IsMemberNumber(member)) return CommandDone(next, advance, context);
  const int32_t slot = scene->FindSkillSlot(member, Int(args, 1)).slot;
  // A skill for which no valid slot comes back is left out, since the number indexes the skills
  // array below.
  if (slot < 0 || slot >= kSkillSlotCount) return CommandDone(next, advance, context);
  const int32_t level = std::min(Int(args, 2), kTopSkillLevel);
  SkillSlot& skill = scene->members[member].skills[slot];
  // The experience is asked for before the level goes up, because it depends on the level the slot
  // has at that moment. From 3 to 5 the loop runs twice, and gathered ends with the value asked at
  // level 4. A skill already at the level or above is not lowered.
  while (skill.level < level) {
    skill.gathered = scene->GetSlotSkillNextExp(member, slot);
    ++skill.level;
  }
  return CommandDone(next, advance, context);
}

// Argument 1 is the shortcut place and 2 the skill, which is first turned into the slot the member
// has it in, since shortcuts are assigned by slot.
const uint8_t* SetSkillShortCutHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                       StatementContext* context, ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  const int32_t member = Int(args, 0);
  if (scene != nullptr && IsMemberNumber(member))
    AssignSkillShortCut(member, Int(args, 1), scene->FindSkillSlot(member, Int(args, 2)).slot);
  return CommandDone(next, advance, context);
}

const uint8_t* AddEXHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                            ScriptArg* args, CArrangeBase*) {
  if (GameMain* scene = GetGameMain())
    AddEXGauge(scene, RoundToInt(GetArgFloat(args[0].value) * 1000.0f), nullptr, nullptr, 1, 0);
  return CommandDone(next, advance, context);
}

}  // namespace

// Handlers listed with several words choose by the opcode, so a word added to such a list also
// needs its case in the handler. In EquipHandler an unlisted word does nothing, while
// JoinPartyHandler would treat it as a full join.
void InstallPartyCommands(ScriptCommandHandler* table) {
  InstallHandler(table, &JoinPartyHandler, {kEvJoinParty, kEvJoinGuest});
  InstallHandler(table, &SeparatePartyHandler, {kEvSeparateParty});
  InstallHandler(table, &SetPartyMemberHandler, {kEvSetPartyMember});
  InstallHandler(table, &SavePartyMemberHandler, {kEvSavePartyMember});
  InstallHandler(table, &RestorePartyMemberHandler, {kEvRestorePartyMember});
  InstallHandler(table, &EquipHandler, {kEvEquipWeapon, kEvEquipArmor, kEvEquipAccessory});
  // The shield word is accepted in scripts but has no effect.
  InstallHandler(table, &CommonNoOpHandler, {kEvEquipShield});
  InstallHandler(table, &CopyStatusHandler, {kEvCopyStatus});
  InstallHandler(table, &SetLevelHandler, {kEvSetLevel});
  InstallHandler(table, &RemovePartyEquipHandler, {kEvRemovePartyEquip});
  InstallHandler(table, &RemoveEquipAllHandler, {kEvRemoveEquipAll});
  InstallHandler(table, &GetSkillHandler, {kEvGetSkill});
  InstallHandler(table, &SetSkillShortCutHandler, {kEvSetSkillShortCut});
  InstallHandler(table, &AddEXHandler, {kEvAddEX});
}
