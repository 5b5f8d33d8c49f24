// Party members and their skill slots: the member blocks of the game scene,
// the party characters and skill records of the game object.
#include <cstdint>
#include <cstring>

#include "actor/char_mgr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr int32_t kFirstSkillIdShortcut = 4;  // shortcut entries from here on hold skill ids

bool IsMember(int32_t member) { return member >= 0 && member < kPartyMemberCount; }
// Only members 0 to 5 learn skills.
bool IsSkilledMember(int32_t member) { return member >= 0 && member <= 5; }

}  // namespace

// Kinds 1 to 6 drop by one to members 0 to 5, while 7 and 8 keep their number, so no kind yields
// member 6. A negative code cast to unsigned falls through to -1.
int32_t GetPartyMemberIndex(uint32_t kind) {
  if (kind >= 1 && kind <= 6) return static_cast<int32_t>(kind) - 1;
  if (kind == 7 || kind == 8) return static_cast<int32_t>(kind);
  return -1;
}

// Ids compare as unsigned, so an id of -1 sorts after the non-negative ones.
int CompareSkillKeys(const SkillRecord& a, const SkillRecord& b) {
  const auto x = static_cast<uint32_t>(a.id);
  const auto y = static_cast<uint32_t>(b.id);
  return x > y ? 1 : (x < y ? -1 : 0);
}

// Compares raw slot values, so passing -1 would match an emptied slot; IsGuestInParty checks the
// range first for that reason.
bool GameMain::InParty(int32_t member) const {
  for (int32_t slotMember : ActiveParty) {
    if (slotMember == member) return true;
  }
  return false;
}

// Matches by pointer within the active party first. A character of kind 1 found in no slot still
// answers with its type code less one, so a result other than -1 does not prove that it is in the
// party.
int32_t GameMain::GetMemberIdOfChar(const CCharMgr* character) const {
  if (character == nullptr) return -1;
  for (int32_t member : ActiveParty) {
    if (IsMember(member) && game->partyChars.entries[member].character == character) return member;
  }
  return character->kind == 1 ? character->typeCode - 1 : -1;
}

int32_t GameMain::GetPartySlotOfChar(const CCharMgr* character) const {
  if (character == nullptr) return -1;
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    const int32_t member = ActiveParty[slot];
    if (IsMember(member) && game->partyChars.entries[member].character == character) return slot;
  }
  return -1;
}

bool GameMain::IsGuestInParty(int32_t member) const {
  return IsMember(member) && InParty(member) && MemberState[member] == kMemberGuest;
}

// Copies the stored ailments onto each member that has a character. With withHp at 0 the character
// keeps its current HP and member word.
void GameMain::ApplyPartyStatus(int32_t withHp) {
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    CCharMgr* c = game->partyChars.entries[m].character;
    if (c == nullptr) continue;
    const MemberBlock& block = members[m];
    static_assert(sizeof c->motion.ailments == sizeof block.ailments);
    std::memcpy(&c->motion.ailments, block.ailments, sizeof block.ailments);
    if (withHp != 0) {
      c->memberWord = block.storedWord;
      c->status.hp = static_cast<float>(block.storedValue);
    }
  }
}

const SkillRecord* GameMain::FindSkill(int32_t id) const { return ::FindSkill(game->skills, id); }

// The id a slot stands for at its level. With id 110 and levelIds {210, 310}, a slot at
// kSkillTopLevel gives 310; with {210, -1}, level 2 and up gives 210. An id without a record comes
// back unchanged.
int32_t GameMain::ResolveSkillId(const SkillSlot& slot) const {
  const int32_t id = slot.id;
  const SkillRecord* skill = FindSkill(id);
  if (skill == nullptr) return id;
  const int32_t second = skill->levelIds[0];
  const int32_t third = skill->levelIds[1];
  if (third != -1) {
    if (slot.level >= kSkillTopLevel) return third;
    return slot.level == 2 ? second : id;
  }
  if (second != -1 && slot.level >= 2) return second;
  return id;
}

// Null for members above 5 even though they have a block; the getters below turn that null into
// their own "none" value.
const SkillSlot* GameMain::Slot(int32_t member, int32_t slot) const {
  return IsSkilledMember(member) && slot >= 0 && slot < kSkillSlotCount ? &members[member].skills[slot] : nullptr;
}

const SkillRecord* GameMain::PromotedSkill(int32_t member, int32_t slot) const {
  const SkillSlot* s = Slot(member, slot);
  return s != nullptr ? FindSkill(ResolveSkillId(*s)) : nullptr;
}

// Unlike the getters built on Slot, this accepts members above 5 as well.
int32_t GameMain::GetSlotSkillId(int32_t member, int32_t slot) const {
  if (!IsMember(member) || slot < 0 || slot >= kSkillSlotCount) return -1;
  return ResolveSkillId(members[member].skills[slot]);
}

const SkillRecord* GameMain::GetSlotSkill(int32_t member, int32_t slot) const {
  // Member 0 uses twelve slots, the others ten.
  const int32_t used = member == 0 ? 12 : 10;
  // A negative slot passes this test and is turned down by Slot.
  return slot < used ? PromotedSkill(member, slot) : nullptr;
}

int32_t GameMain::GetSlotSkillLevel(int32_t member, int32_t slot) const {
  const SkillSlot* s = Slot(member, slot);
  return s != nullptr && s->gathered != -1 ? s->level : -1;
}

int32_t GameMain::GetSlotSkillExp(int32_t member, int32_t slot) const {
  const SkillSlot* s = Slot(member, slot);
  return s != nullptr ? s->gathered : -1;
}

// Looks up the slot's own id, not the promoted one, so the thresholds come from the record the
// slot stores. A negative level reads the first threshold.
int32_t GameMain::GetSlotSkillNextExp(int32_t member, int32_t slot) const {
  const SkillSlot* s = Slot(member, slot);
  const SkillRecord* skill = s != nullptr ? FindSkill(s->id) : nullptr;
  if (skill == nullptr || s->level >= kSkillTopLevel) return -1;
  return skill->nextExp[s->level < 0 ? 0 : s->level];
}

int32_t GameMain::GetSlotSkillCost(int32_t member, int32_t slot) const {
  const SkillRecord* skill = PromotedSkill(member, slot);
  if (skill == nullptr) return 0;
  const int32_t cost = skill->spCost;
  // A skill was found, so the member is known to be in range here.
  const int32_t cut = members[member].equipEffects[kEffectSpCostCut];
  if (cut <= 0) return cost;
  // The cut is rounded down: a cost of 45 with a cut of 10 loses 450 / 100 = 4 and leaves 41. The
  // 64-bit product keeps a large cost from overflowing.
  return cost - static_cast<int32_t>(static_cast<int64_t>(cut) * cost / 100);
}

int32_t GameMain::GetSlotSkillIcon(int32_t member, int32_t slot) const {
  const SkillRecord* skill = PromotedSkill(member, slot);
  return skill != nullptr ? skill->iconNo : -1;
}

const char* GameMain::GetSlotSkillDesc(int32_t member, int32_t slot) const {
  const SkillRecord* skill = PromotedSkill(member, slot);
  return skill != nullptr ? skill->description : nullptr;
}

// The rating index is not checked; the four callers below pass 0 to 3.
int32_t GameMain::SlotSkillRating(int32_t member, int32_t slot, int32_t rating) const {
  const SkillRecord* skill = PromotedSkill(member, slot);
  return skill != nullptr ? skill->ratings[rating] : 0;
}

int32_t GameMain::GetSlotSkillPowerRating(int32_t member, int32_t slot) const {
  return SlotSkillRating(member, slot, 0);
}
int32_t GameMain::GetSlotSkillStunRating(int32_t member, int32_t slot) const {
  return SlotSkillRating(member, slot, 1);
}
int32_t GameMain::GetSlotSkillRangeRating(int32_t member, int32_t slot) const {
  return SlotSkillRating(member, slot, 2);
}
int32_t GameMain::GetSlotSkillAreaRating(int32_t member, int32_t slot) const {
  return SlotSkillRating(member, slot, 3);
}

// The first matching slot wins. The skill record is filled in even when no slot matches, so
// callers must test the slot separately.
SkillSlotMatch GameMain::FindSkillSlot(int32_t member, int32_t skillId) const {
  SkillSlotMatch match{-1, FindSkill(skillId)};
  // No skill (-1) is in no slot, though empty slots hold -1 too.
  if (!IsMember(member) || skillId < 0) return match;
  // A slot may hold the second-level id itself: looking for 110 with levelIds[0] at 210 also
  // accepts a slot holding 210.
  const int32_t second = match.skill != nullptr ? match.skill->levelIds[0] : -1;
  for (int32_t i = 0; i < kSkillSlotCount; ++i) {
    const int32_t id = members[member].skills[i].id;
    if (id == skillId || (second >= 0 && id == second)) {
      match.slot = i;
      break;
    }
  }
  return match;
}

int32_t GameMain::GetSkillShortcut(const CCharMgr* character, int32_t entry) const {
  if (character == nullptr) return -1;
  const int32_t member = GetPartyMemberIndex(static_cast<uint32_t>(character->typeCode));
  if (member < 0 || entry < 0 || entry >= kSkillShortcutCount) return -1;
  const int32_t stored = members[member].shortcuts[entry];
  // The first four entries are returned as stored; later ones are turned from a skill id into the
  // slot that holds it, or -1 when the member has it in none.
  return entry < kFirstSkillIdShortcut ? stored : FindSkillSlot(member, stored).slot;
}
