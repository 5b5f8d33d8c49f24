// Save images restored by the map change: the input is a snapshot block
// (its first bytes; a shorter input is followed by zeros) handed to
// ChangeMap as the loaded save. Whatever it holds, the work area stays
// within its ranges (party slots, held item, the trail's index, terminated
// texts, a map path inside the data folder), the records that never reach a
// save are free, the block is given back, and the image built from the
// restored state restores to itself.
//
// Input: the block's bytes.
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/table/item_table.h"
#include "fuzz/harness.h"
#include "game/saves/save_requests.h"
#include "game/saves/save_snapshot.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

CGame* g_game = nullptr;
GameMain* g_scene = nullptr;

std::vector<uint8_t> Snapshot() {
  g_scene->MakeSaveTemp(0);
  std::vector<uint8_t> image(g_game->loadBuffer, g_game->loadBuffer + kSaveImageBytes);
  MemFree(g_game->loadBuffer);
  g_game->loadBuffer = nullptr;
  return image;
}

// No root, no drive, no ".." between separators.
bool InsideDataFolder(const char* path) {
  if (path[0] == '/' || path[0] == '\\' || std::strchr(path, ':') != nullptr) return false;
  for (const char* p = path; (p = std::strstr(p, "..")) != nullptr; p += 2) {
    const bool starts = p == path || p[-1] == '/' || p[-1] == '\\';
    const bool ends = p[2] == '\0' || p[2] == '/' || p[2] == '\\';
    if (starts && ends) return false;
  }
  return true;
}

void Restore(const uint8_t* data, size_t size) {
  auto* block = static_cast<uint8_t*>(MemAllocBack(kSaveImageBytes, "LoadTemp"));
  FuzzCheck(block != nullptr, "no room for the save block");
  std::memset(block, 0, kSaveImageBytes);
  std::memcpy(block, data, size < kSaveImageBytes ? size : kSaveImageBytes);
  g_game->loadBuffer = block;
  g_scene->ChangeMap(0);
  FuzzCheck(g_game->loadBuffer == nullptr, "the save block was kept");
}

}  // namespace

void FuzzSetUp() {
  g_game = new CGame;
  g_scene = new GameMain;
  g_game->gameMain = g_scene;
  g_scene->game = g_game;
  g_scene->markerLock.Init("rwlockMapMarker");
  // The camera as a scene starts it: an image that restores nothing leaves
  // it as it was, and that state must already be one a restore gives.
  g_scene->camera.Init(g_scene);
  ItemTable& items = g_game->items;
  items.records = static_cast<ItemRecord*>(MemAlloc(sizeof(ItemRecord) * kItemRecordCount, "ItemData"));
  FuzzCheck(items.records != nullptr, "no item records");
  std::memset(static_cast<void*>(items.records), 0, sizeof(ItemRecord) * kItemRecordCount);
  for (int32_t id = 0; id < kCatalogueItemCount; ++id) {
    items.records[id].id = id;
    items.records[id].kind = static_cast<uint8_t>(id % 141);
  }
  for (int32_t id = kCatalogueItemCount; id < kItemRecordCount; ++id) ClearExtraItemRecord(&items.records[id]);
  SortItemTable(items.list, items.records);
}

void FuzzSeeds(FuzzSeedList& seeds) {
  for (int32_t& slot : g_scene->ActiveParty) slot = -1;
  seeds.Add(Snapshot());
  // The last-used-item word at the bottom of its range, one below item 0.
  std::vector<uint8_t> lowestWord = Snapshot();
  StoreLe32(lowestWord.data() + save_image::kMenuWords + 4, 0x80000000u);
  seeds.Add(lowestWord);
  std::mt19937 rng(5);
  g_scene->ActiveParty[0] = 0;
  g_scene->ActiveParty[3] = 4;
  g_scene->PartyMoney = 123456;
  g_scene->ActiveFieldItem = 740;
  std::strcpy(g_scene->argPath, "map/mp1000/mp1000.arg");
  std::strcpy(g_scene->EscortMapName, "mp1000");
  for (uint32_t& word : g_game->flags.words) word = rng() % 4;
  for (int32_t i = 0; i < 40; ++i) g_scene->mapMarkers[i] = {static_cast<int16_t>(i + 1), -1, i, -i, 7u, 0, 0, {}, 0};
  for (int32_t id = 1000; id < 1010; ++id) g_game->items.records[id] = g_game->items.records[id - 990];
  g_scene->LeaderTrailIndex = 17;
  std::memset(g_scene->checkpointImage, 0x21, kSaveImageUsedBytes);
  seeds.Add(Snapshot());
}

void FuzzInput(const uint8_t* data, size_t size) {
  Restore(data, size);
  GameMain& s = *g_scene;
  for (int32_t slot : s.ActiveParty) FuzzCheck(slot >= -1 && slot <= 9, "a party slot outside the members");
  for (int32_t slot : s.extraPartySlots) FuzzCheck(slot >= -1 && slot <= 9, "a slot word outside the members");
  FuzzCheck(s.ActiveFieldItem >= -1 && s.ActiveFieldItem < kItemRecordCount, "a held item outside the items");
  FuzzCheck(s.LeaderTrailIndex >= 0 && s.LeaderTrailIndex < GameMain::kWorldTrailEntries, "a trail index outside");
  FuzzCheck(std::memchr(s.argPath, 0, sizeof s.argPath) != nullptr, "an unterminated map path");
  FuzzCheck(InsideDataFolder(s.argPath), "a map path that leaves the data folder");
  FuzzCheck(std::memchr(s.EscortMapName, 0, sizeof s.EscortMapName) != nullptr, "an unterminated map name");
  FuzzCheck(std::memchr(s.killTrigger.event, 0, sizeof s.killTrigger.event) != nullptr, "an unterminated event");
  for (int32_t id = kExtraItemLimit; id < kItemRecordCount; ++id)
    FuzzCheck(g_game->items.records[id].id == -1, "a record past 1999 is not free");

  // The state restored builds an image that restores to itself.
  const std::vector<uint8_t> first = Snapshot();
  Restore(first.data(), first.size());
  FuzzCheck(Snapshot() == first, "a rebuilt image does not restore to itself");
}
