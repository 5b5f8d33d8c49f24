/*
 * Decides which shader set a mesh draws with and whether the mesh is drawn at all. For culling,
 * BeginMeshCullPass copies the camera's block into the game's hook context, SetMeshCullObject adds
 * the current object, and MeshHookCullSlot takes both from the context and passes them to
 * MeshHookCull. Beginning a pass drops the object, so the object has to be set after it. The
 * shader choice works apart from this, from system data, the scene's special modes and the
 * kernel's shader set records.
 */
#include "game/scene/mesh_hooks.h"

#include <cmath>

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "render/mesh_shader.h"
#include "shell/system_data.h"

namespace {

// The shader sets that stand in for others unless shadows are asked for.
struct KindSwap {
  int32_t from, to;
};
constexpr KindSwap kUnshadowed[] = {
    {9, 34},  {17, 20}, {64, 20}, {18, 21}, {19, 36}, {32, 22}, {33, 23}, {39, 24},
    {65, 24}, {40, 25}, {41, 37}, {53, 26}, {54, 27}, {60, 28}, {61, 29}, {63, 30},
};

constexpr int32_t kFirstSpecialKind = 57;
constexpr uint32_t kFlagReceivesShadow = 0x8000;
constexpr uint32_t kFlagFlatPass = 0x20000;
constexpr uint32_t kFlagFlatPassOff = 0x1;
// Depth range within which the second special mode culls characters by
// their distance from the eye.
constexpr float kNearDepth = 30.0f;
constexpr float kMinW = 0.0001f;

// The kernel's record of the shader set, null outside the table.
const ShaderSetRecord* SetRecord(int32_t kind) {
  const CGame* game = GetGame();
  const GraphicSystem* gs = game != nullptr ? game->kernel : nullptr;
  return gs != nullptr && kind >= 0 && kind < kShaderSets ? &gs->shader_sets[kind] : nullptr;
}

}  // namespace

void MeshHookShader(const MeshPartRecord* part) { MeshShaderSetup(GetGameMain(), part); }

void MeshHookShaderAlt(const MeshDrawContext* context) { MeshShaderSetupAlt(GetGameMain(), context); }

void MeshHookNothing(const MeshPartRecord*) {}

int32_t MeshHookShaderChoice(int32_t kind, int32_t flags, int32_t pass) {
  const uint8_t shadows = GetSystemData().UByte(kSysShadowMode);
  const auto bits = static_cast<uint32_t>(flags);
  // Shadow mode 0 swaps every listed kind. Mode 1 spares meshes with the 0x8000 flag, and mode 2
  // also spares whatever is drawn in pass 0. Kind 9 in mode 1 without the flag becomes 34.
  if (shadows == 0 || ((bits & kFlagReceivesShadow) == 0 && !(shadows == 2 && pass == 0))) {
    for (const KindSwap& swap : kUnshadowed) {
      if (kind == swap.from) {
        kind = swap.to;
        break;
      }
    }
  }
  if (const GameMain* scene = GetGameMain()) {
    if (scene->specialDrawModes[0] != 0) {
      kind = kFirstSpecialKind;
    } else if (scene->specialDrawModes[1] != 0) {
      // The record is that of the kind after the swap above. With flag_a the result is 15 or 16;
      // without it flag_b adds 1 and flag_c adds 2 to 11, so both together give 14.
      const ShaderSetRecord* record = SetRecord(kind);
      const int32_t second = record != nullptr && record->flag_b != 0 ? 1 : 0;
      if (record != nullptr && record->flag_a != 0)
        kind = 15 + second;
      else
        kind = 11 + second + (record != nullptr && record->flag_c != 0 ? 2 : 0);
    }
  }
  // Tested last, so it overrides the special modes; flag_b is then read from the kind they chose.
  if ((bits & kFlagFlatPass) != 0 && (bits & kFlagFlatPassOff) == 0) {
    const ShaderSetRecord* record = SetRecord(kind);
    kind = record != nullptr && record->flag_b != 0 ? 69 : 70;
  }
  return kind;
}

int32_t MeshHookCull(const Vec4& sphere, const MeshCullObject& object, const MeshCullView& view,
                     const GameMain* scene) {
  // The main view passes map pieces untested and the shadow view passes characters untested.
  if (view.mode == 1) {
    if (object.kind == 0) return 1;
  } else if (view.mode == 2) {
    if (object.kind == 1) return 1;
  } else {
    return 1;
  }
  Vec4 centre;
  Vec3Transform(centre, sphere, view.view);
  if (object.kind == 1) {
    if (object.alwaysDraw != 0) return 1;
    if (scene != nullptr && scene->specialDrawModes[1] != 0) {
      Vec4 eye;
      Vec3Transform(eye, view.eye, view.view);
      // The sideways distance is the sum of both offsets, so 3 and 4 count as 7, not 5.
      if (std::fabs(centre.z - eye.z) < kNearDepth &&
          std::fabs(centre.x - eye.x) + std::fabs(centre.y - eye.y) > GetObjDrawRange())
        return 0;
    }
  }
  // A view matrix leaves w at 1, where the division changes nothing.
  if (centre.w != 1.0f && std::fabs(centre.w) >= kMinW) {
    centre.x /= centre.w;
    centre.y /= centre.w;
    centre.z /= centre.w;
  }
  const float radius = sphere.w;
  // A sphere that only reaches into the range is kept: centre 12 with radius 3 reaches 15 and
  // passes a near distance of 14.
  if (view.nearZ > centre.z + radius || centre.z - radius > view.farZ) return 0;
  for (const Vec4& plane : view.planes) {
    if (Vec3Dot(plane, centre) + radius < 0.0f) return 0;
  }
  return 1;
}

int32_t MeshHookCullSlot(const Vec4* sphere, const void*, void* context) {
  const auto* hook = static_cast<const MeshHookContext*>(context);
  if (sphere == nullptr || hook == nullptr || hook->object == nullptr || hook->view == nullptr) return 1;
  return MeshHookCull(*sphere, *hook->object, *hook->view, hook->owner != nullptr ? hook->owner->gameMain : nullptr);
}

void BeginMeshCullPass(CGame* game, int32_t mode) {
  if (game == nullptr) return;
  MeshHookContext& hook = game->meshHookContext;
  const ViewCullBlock& block = game->viewCull;
  // Dropped before the block is checked, so a pass that cannot start draws everything instead of
  // culling against the previous view.
  hook.object = nullptr;
  hook.view = nullptr;
  if (block.matrix == nullptr || block.eye == nullptr) return;
  MeshCullView& v = hook.passView;
  v.mode = mode;
  v.eye = *block.eye;
  v.view = *block.matrix;
  v.nearZ = block.nearZ;
  v.farZ = block.farZ;
  // The front and back planes are the near and far distances; the hook
  // tests the four sides.
  for (int32_t i = 0; i < 4; ++i) v.planes[i] = block.planes[2 + i];
  hook.view = &v;
}

void SetMeshCullObject(CGame* game, int32_t kind, uint32_t alwaysDraw) {
  if (game == nullptr) return;
  MeshHookContext& hook = game->meshHookContext;
  hook.drawnObject = MeshCullObject{kind, alwaysDraw};
  hook.object = &hook.drawnObject;
}

void ClearMeshCullObject(CGame* game) {
  if (game != nullptr) game->meshHookContext.object = nullptr;
}

void EndMeshCullPass(CGame* game) {
  if (game == nullptr) return;
  game->meshHookContext.object = nullptr;
  game->meshHookContext.view = nullptr;
}
