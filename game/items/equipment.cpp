// Equipment of the party members: which kinds each member wears, equipping
// with the inventory, the effect table and the equipment totals.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "actor/player.h"
#include "core/table/number.h"
#include "menu/memory_battle.h"
#include "game/scene/game.h"
#include "game/items/equipment_looks.h"
#include "game/scene/game_main.h"

namespace {

// Engine message that rebuilds a member's character after the frame.
constexpr uint32_t kMessageRefreshMember = 31;

// Fits accepts this kind for an accessory mask whatever the member's own row holds.
constexpr uint8_t kAnyMemberAccessory = 56;
// Kinds from here up earn the answer 2 from CanEquip, when the mask asks for it and the member's
// row does not match.
constexpr uint8_t kFirstSpecialKind = 87;
constexpr int32_t kEffectLimit = 100;
constexpr int32_t kBonusLimit = 100;
constexpr uint32_t kTotalKillsFlag = 528;
constexpr uint32_t kWalkedDistanceFlag = 4976;

// The wearable kinds of members 0 to 9; 0 is no kind, so member 8 wears
// nothing.
struct Wearable {
  uint8_t weapon;
  uint8_t armourA;
  uint8_t armourB;
  uint8_t accessoryA;
  uint8_t accessoryB;
};
constexpr Wearable kWearable[kPartyMemberCount] = {
    {1, 32, 40, 57, 59}, {2, 32, 40, 57, 60}, {3, 32, 48, 58, 61}, {4, 32, 40, 57, 62}, {5, 32, 48, 58, 63},
    {6, 32, 48, 58, 64}, {7, 32, 40, 57, 0},  {3, 32, 48, 58, 0},  {0, 0, 0, 0, 0},     {6, 32, 40, 57, 0},
};

bool IsMember(int32_t member) { return member >= 0 && member < kPartyMemberCount; }

// Kind 0 is refused first because the table uses 0 as filler: an item of kind 0 would otherwise
// match an empty column. The mask bits are tested one by one, so a mask may ask for several slot
// types at once.
bool Fits(const Wearable& w, uint8_t kind, uint32_t mask) {
  if (kind == 0) return false;
  if ((mask & kEquipWeapon) != 0 && kind == w.weapon) return true;
  if ((mask & kEquipArmour) != 0 && (kind == w.armourA || kind == w.armourB)) return true;
  return (mask & kEquipAccessory) != 0 && (kind == kAnyMemberAccessory || kind == w.accessoryA || kind == w.accessoryB);
}

// Attack types by member when the weapon names none.
int32_t DefaultAttackType(int32_t member) {
  // Members 6 to 9 have no type of their own and get 0.
  switch (member) {
    case 0: case 5: return 24;
    case 1: case 4: return 25;
    case 2: case 3: return 26;
    default: return 0;
  }
}

bool IsAttackType(int32_t kind) { return kind == 24 || kind == 25 || kind == 26 || kind == 60; }

}  // namespace

EquipLooks ReadEquipLooks(CPlayer* player) {
  return {{player->FindArmorRecord(-2), player->FindWeaponRecord(-2), player->FindAccessory1Record(-2),
           player->FindAccessory2Record(-2)}};
}

// The looks are texts in fixed fields: equal when both are absent or their
// texts match within the field.
bool EquipLooksDiffer(const EquipLooks& before, const EquipLooks& after) {
  for (int32_t i = 0; i < 4; ++i) {
    const uint8_t* a = before.entries[i];
    const uint8_t* b = after.entries[i];
    if (a == nullptr || b == nullptr) {
      if (a != b) return true;
    } else if (std::strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b),
                            sizeof(EquipRecord::data)) != 0) {
      return true;
    }
  }
  return false;
}

// Returns 0 for no, 1 for a kind in the member's row and 2 for a special kind. A member number of
// kPartyMemberCount or more asks whether anybody can wear the item, and that question is answered
// with 0 or 1 only: kind 90 with the special mask gives 2 for member 3 but 0 for member 10.
int32_t GameMain::CanEquip(int32_t member, int32_t id, uint32_t mask) const {
  const ItemRecord* r = GetItemRecord(id);
  if (r == nullptr || member < 0) return 0;
  if (member >= kPartyMemberCount) {
    for (const Wearable& w : kWearable) {
      if (Fits(w, r->kind, mask)) return 1;
    }
    return 0;
  }
  if (Fits(kWearable[member], r->kind, mask)) return 1;
  return (mask & kEquipSpecial) != 0 && r->kind >= kFirstSpecialKind ? 2 : 0;
}

// Shared by the setters and the preview. The old piece goes back to the stock, the new one is put
// on, the effects are summed again, and then the looks are compared. An id of -1 only takes the
// piece off; 0 means that the slot was left as it was.
int32_t GameMain::EquipToSlot(int32_t member, int32_t slot, int32_t id, int32_t refresh, int32_t keepInventory) {
  if (!IsMember(member) || slot < kEquipSlotWeapon || slot > kEquipSlotAccessory2) return 0;
  // Only a record can be worn: anything else could never be taken off again.
  if (id != -1 && GetItemRecord(id) == nullptr) return 0;
  CCharMgr* character = game->partyChars.entries[member].character;
  CPlayer* player = refresh != 0 ? AsPlayer(character) : nullptr;
  EquipLooks before{};
  // Read before the slot changes, since the comparison at the end needs the old looks.
  if (player != nullptr) before = ReadEquipLooks(player);

  int16_t& worn = members[member].equipIds[slot];
  if (worn >= 0) {
    // GainItem gives 0 for a piece the stock cannot keep, such as one of kind 0. The piece then
    // stays on and the change is refused.
    if (keepInventory == 0 && GainItem(worn) == 0) return 0;
    worn = -1;
  }
  if (id != -1) {
    worn = static_cast<int16_t>(id);
    // A nonzero keepInventory leaves the stock alone on both sides of the exchange, which lets the
    // preview put pieces on and off without changing counts.
    if (keepInventory == 0) ConsumeItem(id, 1);
  }
  // equipEffects is derived from the worn ids and read elsewhere without being recomputed, so it
  // has to be renewed after the slot holds its final id.
  ComputeEquipEffects(member, members[member].equipEffects, character);

  if (player != nullptr) {
    if (EquipLooksDiffer(before, ReadEquipLooks(player)))
      if (CGLOBAL* global = GetGlobalObject())
        global->AtodePush(kMessageRefreshMember, static_cast<uintptr_t>(member), kAtodeDrainCues);
  }
  return 1;
}

// Adds to the slot change what only weapons bring: a taught skill, a check of the skill buttons
// and the attack type. Taking the weapon off returns early and leaves those three as they were.
int32_t GameMain::SetEquipWeapon(int32_t member, int32_t id, int32_t refresh, int32_t keepInventory) {
  if (EquipToSlot(member, kEquipSlotWeapon, id, refresh, keepInventory) == 0) return 0;
  if (id == -1) return 1;
  // The record exists at this point, as EquipToSlot has refused ids without one.
  const ItemRecord& weapon = *GetItemRecord(id);
  MemberBlock& block = members[member];

  // The weapon's first attribute may name a skill the weapon teaches.
  int32_t weaponSlot = -1;
  if (weapon.attrs[0].kind > 0) {
    weaponSlot = FindSkillSlot(member, weapon.attrs[0].kind).slot;
    // A negative gathered value keeps a skill from counting as usable below. Raising it to 0 opens
    // the skill; progress already made is kept.
    if (weaponSlot >= 0 && block.skills[weaponSlot].gathered < 0) block.skills[weaponSlot].gathered = 0;
  }
  // Set skills that the member can no longer use come off their buttons.
  for (int32_t i = 0; i < 4; ++i) {
    int16_t& set = block.shortcuts[i];
    // The range of the slot number is tested before it indexes the skills. Members above 5 fail
    // this test, so only the weapon's own skill can stay on their buttons.
    const bool usable = member <= 5 && set >= 0 && set < kSkillSlotCount && block.skills[set].gathered >= 0 &&
                        block.skills[set].level >= 1;
    if (!usable && set != weaponSlot) set = -1;
  }
  int32_t type = -1;
  for (const ItemAttr& attr : weapon.attrs) {
    // The last matching attribute wins: 24 followed by 60 gives 60.
    if (IsAttackType(attr.kind)) type = attr.kind;
  }
  block.attackType = type != -1 ? type : DefaultAttackType(member);
  return 1;
}

int32_t GameMain::SetEquipArmor(int32_t member, int32_t id, int32_t refresh, int32_t keepInventory) {
  return EquipToSlot(member, kEquipSlotArmour, id, refresh, keepInventory);
}

int32_t GameMain::SetEquipAccessory(int32_t member, int32_t id, int32_t index, int32_t refresh,
                                    int32_t keepInventory) {
  if (index != 0 && index != 1) return 0;
  return EquipToSlot(member, kEquipSlotAccessory1 + index, id, refresh, keepInventory);
}

// Tries the item on for real, reads the parameters and puts the old piece back. It calls
// EquipToSlot and not SetEquipWeapon, so skills, buttons and attack type are not disturbed.
// result[0] tells success, 1 and 2 carry the item's base values, 3 to 5 the changes in attack,
// defence and maximum HP.
int32_t GameMain::PreviewEquipItem(int32_t member, int32_t id, int32_t slotKind, int32_t result[6],
                                   int32_t accessory) {
  result[0] = 0;
  int32_t slot = -1;
  if (slotKind == static_cast<int32_t>(kEquipWeapon)) slot = kEquipSlotWeapon;
  if (slotKind == static_cast<int32_t>(kEquipArmour)) slot = kEquipSlotArmour;
  if (slotKind == static_cast<int32_t>(kEquipAccessory) && (accessory == 0 || accessory == 1))
    slot = kEquipSlotAccessory1 + accessory;
  const uint32_t everyMask = kEquipWeapon | kEquipArmour | kEquipAccessory | kEquipSpecial;
  if (!IsMember(member) || slot < 0 || (id != -1 && CanEquip(member, id, everyMask) == 0)) return 0;

  const float hp = GetPartyMemberParam(member, 2);
  const float attack = GetPartyMemberParam(member, 19);
  const float defence = GetPartyMemberParam(member, 20);
  const float maxHp = GetPartyMemberParam(member, 1);
  const int32_t previous = members[member].equipIds[slot];
  EquipToSlot(member, slot, id, 0, 1);
  const float attackTried = GetPartyMemberParam(member, 19);
  const float defenceTried = GetPartyMemberParam(member, 20);
  const float maxHpTried = GetPartyMemberParam(member, 1);
  // EquipToSlot knows only -1 as an empty slot and refuses other negative ids, which would leave
  // the tried piece on.
  EquipToSlot(member, slot, previous < 0 ? -1 : previous, 0, 1);

  // Reading a lower maximum settled the HP under it: the preview gives it back.
  const float maxHpChange = maxHpTried - maxHp;
  if (maxHpChange != 0.0f || std::isnan(maxHpChange)) {
    // HP is kept both in the stored record and in the live character, so both are put back.
    MemberStatusStore.levelRecords[member].hp = hp;
    if (CCharMgr* character = game->partyChars.entries[member].character) character->status.hp = hp;
  }
  result[0] = 1;
  if (id != -1) {
    const ItemRecord& item = *GetItemRecord(id);
    result[1] = item.strBase;
    result[2] = item.defBase;
  } else {
    result[2] = 0;
  }
  result[3] = RoundToInt(attackTried - attack);
  result[4] = RoundToInt(defenceTried - defence);
  result[5] = RoundToInt(maxHpChange);
  return 1;
}

// Rebuilds the table from zero. A live player's own block comes before the members array; with
// neither, the table stays all zero.
void GameMain::ComputeEquipEffects(int32_t member, int8_t table[kEquipEffectKinds], CCharMgr* character) const {
  std::memset(table, 0, kEquipEffectKinds);
  const CPlayer* player = AsPlayer(character);
  const MemberBlock* block = player != nullptr && player->memberBlock != nullptr ? player->memberBlock
                             : IsMember(member)                                ? &members[member]
                                                                               : nullptr;
  if (block == nullptr) return;
  for (int16_t id : block->equipIds) {
    const ItemRecord* item = GetItemRecord(id);
    if (item == nullptr) continue;
    for (const ItemAttr& attr : item->attrs) {
      // Only the low byte counts, read as signed: 0xFF is -1 and 200 becomes -56.
      const auto amount = static_cast<int8_t>(attr.value & 0xFF);
      if (amount == 0 || attr.kind < 0 || attr.kind >= kEquipEffectKinds) continue;
      int32_t sum = table[attr.kind] + amount;
      // The limit applies after each addition, so the order matters: 90, 30 and -20 give 100 and
      // then 80. It also keeps the sum within the signed byte.
      if (sum >= kEffectLimit) sum = kEffectLimit;
      if (sum <= -kEffectLimit) sum = -kEffectLimit;
      table[attr.kind] = static_cast<int8_t>(sum);
    }
  }
  if (character == nullptr) return;
  // The character's own pairs override what its equipment gives.
  for (const AttributePair& pair : character->status.attrs) {
    if (pair.attr < kEquipEffectKinds) table[pair.attr] = static_cast<int8_t>(pair.value);
  }
}

namespace {

// The kill and walking bonuses: whole steps of 100 kills and of 1,000,000
// units walked, each starting at 1, together at most 100.
int32_t EquipBonus(const GameMain& scene, const MemberBlock& block) {
  if (IsMemoryBattle() != 0) return 0;
  uint32_t bonus = 0;
  if (block.equipEffects[kEffectKillBonus] > 0) {
    // 250 kills give 3, and 9,900 reach the limit.
    bonus = scene.GetFlag(kTotalKillsFlag) / 100 + 1;
    if (bonus > kBonusLimit) bonus = kBonusLimit;
  }
  if (block.equipEffects[kEffectWalkBonus] > 0) {
    // 2,500,000 units give 3; on top of a kill bonus of 99 that makes 102, cut to 100.
    bonus += scene.GetFlag(kWalkedDistanceFlag) / 1000000 + 1;
    if (bonus > kBonusLimit) bonus = kBonusLimit;
  }
  return static_cast<int32_t>(bonus);
}

}  // namespace

float GameMain::GetEquipStr(int32_t member) const { return EquipTotal(member, &ItemRecord::strBase); }

float GameMain::GetEquipDef(int32_t member) const { return EquipTotal(member, &ItemRecord::defBase); }

// The pointer to member chooses which base value is summed. Empty slots have no record and add
// nothing. The bonus is added once per total, not per piece, and depends on equipEffects being up
// to date.
float GameMain::EquipTotal(int32_t member, int16_t ItemRecord::*base) const {
  if (!IsMember(member)) return 0.0f;
  const MemberBlock& block = members[member];
  int32_t sum = 0;
  for (int16_t id : block.equipIds) {
    if (const ItemRecord* item = GetItemRecord(id)) sum += item->*base;
  }
  return static_cast<float>(sum + EquipBonus(*this, block));
}
