// The game object's services: script events and functions, background
// texture reads, look-ups by name, the script system values, effects, the
// minimap target and the inline icons of text.
#include <cstring>

#include "actor/arrange_base.h"
#include "actor/char_mgr.h"
#include "core/file/file_cache.h"
#include "core/file/read_request.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "field/field_objects.h"
#include "field/map_explore.h"
#include "field/motion_scr.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/texture/render_target.h"
#include "input/key_binding.h"
#include "platform/crt.h"
#include "render/hud_icons.h"
#include "script/expr/script_value.h"
#include "script/script_file.h"
#include "script/script_release.h"

namespace {

// Script system values 4 to 9 index this list as value minus 4, so its order is part of what
// scripts see: 4 asks for "Enter", 9 for "PageR".
constexpr const char* kHeldActions[] = {"Enter", "Back", "Guard", "Avoid", "PageL", "PageR"};
constexpr int32_t kSystemValueLast = 32;
// These two items are reported to scripts as 0 while their mark in the scene is 0.
constexpr int32_t kAreaItem = 735;
constexpr int32_t kShrinkItem = 736;
// Night runs across midnight, so value 14 joins its two tests with "or": an hour below 4 or from
// 20 on.
constexpr float kNightEnds = 4.0f;
constexpr float kNightStarts = 20.0f;
// Icon ids from here up belong to the icon sheet, with the base taken off: 10005 is sheet icon 5.
// Lower ids go to the item icons unchanged.
constexpr int32_t kSheetIconBase = 10000;
constexpr float kIconSizeUnit = 1.0f / 16.0f;

constexpr uint32_t kTextureRequest = 1;
constexpr uint32_t kTexRequestCacheSlot = 1;
constexpr int32_t kMiniMapSide = 128;

// Splits "file:function" at the first colon. False without one, or for a
// file name that does not fit 31 characters.
bool SplitScriptName(const char* text, char (&file)[kScriptFileNameChars + 1], const char** function) {
  // The function part is not copied: it points into the caller's text and lives as long as that
  // does.
  if (text == nullptr) return false;
  const char* colon = std::strchr(text, ':');
  // The length test comes before the copy, since the buffer has room for exactly
  // kScriptFileNameChars characters and the terminator.
  if (colon == nullptr || static_cast<size_t>(colon - text) > kScriptFileNameChars) return false;
  std::memcpy(file, text, static_cast<size_t>(colon - text));
  file[colon - text] = '\0';
  *function = colon + 1;
  return true;
}

// A random entry of the candidates, 0 when there is none.
int32_t PickRandom(const int32_t* candidates, int32_t count) {
  // The count test also keeps the remainder from dividing by zero.
  return count > 0 ? candidates[crt::rand() % count] : 0;
}

}  // namespace

// ---- events and scripts -------------------------------------------------------

int32_t CGame::RequestEvent(const char* name, CArrangeBase* caller) {
  // Nothing is queued or opened while the map changes. The names TBOX and DOOR bypass the queue:
  // they act at once on the object linked to the caller's motion, and return 0 if there is no such
  // object or it is of another kind. Other names wait in the ring until RunEventQueue takes them.
  if (GameStateWord == kGameStateMapChange || GameStateWord == kGameStateMapChangeEnd || name == nullptr) return 0;
  const bool box = std::strcmp(name, "TBOX") == 0;
  if (box || std::strcmp(name, "DOOR") == 0) {
    CCharMgr* self = caller != nullptr ? AsCharMgr(caller) : nullptr;
    CCharMgr* target = self != nullptr ? self->motion.linked : nullptr;
    if (target == nullptr) return 0;
    if (box) {
      auto* chest = target->IsTreasureBox() != 0 ? dynamic_cast<CObjTBox*>(target) : nullptr;
      if (chest == nullptr) return 0;
      chest->Open();
    } else {
      auto* door = target->IsDoor() != 0 ? dynamic_cast<CObjDoor*>(target) : nullptr;
      if (door == nullptr) return 0;
      door->Interact();
    }
    return 1;
  }
  // A cut name would start another function than the one asked for.
  const size_t length = strnlen(name, kEventNameBytes);
  // A result equal to the limit means no terminator was found within it, so the longest accepted
  // name is kEventNameBytes - 1 characters.
  if (length >= kEventNameBytes) return 0;

  // Held from the test for a full ring to the count update, so that no other user of the ring sees
  // a half-written entry.
  SemaGuard lock(eventSema);
  // The ring never overwrites an event the game scene has not read yet.
  if (eventPending >= static_cast<uint32_t>(kEventRingEntries)) return 0;
  char* entry = eventNames[eventWrite];
  // The copy below brings no terminator with it; the cleared entry supplies it and wipes the rest
  // of an older, longer name.
  std::memset(entry, 0, kEventNameBytes);
  std::memcpy(entry, name, length);
  eventCallers[eventWrite] = caller;
  eventWrite = (eventWrite + 1) % kEventRingEntries;
  // Read and write index are equal both when the ring is empty and when it is full; this count
  // tells the two apart.
  ++eventPending;
  return 1;
}

// Hands out the oldest event and returns false on an empty ring, leaving both outputs as they
// were. RunEventQueue calls this while it holds eventSema itself, so the semaphore must let its
// owner enter again.
bool CGame::TakeEvent(char (&name)[kEventNameBytes], CArrangeBase** caller) {
  SemaGuard lock(eventSema);
  if (eventPending == 0) return false;
  std::memcpy(name, eventNames[eventRead], kEventNameBytes);
  if (caller != nullptr) *caller = eventCallers[eventRead];
  eventRead = (eventRead + 1) % kEventRingEntries;
  --eventPending;
  return true;
}

// Gives back the script and the private copy of the function, then resets the five fields that
// describe the running event. RunEventQueue reads scriptId below 0 or a null scriptBody as
// "nothing running".
void CGame::ReleaseScriptFunc() {
  if (scriptId >= 0) ReleaseScript(scriptId, -1);
  MemFreeIfSet(scriptFunc);
  scriptId = -1;
  scriptFuncIndex = -1;
  scriptFunc = nullptr;
  scriptBody = nullptr;
  scriptCaller = nullptr;
}

// A name without a usable "file:function" form leaves the running function alone. Past that test
// the old function is gone even if the new one fails to load, and the event state then stays
// empty.
int32_t CGame::StartScriptFunc(const char* name, CArrangeBase* caller) {
  char file[kScriptFileNameChars + 1];
  const char* function = nullptr;
  if (!SplitScriptName(name, file, &function)) return 0;
  ReleaseScriptFunc();
  int32_t id = -1;
  int32_t index = -1;
  // The loader takes the whole name; the split above serves as a check of its form.
  ScriptFunc* copy = LoadScriptFunc(name, &id, &index);
  if (copy == nullptr) return 0;
  scriptId = id;
  scriptFuncIndex = index;
  scriptFunc = copy;
  scriptBody = copy->body;
  scriptCaller = caller;
  return 1;
}

// Loads the script just for the look-up and releases it again on both outcomes, so the test leaves
// no extra hold on the file.
bool CGame::ScriptFuncExists(const char* name) {
  char file[kScriptFileNameChars + 1];
  const char* function = nullptr;
  if (!SplitScriptName(name, file, &function)) return false;
  const int32_t id = LoadScript(file);
  if (id < 0) return false;
  const bool found = FindScriptFunc(id, function) >= 0;
  ReleaseScript(id, -1);
  return found;
}

// ---- textures read in the background --------------------------------------------

void CGame::ProcessTexRequests() {
  CAsyncMgr* requests = GetAsyncMgr();
  if (requests == nullptr || requests->items == nullptr) return;
  for (uint32_t i = 0; i < requests->count; ++i) {
    ReadRequest* request = requests->items[i];
    if (request == nullptr) continue;
    const auto value = reinterpret_cast<uintptr_t>(request);
    // A request without a buffer has nothing to load or free; its address goes straight into the
    // deferred message.
    if (request->buffer == nullptr) {
      global->AtodePush(kMsgReadRequest, value, kAtodeFrame);
      continue;
    }
    // The done mark keeps a texture from being loaded a second time should the request still be
    // listed on a later pass.
    if (request->status == kReadDone && request->user_value == kTextureRequest && request->done == 0) {
      // The eight extra bytes hold the ".itp" ending and the terminator.
      char name[sizeof(request->name) + 8];
      StrFormat(name, sizeof(name), "%s.itp", request->name);
      // The bytes are already in memory, so they are registered under the very name that LoadFile
      // is then given. The slot must be cleared before the request is freed below, or the cache
      // would still refer to a freed buffer.
      FileCache::Register(name, request->capacity, request->buffer, kTexRequestCacheSlot);
      texMgr->LoadFile(name, 0, 0);
      FileCache::ClearSlot(kTexRequestCacheSlot);
      request->done = 1;
    }
    // A texture finished just above passes this test in the same pass. Other kinds of request get
    // here once their done mark has been set elsewhere.
    if (request->done != 0 && request->status == kReadDone) {
      request->Free();
      global->AtodePush(kMsgReadRequest, value, kAtodeFrame);
    }
  }
}

// ---- look-ups ---------------------------------------------------------------------

CCharMgr* CGame::FindChar(const char* name, CCharMgr* self, int32_t n) {
  if (name == nullptr) return nullptr;
  if (n == 0) {
    if (std::strcmp(name, "this") == 0) return self;
    // The digit 1 to 4 picks an active party slot, and text after it is ignored. An empty slot
    // gives null here rather than falling through to the search by object name.
    if (std::strncmp(name, "PLAYER", 6) == 0 && name[6] >= '1' && name[6] <= '4') {
      if (gameMain == nullptr) return nullptr;
      const int32_t member = gameMain->ActiveParty[name[6] - '1'];
      return member >= 0 && member < kPcCount ? partyChars.entries[member].character : nullptr;
    }
  }
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    // The count drops only on an active object whose name matches, because the tests before it cut
    // the expression short: n = 1 gives the second match.
    if (object->IsActive() && std::strncmp(object->name, name, sizeof object->name) == 0 && n-- == 0)
      return AsCharMgr(object);
  }
  return nullptr;
}

// Returns the first match in list order and, unlike FindChar, accepts objects that are not active.
CArrangeBase* CGame::FindObjectByKind(const char* kind) {
  if (kind == nullptr) return nullptr;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    if (std::strncmp(object->typeName, kind, sizeof object->typeName) == 0) return object;
  }
  return nullptr;
}

// The result is an index into the motion script pool, the form that CreateCharSetPart and
// ReleaseCharSet take; -1 means not found and is refused by both.
int32_t CGame::FindCharSet(const char* name) {
  if (name == nullptr || MotionScrPool.items == nullptr) return -1;
  for (uint32_t i = 0; i < MotionScrPool.count; ++i) {
    const auto* file = static_cast<const CMotionScr*>(MotionScrPool.items[i]);
    if (file != nullptr && std::strncmp(file->name, name, sizeof file->name) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t CGame::CreateCharSetPart(int32_t set, const char* part) {
  if (set < 0 || MotionScrPool.items == nullptr || static_cast<uint32_t>(set) >= MotionScrPool.count) return -1;
  return static_cast<CMotionScr*>(MotionScrPool.items[set])->CreateObjectSet(part);
}

// The set index is only checked for range; what gets released is chosen by kind.
int32_t CGame::ReleaseCharSet(int32_t set, int32_t kind) {
  if (set < 0 || MotionScrPool.items == nullptr || static_cast<uint32_t>(set) >= MotionScrPool.count) return -1;
  return objectSets.ReleaseObjectSet(kind);
}

int32_t CGame::FindPartyCharByName(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kPcCount; ++i) {
    const auto* entry = reinterpret_cast<const char*>(partyChars.entries[i].params);
    // The comparison stops after kPcParamBytes, so a longer name could match on its beginning
    // alone; the length test rules that out.
    if (std::strncmp(entry, name, kPcParamBytes) == 0 && strnlen(name, kPcParamBytes) < kPcParamBytes) return i;
  }
  return -1;
}

// ---- other services -----------------------------------------------------------------

int32_t CGame::CreateEffectObj(int32_t id, const Vec4* position, const Mat44* attachA, const Mat44* attachB,
                               const Mat44* start, float delay, const void* userData, int32_t userSize,
                               int32_t parentSlot, int32_t scaled, float* timeScale, void* owner, float drawScale) {
  // An effect without a time scale of its own gets the address of the scene's. With no scene, null
  // is passed on.
  if (timeScale == nullptr && gameMain != nullptr) timeScale = &gameMain->worldTimeScale;
  return EfxCreate(&efx, id, position, attachA, attachB, start, delay, userData, userSize, parentSlot, scaled,
                   timeScale, owner, -1, drawScale);
}

void CGame::DetachObjectFromEffects(void* object) { EfxForgetReference(&efx, object); }

// Single values are answered in the switch, groups of neighbouring indices by the range tests
// after it. An index outside 0 to 32 leaves the output untouched, while a missing scene still
// yields a default.
void CGame::GetScriptSystemValue(int32_t index, ScriptValue* out) {
  if (out == nullptr || index < 0 || index > kSystemValueLast) return;
  const GameMain* scene = gameMain;
  switch (index) {
    case 0: out->SetInt(scene != nullptr ? static_cast<int32_t>(scene->PartyMoney) : 0); return;
    case 1: out->SetInt(bgm.GetCurrentBGM()); return;
    case 2: out->SetInt(scene != nullptr ? scene->scriptValue2 : 0); return;
    case 3: {
      int32_t item = scene != nullptr ? scene->ActiveFieldItem : 0;
      if ((item == kAreaItem && scene->areaItemMark == 0) || (item == kShrinkItem && scene->shrinkMark == 0)) item = 0;
      out->SetInt(item);
      return;
    }
    case 10: out->SetInt(GetDifficulty()); return;
    // WORK 11, which "SetWork" 11 writes: the music duck byte, read signed.
    case 11: out->SetInt(scene != nullptr ? static_cast<int8_t>(scene->BgmDuckState) : 0); return;
    case 12:
    case 17: out->SetInt(GetMapExploreRatio(scene)); return;
    case 13: out->SetInt(-1); return;
    case 14: {
      const float hour = GetDayHour(*this);
      out->SetInt(hour < kNightEnds || hour >= kNightStarts ? 1 : 0);
      return;
    }
    case 15: out->SetFloat(GetDayHour(*this)); return;
    case 16: out->SetInt(static_cast<int32_t>(EventStateBits & 0x1)); return;
    // This value is 2 or 1, not 1 or 0.
    case 32: out->SetInt(scene != nullptr && scene->scriptFlag32 != 0 ? 2 : 1); return;
    default: break;
  }
  if (index >= 4 && index <= 9) {
    out->SetInt(IsActionHeld(kHeldActions[index - 4], 0) ? 1 : 0);
    return;
  }
  if (index >= 18 && index <= 23) {
    int32_t found = 0;
    // Only the first three party slots are searched, for character index - 18, so 18 asks for
    // character 0 and 23 for character 5.
    for (int32_t slot = 0; scene != nullptr && slot < 3; ++slot) found |= scene->ActiveParty[slot] == index - 18 ? 1 : 0;
    out->SetInt(found);
    return;
  }
  // Up to six candidates are collected for value 25, so kPcCount must not fall below six.
  int32_t candidates[kPcCount];
  int32_t count = 0;
  // A random member of the first three slots; 26 leaves out character 0. For 24 a result of 0 can
  // mean either character 0 or nobody.
  if (index == 24 || index == 26) {
    for (int32_t slot = 0; scene != nullptr && slot < 3; ++slot) {
      const int32_t member = scene->ActiveParty[slot];
      if (member > 0 || (member == 0 && index == 24)) candidates[count++] = member;
    }
    out->SetInt(PickRandom(candidates, count));
    return;
  }
  // The same choice among the characters whose party flag is set, with 27 leaving out character 0.
  if (index == 25 || index == 27) {
    if (index == 25 && partyFlags[0] != 0) candidates[count++] = 0;
    for (int32_t n = 1; n <= 5; ++n)
      if (partyFlags[n] != 0) candidates[count++] = n;
    out->SetInt(PickRandom(candidates, count));
    return;
  }
  // 28 to 31: the active party slot's character is there and alive.
  const int32_t member = scene != nullptr ? scene->ActiveParty[index - 28] : -1;
  // An empty slot or a missing scene gives a negative member, which must not reach the table.
  const CCharMgr* character = member >= 0 && member < kPcCount ? partyChars.entries[member].character : nullptr;
  out->SetInt(character != nullptr && character->GetParam(2) >= 1.0f ? 1 : 0);
}

// The old target is released first, so a repeated call does not leave one behind.
void CGame::CreateMiniMapTarget() {
  ReleaseMiniMapTarget();
  miniMapTarget = CreateUserRenderTarget(kernel, "rt_mmp", kMiniMapSide, kMiniMapSide, 0, 0, 1, 0, 0, 0, nullptr);
}

void CGame::ReleaseMiniMapTarget() {
  ReleaseUserRenderTarget(kernel, miniMapTarget);
  miniMapTarget = nullptr;
}

// A size of 16 draws at scale 1, and the position loses its fraction towards zero.
void DrawTextIcon(int32_t id, float x, float y, float alpha, float size, uint32_t colour, int32_t flag) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  const auto ix = static_cast<int32_t>(x);
  const auto iy = static_cast<int32_t>(y);
  const float scale = size * kIconSizeUnit;
  const auto add = static_cast<uint32_t>(flag);
  if (id >= kSheetIconBase)
    DrawSheetIcon(*scene, id - kSheetIconBase, ix, iy, alpha, scale, colour, add);
  else
    DrawItemIcon(*scene, id, ix, iy, alpha, scale, colour, add);
}

// ---- free forms -----------------------------------------------------------------------

CCharMgr* GetLeaderChar() {
  const CGame* game = GetGame();
  return game != nullptr ? game->ControlledCharacter : nullptr;
}

CCharMgr* FindChar(const char* name, CCharMgr* self, int32_t n) {
  CGame* game = GetGame();
  return game != nullptr ? game->FindChar(name, self, n) : nullptr;
}

// The clock flag counts 900 per hour from 8 o'clock: 0 is 8.0, 1800 is 10.0 and 10800 is 20.0,
// where night starts. The signed cast lets a negative clock stand for earlier hours, so -3600 is
// 4.0.
float GetDayHour(const CGame& game) {
  const auto clock = static_cast<int32_t>(game.flags.words[kClockFlag]);
  return static_cast<float>(clock) / 900.0f + 8.0f;
}

// The leading colons in these four are needed: inside the class the plain name would find the
// member and hide the free function.
void CGame::CreateSceneTargets() { ::CreateSceneTargets(kernel, &sceneTargets); }
void CGame::CreateShadowTarget() { ::CreateShadowTarget(kernel, &sceneTargets); }
void CGame::ReleaseSceneTargets() { ::ReleaseSceneTargets(kernel, &sceneTargets); }
void CGame::ReleaseShadowTarget() { ::ReleaseShadowTarget(kernel, &sceneTargets); }

// Releases before creating, so old and new targets do not exist side by side. The shadow target's
// own pair of calls is not made here.
void CGame::RecreateSceneTargets() {
  ReleaseSceneTargets();
  CreateSceneTargets();
  ReleaseMiniMapTarget();
  CreateMiniMapTarget();
  if (gameMain != nullptr) gameMain->screenFade.TexRelease();
}
