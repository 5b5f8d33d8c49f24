#include "shell/game.h"

#include <cstddef>

#include "core/sys/text_field.h"
#include "shell/global.h"
#include "shell/system_data.h"

// Characters are looked up by the text of their id column.
static_assert(offsetof(StatusRecord, idText) == 146);
static_assert(offsetof(StatusRecord, expMin) == 28 && offsetof(StatusRecord, expMax) == 32);

namespace {

// The console buttons the settings assign, in the order they are applied: a
// value given twice keeps the later button in the reverse table.
using AssignSetter = void (*)(ButtonAssign*, int32_t);
struct StoredAssign {
  AssignSetter set;
  uint32_t byte;
};
constexpr StoredAssign kStoredAssigns[] = {
    {SetButtonAssign0, kSysButtonAssign + 0}, {SetButtonAssign3, kSysButtonAssign + 3},
    {SetButtonAssign2, kSysButtonAssign + 2}, {SetButtonAssign1, kSysButtonAssign + 1},
    {SetButtonAssign6, kSysButtonAssign + 6}, {SetButtonAssign7, kSysButtonAssign + 7},
    {SetButtonAssign5, kSysButtonAssign + 5}, {SetButtonAssign4, kSysButtonAssign + 4},
};

}  // namespace

void* CGame::Init(CGLOBAL* owner) {
  global = owner;
  InitButtonAssign(&buttonAssign, &owner->touch);
  SetFunction(nullptr, nullptr, nullptr, nullptr);
  gameMain = nullptr;
  requestedBgm = -1;
  bgm.current_ = -1;
  owner->engine_message = GameMessageCallback;
  SetButtonAssign12(&buttonAssign, 3);
  SetButtonAssign13(&buttonAssign, 0);
  const SystemData& settings = GetSystemData();
  for (const StoredAssign& a : kStoredAssigns) a.set(&buttonAssign, settings.Byte(a.byte));
  return nullptr;
}

// The pools, textures and effects come with the game object's own work.
void CGame::LoadResources() {}

void CGame::Shutdown() {
  mapNames.Release();
  items.Release();
  status.Release();
  mixes.Release();
}

void CGame::SetFunction(SceneCalc calc, SceneRCalc rcalc, SceneDraw draw3d, SceneDraw draw2d) {
  SceneCallbacks& scene = global->scene;
  scene.calc = calc;
  scene.rcalc = rcalc;
  scene.draw3d = draw3d;
  scene.draw2d = draw2d;
}

void CGame::ClearAutosaveFlags() {
  autosaveCapture = 0;
  autosaveAllowed = 0;
}

// The autosave and the save worker's steps come with the save requests.
void CGame::AutosaveTimerTick() {}
void CGame::AutosaveStep() {}
void CGame::CountPlayTime(int32_t) {}
// The achievement queue comes with the achievements.
void CGame::FlushAchievementQueue() {}
// Background texture reads come with the texture requests.
void CGame::ProcessTexRequests() {}

const StatusRecord* CGame::FindStatusRecord(uint32_t id) const { return ::FindStatusRecord(status, id); }

const StatusRecord* CGame::FindStatusRecordByName(const char* name) const {
  if (name == nullptr) return nullptr;
  for (int32_t i = 0; i < status.count; ++i) {
    if (FieldEqualsNoCase(status.records[i].idText, name)) return &status.records[i];
  }
  return nullptr;
}

void CGame::CopyBaseItemFields() {
  ItemRecord* records = items.records;
  if (records == nullptr) return;
  for (int32_t id = kCatalogueItemCount; id < kItemRecordCount; ++id) {
    ItemRecord& copy = records[id];
    if (copy.id < 0) continue;
    // A base id beyond the catalogue can only come from a damaged save image:
    // such a copy gets no texts rather than another record's.
    static const ItemRecord kNoTexts{};
    const ItemRecord& base = copy.id < kCatalogueItemCount ? records[copy.id] : kNoTexts;
    copy.name = base.name;
    copy.effectComment = base.effectComment;
    copy.comment = base.comment;
    copy.script = base.script;
  }
}

CGame* GetGame() {
  CGLOBAL* global = GetGlobalObject();
  return global != nullptr ? global->game : nullptr;
}

// Item and sheet icons come with the HUD's icon drawers.
void DrawTextIcon(int32_t, float, float, float, float, uint32_t, int32_t) {}

// The game's messages come with the game scene.
int32_t GameMessageCallback(uint32_t, uintptr_t) { return 0; }
