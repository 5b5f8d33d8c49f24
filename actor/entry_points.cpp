// What ties a character to the places around it: the map's trigger
// volumes, exit areas and camera boxes at its position each tick, and the
// question whether a move would take it into an exit area it was not in.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actor/actor_pools.h"
#include "actor/char_mgr.h"
#include "core/math/vector.h"
#include "effect/scene_fade.h"
#include "field/event_chr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "model/model_node.h"
#include "model/model_tree.h"

namespace {

constexpr int32_t kAreaIdBase = 1000;  // exit areas are listed after the volumes
constexpr int32_t kNoWhere = -1;
constexpr float kAlive = 1.0f;
constexpr float kGuestReachSquared = 400.0f;
constexpr int32_t kExitFadeFrames = 10;
constexpr uint32_t kStateMapChange = 1;
constexpr int32_t kBoxNode = 0;
constexpr int32_t kBoxParameters = 1;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.0174533f;
constexpr float kPresetPitchBase = 0.40492f;
constexpr uint32_t kKindParty = 1;
constexpr uint32_t kKindMonster = 4;
constexpr int32_t kAreaIdsKept = 4;
// A camera node's parameter bytes: its mode bits, its angle in degrees and
// its transition frames.
constexpr int32_t kCamMode = 0, kCamAngle = 1, kCamFrames = 2;

bool Alive(CCharMgr& c) { return c.GetParam(2) >= kAlive; }

// The decimal number at the text, saturating; letters without digits give 0.
int32_t ReadNumber(const char* text, const char* end) {
  int64_t value = 0;
  bool negative = false;
  if (text < end && (*text == '-' || *text == '+')) negative = *text++ == '-';
  for (; text < end && *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// The number after the first of the letters (either case) in the text; 0
// and false when none of them is there.
bool NumberAfter(const char* text, const char* end, char letter, int32_t* out) {
  for (const char* p = text; p < end; ++p) {
    if ((*p | 0x20) == letter) {
      *out = ReadNumber(p + 1, end);
      return true;
    }
  }
  *out = 0;
  return false;
}

// The end of a parameter text kept within its field.
const char* TextEnd(const char* text, size_t size) {
  const void* zero = std::memchr(text, '\0', size);
  return zero != nullptr ? static_cast<const char*>(zero) : text + size;
}

void ParameterCameraBox(GameMain& scene, CGame& game, const EventBoxRecord& box) {
  const char* text = box.label;
  const char* end = TextEnd(text, sizeof box.label);
  int32_t frames = ReadNumber(text, end);
  // The letters come after the leading frame count.
  const char* rest = text;
  while (rest < end && ((*rest >= '0' && *rest <= '9') || *rest == '-' || *rest == '+')) ++rest;
  int32_t fade = 0, yaw = 0, pitch = 0;
  NumberAfter(rest, end, 'c', &fade);
  if (NumberAfter(rest, end, 'r', &yaw) && yaw == 0) yaw = 360;
  if (NumberAfter(rest, end, 'e', &pitch) && pitch == 0) pitch = 360;
  CameraSystem& camera = scene.camera;
  float d = camera.GetYaw() * kDegreesPerRadian - static_cast<float>(yaw);
  while (d > 180.0f) d -= 360.0f;
  while (d < -180.0f) d += 360.0f;
  if (camera.GetFocusObject() == nullptr && static_cast<int32_t>(std::fabs(d)) == 0) return;
  if (game.mapLoaded != 0) {
    frames = 0;
  } else if (fade > 0) {
    if (game.kernel != nullptr) game.kernel->ScreenCrossfadeStart(fade);
    frames = 0;
  }
  camera.SetPreset(-1, 0.0f, static_cast<float>(yaw) * kRadiansPerDegree,
                   static_cast<float>(pitch) * kRadiansPerDegree + kPresetPitchBase, 0.0f, frames, nullptr, nullptr);
}

// The node of the map's models by name, in the order the map keeps them.
ModelNode* FindMapNode(GameMain& scene, const char* name) {
  for (ModelNode* model : scene.mapRecord.models) {
    if (model == nullptr) continue;
    if (ModelNode* node = FindModelNode(model, name, 0); node != nullptr) return node;
  }
  return nullptr;
}

void NodeCameraBox(GameMain& scene, CGame& game, const EventBoxRecord& box) {
  char name[sizeof box.label + 1];
  std::memcpy(name, box.label, sizeof box.label);
  name[sizeof box.label] = '\0';
  const char* option = "";
  if (char* at = std::strchr(name + (name[0] != '\0' ? 1 : 0), '@'); at != nullptr) {
    *at = '\0';
    option = at + 1;
  }
  char targetName[sizeof name + 8];
  std::snprintf(targetName, sizeof targetName, "%s.Target", name);
  ModelNode* cameraNode = FindMapNode(scene, name);
  ModelNode* targetNode = FindMapNode(scene, targetName);
  CameraSystem& camera = scene.camera;
  if (cameraNode == nullptr || targetNode == nullptr || camera.GetFocusObject() == cameraNode) return;
  Vec4 from, to;
  cameraNode->m_world.GetTranslation(from);
  targetNode->m_world.GetTranslation(to);
  const Vec4 d = from.Sub(to);
  const float flat = std::sqrt(d.x * d.x + d.y * d.y);
  const float distance = std::sqrt(flat * flat + d.z * d.z);
  const float yaw = 3.14159265f - CalcAngle2D(d.x, d.y);
  const float pitch = CalcAngle2D(d.z, flat);
  const float fifth = static_cast<float>(cameraNode->m_camparam[kCamAngle]) * kRadiansPerDegree;
  const uint8_t modeByte = cameraNode->m_camparam[kCamMode];
  int32_t mode = (modeByte & 0x4) != 0 ? 2 : (modeByte & 0x8) != 0 ? 4 : (modeByte & 0x10) != 0 ? 3 : 1;
  int32_t frames = game.mapLoaded != 0 ? 0 : cameraNode->m_camparam[kCamFrames];
  if (option[0] != '\0') {
    const char* end = option + std::strlen(option);
    static constexpr struct {
      char letter;
      int32_t mode;
    } kLetters[] = {{'c', 4}, {'C', 4}, {'m', 1}, {'M', 1}, {'s', 2}, {'S', 2}};
    for (const auto& l : kLetters) {
      if (const char* p = std::strchr(option, l.letter); p != nullptr) {
        mode = l.mode;
        frames = ReadNumber(p + 1, end);
        break;
      }
    }
  }
  camera.SetPreset(mode, distance, yaw, pitch, fifth, frames, cameraNode, targetNode);
}

// The object array's trigger volumes by index, in array order: every
// character's every move asks for them, and the array changes seldom. Made
// again after any change of the array.
struct TriggerVolumes {
  bool made = false;
  uint32_t changes = 0;
  uint32_t count = 0;
  uint16_t index[kObjectArrayCapacity] = {};
};
TriggerVolumes g_volumes;

void RefreshTriggerVolumes() {
  TriggerVolumes& v = g_volumes;
  if (v.made && v.changes == ObjectArray.changes) return;
  v.count = 0;
  const uint32_t objects = std::min(GetArrangeObjectCount(), kObjectArrayCapacity);
  for (uint32_t i = 0; i < objects; ++i)
    if (dynamic_cast<CEventChrMgr*>(GetArrangeObject(i)) != nullptr) v.index[v.count++] = static_cast<uint16_t>(i);
  v.changes = ObjectArray.changes;
  v.made = true;
}

// The place in the list of the first volume after the object index.
uint32_t VolumeAfter(uint32_t object) {
  const TriggerVolumes& v = g_volumes;
  return static_cast<uint32_t>(std::upper_bound(v.index, v.index + v.count, object) - v.index);
}

// Appends the id; true when the list is full (or there is none).
bool List(int32_t id, int32_t* list, int32_t capacity, int32_t* count) {
  if (list == nullptr) {
    *count = 1;
    return true;
  }
  if (*count < capacity) list[(*count)++] = id;
  return *count >= capacity;
}

}  // namespace

int32_t CCharMgr::CheckEntryPoints(int32_t peek, int32_t camerasOnly, int32_t* list, int32_t capacity) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return 0;
  const Vec4 p = *GetPos();
  const float r = motion.mapCollisionSize;
  int32_t result = 0;
  int32_t count = 0;

  // 1. Trigger volumes.
  if (game->GameStateWord != static_cast<int32_t>(kStateMapChange) && camerasOnly == 0) {
    RefreshTriggerVolumes();
    for (uint32_t n = 0; n < g_volumes.count;) {
      const uint32_t i = g_volumes.index[n];
      auto* volume = static_cast<CEventChrMgr*>(GetArrangeObject(i));
      if ((volume->kind & kTriggerVolumeKinds) != 0 &&
          volume->Check(&p, r, peek, this == game->ControlledCharacter ? 1 : 0) != 0) {
        if (peek == 0) {
          result = 1;
        } else if (volume->param == 0 && List(static_cast<int32_t>(i), list, capacity, &count)) {
          return count;
        }
      }
      // A check that added or removed objects goes on after the same index
      // of the array as it now stands.
      if (g_volumes.changes != ObjectArray.changes) {
        RefreshTriggerVolumes();
        n = VolumeAfter(i);
      } else {
        ++n;
      }
    }
  }
  // 2.
  if (peek == 0 && camerasOnly == 0) scene->ItemBoxQueryFlag = scene->ItemBoxTouched = 0;

  // 3. Exit areas.
  CCharMgr* leader = game->ControlledCharacter;
  const bool leaderDown = peek == 0 && (leader == nullptr || !Alive(*leader));
  if (game->GameStateWord == 0 && camerasOnly == 0 && !leaderDown) {
    for (int32_t idx = scene->entryPoints.HitTest(&p, r, 0); idx != -1;
         idx = scene->entryPoints.HitTest(&p, r, idx + 1)) {
      if (peek != 0) {
        if (List(idx + kAreaIdBase, list, capacity, &count)) return count;
        continue;
      }
      const EntryPoint* entry = scene->entryPoints.GetEntry(idx);
      if (entry->targetEntry != kNoWhere && scene->ExitEntry == -1) {
        const int32_t guestMember = scene->ActiveParty[kGuestSlot];
        const CCharMgr* guest = guestMember >= 0 && guestMember < kPartyMemberCount
                                    ? game->partyChars.entries[guestMember].character
                                    : nullptr;
        bool mayGo = guest == nullptr || scene->eventLock != 0;
        if (!mayGo) {
          const Vec4 d = guest->motion.position.Sub(p);
          mayGo = d.x * d.x + d.y * d.y + d.z * d.z < kGuestReachSquared;
        }
        if (!mayGo) {
          game->RequestEvent("system:pell_lost", this);
          game->GameStateWord = 0;
          SceneFadeInit(&game->sceneFade);
          break;
        }
        game->GameStateWord = kStateMapChange;
        SceneFadeOut(&game->sceneFade, 0, kExitFadeFrames);
        {
          SemaGuard hold(game->eventSema);
          game->eventRead = game->eventWrite;
          game->eventPending = 0;
        }
        scene->ExitEntry = idx;
        scene->ExitTime = game->GameTickClock();
      }
      scene->pendingPartyRequest = 0;
    }
  }
  // 4.
  if (peek != 0) return count;

  // 5. Camera boxes.
  EvBox& boxes = scene->evBox;
  const EventBoxRecord* current = boxes.GetBox(scene->evBoxIndex);
  if (scene->evBoxIndex != -1 && (current == nullptr || current->entered == 0)) {
    // The leader has left it: every camera box may fire again from the
    // next tick.
    scene->evBoxIndex = -1;
    for (int32_t i = 0; i < boxes.count; ++i) {
      EventBoxRecord& box = boxes.records[i];
      if (box.kind == kBoxNode || box.kind == kBoxParameters) box.entered = 0;
    }
  } else {
    for (int32_t idx = boxes.CheckEnter(&p, r, 0, 0); idx != -1; idx = boxes.CheckEnter(&p, r, idx, 0)) {
      const EventBoxRecord& box = *boxes.GetBox(idx);
      if (box.kind != kBoxNode && box.kind != kBoxParameters) continue;
      if (scene->camera.specialMode > 0) continue;
      scene->evBoxIndex = idx;
      if (box.kind == kBoxParameters)
        ParameterCameraBox(*scene, *game, box);
      else
        NodeCameraBox(*scene, *game, box);
    }
  }
  return result;
}

int32_t CCharMgr::CheckEntryPointsLeader(const Vec4* position) {
  CGame* game = GetGame();
  const bool party = (kind & kKindParty) != 0;
  const bool monster = (kind & kKindMonster) != 0;
  const bool held = game == nullptr || game->GameStateWord != 0 || (game->EventStateBits & kStateEvent) != 0;
  if ((!party && !monster) || (game != nullptr && this == game->ControlledCharacter && !Alive(*this)) || held) {
    areaCount = held ? -1 : 0;
    return 0;
  }
  const Vec4 before = *GetPos();
  SetPosV(position);
  int32_t ids[kAreaIdsKept];
  const int32_t n = CheckEntryPoints(1, 0, ids, kAreaIdsKept);
  if (n == 0) {
    areaCount = 0;
    SetPosV(&before);
    lastFreePos = before;
    return 0;
  }
  if (!party) {
    SetPosV(&lastFreePos);
    return 1;
  }
  // A follower is kept out of every new area; the leader only out of a
  // second one: from outside every area it walks in, which is how it
  // reaches an exit.
  const bool leads = game != nullptr && this == game->ControlledCharacter;
  for (int32_t i = 0; i < n; ++i) {
    bool known = false;
    for (int32_t k = 0; k < areaCount; ++k) known = known || areaIds[k] == ids[i];
    if (!known && (leads ? areaCount > 0 : areaCount >= 0)) {
      SetPosV(&lastFreePos);
      return 4;
    }
  }
  areaCount = static_cast<int8_t>(n);
  for (int32_t i = 0; i < n; ++i) areaIds[i] = static_cast<int16_t>(ids[i]);
  SetPosV(&before);
  lastFreePos = before;
  return 0;
}
