/*
 * Writes run state into the game's flag words and the member blocks, and decides what using an
 * item does. UseItem looks up the record, settles on a user and then takes one of two paths:
 * scripted kinds go to UseScriptedItem, which starts a script and may consume the item, while key
 * items toggle the scene's ActiveFieldItem. The setters fetch the game or scene themselves;
 * UseItem and its helpers work on the scene they are given.
 */
#include "actor/game_state.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "actor/char_mgr.h"
#include "core/table/number.h"
#include "core/table/text_db.h"
#include "game/items/preview_items.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr int32_t kCheckPoints = 62;
constexpr int32_t kCheckPointsFirstWord = 31;
// The check points are the work bits: saved with the flags and read back by
// `GameMain::TestWorkBit`.
constexpr uint32_t kCheckPointFlagLow = 401;
constexpr uint32_t kCheckPointFlagHigh = 402;
constexpr int32_t kShortcutEntries = 8;
constexpr int32_t kActionShortcuts = 4;

}  // namespace

void SetCheckPointBit(int32_t n, int32_t /*unused*/) {
  CGame* game = GetGame();
  if (game == nullptr || n < 0 || n >= kCheckPoints) return;
  // n 30 is bit 30 of word 401, n 31 is bit 0 of word 402, and n 61 is bit 30 of word 402.
  if (n < kCheckPointsFirstWord) game->flags.words[kCheckPointFlagLow] |= 1u << n;
  else game->flags.words[kCheckPointFlagHigh] |= 1u << (n - kCheckPointsFirstWord);
}

void SetDifficulty(int32_t level) {
  CGame* game = GetGame();
  if (game == nullptr) return;
  uint32_t bits = 0;
  if (level == 1) bits = 0x4;
  else if (level == 3) bits = 0x1;
  else if (level == 4) bits = 0x2;
  // The word is replaced, not merged, so the bit of the former level goes.
  game->flags.words[kDifficultyFlag] = bits;
}

int32_t SetGameHour(float hour) {
  const float h = hour >= 24.0f ? hour - 24.0f : hour;
  // Hours before 8 come out negative: 26 wraps to 2 and gives -5400, while 20 gives 10800. The
  // flag word holds the same bits as an unsigned number.
  const int32_t clock = RoundToInt((h - 8.0f) * 900.0f);
  CGame* game = GetGame();
  if (game != nullptr) {
    game->flags.words[kClockFlag] = static_cast<uint32_t>(clock);
    game->clockCounter = clock;
  }
  return clock;
}

void AssignSkillShortCut(int32_t member, int32_t shortcut, int32_t slot) {
  CGame* game = GetGame();
  if (game == nullptr || game->gameMain == nullptr) return;
  if (member < 0 || member >= kPartyMemberCount || shortcut < 0 || shortcut >= kShortcutEntries) return;
  MemberBlock& block = game->gameMain->members[member];
  const uint16_t value = slot < 0 ? 0xFFFF : static_cast<uint16_t>(slot);
  // The eighth shortcut lies in the two bytes after the seven named ones:
  // the block is a fixed save layout.
  auto* bytes = reinterpret_cast<uint8_t*>(&block) + offsetof(MemberBlock, shortcuts);
  std::memcpy(bytes + static_cast<size_t>(shortcut) * sizeof(uint16_t), &value, sizeof(value));
  // Only a negative gathered is raised to 0; a value already at 0 or above is kept when the skill
  // is put on a shortcut again.
  if (slot >= 0 && shortcut < kActionShortcuts && slot < kSkillSlotCount && block.skills[slot].gathered < 0)
    block.skills[slot].gathered = 0;
}

void ResetSpecialItemRecords() { ClearPreviewItems(GetGameMain()); }

void SetSpecialItemRecord(int32_t n, const ItemRecord& record) { SetPreviewItem(GetGameMain(), n, record); }

namespace {

constexpr uint8_t kKindFreeScript = 133;  // usable whatever the count, by anyone
constexpr uint8_t kKindKeyItem = 127;
constexpr int32_t kAttrFieldItem = 45;
constexpr int32_t kFieldItemLimit = 1000;
// "Not while someone stands in a low passage."
constexpr int32_t kTextStillTooLow = 221;

// Kind 133 is left out because UseItem tests it apart: these kinds need a count above 0, that one
// does not.
bool IsScriptedKind(uint8_t kind) {
  switch (kind) {
    case 124: case 125: case 126: case 128: case 129: case 130: case 131: case 132: case 134: return true;
    default: return false;
  }
}

// Kinds whose label the scene runs later from the ring; 125 and 134 ask
// for the event at once.
bool IsQueuedKind(uint8_t kind) { return kind != 125 && kind != 134; }
// Of the kinds that run a script, 125, 128, 133 and 134 are used without being consumed.
bool IsConsumedKind(uint8_t kind) { return kind == 124 || kind == 126 || (kind >= 129 && kind <= 132); }

int32_t UseScriptedItem(GameMain& scene, CGame& game, int32_t item, const ItemRecord& record, CCharMgr* user) {
  char label[kScriptRequestTextBytes];
  if (record.script != nullptr && record.script[0] != '\0') std::snprintf(label, sizeof label, "item:%s", record.script);
  else std::snprintf(label, sizeof label, "item:item_%03d", item);
  // The script is looked up before anything is queued or taken, so an item whose script does not
  // exist is not used up. Item 7 without a script name looks for item:item_007.
  if (!game.ScriptFuncExists(label)) {
    if (record.kind != kKindFreeScript) scene.noticeWord |= 0x1;
    return 0;
  }
  if (IsQueuedKind(record.kind)) {
    // The scene's script-request queue runs it; a full queue uses nothing up.
    if (!scene.scriptRequests.Append(label, user)) return 0;
  } else {
    game.RequestEvent(label, user);
  }
  if (IsConsumedKind(record.kind)) scene.ConsumeItem(item, 1);
  return 1;
}

// While the shrinking item is in effect it cannot be switched off with a
// member inside a low passage (event boxes of kind 12).
bool PartyInLowPassage(GameMain& scene, CGame& game) {
  for (const int32_t member : scene.ActiveParty) {
    if (member < 0 || member >= kPartyMemberCount) continue;
    CCharMgr* character = game.partyChars.entries[member].character;
    if (character != nullptr && scene.evBox.HitTest(12, 0, character->GetPos(), 0.0f) >= 0) return true;
  }
  return false;
}

}  // namespace

int32_t UseItem(GameMain& scene, int32_t item, CCharMgr* user) {
  if (scene.game == nullptr) return 0;
  CGame& game = *scene.game;
  const ItemRecord* record = scene.GetItemRecord(item);
  if (record == nullptr) return 0;
  if (user == nullptr) user = scene.GetLeaderChar();
  // Items 678 and 679 skip the check for a living user but, unless they are of kind 133, still
  // need a count above 0.
  const bool anyone = record->kind == kKindFreeScript || item == 678 || item == 679;
  if (!anyone && (user == nullptr || user->status.hp < 1.0f)) return 0;

  const int32_t count = scene.GetItemCount(item);
  if ((count > 0 && IsScriptedKind(record->kind)) || record->kind == kKindFreeScript)
    return UseScriptedItem(scene, game, item, *record, user);

  if (record->kind == kKindKeyItem && count >= 1) {
    // Any key item is refused here, not just the shrinking one, since choosing another would
    // replace it as the active field item.
    if (scene.ActiveFieldItem == kFieldItemShrink && PartyInLowPassage(scene, game)) {
      game.soundTable.PlaySEOrVoice(6, 100, 0, 0, 0, 0);
      scene.ShowSystemDialog(GetText(kTextStillTooLow), nullptr, nullptr, 1, 0, 5, 1, 0, 10, -1, -1, 0);
      return 0;
    }
    int32_t v = -1;
    for (const ItemAttr& attr : record->attrs) {
      if (attr.kind != kAttrFieldItem) continue;
      // The first attribute of kind 45 decides, and a value outside 0 to 999 becomes -1, no field
      // item. The limit also keeps v within the int16_t it is cast to below.
      v = attr.value >= 0 && attr.value < kFieldItemLimit ? attr.value : -1;
      break;
    }
    if (v == scene.ActiveFieldItem) {
      scene.ActiveFieldItem = -1;
      scene.ActiveItemFlag = 0;
    } else {
      scene.ActiveFieldItem = static_cast<int16_t>(v);
      scene.ActiveItemFlag = v != item ? 1 : 0;
    }
  }
  return 0;
}
