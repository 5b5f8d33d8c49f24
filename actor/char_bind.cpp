// Binding a character to its kind: the definition's name, the cached
// animations and nodes, the layer and timer nodes, the lights and the
// sub-hit parts, and the rebuild after a map change.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <numbers>

#include "actor/char_atari.h"
#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/status_mgr.h"
#include "chardef/object_set.h"
#include "core/memory/mem_alloc.h"
#include "core/table/number.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"

namespace {

constexpr size_t kSetNameChars = 15;
constexpr uint32_t kVolumeBits = 0xF80;  // 0x80, 0x100 and the three volume kinds
// A sphere's or a cylinder's radius is its first size over this.
constexpr float kRadiusDivisor = 0.578f;

// Copies at most `limit` characters of text up to `end` (or its end).
void CopyName(char* dst, size_t limit, const char* text, const char* end) {
  size_t n = end != nullptr ? static_cast<size_t>(end - text) : std::strlen(text);
  if (n > limit) n = limit;
  std::memcpy(dst, text, n);
  dst[n] = '\0';
}

// Every node of the tree that takes its time from one of the sources takes
// its parent's again.
void ForgetTimeSources(ModelNode* node, const float* const (&sources)[3]) {
  if (node == nullptr) return;
  if (std::find(std::begin(sources), std::end(sources), node->m_timesrc) != std::end(sources))
    node->m_timesrc = nullptr;
  for (int32_t c = 0; c < node->m_numchild && node->m_child != nullptr; ++c)
    ForgetTimeSources(node->m_child[c], sources);
}

}  // namespace

void FillLightSetCalc(LightSetCalc* light, const LightSet& source, ModelNode* model) {
  *light = LightSetCalc{};
  char name[sizeof source.nodeName];
  CopyCut(name, source.nodeName);
  std::memcpy(light->nodeName, name, sizeof name);
  light->node = model != nullptr && name[0] != '\0' ? FindModelNode(model, name, 0) : nullptr;
  light->clock = RandFloat() * 2.0f * std::numbers::pi_v<float>;
  light->id = source.id;
  light->state = 1;
  light->baseRadius = source.position[0];
  light->baseAttenuation = source.position[1];
  light->baseBrightness = source.position[2];
  std::memcpy(light->colour, source.colour, sizeof light->colour);
  light->colourVector = source.colourVector;
  light->dayIndependent = source.range != 0.0f ? 1 : 0;
  for (int32_t i = 0; i < 3; ++i) {
    light->amplitude[i] = source.shakeAmplitude[i];
    light->rate[i] = source.shakeRate[i];
  }
}

ObjectSet* CCharMgr::BoundObjectSet() {
  return objectSetTable != nullptr ? objectSetTable->GetObjectSet(motion.objectSetIndex) : nullptr;
}

int CCharMgr::BindModel(const char* name, int32_t buildModel) {
  CGame* game = GetGame();
  const int32_t oldSet = motion.charSetIndex;
  const int32_t oldKind = motion.objectSetIndex;
  motion.charSetIndex = -1;
  motion.objectSetIndex = -1;
  int result = 1;
  if (name != nullptr && name[0] != '-') {
    const char* colon = std::strchr(name, ':');
    char setName[kSetNameChars + 1];
    char subName[kSetNameChars + 1];
    CopyName(setName, kSetNameChars, name, colon);
    // Without ':' the sub name is empty, which names no kind.
    CopyName(subName, kSetNameChars, colon != nullptr ? colon + 1 : "", nullptr);
    if (game != nullptr) {
      motion.charSetIndex = game->FindCharSet(setName);
      motion.objectSetIndex = game->CreateCharSetPart(motion.charSetIndex, subName);
    }
    result = motion.objectSetIndex >= 0 ? 1 : 0;
  }
  // The kind held before goes only now, so that binding the same kind again
  // never lets its last holder go in between.
  if (game != nullptr && oldKind >= 0) game->ReleaseCharSet(oldSet, oldKind);
  if (name == nullptr || name[0] == '-') return 1;

  ObjectSet* set = BoundObjectSet();
  if (set == nullptr || result == 0) {
    CacheAnimIndices(nullptr);
    return 0;
  }
  CacheAnimIndices(set);
  if (buildModel != 0) SetupCharacterModel(set->model);
  BindLayerNodes(set);
  BuildLights(set);
  CreateParts(motion.objectSetIndex);
  return 1;
}

int CCharMgr::ApplyKindData() {
  ApplyStatusMgrEntryByCode(static_cast<uint32_t>(typeCode), this);
  const ObjectSet* set = BoundObjectSet();
  CacheAnimIndices(set);
  CacheModelNodes();
  BuildLights(set);
  return 1;
}

void CCharMgr::UnbindLayerNodes() {
  const float* const own[] = {&layers[0].motionFrame, &layers[1].motionFrame, &motion.globalTimer};
  ForgetTimeSources(motion.model, own);
  motion.layerNode[0] = nullptr;
  motion.layerNode[1] = nullptr;
}

void CCharMgr::BindLayerNodes(const ObjectSet* set) {
  // What the kind bound before goes first: a node the new kind does not
  // name follows no time of this character any more.
  UnbindLayerNodes();
  motion.layerNode[0] = motion.model;
  if (set == nullptr) return;
  for (int32_t l = 0; l < 2; ++l) {
    const ModelNode* named = set->motionNodes[l];
    if (named == nullptr || motion.model == nullptr) continue;
    ModelNode* node = FindModelNode(motion.model, named->m_name, 0);
    motion.layerNode[l] = node;
    // The node is posed at the frame the layer's motion stands at.
    if (node != nullptr) node->m_timesrc = &layers[l].motionFrame;
  }
  if (motion.model == nullptr || objectSetTable == nullptr) return;
  const int32_t timers = objectSetTable->GetGTSet(motion.objectSetIndex, -1, nullptr);
  for (int32_t i = 0; i < timers; ++i) {
    ModelNode* entry = nullptr;
    objectSetTable->GetGTSet(motion.objectSetIndex, i, &entry);
    if (entry == nullptr) continue;
    if (ModelNode* node = FindModelNode(motion.model, entry->m_name, 0)) node->m_timesrc = &motion.globalTimer;
  }
}

void CCharMgr::BuildLights(const ObjectSet* set) {
  MemFree(motion.lights);
  motion.lights = nullptr;
  motion.lightCount = 0;
  // A character with lights shines at full strength, its lights one unit
  // above the floor it is set up on; one without shines not at all.
  lightFactor = 0.0f;
  lightHeight = GetPos()->z;
  if (set == nullptr || set->lights == nullptr || set->lightCount <= 0) return;
  auto* lights = static_cast<LightSetCalc*>(
      MemAlloc(static_cast<uint32_t>(set->lightCount) * sizeof(LightSetCalc), "lightsetcalc"));
  if (lights == nullptr) return;
  for (int32_t i = 0; i < set->lightCount; ++i) FillLightSetCalc(&lights[i], set->lights[i], motion.model);
  motion.lights = lights;
  motion.lightCount = set->lightCount;
  lightFactor = 1.0f;
}

void CCharMgr::CreateParts(int32_t kind) {
  MemFree(motion.parts);
  motion.parts = nullptr;
  motion.partCount = 0;
  const int32_t count = objectSetTable != nullptr ? objectSetTable->GetSASet(kind, -1, nullptr) : 0;
  if (count <= 0) return;
  auto** parts = static_cast<CCharMgr**>(MemAlloc(static_cast<uint32_t>(count) * sizeof(CCharMgr*), "salist"));
  if (parts == nullptr) return;
  motion.parts = parts;
  motion.partCount = static_cast<int16_t>(count);
  for (int32_t i = 0; i < count; ++i) {
    parts[i] = nullptr;
    SASet* record = nullptr;
    objectSetTable->GetSASet(kind, i, &record);
    if (record == nullptr || record->type == 0) continue;
    auto* part = new CSubAtari();
    if (part == nullptr) continue;  // the object array is full
    part->motion = motion;
    part->motion.lights = nullptr;
    part->motion.lightCount = 0;
    part->motion.parts = nullptr;
    part->motion.partCount = 0;
    // The part holds no kind and no point light of its own: releasing it
    // must not let go of the character's.
    part->motion.charSetIndex = -1;
    part->motion.objectSetIndex = -1;
    part->motion.pointLightSlot = -1;
    part->motion.model = nullptr;
    part->offset = Vec4{record->offset[0], record->offset[1], record->offset[2], 0.0f};

    auto* volume = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "SubAtari"));
    if (volume != nullptr) {
      std::memset(static_cast<void*>(volume), 0, sizeof(ModelNode));
      InitModelNode(volume);
      volume->m_attr &= ~kVolumeBits;
      const float* size = record->size;
      const float radius = size[0] / kRadiusDivisor;
      if (record->type == 1) {
        volume->m_bbox[0] = Vec4{-0.5f * size[0], -0.5f * size[1], -0.5f * size[2], 0.0f};
        volume->m_bbox[1] = Vec4{0.5f * size[0], 0.5f * size[1], 0.5f * size[2], 0.0f};
        volume->m_attr |= kAttrCollisionBox;
      } else if (record->type == 3) {
        volume->m_bbox[0] = Vec4{-size[0], -size[0], -size[1], 0.0f};
        volume->m_bbox[1] = Vec4{size[0], size[0], size[1], 0.0f};
        volume->m_bsphere = Vec4{0.0f, 0.0f, 0.0f, radius};
        volume->m_attr |= kAttrCollisionCylinder;
      } else {
        volume->m_bsphere = Vec4{0.0f, 0.0f, 0.0f, radius};
        volume->m_attr |= kAttrCollisionSphere;
      }
      if ((record->flags & 0x1) != 0) volume->m_attr |= 0x80;
      if ((record->flags & 0x2) != 0) volume->m_attr |= 0x100;
      if (record->option != 0) volume->m_state |= 0x100;
      SetModelAtkMask(volume, 4, 0xFFFFFFFFu);
      SetModelDefMask(volume, 15, 0xFFFFFFFFu);
      part->motion.model = volume;
    }
    AttachAddon(part, record, 1);
    parts[i] = part;
  }
}

int CCharMgr::RebuildModelState() {
  if (CGame* game = GetGame()) EfxStopByOwner(&game->efx, this, 0, 0);
  DetachObjectEverywhere(this);
  const ObjectSet* set = BoundObjectSet();
  SetupCharacterModel(set != nullptr ? set->model : nullptr);
  BindLayerNodes(set);
  BuildLights(set);
  BuildAtariList(0x11);

  ModelNode* model = motion.model;
  int32_t attack = -1;
  int32_t defence = 15;
  switch (kind) {
    case 1:
      attack = 1;
      defence = 14;
      break;
    case 4: attack = 4; break;
    case 2: attack = 2; break;
    default:
      if ((kind & 0x8) != 0 && model != nullptr) {
        ClearCharAtariFlags(this, 0x10);
        SetCharAtariFlags(this, 0x11);
        attack = 8;
      }
      break;
  }
  if (attack >= 0 && model != nullptr) {
    SetModelAtkMask(model, attack, 0xFFFFFFFFu);
    SetModelDefMask(model, defence, 0xFFFFFFFFu);
  }

  for (AnimLayer& layer : layers) {
    if (layer.pendingTime == 0.0f) continue;
    layer.motionFrame = layer.restoreTime;
    layer.pendingTime = 0.0f;
  }
  return 1;
}
