/*
 * Runs two library pages of the diary, one for monsters and one for materials, from the diary
 * tables of CGame and the kill counts, info bits and seen items of GameMain. A menu's BindParts
 * comes first: it finds the parts, keeps the table and fills the list with known entries whose ids
 * are table indices. Update then compares the cursor's id with the entry shown and, on a change,
 * has the contents window filled from that table row. Monster contents read their picture over
 * later Updates, while material contents search the monster table for those that drop the item.
 */
#include "menu/diary_library.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "actor/member_level.h"
#include "actor/screen_effects.h"
#include "core/file/read_request.h"
#include "core/memory/mem_alloc.h"
#include "core/table/char_table.h"
#include "core/table/item_table.h"
#include "core/table/number.h"
#include "core/table/text_db.h"
#include "game/items/gather_places.h"
#include "game/items/monster_number.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/texture/tex_mgr.h"
#include "menu/diary_tables.h"
#include "menu/menu_parts.h"
#include "render/hud_icons.h"
#include "render/text_renderer.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "ui/diary_list.h"
#include "ui/menu_factory.h"
#include "ui/menu_widgets.h"
#include "ui/window_draw.h"

namespace {

constexpr float kHiddenAlpha = 0.0001f;
constexpr int32_t kWeakFirst = 24;
constexpr int32_t kWeakLast = 26;
constexpr int32_t kNoWeaknessText = 120;
constexpr const char* kUnknownDrop = "\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C";  // －×8
constexpr const char* kNoWeakness = "\x84\x9F\x84\x9F";                                                   // ──
constexpr float kDropRowHeight = 28.0f;
constexpr float kDropListMargin = 46.0f;
// From five monsters on, which take three rows, FillDropMonsterList returns 2 and the page may
// scroll.
constexpr int32_t kDropScrollCount = 5;

// Indexes parts and kPartNames, so the order here and there must agree. kItem1 to kItem3 must stay
// consecutive, because the drops are placed by kItem1 + n.
enum MonsterPart { kTitle, kBaseLv, kHp, kStr, kDef, kExp, kGold, kWeak, kItem1, kItem2, kItem3, kMsg, kMonsWindow };

// Null without a game; callers test for it and then treat the library as empty.
const DiaryTables* Tables() {
  const CGame* game = GetWindowGame();
  return game != nullptr ? &game->diary : nullptr;
}

// Knowledge of a code outside the monsters is none.
int32_t KillCount(const GameMain& scene, int32_t code) {
  // The number is unsigned, so one bound check keeps out everything past the table.
  const uint32_t n = MonsterNumber(code);
  return n < kMonsterKinds ? scene.MonsterKillCount[n] : 0;
}

// The bits tell which facts about the monster are learned; a code outside the monsters has none,
// so its page shows dashes.
uint16_t InfoBits(const GameMain& scene, int32_t code) {
  const uint32_t n = MonsterNumber(code);
  return n < kMonsterKinds ? scene.MonsterInfoBits[n] : 0;
}

// A missing part is skipped, and a null text empties the part instead of leaving the previous
// entry's text.
void SetPartText(CKrQuiWindowBase* part, const char* text) {
  if (part != nullptr) part->SetText(text != nullptr ? text : "");
}

// Entries of a library list: a heading before its first listed entry,
// none for a heading whose section lists nothing.
template <class Entry, class IsHeading, class Listed, class Name>
std::vector<ListEntry> LibraryList(const Entry* table, int32_t count, IsHeading heading, Listed listed, Name name) {
  std::vector<ListEntry> out;
  // A heading waits here until an entry of its section is listed, and a later heading replaces it.
  // With heading 0, entry 1 unlisted, entry 2 listed, heading 3 and entry 4 unlisted, the result
  // has the ids 0 and 2.
  int32_t pendingHeading = -1;
  for (int32_t i = 0; table != nullptr && i < count; ++i) {
    if (heading(table[i])) {
      pendingHeading = i;
      continue;
    }
    if (!listed(table[i])) continue;
    if (pendingHeading >= 0) {
      ListEntry h;
      h.id = pendingHeading;
      h.text = table[pendingHeading].title;
      h.group = 1;
      out.push_back(h);
      pendingHeading = -1;
    }
    ListEntry e;
    // The id is the table index, not the place in the list, so the menus can use the cursor's id
    // directly on the table.
    e.id = i;
    e.text = name(table[i]);
    out.push_back(e);
  }
  return out;
}

void SetLibraryList(CKrQuiDiaryListMenu* list, const std::vector<ListEntry>& entries) {
  // With nothing to list SetList is not called, so the list keeps what it had.
  if (list != nullptr && !entries.empty()) list->SetList(entries.data(), static_cast<int32_t>(entries.size()));
}

int32_t CurrentEntry(const CKrQuiDiaryListMenu* list) { return list != nullptr ? list->GetCursorId() : -1; }

// One of a monster's three possible drops, with the info bit that reveals it. A chance of 0 means
// the slot is unused.
struct DropSlot {
  uint16_t item;
  uint16_t chance;
  uint16_t bit;
};

void DropSlots(const StatusRecord& r, DropSlot (&slots)[3]) {
  slots[0] = {r.dropItem, r.dropChance, kInfoItem};
  slots[1] = {r.rareItem, r.rareChance, kInfoRare};
  slots[2] = {r.rareItem2, r.rareChance2, kInfoRare2};
}

// The texts of the learned and unlearned values, in part order BASELV..GOLD.
struct ValueLine {
  int32_t part;
  const char* format;
  const char* dashes;
  uint16_t bit;
};
// The rows must keep the order of the shown array in FillMonsterContents, which is read with the
// same index. The formats and the dashes both come to 13 columns for values that fit, so a line
// keeps its width when its value is learned.
constexpr ValueLine kValueLines[] = {
    {kBaseLv, "BaseLV%7d", "BaseLV  -----", kInfoLevel}, {kHp, "HP%11d", "HP      -----", kInfoHp},
    {kStr, "STR%10d", "STR     -----", kInfoStr},        {kDef, "DEF%10d", "DEF     -----", kInfoDef},
    {kExp, "EXP%10d", "EXP     -----", kInfoExp},        {kGold, "GOLD%9d", "GOLD    -----", kInfoMoney},
};

}  // namespace

// ---- the monster page
// ---------------------------------------------------------------------------

const char* const CKrQuiMonsterContents::kPartNames[kParts] = {
    "TITLE", "BASELV", "HP", "STR", "DEF", "EXP", "GOLD", "WEAK", "ITEM1", "ITEM2", "ITEM3", "MSG", "MONSWINDOW"};

CKrQuiMonsterContents::CKrQuiMonsterContents() { readRequest = TakePictureRequest(); }

CKrQuiMonsterContents::~CKrQuiMonsterContents() {
  DropPictureRequest(&readRequest);
  ReleasePicture(picture);
  picture = -1;
}

// Parts are looked up once and kept; the users of the array test for null.
void CKrQuiMonsterContents::BindParts() {
  for (int32_t k = 0; k < kParts; ++k) parts[k] = FindByName(kPartNames[k], 0);
}

int32_t CKrQuiMonsterContents::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                      float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // Taken before the base Update runs, so the state on entry decides. If a draw was already
  // pending, the picture step is left out and the fade does not advance in this call.
  const bool already = drawPending != 0;
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (!already) LoadPicture();
  return r;
}

// Moves the picture on by one step per call: fade in a held picture, else take a read under way,
// else use a texture already in memory, else start a read.
void CKrQuiMonsterContents::LoadPicture() {
  if (picture >= 0) {
    // A picture taken from a read gets here one call later, so it is first drawn with its first
    // fade step already added. At a frame step of 1 it reaches full strength after seven calls.
    drawnPicture = picture;
    pictureFade = std::min(pictureFade + static_cast<float>(GetFrameStep()), kFadeSteps);
    return;
  }
  drawnPicture = -1;
  CTexMgr* tex = PictureTextures();
  if (shownIndex < 0 || code == nullptr || tex == nullptr) return;
  // A nonzero user_value means the request is in use, so no second read is started on it. A
  // negative slot changes nothing, and the next call tries again.
  if (readRequest != nullptr && readRequest->user_value != 0) {
    const TexSlot slot = TakePictureRead(readRequest, tex, readNumber);
    if (slot < 0) return;
    picture = slot;
    pictureWidth = tex->GetWidth(slot);
    pictureHeight = tex->GetHeight(slot);
    return;
  }
  // The code is at most 7 characters; both names are cut to their buffers.
  char name[32];
  char relative[64];
  std::snprintf(name, sizeof name, "tp_%s", code);
  std::snprintf(relative, sizeof relative, "visual/topic/%s.itp", name);
  if (tex->FindByName(name) >= 0) {
    // Already in memory: shown at once.
    picture = drawnPicture = tex->LoadFile(relative, 0, 0);
    pictureWidth = tex->GetWidth(picture);
    pictureHeight = tex->GetHeight(picture);
    pictureFade = kFadeSteps;
    return;
  }
  // The read number stays at 3 or above: 0 becomes 3, 3 becomes 4, and a wrap past the largest
  // value gives 3 again.
  readNumber = std::max(readNumber + 1, 3u);
  pictureFade = 0.0f;
  if (readRequest != nullptr) StartPictureRead(readRequest, GetPathRing().MakeDataPath(relative), readNumber);
}

void CKrQuiMonsterContents::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  // A hidden window must still clear drawPending, since Update skips LoadPicture while it is set.
  if (alpha < kHiddenAlpha) {
    drawPending = 0;
    return;
  }
  const MenuUnitsScope units;
  const CKrQuiWindowBase* frame = parts[kMonsWindow];
  // The picture is drawn before the base Draw, so what that draws comes after it. Its strength is
  // the fade share times the window's alpha: 3 of 7 steps at alpha 0.5 gives about 0.21.
  if (drawnPicture >= 0 && tex != nullptr && frame != nullptr) {
    const float x = frame->screenX + frame->params.x + frame->params.scrollX + 6.0f;
    const float y = frame->screenY + frame->params.y + frame->params.scrollY + 6.0f;
    tex->DrawSpriteSnapped(drawnPicture, x, y, x + 256.0f, y + 256.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                           pictureFade * alpha / kFadeSteps, 0.0f, colour);
  }
  CKrQuiWindowBase::Draw(graphics, tex, text);
  const CKrQuiWindowBase* weak = parts[kWeak];
  if (weak == nullptr || text == nullptr) return;
  const float x = weak->screenX + weak->params.x + weak->params.scrollX + 126.0f;
  const float y = weak->screenY + weak->params.y + weak->params.scrollY;
  // The text size becomes a scale against 16, so a size of 24 draws at 1.5.
  const float size = weak->params.textSize / 16.0f;
  // Three cases: 24 to 26 draw an icon, -1 draws the system text for a record without such a
  // weakness, and anything else, such as the 0 set for a missing record, draws the dashes.
  if (weakness >= kWeakFirst && weakness <= kWeakLast) {
    const CGame* game = GetWindowGame();
    if (tex == nullptr || game == nullptr || game->global == nullptr) return;
    // The icons lie side by side in cells of 32 pixels on a 512-pixel sheet: kind 24 starts at 32,
    // 25 at 64 and 26 at 96.
    const float u = 32.0f + 32.0f * static_cast<float>(weakness - kWeakFirst);
    tex->DrawSpriteSnapped(game->global->system_textures[kBattleHudSheet], x - 4.0f, y - 2.0f, x + 22.0f, y + 24.0f,
                           u / 512.0f, 128.0f / 512.0f, (u + 32.0f) / 512.0f, 160.0f / 512.0f, 0.0f, alpha, 0.0f,
                           colour);
  } else if (weakness == -1) {
    DrawPlainText(text, IsEnglish() ? x - 40.0f : x, y, GetText(kNoWeaknessText), 0xFF000000u, 0.0f, alpha, size, 1.0f,
                  0.0f);
  } else {
    DrawPlainText(text, x - weak->params.textSize / 2.0f, y, kNoWeakness, 0xFF000000u, 0.0f, alpha, size, 1.0f, 0.0f);
  }
}

// Fills the page from one table row. The info bits decide line by line between the value and its
// dashes; the picture is left to LoadPicture.
void FillMonsterContents(CKrQuiMonsterContents* contents, int32_t index, const MonsterEntry* table, int32_t count) {
  if (contents == nullptr || (contents->IsVisible() == 0 && contents->deleteMark != 0)) return;
  index = std::max(0, index);
  // The same index returns early, so calling again does not refresh the texts or restart the
  // picture.
  if (index == contents->shownIndex || table == nullptr || index >= count) return;
  const MonsterEntry& entry = table[index];
  contents->shownIndex = index;
  contents->code = entry.code;
  // The old picture goes before the new one is known; with picture at -1, the next LoadPicture
  // looks for the new code.
  ReleasePicture(contents->picture);
  contents->picture = contents->drawnPicture = -1;
  // A heading has no page of its own: the index and code are kept, but the texts stay as they
  // were.
  if (entry.id == -1) return;

  CKrQuiWindowBase* const* parts = contents->parts;
  SetPartText(parts[kTitle], entry.title);
  SetPartText(parts[kMsg], entry.description);
  GameMain* scene = MenuGameMain();
  const StatusRecord* record = entry.status;
  // The bits are 0 without a scene or a record. A set bit below therefore also proves that scene
  // is not null.
  const uint16_t bits = scene != nullptr && record != nullptr ? InfoBits(*scene, entry.id) : 0;

  // Each value starts from the middle of its range, so 100 to 151 gives 125.5. CalcLevelStatus
  // works on these in place, and rounding waits until the values are shown.
  LevelRecord values{};
  if (record != nullptr && scene != nullptr) {
    values.level = record->level;
    values.maxHp = values.hp = (record->hpMin + record->hpMax) / 2.0f;
    values.strength = (record->strMin + record->strMax) / 2.0f;
    values.defence = (record->defMin + record->defMax) / 2.0f;
    values.experience = (record->expMin + record->expMax) / 2.0f;
    // Its own level only: no pull towards the party, no night, factor 1.
    scene->CalcLevelStatus(&values, static_cast<uint32_t>(entry.id), 0.0f, 1.0f, 0);
    // Set after CalcLevelStatus, so money comes from the record and the experience rate alone.
    values.money = static_cast<float>(record->money) * scene->GetExpRate();
  }
  const int32_t shown[] = {values.level,
                           RoundToInt(values.maxHp),
                           RoundToInt(values.strength),
                           RoundToInt(values.defence),
                           RoundToInt(values.experience),
                           RoundToInt(values.money)};
  for (size_t v = 0; v < std::size(kValueLines); ++v) {
    const ValueLine& line = kValueLines[v];
    char buffer[32];
    // The buffer is written under the same test that selects it on the next line, so it is not
    // read unset.
    if ((bits & line.bit) != 0) std::snprintf(buffer, sizeof buffer, line.format, shown[v]);
    SetPartText(parts[line.part], (bits & line.bit) != 0 ? buffer : line.dashes);
  }

  // A monster without its status record has nothing more to show.
  contents->weakness = record != nullptr ? -1 : 0;
  // The first matching kind of the six wins: 3, 25, 24 gives 25. Without a match the -1 stays.
  for (int32_t a = 0; record != nullptr && a < 6; ++a) {
    if (record->attrKinds[a] >= kWeakFirst && record->attrKinds[a] <= kWeakLast) {
      contents->weakness = record->attrKinds[a];
      break;
    }
  }

  int32_t listed = 0;
  if (record != nullptr && record->dropMax >= 1) {
    DropSlot slots[3];
    DropSlots(*record, slots);
    for (const DropSlot& slot : slots) {
      // An unused slot takes up no line: if the first chance is 0, the rare item goes into ITEM1.
      if (slot.chance == 0) continue;
      char buffer[96];
      const char* text = kUnknownDrop;
      if ((bits & slot.bit) != 0) {
        const ItemRecord* item = scene->GetItemRecord(slot.item);
        std::snprintf(buffer, sizeof buffer, "#%dI%s", item != nullptr ? item->iconNo : 0,
                      item != nullptr && item->name != nullptr ? item->name : "");
        text = buffer;
      }
      SetPartText(parts[kItem1 + listed++], text);
    }
  }
  // Empties the lines left over, which may still hold the previous monster's drops.
  for (int32_t k = listed; k < 3; ++k) SetPartText(parts[kItem1 + k], "");
}

void CKrQuiMonsterMenu::BindParts() {
  list = BindPart<CKrQuiDiaryListMenu>(this, "MONSTERLIST");
  contents = BindPart<CKrQuiMonsterContents>(this, "MCONTENTS");
  const DiaryTables* tables = Tables();
  GameMain* scene = MenuGameMain();
  // The table and count are set before the scene is tested, so Update has them even when the list
  // cannot be filled.
  table = tables != nullptr ? tables->monsters : nullptr;
  count = table != nullptr ? tables->monsterCount : 0;
  if (scene == nullptr) return;
  // A monster is listed once it has been killed at least once; rows with id -1 are the headings.
  SetLibraryList(list, LibraryList(
                           table, count, [](const MonsterEntry& m) { return m.id == -1; },
                           [scene](const MonsterEntry& m) { return KillCount(*scene, m.id) > 0; },
                           [](const MonsterEntry& m) { return m.name; }));
}

int32_t CKrQuiMonsterMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                  float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // Nothing moves while a draw is still pending, so the cursor is not looked at either.
  if (drawPending != 0) return 0;
  list = HeldPart(this, list);
  contents = HeldPart(this, contents);
  int32_t current = CurrentEntry(list);
  if (current != shownEntry) {
    // Without a current entry the cursor goes to the list entry for table row 0, or to the first
    // place if that row is not listed, and row 0 is used for the page.
    if (current < 0) {
      int32_t at = 0;
      for (int32_t i = 0; list != nullptr && i < list->entryCount; ++i) {
        if (list->entries[i].id == 0) {
          at = i;
          break;
        }
      }
      if (list != nullptr) list->SetCursor(at, 1);
      current = 0;
    }
    shownEntry = current;
    FillMonsterContents(contents, current, table, count);
  }
  return CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
}

// ---- the drop list
// ------------------------------------------------------------------------------

CKrQuiDropMonsListMenu::~CKrQuiDropMonsListMenu() { FreeList(); }

// The known flags lie in the same block as the records, so one MemFree releases both and known
// must not be freed by itself.
void CKrQuiDropMonsListMenu::FreeList() {
  MemFree(records);
  records = nullptr;
  known = nullptr;
  count = 0;
}

void CKrQuiDropMonsListMenu::BindParts() { backWindow = FindByName("BACKWINDOW", 0); }

// Finds the monsters that drop the item and sizes the list to them. Returns 0 for none or no
// memory, 1 for a list that needs no scrolling and 2 from five monsters on.
int32_t FillDropMonsterList(CKrQuiDropMonsListMenu* list, int32_t item) {
  if (list == nullptr) return 0;
  // The old list goes first, so an early return leaves an empty list and not the previous item's
  // monsters.
  list->FreeList();
  list->itemId = item;
  const DiaryTables* tables = Tables();
  GameMain* scene = MenuGameMain();
  std::vector<const StatusRecord*> found;
  std::vector<int32_t> knownFlags;
  for (int32_t i = 0; tables != nullptr && tables->monsters != nullptr && i < tables->monsterCount; ++i) {
    if (found.size() >= static_cast<size_t>(kMonsterKinds)) break;
    const MonsterEntry& m = tables->monsters[i];
    const StatusRecord* r = m.status;
    if (m.id == -1 || r == nullptr || r->dropMax < 1) continue;
    DropSlot slots[3];
    DropSlots(*r, slots);
    for (const DropSlot& slot : slots) {
      // The first slot that matches counts and ends the search, so a monster appears once even if
      // two slots hold the item. Its name is known by that slot's own info bit.
      if (slot.item != item || slot.chance == 0) continue;
      found.push_back(r);
      knownFlags.push_back(scene != nullptr && (InfoBits(*scene, m.id) & slot.bit) != 0 ? 1 : 0);
      break;
    }
  }
  if (found.empty()) return 0;
  const size_t n = found.size();
  // One block holds n record pointers followed by n flags. The pointers come first because they
  // need the stricter alignment; with 8-byte pointers and 5 monsters the flags start at byte 40.
  auto* block = static_cast<uint8_t*>(
      MemAlloc(static_cast<uint32_t>(n * (sizeof(const StatusRecord*) + sizeof(int32_t))), "dmlmlist"));
  if (block == nullptr) return 0;
  list->records = reinterpret_cast<const StatusRecord**>(block);
  list->known = reinterpret_cast<int32_t*>(block + n * sizeof(const StatusRecord*));
  std::copy(found.begin(), found.end(), list->records);
  std::copy(knownFlags.begin(), knownFlags.end(), list->known);
  list->count = static_cast<int32_t>(n);
  // Two names share a row, so an odd count is rounded up: 5 monsters give 3 rows and a height of 3
  // * 28 + 46 = 130.
  const float height = kDropRowHeight * static_cast<float>((list->count + 1) / 2) + kDropListMargin;
  list->params.height = height;
  if (list->backWindow != nullptr) list->backWindow->params.height = height;
  return list->count >= kDropScrollCount ? 2 : 1;
}

void CKrQuiDropMonsListMenu::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (alpha < kHiddenAlpha) {
    drawPending = 0;
    return;
  }
  CKrQuiWindowBase::Draw(graphics, tex, text);
  if (backWindow == nullptr || text == nullptr) return;
  const MenuUnitsScope units;
  const float x = backWindow->screenX + backWindow->params.x + backWindow->params.scrollX + 32.0f;
  float y = backWindow->screenY + backWindow->params.y + backWindow->params.scrollY + 24.0f;
  uint32_t ink = 0xFF000000u;
  MulColor(&ink, colour);
  // Even entries go left and odd ones right; y moves down after the right one, so entries 2 and 3
  // stand 28 below 0 and 1.
  for (int32_t i = 0; i < count; ++i) {
    const char* name = known[i] != 0 ? records[i]->name : kUnknownDrop;
    DrawPlainText(text, i % 2 == 0 ? x : x + 287.0f, y, name, ink, 0.0f, alpha, 1.375f, 1.0f, 0.0f);
    if (i % 2 == 1) y += kDropRowHeight;
  }
}

// ---- the material page
// --------------------------------------------------------------------------

void CKrQuiMaterialContents::BindParts() {
  for (int32_t p = 0; p < 3; ++p) {
    char name[8];
    std::snprintf(name, sizeof name, "PLACE%d", p + 1);
    places[p] = FindByName(name, 0);
  }
  message = FindByName("MSG", 0);
  iconWindow = FindByName("ICONWINDOW", 0);
  dropList = BindPart<CKrQuiDropMonsListMenu>(this, "DROPMONSLIST");
}

// Fills the drop list, shows or hides it, and works out how far the page may scroll. Returns the
// result of FillDropMonsterList.
int32_t CKrQuiMaterialContents::FillDropList(int32_t item, int32_t on) {
  lowestScroll = -params.hitBottom;
  scrollEnabled = 0;
  const int32_t r = FillDropMonsterList(dropList, item);
  if (dropList != nullptr) {
    if (r == 0) {
      dropList->Show(0, 0, 1);
    } else {
      dropList->Show(std::min(on, 1), 0, 1);
      scrollEnabled = r == 2 ? 1 : 0;
      // With hitBottom 300 and a drop list at y 250 with height 130, this gives -380, and adding
      // 300 leaves a limit of -80. A list that ends above 300 leaves 0.
      lowestScroll = std::min(lowestScroll, -(dropList->params.y + dropList->params.height));
    }
  }
  // The contents scroll until the drop list's bottom meets the touch
  // rectangle's.
  lowestScroll += params.hitBottom;
  // New contents start at the top and at rest; a leftover offset could lie beyond the new limit.
  scroll = velocity = 0.0f;
  return r;
}

// Returns 0 when nothing was changed, 1 when the page was filled and 2 when it was filled and its
// drop list needs scrolling.
int32_t FillMaterialContents(CKrQuiMaterialContents* contents, int32_t index, const MaterialEntry* table,
                             int32_t count) {
  if (contents == nullptr || (contents->IsVisible() == 0 && contents->deleteMark != 0)) return 0;
  index = std::max(0, index);
  if (index == contents->shownIndex || table == nullptr || index >= count) return 0;
  contents->shownIndex = index;
  const MaterialEntry& entry = table[index];
  GameMain* scene = MenuGameMain();
  // Only catalogue items have an icon and places.
  const ItemRecord* item = scene != nullptr && entry.itemId >= 0 && entry.itemId < kCatalogueItemCount
                               ? scene->GetItemRecord(entry.itemId)
                               : nullptr;
  contents->icon = item != nullptr ? item->iconNo : -1;
  // A heading keeps the old texts. Its -1 still goes to FillDropList, where it matches no 16-bit
  // item number, so the drop list is hidden.
  if (entry.itemId != -1) {
    SetPartText(contents->message, entry.description);
    for (CKrQuiWindowBase* place : contents->places) SetPartText(place, "");
    const uint8_t* ids = item != nullptr ? ItemGatherPlaces(*scene, entry.itemId) : nullptr;
    // The place ids end at the first 0. The texts were emptied above because an item may have
    // fewer places than the one before.
    for (int32_t p = 0; ids != nullptr && p < kGatherPlacesKept && ids[p] != 0; ++p)
      SetPartText(contents->places[p], FindPlaceName(*scene, ids[p]));
  }
  return contents->FillDropList(entry.itemId, 1) == 2 ? 2 : 1;
}

void CKrQuiMaterialContents::Show(int32_t on, int32_t immediate, int32_t recursive) {
  // The base Show comes first, so that FillDropList has the last word on the drop list: with no
  // monster to name it stays hidden even when the page opens.
  CKrQuiWindowBase::Show(on, immediate, recursive);
  shownIndex = std::max(0, shownIndex);
  const DiaryTables* tables = Tables();
  if (tables == nullptr || tables->materials == nullptr || shownIndex >= tables->materialCount) return;
  const int32_t item = tables->materials[shownIndex].itemId;
  if (item >= 0) FillDropList(item, on);
}

void CKrQuiMaterialContents::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (alpha < kHiddenAlpha) {
    drawPending = 0;
    return;
  }
  CKrQuiWindowBase::Draw(graphics, tex, text);
  GameMain* scene = MenuGameMain();
  if (icon < 0 || iconWindow == nullptr || scene == nullptr) return;
  const float x = iconWindow->screenX + iconWindow->params.x + iconWindow->params.scrollX + 16.0f;
  const float y = iconWindow->screenY + iconWindow->params.y + iconWindow->params.scrollY + 16.0f;
  DrawItemIcon(*scene, icon, static_cast<int32_t>(x), static_cast<int32_t>(y), alpha, 4.0f, colour, 0);
}

void CKrQuiMaterialMenu::BindParts() {
  list = BindPart<CKrQuiDiaryListMenu>(this, "MATERIALLIST");
  contents = BindPart<CKrQuiMaterialContents>(this, "MCONTENTS");
  title = FindByName("TITLE", 0);
  scrollMessage = FindByName("SCROLLMSG", 0);
  // Cleared before SelectMaterial, which may return without setting it; Show reads it later.
  scrollFlag = 0;
  const DiaryTables* tables = Tables();
  GameMain* scene = MenuGameMain();
  table = tables != nullptr ? tables->materials : nullptr;
  count = table != nullptr ? tables->materialCount : 0;
  if (scene != nullptr) {
    SetLibraryList(list, LibraryList(
                             table, count, [](const MaterialEntry& m) { return m.itemId == -1; },
                             [scene](const MaterialEntry& m) { return scene->IsItemSeen(m.itemId) != 0; },
                             [](const MaterialEntry& m) { return m.label; }));
  }
  // Comes last because it needs the list, the contents and the table.
  SelectMaterial(CurrentEntry(list));
}

// Shows the material of a table row. A negative index counts as 0; a heading or an index past the
// table leaves the page and shownEntry as they are.
void CKrQuiMaterialMenu::SelectMaterial(int32_t index) {
  index = std::max(0, index);
  if (table == nullptr || index >= count || table[index].itemId == -1) return;
  shownEntry = index;
  const int32_t r = FillMaterialContents(contents, index, table, count);
  // The contents did not change, so the title and the scroll message still fit them.
  if (r == 0) return;
  SetPartText(title, table[index].title);
  scrollFlag = r == 2 ? 1 : 0;
  ShowPart(scrollMessage, scrollFlag, 0);
}

int32_t CKrQuiMaterialMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                   float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  list = HeldPart(this, list);
  contents = HeldPart(this, contents);
  title = HeldPart(this, title);
  scrollMessage = HeldPart(this, scrollMessage);
  const int32_t current = CurrentEntry(list);
  if (current != shownEntry) SelectMaterial(current);
  return CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
}

void CKrQuiMaterialMenu::Show(int32_t on, int32_t immediate, int32_t recursive) {
  CKrQuiWindowBase::Show(on, immediate, recursive);
  // Set again after the base Show, so that opening the menu shows the scroll message just when the
  // current material needs it.
  if (scrollMessage != nullptr) scrollMessage->Show(scrollFlag != 0 && on != 0 ? 1 : 0, immediate, recursive);
}

// Ties the factory's class numbers to the windows of both pages; a changed number changes which
// window is made for it.
void RegisterDiaryLibraryClasses() {
  RegisterMenuClass(61, &MakeMenuWindow<CKrQuiMonsterMenu>);
  RegisterMenuClass(62, &MakeMenuWindow<CKrQuiMonsterContents>);
  RegisterMenuClass(63, &MakeMenuWindow<CKrQuiMaterialMenu>);
  RegisterMenuClass(64, &MakeMenuWindow<CKrQuiMaterialContents>);
  RegisterMenuClass(65, &MakeMenuWindow<CKrQuiDropMonsListMenu>);
}
