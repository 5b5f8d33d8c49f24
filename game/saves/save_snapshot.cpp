// The save snapshot's one writer and one reader. Every field goes through
// the little-endian helpers at its offset in save_snapshot.h; records that
// hold no pointers (status blocks, member blocks, markers, the kill
// trigger) are still written field by field, so the image does not depend
// on the host's layout.
#include "game/saves/save_snapshot.h"

#include <algorithm>
#include <cstring>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "core/save/save_slot.h"
#include "core/sys/byte_order.h"
#include "game/saves/save_requests.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

using namespace save_image;

namespace {

// Stride of both the status and the bonus blocks. A status is two 16-bit words, six floats and the
// attribute bytes from offset 28; a bonus is ten 32-bit words, also 40 bytes.
constexpr uint32_t kStatusBytes = 40;
constexpr uint32_t kMarkerBytes = 36;
// The saved item records are stored from index 0, so record 1000 lands at the start of the area
// and record 1999 at index 999.
constexpr int32_t kFirstSavedRecord = kCatalogueItemCount;  // 1000
constexpr int32_t kLastSavedRecord = kExtraItemLimit - 1;   // 1999
// The x written for a party slot that has no character; its y, z and w are 0.
constexpr float kNoSlotCharacter = -200000.0f;
constexpr int32_t kMagicItemButtons = 8;  // the item menu's magic-item cursor runs over them
// The world-map area is this block followed by two floats, the last world position. The assertion
// below holds the 8 extra bytes to the area's size.
constexpr uint32_t kWorldMapStateHead = sizeof(GameMain::worldMapState);
static_assert(kWorldMapStateHead + 8 == kWorldMapStateBytes);
// WriteSaveImage copies a live character's status into these stores as raw bytes, so both must be
// exactly 40 bytes and the bonus must follow the level record directly inside CharStatus. A field
// added to any of them has to keep these assertions true.
static_assert(sizeof(LevelRecord) == kStatusBytes && sizeof(GameMain::MemberStatusStore.statusBonus[0]) == kStatusBytes);
static_assert(offsetof(CharStatus, bonus) == kStatusBytes);
static_assert(sizeof(MapMarker) == kMarkerBytes);

// Flag words a new game takes from a cleared game: the statistics.
struct FlagRange {
  // Both ends belong to the range: {528, 528} carries one word.
  uint32_t first;
  uint32_t last;
};
// The last range takes in words 4982 to 4987, the leader times that CountPlayTime adds up, so
// those go on counting in the new game.
constexpr FlagRange kCarriedFlags[] = {{456, 513}, {1300, 1337}, {1850, 1875}, {528, 528}, {4950, 4988}};
// These become 1 in the new game whatever the image holds for them.
constexpr uint32_t kCarriedSetFlags[] = {548, 553};

// Signed fields are stored as their unsigned bit pattern, so 0xFFFFFFFF reads back as -1, the
// value for an empty party slot.
int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(LoadLe32(p)); }
int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(LoadLe16(p)); }

// The floats start at offset 4 and run to 27: maxHp is at 4, money at 24, and the attribute bytes
// follow at 28.
void PutStatus(uint8_t* p, const LevelRecord& r) {
  StoreLe16(p, static_cast<uint16_t>(r.level));
  StoreLe16(p + 2, static_cast<uint16_t>(r.sizeClass));
  const float values[6] = {r.maxHp, r.hp, r.strength, r.defence, r.experience, r.money};
  for (int32_t i = 0; i < 6; ++i) StoreLeFloat(p + 4 + 4 * i, values[i]);
  std::memcpy(p + 28, r.attrs, sizeof r.attrs);
}

void GetStatus(const uint8_t* p, LevelRecord* r) {
  r->level = GetI16(p);
  r->sizeClass = GetI16(p + 2);
  // The pointers stand in the same order as the values in PutStatus. Reordering one list without
  // the other would swap fields in existing saves with no error.
  float* values[6] = {&r->maxHp, &r->hp, &r->strength, &r->defence, &r->experience, &r->money};
  for (int32_t i = 0; i < 6; ++i) *values[i] = LoadLeFloat(p + 4 + 4 * i);
  std::memcpy(r->attrs, p + 28, sizeof r->attrs);
}

// Taking the array by reference fixes its length at ten words, which fills the 40-byte stride
// exactly.
void PutBonus(uint8_t* p, const uint32_t (&words)[10]) {
  for (int32_t i = 0; i < 10; ++i) StoreLe32(p + 4 * i, words[i]);
}

void GetBonus(const uint8_t* p, uint32_t (&words)[10]) {
  for (int32_t i = 0; i < 10; ++i) words[i] = LoadLe32(p + 4 * i);
}

// Skill slots take 12 bytes each from offset 0, and the fixed offsets behind them leave room for
// 13 slots before 156 and seven shortcuts before 170. Raising either count would overwrite the
// next field. The last word ends at 328, while the callers space the blocks by
// sizeof(MemberBlock).
void PutMemberBlock(uint8_t* p, const MemberBlock& b) {
  for (int32_t i = 0; i < kSkillSlotCount; ++i) {
    uint8_t* s = p + 12 * i;
    StoreLe16(s, static_cast<uint16_t>(b.skills[i].id));
    StoreLe16(s + 2, static_cast<uint16_t>(b.skills[i].reserved));
    StoreLe32(s + 4, static_cast<uint32_t>(b.skills[i].level));
    StoreLe32(s + 8, static_cast<uint32_t>(b.skills[i].gathered));
  }
  for (int32_t i = 0; i < kSkillShortcutCount; ++i) StoreLe16(p + 156 + 2 * i, static_cast<uint16_t>(b.shortcuts[i]));
  std::memcpy(p + 170, b.reserved170, sizeof b.reserved170);
  StoreLe32(p + 172, b.MemberLevelWord);
  StoreLe32(p + 176, static_cast<uint32_t>(b.attackType));
  std::memcpy(p + 180, b.equipEffects, sizeof b.equipEffects);
  for (int32_t i = 0; i < 4; ++i) StoreLe16(p + 248 + 2 * i, static_cast<uint16_t>(b.equipIds[i]));
  std::memcpy(p + 256, b.ailments, sizeof b.ailments);
  StoreLe32(p + 316, b.storedWord);
  StoreLe16(p + 320, b.storedValue);
  std::memcpy(p + 322, b.reserved322, sizeof b.reserved322);
  StoreLe32(p + 324, static_cast<uint32_t>(b.hidden));
}

// Mirrors PutMemberBlock offset for offset. The skill levels and gathered counts are the values
// corrected here; the other fields are taken as stored.
void GetMemberBlock(const uint8_t* p, MemberBlock* b) {
  for (int32_t i = 0; i < kSkillSlotCount; ++i) {
    const uint8_t* s = p + 12 * i;
    b->skills[i].id = GetI16(s);
    b->skills[i].reserved = GetI16(s + 2);
    // Held within their ranges: the skill code adds to and takes from them.
    b->skills[i].level = std::clamp(GetI32(s + 4), 0, kSkillTopLevel);
    // The lower end is -1 here but 0 for the level, so a stored -1 survives while -5 becomes -1.
    b->skills[i].gathered = std::clamp(GetI32(s + 8), -1, kSkillMostUses);
  }
  for (int32_t i = 0; i < kSkillShortcutCount; ++i) b->shortcuts[i] = GetI16(p + 156 + 2 * i);
  std::memcpy(b->reserved170, p + 170, sizeof b->reserved170);
  b->MemberLevelWord = LoadLe32(p + 172);
  b->attackType = GetI32(p + 176);
  std::memcpy(b->equipEffects, p + 180, sizeof b->equipEffects);
  for (int32_t i = 0; i < 4; ++i) b->equipIds[i] = GetI16(p + 248 + 2 * i);
  std::memcpy(b->ailments, p + 256, sizeof b->ailments);
  b->storedWord = LoadLe32(p + 316);
  b->storedValue = static_cast<uint16_t>(LoadLe16(p + 320));
  std::memcpy(b->reserved322, p + 322, sizeof b->reserved322);
  b->hidden = GetI32(p + 324);
}

// Ends at offset 36, the marker stride. The two map key words and the extra word are copied as
// plain 32-bit values.
void PutMarker(uint8_t* p, const MapMarker& m) {
  StoreLe16(p, static_cast<uint16_t>(m.kind));
  StoreLe16(p + 2, static_cast<uint16_t>(m.subId));
  StoreLe32(p + 4, static_cast<uint32_t>(m.x));
  StoreLe32(p + 8, static_cast<uint32_t>(m.y));
  StoreLe32(p + 12, m.id);
  StoreLeFloat(p + 16, m.value1);
  StoreLeFloat(p + 20, m.value2);
  StoreLe32(p + 24, m.mapKey[0]);
  StoreLe32(p + 28, m.mapKey[1]);
  StoreLe32(p + 32, m.extra);
}

void GetMarker(const uint8_t* p, MapMarker* m) {
  m->kind = GetI16(p);
  m->subId = GetI16(p + 2);
  m->x = GetI32(p + 4);
  m->y = GetI32(p + 8);
  m->id = LoadLe32(p + 12);
  m->value1 = LoadLeFloat(p + 16);
  m->value2 = LoadLeFloat(p + 20);
  m->mapKey[0] = LoadLe32(p + 24);
  m->mapKey[1] = LoadLe32(p + 28);
  m->extra = LoadLe32(p + 32);
}

// At most field - 1 characters, the rest of the field zero.
void PutText(uint8_t* p, const char* text, uint32_t field) {
  // Clearing the whole field first supplies the terminator and keeps bytes of an earlier, longer
  // text out of the image. The field must be at least one byte long, since field - 1 is the limit.
  std::memset(p, 0, field);
  const size_t n = strnlen(text, field - 1);
  std::memcpy(p, text, n);
}

// Within the field and terminated, whatever the image holds.
void GetText(char* dest, const uint8_t* p, uint32_t field) {
  // The destination must have room for the whole field. Its last byte is overwritten with the
  // terminator even when the image used it, so a full field loses its last character.
  std::memcpy(dest, p, field);
  dest[field - 1] = '\0';
}

void PutKillTrigger(uint8_t* p, const KillTrigger& t) {
  StoreLe32(p, static_cast<uint32_t>(t.weapon));
  StoreLe32(p + 4, static_cast<uint32_t>(t.monster));
  StoreLe32(p + 8, static_cast<uint32_t>(t.remaining));
  // The event name is copied at its full fixed length, with no search for a terminator;
  // GetKillTrigger adds one when it reads the name back.
  std::memcpy(p + 12, t.event, kKillTriggerNameBytes);
}

void GetKillTrigger(const uint8_t* p, KillTrigger* t) {
  t->weapon = GetI32(p);
  t->monster = GetI32(p + 4);
  t->remaining = GetI32(p + 8);
  GetText(t->event, p + 12, kKillTriggerNameBytes);
}

// A data-relative path that stays in the data folder: no root, no drive and
// no step up.
bool InsideDataFolder(const char* path) {
  // The colon is refused anywhere in the path, not just after a drive letter.
  if (path[0] == '/' || path[0] == '\\' || std::strchr(path, ':') != nullptr) return false;
  const char* part = path;
  while (true) {
    // Both slash kinds end a part, so "map/..\\x" is split into "map", ".." and "x" and refused at
    // the second part. A name that merely contains two dots, such as "a..b", has another length
    // and passes, as does an empty path.
    const size_t n = std::strcspn(part, "/\\");
    if (n == 2 && part[0] == '.' && part[1] == '.') return false;
    if (part[n] == '\0') return true;
    part += n + 1;
  }
}

// Null stands for an empty slot (-1), an index out of range and a member without a character
// alike, so callers test one thing.
CCharMgr* MemberChar(const CGame& game, int32_t member) {
  return member >= 0 && member < kPartyMemberCount ? game.partyChars.entries[member].character : nullptr;
}

// The members' status and bonus blocks and their member blocks.
void GetParty(GameMain& scene, const uint8_t* image) {
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    GetStatus(image + kStatus + kStatusBytes * m, &scene.MemberStatusStore.levelRecords[m]);
    GetBonus(image + kBonus + kStatusBytes * m, scene.MemberStatusStore.statusBonus[m]);
    GetMemberBlock(image + kMembers + sizeof(MemberBlock) * m, &scene.members[m]);
  }
}

// Within 0 to full, the nearest end for a gauge outside: skills pay from
// it and walking adds to it.
int32_t GetSpGauge(const uint8_t* image) { return std::clamp(GetI32(image + kSpGauge), 0, GameMain::kSpGaugeFull); }

// Words out of their ranges read as a game that has not set them.
void GetMenuWords(GameMain& scene, const uint8_t* image) {
  // Any value but 0 counts as confirmed and is stored as 1.
  scene.difficultyConfirmed = GetI32(image + kMenuWords) != 0 ? 1 : 0;
  // The word is the item plus one: checked before anything is taken from it.
  const int32_t lastWord = GetI32(image + kMenuWords + 4);
  // Word 0 means no item and gives -1; word 1 gives item 0, and the largest word accepted, 2016,
  // gives item 2015.
  scene.itemMenuLastItem = lastWord >= 1 && lastWord <= kItemRecordCount ? lastWord - 1 : -1;
  const int32_t cursor = GetI32(image + kMenuWords + 8);
  scene.itemMenuMagicCursor = cursor >= 0 && cursor < kMagicItemButtons ? cursor : 0;
}

void GetItemRecords(GameMain& scene, const uint8_t* image) {
  ItemRecord* records = scene.game->items.records;
  // Without the record table nothing is read, and the extra records beyond the saved range are not
  // cleared either.
  if (records == nullptr) return;
  for (int32_t id = kFirstSavedRecord; id <= kLastSavedRecord; ++id)
    ReadItemRecord(image + kItemRecords + kItemRecordBytes * (id - kFirstSavedRecord), &records[id]);
  // Records 2000 to 2015 never reach a save: they are free after a load.
  for (int32_t id = kExtraItemLimit; id < kItemRecordCount; ++id) ClearExtraItemRecord(&records[id]);
}

void GetMarkers(GameMain& scene, const uint8_t* image) {
  // The lock is held over the whole list, so a reader that takes it does not find a mix of old and
  // loaded markers. PutMarker's loop in WriteSaveImage takes the read side.
  scene.markerLock.WriteLock();
  for (int32_t i = 0; i < kMapMarkerCount; ++i) GetMarker(image + kMarkers + kMarkerBytes * i, &scene.mapMarkers[i]);
  scene.markerLock.WriteUnlock();
}

void GetExplored(GameMain& scene, const uint8_t* image) {
  std::memcpy(scene.ExploreMask, image + kExplored, kExploredMapBytes);
}

// What both restores end with: the extra records take their catalogue
// texts again and the item list is sorted.
void RefreshItems(CGame& game) {
  // ReadSaveImage and ReadCarryOverImage call this for a rejected image too, outside their
  // validity check.
  if (game.items.records == nullptr) return;
  game.CopyBaseItemFields();
  SortItemTable(game.items.list, game.items.records);
}

// Item kinds whose counts a new game keeps.
bool IsLastingKind(uint8_t kind) {
  // Kinds between the ranges are not kept: 124 and 126 pass, for example, but 125 and 133 do not.
  return (kind >= 1 && kind <= 85) || kind == 124 || kind == 126 || (kind >= 129 && kind <= 132) ||
         (kind >= 135 && kind <= 140);
}

// Marker kinds a new game drops.
bool IsDroppedMarkerKind(int16_t kind) {
  // Kinds such as 2, 5, 12 and 43 fall outside these ranges, so their markers stay in the new
  // game.
  return kind == 1 || kind == 4 || (kind >= 8 && kind <= 11) || (kind >= 13 && kind <= 42);
}

}  // namespace

// Fills one half of a save block from the scene. It also changes the scene: the stored statuses
// are brought up to date, the guest's resume place may move, and StorePartyMemberState runs. The
// image must have room for kSaveImageHalfBytes; clearing it first leaves zeros in any part that no
// step below writes.
void WriteSaveImage(GameMain& scene, uint8_t* image, uint32_t retryMark) {
  CGame& game = *scene.game;
  std::memset(image, 0, kSaveImageHalfBytes);

  // 1. Where each party slot's character stands.
  float slots[kActivePartySlots][4];
  // Positions are gathered into a local array here and go into the image in step 6.
  for (int32_t s = 0; s < kActivePartySlots; ++s) {
    const CCharMgr* c = MemberChar(game, scene.ActiveParty[s]);
    if (c != nullptr) {
      const Vec4& at = *const_cast<CCharMgr*>(c)->GetPos();
      slots[s][0] = at.x, slots[s][1] = at.y, slots[s][2] = at.z, slots[s][3] = at.w;
    } else {
      slots[s][0] = kNoSlotCharacter, slots[s][1] = slots[s][2] = slots[s][3] = 0.0f;
    }
  }

  // 2. The live status of every member on the field becomes its stored one.
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    const CCharMgr* c = MemberChar(game, m);
    // A member without a character keeps the status stored earlier, and that is what step 4 writes
    // for it.
    if (c == nullptr) continue;
    std::memcpy(&scene.MemberStatusStore.levelRecords[m], &c->status, kStatusBytes);
    std::memcpy(scene.MemberStatusStore.statusBonus[m], c->status.bonus, kStatusBytes);
  }

  // 3. The resume place follows the guest while it stays on the map it
  // was taken on.
  const int32_t guest = scene.ActiveParty[kGuestSlot];
  // With no guest the name and position are zeroed, so a place left by an earlier guest does not
  // reach the save.
  if (guest < 0) {
    std::memset(scene.EscortMapName, 0, sizeof scene.EscortMapName);
    std::fill(std::begin(scene.escortPosition), std::end(scene.escortPosition), 0.0f);
  } else {
    CCharMgr* c = MemberChar(game, guest);
    // A guest without a character of its own is placed where the controlled character stands; if
    // that is missing too, the old position stays.
    if (c == nullptr) c = game.ControlledCharacter;
    // On a different map the names differ, and both the name and the position keep what was
    // recorded earlier.
    if (std::strncmp(scene.EscortMapName, scene.mapRecord.name, kMapNameBytes) == 0) {
      std::memcpy(scene.EscortMapName, scene.mapRecord.name, kMapNameBytes);
      scene.EscortMapName[kMapNameBytes - 1] = '\0';
      if (c != nullptr) {
        const Vec4& at = *c->GetPos();
        scene.escortPosition[0] = at.x, scene.escortPosition[1] = at.y;
        scene.escortPosition[2] = at.z, scene.escortPosition[3] = at.w;
      }
    }
  }

  // 4, 5.
  StoreLe32(image + kVersion, kSaveImageVersion);
  // Reads the stored statuses, so the copy from the live characters in step 2 has to come before
  // it.
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    PutStatus(image + kStatus + kStatusBytes * m, scene.MemberStatusStore.levelRecords[m]);
    PutBonus(image + kBonus + kStatusBytes * m, scene.MemberStatusStore.statusBonus[m]);
  }
  // Has to run before the member blocks are written, so that anything it updates in them is in the
  // image.
  scene.StorePartyMemberState();
  for (int32_t m = 0; m < kPartyMemberCount; ++m)
    PutMemberBlock(image + kMembers + sizeof(MemberBlock) * m, scene.members[m]);

  // 6.
  for (int32_t s = 0; s < kActivePartySlots; ++s)
    for (int32_t i = 0; i < 4; ++i) StoreLeFloat(image + kSlotPositions + 16 * s + 4 * i, slots[s][i]);
  for (int32_t m = 0; m < kPartyMemberCount; ++m)
    StoreLe32(image + kMemberStates + 4 * m, static_cast<uint32_t>(scene.MemberState[m]));
  for (int32_t s = 0; s < 8; ++s) {
    // Eight words hold two arrays end to end: the active party first, then the extra slots, whose
    // index starts again at 0.
    const int32_t member = s < kActivePartySlots ? scene.ActiveParty[s] : scene.extraPartySlots[s - kActivePartySlots];
    StoreLe32(image + kPartySlots + 4 * s, static_cast<uint32_t>(member));
  }
  for (int32_t i = 0; i < 4; ++i) StoreLeFloat(image + kEscortPosition + 4 * i, scene.escortPosition[i]);
  StoreLe32(image + kMoney, scene.PartyMoney);
  StoreLe32(image + kSpGauge, static_cast<uint32_t>(scene.spGauge));
  for (int32_t id = 0; id < kItemRecordCount; ++id)
    StoreLe16(image + kItemCounts + 2 * id, static_cast<uint16_t>(scene.itemCounts[id]));
  scene.camera.StoreSave(image + kCamera);
  StoreLe32(image + kPlayTime, scene.PlayTimeTicks);
  // Widened with its sign to 32 bits, though ReadSaveImage takes back the low 16. No item, -1, is
  // stored as 0xFFFFFFFF and its low half 0xFFFF reads as -1 again.
  StoreLe32(image + kHeldItem, static_cast<uint32_t>(int32_t{scene.ActiveFieldItem}));
  StoreLe16(image + kHeldItemFlag, scene.heldItemFlag);
  // The retry mark comes from the caller instead of the live flags, so an image can carry a mark
  // different from the one in play.
  for (uint32_t id = 0; id < kGameFlagCount; ++id)
    StoreLe32(image + kFlags + 4 * id, id == kRetryMarkFlag ? retryMark : game.flags.words[id]);

  // 7.
  PutText(image + kMapPath, scene.argPath, kMapPathBytes);
  PutText(image + kEscortMapName, scene.EscortMapName, kMapNameBytes);
  for (int32_t n = 0; n < kMonsterKinds; ++n) StoreLe16(image + kMonsterInfo + 2 * n, scene.MonsterInfoBits[n]);
  std::memcpy(image + kKillCounts, scene.MonsterKillCount, kMonsterKinds);
  std::memcpy(image + kObtained, scene.obtained.bytes, ItemObtainedBits::kBytes);

  // 8.
  scene.markerLock.ReadLock();
  for (int32_t i = 0; i < kMapMarkerCount; ++i) PutMarker(image + kMarkers + kMarkerBytes * i, scene.mapMarkers[i]);
  scene.markerLock.ReadUnlock();

  // 9.
  for (int32_t i = 0; i < 3; ++i) StoreLe32(image + kMapScreen + 4 * i, static_cast<uint32_t>(scene.mapScreen[i]));
  StoreLeFloat(image + kMapScreen + 12, scene.mapZoom);
  std::memcpy(image + kExplored, scene.ExploreMask, kExploredMapBytes);
  for (int32_t i = 0; i < GameMain::kWorldTrailEntries; ++i) {
    StoreLe16(image + kWorldTrail + 4 * i, static_cast<uint16_t>(scene.LeaderTrail[i][0]));
    StoreLe16(image + kWorldTrail + 4 * i + 2, static_cast<uint16_t>(scene.LeaderTrail[i][1]));
  }
  StoreLe32(image + kWorldTrailIndex, static_cast<uint32_t>(scene.LeaderTrailIndex));
  std::memcpy(image + kWorldMapState, scene.worldMapState, kWorldMapStateHead);
  StoreLeFloat(image + kWorldMapState + kWorldMapStateHead, scene.lastWorldPos[0]);
  StoreLeFloat(image + kWorldMapState + kWorldMapStateHead + 4, scene.lastWorldPos[1]);
  StoreLe16(image + kPartyVariety, static_cast<uint16_t>(scene.partyVariety));
  StoreLe32(image + kMenuWords, static_cast<uint32_t>(scene.difficultyConfirmed));
  // Shifted by one so that no item (-1) is stored as 0, the same as a cleared image; item 5 is
  // stored as 6. GetMenuWords takes the one off again.
  StoreLe32(image + kMenuWords + 4, static_cast<uint32_t>(scene.itemMenuLastItem + 1));
  StoreLe32(image + kMenuWords + 8, static_cast<uint32_t>(scene.itemMenuMagicCursor));
  // Without the table the record area stays zero from the clearing at the start.
  if (const ItemRecord* records = game.items.records; records != nullptr) {
    for (int32_t id = kFirstSavedRecord; id <= kLastSavedRecord; ++id)
      WriteItemRecord(records[id], image + kItemRecords + kItemRecordBytes * (id - kFirstSavedRecord));
  }
  std::memcpy(image + kGatherMaps, scene.gatherMaps, sizeof scene.gatherMaps);
  PutKillTrigger(image + kKillTrigger, scene.killTrigger);
}

// Loads a half image into the scene and answers 1, or 0 when the image is null or has another
// version. The slot positions and the camera are not applied here but handed over in held, which
// may be null. A rejected image leaves held and the checkpoint untouched.
int32_t ReadSaveImage(GameMain& scene, const uint8_t* image, const uint8_t* checkpoint, SaveImageHeld* held) {
  CGame& game = *scene.game;
  // Done before the image is checked, so these flags are cleared even when the load is refused.
  std::fill(game.flags.words, game.flags.words + kSceneFlagsCleared, 0u);
  const bool valid = image != nullptr && LoadLe32(image + kVersion) == kSaveImageVersion;
  if (valid) {
    GetParty(scene, image);
    for (int32_t i = 0; i < 4; ++i) scene.escortPosition[i] = LoadLeFloat(image + kEscortPosition + 4 * i);
    for (int32_t s = 0; s < kActivePartySlots && held != nullptr; ++s)
      for (int32_t i = 0; i < 4; ++i) held->slotPositions[s][i] = LoadLeFloat(image + kSlotPositions + 16 * s + 4 * i);
    for (int32_t m = 0; m < kPartyMemberCount; ++m) scene.MemberState[m] = GetI32(image + kMemberStates + 4 * m);
    for (int32_t s = 0; s < 8; ++s) {
      int32_t member = GetI32(image + kPartySlots + 4 * s);
      // A member number out of range, such as -7, turns into the empty slot instead of being used
      // later as an index.
      if (member < -1 || member >= kPartyMemberCount) member = -1;
      (s < kActivePartySlots ? scene.ActiveParty[s] : scene.extraPartySlots[s - kActivePartySlots]) = member;
    }
    scene.PartyMoney = LoadLe32(image + kMoney);
    scene.spGauge = GetSpGauge(image);
    if (held != nullptr) std::memcpy(held->camera, image + kCamera, kCameraSaveBytes);
    scene.PlayTimeTicks = LoadLe32(image + kPlayTime);
    const int16_t heldItem = GetI16(image + kHeldItem);
    scene.ActiveFieldItem = heldItem >= -1 && heldItem < kItemRecordCount ? heldItem : int16_t{-1};
    for (uint32_t id = 0; id < kGameFlagCount; ++id) game.flags.words[id] = LoadLe32(image + kFlags + 4 * id);
    for (int32_t id = 0; id < kItemRecordCount; ++id) scene.itemCounts[id] = GetI16(image + kItemCounts + 2 * id);
    GetText(scene.argPath, image + kMapPath, kMapPathBytes);
    // A path that would leave the data folder is emptied, while the rest of the image still loads.
    if (!InsideDataFolder(scene.argPath)) scene.argPath[0] = '\0';
    GetText(scene.EscortMapName, image + kEscortMapName, kMapNameBytes);
    for (int32_t n = 0; n < kMonsterKinds; ++n)
      scene.MonsterInfoBits[n] = static_cast<uint16_t>(LoadLe16(image + kMonsterInfo + 2 * n));
    std::memcpy(scene.MonsterKillCount, image + kKillCounts, kMonsterKinds);
    std::memcpy(scene.obtained.bytes, image + kObtained, ItemObtainedBits::kBytes);
    GetMarkers(scene, image);
    for (int32_t i = 0; i < 3; ++i) scene.mapScreen[i] = GetI32(image + kMapScreen + 4 * i);
    scene.mapZoom = LoadLeFloat(image + kMapScreen + 12);
    GetExplored(scene, image);
    for (int32_t i = 0; i < GameMain::kWorldTrailEntries; ++i) {
      scene.LeaderTrail[i][0] = GetI16(image + kWorldTrail + 4 * i);
      scene.LeaderTrail[i][1] = GetI16(image + kWorldTrail + 4 * i + 2);
    }
    // The next trail entry is written at this index: one outside the trail
    // starts it over.
    const int32_t trailIndex = GetI32(image + kWorldTrailIndex);
    scene.LeaderTrailIndex = trailIndex >= 0 && trailIndex < GameMain::kWorldTrailEntries ? trailIndex : 0;
    std::memcpy(scene.worldMapState, image + kWorldMapState, kWorldMapStateHead);
    scene.lastWorldPos[0] = LoadLeFloat(image + kWorldMapState + kWorldMapStateHead);
    scene.lastWorldPos[1] = LoadLeFloat(image + kWorldMapState + kWorldMapStateHead + 4);
    scene.partyVariety = GetI16(image + kPartyVariety);
    scene.heldItemFlag = static_cast<uint16_t>(LoadLe16(image + kHeldItemFlag));
    GetMenuWords(scene, image);
    GetItemRecords(scene, image);
    std::memcpy(scene.gatherMaps, image + kGatherMaps, sizeof scene.gatherMaps);
    GetKillTrigger(image + kKillTrigger, &scene.killTrigger);

    // A later retry returns to the last checkpoint of the game loaded.
    if (checkpoint != nullptr) {
      // Just the used part is copied from the checkpoint, so the remainder is cleared first to
      // drop what an earlier checkpoint left there. The source must hold kSaveImageUsedBytes.
      std::memset(scene.checkpointImage, 0, sizeof scene.checkpointImage);
      std::memcpy(scene.checkpointImage, checkpoint, kSaveImageUsedBytes);
    }
  }
  // Follows GetItemRecords because the extra records just read need their catalogue texts before
  // the list is sorted by them.
  RefreshItems(game);
  return valid ? 1 : 0;
}

// Takes over what a new game keeps from a cleared one. Party slots, positions, the map path, the
// held item and flags outside the carried ranges are not read, so the scene keeps its own values
// for them.
int32_t ReadCarryOverImage(GameMain& scene, const uint8_t* image) {
  CGame& game = *scene.game;
  const bool valid = image != nullptr && LoadLe32(image + kVersion) == kSaveImageVersion;
  if (valid) {
    GetParty(scene, image);
    scene.PartyMoney = LoadLe32(image + kMoney);
    scene.spGauge = GetSpGauge(image);
    scene.PlayTimeTicks = LoadLe32(image + kPlayTime);
    for (const FlagRange& range : kCarriedFlags)
      for (uint32_t id = range.first; id <= range.last; ++id) game.flags.words[id] = LoadLe32(image + kFlags + 4 * id);
    for (uint32_t id : kCarriedSetFlags) game.flags.words[id] = 1;
    for (int32_t n = 0; n < kMonsterKinds; ++n)
      scene.MonsterInfoBits[n] = static_cast<uint16_t>(LoadLe16(image + kMonsterInfo + 2 * n));
    std::memcpy(scene.MonsterKillCount, image + kKillCounts, kMonsterKinds);
    std::memcpy(scene.obtained.bytes, image + kObtained, ItemObtainedBits::kBytes);
    GetMarkers(scene, image);
    // GetMarkers has released the lock by now, so this second pass over the list takes it again. A
    // dropped marker is reset to an empty one in place, so the others keep their indexes.
    scene.markerLock.WriteLock();
    for (MapMarker& marker : scene.mapMarkers)
      if (IsDroppedMarkerKind(marker.kind)) marker = MapMarker{};
    scene.markerLock.WriteUnlock();
    // The zoom alone is carried; the three map screen words before it are left as they are.
    scene.mapZoom = LoadLeFloat(image + kMapScreen + 12);
    GetExplored(scene, image);
    GetItemRecords(scene, image);
    std::memcpy(scene.gatherMaps, image + kGatherMaps, sizeof scene.gatherMaps);
    // Counts of lasting kinds only: consumables of other kinds start at 0.
    if (const ItemRecord* records = game.items.records; records != nullptr) {
      for (int32_t id = 0; id < kItemRecordCount; ++id) {
        const int16_t count = GetI16(image + kItemCounts + 2 * id);
        const ItemRecord& r = records[id];
        // The kind of an extra record comes from the image, so GetItemRecords has to run before
        // this loop. Where a test fails, the count already in the scene is left alone.
        if (r.id >= 0 && count > 0 && IsLastingKind(r.kind)) scene.itemCounts[id] = count;
      }
    }
  }
  RefreshItems(game);
  return valid ? 1 : 0;
}

// ---- building ----------------------------------------------------------------

namespace {

// Gives back the game object's save block before a new snapshot; a block
// that a save request still writes from stays until the request ends (the
// per-frame step gives it back). False while it stays.
bool ReleaseSaveBlock(CGame& game) {
  // No block counts as released, so the caller may go on to allocate one.
  if (game.loadBuffer == nullptr) return true;
  if (SaveWorkerState() != kSaveOpNone) return false;
  MemFree(game.loadBuffer);
  game.loadBuffer = nullptr;
  return true;
}

}  // namespace

// Mode 0 builds the block for a manual save, mode 1 replaces the checkpoint, and mode 2 fills the
// memory battle block. Other modes write nothing, though a block that can be released is released
// in any mode.
void GameMain::MakeSaveTemp(int32_t mode) {
  const bool released = ReleaseSaveBlock(*game);
  // Read before the switch because mode 0 sets the live flag to 0.
  const uint32_t retryMark = game->flags.words[kRetryMarkFlag];
  switch (mode) {
    case 0: {
      // Without the block there is no save: nothing is written and the
      // reference stays null, so no slot list opens for it.
      if (!released) return;
      auto* block = static_cast<uint8_t*>(MemAllocBack(kSaveImageBytes, "SaveTemp"));
      if (block == nullptr) return;
      std::memset(block, 0, kSaveImageBytes);
      // The second half carries the last checkpoint, which a later load can hand to ReadSaveImage;
      // WriteSaveImage clears and fills the first half alone.
      std::memcpy(block + kSaveImageHalfBytes, checkpointImage, kSaveImageHalfBytes);
      game->flags.words[kRetryMarkFlag] = 0;
      WriteSaveImage(*this, block, 0);
      // The game object owns the block from here. CountPlayTime frees it once the worker is idle
      // and no scene change is requested, or ReleaseSaveBlock does so before the next snapshot.
      game->loadBuffer = block;
      break;
    }
    case 1:
      // The old checkpoint is overwritten, and the new one keeps the live retry mark.
      WriteSaveImage(*this, checkpointImage, retryMark);
      break;
    case 2:
      std::memset(memoryBattleBlock, 0, sizeof memoryBattleBlock);
      // The checkpoint goes along in the second half, as in a manual save, but here the retry mark
      // is kept.
      std::memcpy(memoryBattleBlock + kSaveImageHalfBytes, checkpointImage, kSaveImageHalfBytes);
      WriteSaveImage(*this, memoryBattleBlock, retryMark);
      break;
    default:
      break;
  }
}

void GameMain::MakeAutoSaveTemp(uint8_t* image) {
  if (image == nullptr) return;
  // The result can be ignored: the snapshot goes into the caller's buffer, so a block still in use
  // by a request does not stand in its way.
  ReleaseSaveBlock(*game);
  std::memset(image, 0, kSaveImageBytes);
  std::memcpy(image + kSaveImageHalfBytes, checkpointImage, kSaveImageHalfBytes);
  // The image gets a retry mark of 0, but unlike mode 0 of MakeSaveTemp the live flag is not
  // touched, since play goes on.
  WriteSaveImage(*this, image, 0);
}
