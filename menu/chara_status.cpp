#include "menu/chara_status.h"

#include <algorithm>

#include "actor/char_mgr.h"
#include "core/table/char_table.h"
#include "core/table/item_table.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/stand_in_calls.h"
#include "ui/menu_factory.h"
#include "ui/window_game.h"

namespace {

constexpr int32_t kMembers = 10;
constexpr int32_t kUseKind = 8;
constexpr uint8_t kUseAlways = 2;
constexpr uint8_t kUseWhileAlive = 1;

// The state byte the playable characters set when they go down.
int32_t CharaDownState(const CCharMgr* character) {
  NoteStandInCall("CharaDownState", character != nullptr ? 1.0f : 0.0f);
  return 0;
}

CCharMgr* MemberCharacter(const CGame* game, int32_t member) {
  if (game == nullptr || member < 0 || member >= kPcCount) return nullptr;
  return game->partyChars.entries[member].character;
}

}  // namespace

void CKrQuiCharaStatus::SetMemberPlain(int32_t m) {
  if (m >= kMembers) return;
  member = m;
  item = -1;
  slotKind = 0;
  for (int32_t& w : compare) w = 0;
}

void CKrQuiCharaStatus::SetCompare(int32_t newItem, int32_t kind, int32_t index) {
  CGame* game = GetWindowGame();
  GameMain* main = game != nullptr ? game->gameMain : nullptr;
  if (kind == kUseKind) {
    compare[0] = compare[1] = compare[2] = 0;
    const ItemRecord* record = main != nullptr && newItem >= 0 ? main->GetItemRecord(newItem) : nullptr;
    const CCharMgr* character = MemberCharacter(game, member);
    if (record != nullptr && character != nullptr) {
      const uint8_t rule = record->always;
      if (rule == kUseAlways) {
        compare[0] = 1;
      } else if (rule == kUseWhileAlive) {
        compare[0] = character->status.hp >= 1.0f ? 1 : 0;
      } else {
        compare[0] = CharaDownState(character) == 0 ? 1 : 0;
      }
    }
    item = newItem;
    accessory = index;
    slotKind = kUseKind;
    return;
  }
  if (newItem == -1 && kind == 0) {
    item = -1;
    slotKind = 0;
    for (int32_t& w : compare) w = 0;
    return;
  }
  if (newItem == item && kind == slotKind && index == accessory) return;
  item = newItem;
  slotKind = kind;
  accessory = index;
  for (int32_t& w : compare) w = 0;
  if (main != nullptr) main->PreviewEquipItem(member, newItem, kind, compare, index);
}

void CKrQuiCharaPreview::SetPreviewMember(int32_t m, int32_t force) {
  if (m == member && force == 0) return;
  member = m;
  reload = 1;
}

void CKrQuiChara2DView::SetChara(int32_t newMember, int32_t newGreyed) {
  if (pictureSlot >= 0 && newMember == member) return;
  pictureSlot = -1;
  texture = -1;
  generation = std::max<uint32_t>(generation + 1, 3);
  member = newMember;
  greyed = newGreyed;
}

void CKrQuiChara2DView::LoadPicture() { NoteStandInCall("CKrQuiChara2DView::LoadPicture", static_cast<float>(member)); }

namespace {

template <class T>
CKrQuiWindowBase* Make() {
  return new T;
}

}  // namespace

void RegisterCharaStatusClasses() {
  RegisterMenuClass(10, &Make<CKrQuiChara2DView>);
  RegisterMenuClass(12, &Make<CKrQuiLargeCharaStatusWnd>);
  RegisterMenuClass(14, &Make<CKrQuiCharaPreview>);
  RegisterMenuClass(16, &Make<CKrQuiCharaStatus>);
}
