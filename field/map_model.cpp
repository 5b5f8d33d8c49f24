/*
 * Fills and empties the scene's single map record. Binding loads the main model, sorts its tagged
 * nodes into temporary lists in one walk, prepares the model, loads the optional second one, sets
 * the scene's light and finally copies the lists into heap arrays in the record. Those arrays only
 * point at nodes of the main model, so they are of use only as long as it lives. Release frees
 * models, arrays and node sets and zeroes the record, which must happen before another map can be
 * bound.
 */
#include "field/map_model.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/file/paths.h"
#include "core/math/matrix.h"
#include "core/memory/mem_alloc.h"
#include "field/arrangement.h"
#include "field/map_record.h"
#include "game/scene/game_main.h"
#include "graphics/texture/tex_mgr.h"
#include "model/bone_setup.h"
#include "model/mesh_prep.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "render/model_bounds.h"

namespace {

constexpr uint32_t kHidden = 0x20;
constexpr uint32_t kCollisionNode = 0x04;
constexpr uint32_t kBlendByAttr = 0x20000;
constexpr uint32_t kAttrOff = 0x1;

// Whether the name begins with the prefix, without regard to case, as the
// model's name search matches a name with a leading "@": the node's name
// begins with the text after the "@".
bool HasPrefix(const char* name, const char* prefix) {
  // Only the prefix loses its "@", so "@CL_" matches a node named "cl_01". A name shorter than the
  // prefix fails at its terminating zero, before the loop could read past it.
  if (*prefix == '@') ++prefix;
  for (; *prefix != '\0'; ++prefix, ++name)
    if (std::tolower(static_cast<unsigned char>(*name)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

// One depth-first walk (a node before its children, as the name search
// goes) gathers every prefix's nodes. A node whose ancestor is already in
// the same list is left out: the outer node stands for the nested ones.
struct ListBuilder {
  std::vector<ModelNode*> lists[kCollisionGroupCount];
  int32_t open[kCollisionGroupCount] = {};  // listed ancestors of the current node

  void Walk(ModelNode* node) {
    int32_t taken = -1;
    // A node joins at most one group, since the loop ends at the first one that accepts it.
    // Without flag 0x04 a node is passed over for every group except shade.
    for (int32_t g = 0; g < kCollisionGroupCount && taken < 0; ++g) {
      if (!HasPrefix(node->m_name, kCollisionPrefixes[g])) continue;
      if (g != kGroupShade && (node->m_attr & kCollisionNode) == 0) continue;
      // Nesting counts per group: under a listed "CA_floor", a "CA_step" finds open at 1 and is
      // skipped, while a "CL_rail" finds its own count at 0 and is listed.
      if (open[g] == 0) lists[g].push_back(node);
      taken = g;
    }
    if (taken >= 0) ++open[taken];
    for (int32_t c = 0; c < node->m_numchild; ++c)
      if (node->m_child != nullptr && node->m_child[c] != nullptr) Walk(node->m_child[c]);
    // Undone once the children are walked, so that siblings of this node do not count as nested in
    // it.
    if (taken >= 0) --open[taken];
  }
};

}  // namespace

ModelNode* NewMapModelNode(const char* tag) {
  auto* node = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), tag));
  if (node == nullptr) return nullptr;
  std::memset(static_cast<void*>(node), 0, sizeof *node);
  InitModelNode(node);
  return node;
}

void PrepareMapModelNode(ModelNode* model) {
  SetupModelBones(model);
  PrepareModelBuffers(model, 1, 0, 0);
  FlattenModelTree(model, nullptr, 0, 0, 0);
}

void FreeMapModelNode(ModelNode*& model) {
  if (model == nullptr) return;
  ReleaseModel(model, 1);
  MemFree(model);
  model = nullptr;
}

namespace {

// (0, 1, 0) turned by the node's world rotation: its own and its
// ancestors' local rotations, the node's first.
Vec4 NodeLightDirection(const ModelNode* node) {
  // The walk goes from the node up to the root, each parent's rotation turning the result so far;
  // w 0 marks a direction.
  Vec4 v{0.0f, 1.0f, 0.0f, 0.0f};
  for (const ModelNode* n = node; n != nullptr; n = n->m_parent) {
    Vec4 turned{};
    Vec3Rotate(turned, v, n->m_local);
    v = turned;
  }
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector stays as it is, which avoids a division by zero.
  if (length > 0.0f) v = Vec4{v.x / length, v.y / length, v.z / length, 0.0f};
  return Vec4{v.x, v.y, v.z, 0.0f};
}

bool LoadsInside(const char* name) { return name != nullptr && name[0] != '\0' && PathStaysInside(name); }

}  // namespace

int32_t BindMapModel(GameMain* scene, const Vec4& position, const char* modelName, const char* secondName) {
  if (scene == nullptr) return 0;
  MapRecord& map = scene->mapRecord;
  if (map.models[0] != nullptr) return 0;  // the record must be free
  map.position = position;
  ModelNode* model = LoadsInside(modelName) ? NewMapModelNode("MAP0") : nullptr;
  map.models[0] = model;
  if (modelName != nullptr) MakeTexName(map.name, modelName);
  if (model == nullptr || CNL_OnMem(model, modelName, 0, 2, 0, 0, 0, 1, 0, 1) == 0) {
    // The record's own name always matches itself, so a model that failed to load is released
    // here. With a null model this call returns early, and the lines below reset the position and
    // name already written.
    ReleaseMapModel(scene, map.name);
    FreeMapModelNode(map.models[0]);
    // Node sets an earlier record of the arrangement made go with the record.
    FreeNodeSets(map);
    map = MapRecord{};
    return 0;
  }
  ModelNode* base = FindModelNode(model, "MAP", 0);
  map.models[2] = base;
  if (base != nullptr) ClearModelAttrFlags(base, kHidden);

  ListBuilder lists;
  lists.Walk(model);
  for (ModelNode* shade : lists.lists[kGroupShade]) ClearModelAttrFlags(shade, kHidden);

  PrepareMapModelNode(model);
  if (base != nullptr) FlattenModelTree(base, nullptr, 0, 0, 0);
  InflateModelBounds(model);
  for (int32_t i = 0; i < model->m_numanimnode; ++i) {
    ModelNode* node = model->m_animnodes != nullptr ? model->m_animnodes[i] : nullptr;
    if (node != nullptr && (node->m_attr & kBlendByAttr) != 0 && (node->m_attr & kAttrOff) == 0)
      SetModelBlendMode(node, 2, 0);
  }

  if (secondName != nullptr && secondName[0] != '\0' && secondName[0] != '-') {
    ModelNode* second = LoadsInside(secondName) ? NewMapModelNode("MAP1") : nullptr;
    map.models[1] = second;
    MakeTexName(map.secondName, secondName);
    if (second == nullptr || CNL_OnMem(second, secondName, 0, 0, 0, 0, 0, 1, 0, 0) == 0) {
      // Frees the main model along with the second; the group arrays are not allocated until
      // later.
      ReleaseMapModel(scene, map.name);
      return 0;
    }
    PrepareMapModelNode(second);
    InflateModelBounds(second);
  }

  if (ModelNode* light = FindModelNode(model, "@DLight", 0)) {
    scene->currentLightColour = Vec4{light->m_lightcolor.x, light->m_lightcolor.y, light->m_lightcolor.z, 1.0f};
    scene->ModelLightVector = NodeLightDirection(light);
  } else {
    // The default direction already has unit length.
    scene->ModelLightVector = Vec4{0.541674f, -0.454519f, -0.707106f, 0.0f};
    scene->currentLightColour = Vec4{0.5f, 0.5f, 0.5f, 1.0f};
  }
  scene->lightDirection = scene->ModelLightVector;
  scene->lightColour = scene->currentLightColour;

  for (int32_t g = 0; g < kCollisionGroupCount; ++g) {
    std::vector<ModelNode*>& found = lists.lists[g];
    if (found.empty()) continue;
    // The count is a signed byte.
    if (found.size() > static_cast<size_t>(kMaxListedNodes)) found.resize(kMaxListedNodes);
    // With 130 nodes found, the first 127 in walk order remain, which takes 1016 bytes with 8-byte
    // pointers.
    const auto bytes = static_cast<uint32_t>(found.size() * sizeof(ModelNode*));
    auto* array = static_cast<ModelNode**>(MemAlloc(bytes, kCollisionPrefixes[g]));
    // A failed allocation skips this group only; the map still binds and 1 is returned.
    if (array == nullptr) continue;
    std::memcpy(array, found.data(), bytes);
    map.groups[g] = CollisionGroup{array, static_cast<int8_t>(found.size())};
    for (ModelNode* node : found) FlattenModelTree(node, nullptr, 0, 0, 0);
  }
  return 1;
}

int32_t ReleaseMapModel(GameMain* scene, const char* name) {
  if (scene == nullptr) return 1;
  MapRecord& map = scene->mapRecord;
  // A name that does not match leaves the record untouched, and the result is still 1.
  if (map.models[0] == nullptr || name == nullptr || std::strncmp(name, map.name, sizeof map.name) != 0) return 1;
  FreeMapModelNode(map.models[0]);
  FreeMapModelNode(map.models[1]);
  // Frees the pointer arrays alone, as the nodes belonged to the main model.
  for (CollisionGroup& group : map.groups)
    if (group.count > 0 && group.models != nullptr) MemFree(group.models);
  FreeNodeSets(map);
  // Must come last, because zeroing drops the pointers that the frees above need.
  map = MapRecord{};
  return 1;
}
