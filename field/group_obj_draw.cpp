// Drawing the group objects: each live instance of a part that has faded in
// reuses its variant's model, moved onto the instance.
#include "field/group_obj.h"
#include "field/map_services.h"
#include "game/scene/game_main.h"
#include "model/model_draw.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/shadow_flags.h"

namespace {

constexpr uint32_t kShadowViewMask = 0x40000000u;

// The index must be below GroupObjPool.count, as both loops here keep it.
GroupObj* GroupAt(uint32_t i) { return static_cast<GroupObj*>(GroupObjPool.items[i]); }

// The model of the instance's variant, null for none.
ModelNode* ModelOf(GroupObj& g, const GroupInstance& inst) {
  // A variant outside 0..2 yields null, like an empty model entry, and both callers skip it.
  return inst.variant >= 0 && inst.variant < 3 ? g.models[inst.variant] : nullptr;
}

}  // namespace

Vec4 GroupObjColour(const GameMain& scene) {
  // Bytes blue, green, red, alpha.
  const uint32_t c = scene.mapAmbient;
  // For example 0xFF804020 gives red 0.502, green 0.251, blue 0.125 and alpha 1.
  return Vec4{static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
              static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}

void GroupObjDraw() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  const Vec4 colour = GroupObjColour(*scene);
  // Chosen once for the whole pass: the alternate view passes a single bit, the normal view passes
  // all of them.
  const uint32_t mask = scene->altView != 0 ? kShadowViewMask : 0xFFFFFFFFu;
  const Mat44* view = scene->GetCurCameraView();
  const Mat44* camera = scene->GetCurCamera();
  for (uint32_t i = 0; i < GroupObjPool.count; ++i) {
    GroupObj& g = *GroupAt(i);
    for (int32_t k = 0; k < g.partCount && g.parts != nullptr; ++k) {
      GroupPart& p = g.parts[k];
      // The fade is just a gate here: it is not blended into the colour, so a part at 0.1 is drawn
      // like one at 1.
      if (p.fade <= 0.0f || p.instances == nullptr) continue;
      for (int32_t n = 0; n < p.instanceCount; ++n) {
        const GroupInstance& inst = p.instances[n];
        ModelNode* model = inst.alive != 0 ? ModelOf(g, inst) : nullptr;
        if (model == nullptr) continue;
        // Instances of one variant share a model, so it has to be moved right before each draw;
        // afterwards it stays at the last instance drawn.
        MoveModelTo(model, inst.position.x, inst.position.y, inst.position.z, nullptr);
        DrawModel(model, nullptr, view, camera, nullptr, mask, &colour, nullptr, -1, -1, nullptr);
      }
    }
  }
}

// Unlike drawing, this also visits cut instances and parts that are faded out, so a model has its
// flags before its part comes into view. A model is handled once per instance that uses it, and
// one no instance uses is not reached.
void GroupObjClassifyNodes(GameMain*) {
  for (uint32_t i = 0; i < GroupObjPool.count; ++i) {
    GroupObj& g = *GroupAt(i);
    for (int32_t k = 0; k < g.partCount && g.parts != nullptr; ++k) {
      const GroupPart& p = g.parts[k];
      for (int32_t n = 0; n < p.instanceCount && p.instances != nullptr; ++n)
        if (ModelNode* model = ModelOf(g, p.instances[n])) ApplyModelShadowFlags(model);
    }
  }
}
