// Recording the drawing of a mesh object: the choice of the shader set,
// stage binds and constant callbacks once per material, render states once
// per change of the part's settings, and one indexed draw per visible part.
#include <algorithm>
#include <cstring>

#include "graphics/cue/command_cue.h"
#include "graphics/cue/executor.h"
#include "graphics/cue/render_state.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/mesh_hooks.h"
#include "graphics/device/mesh_obj.h"
#include "graphics/device/shader.h"
#include "model/mesh_data/vertex_pack.h"

namespace {

namespace gpu = platform::gpu;

// The sets mesh drawing falls back to: skinned, and plain.
constexpr int32_t kSkinnedSet = 9;
constexpr int32_t kPlainSet = 17;
// Blend-mode render-state values.
constexpr int32_t kBlendAlpha = 0;
constexpr int32_t kBlendMultiply = 2;
constexpr int32_t kBlendOpaque = 4;
// A material colour this opaque still draws an opaque part unblended.
constexpr float kOpaqueColourAlpha = 0.99999f;
constexpr int32_t kCullDoubleSided = 2;
constexpr int32_t kCullNone = 1;
// Stage codes in the order of a set's shader ids.
constexpr int32_t kSetStageCodes[kSetStages] = {kStageVertex, kStageHull, kStageDomain, kStageGeometry, kStagePixel};

// The matrix is static, so a draw context may hold its address where the caller passed a null
// matrix.
const Mat44& IdentityMatrix() {
  static const Mat44 identity = Mat44{}.SetIdentity();
  return identity;
}

// Numbers outside the table, such as the -1 of ListedSet, give null, which DrawMesh answers with a
// fallback set.
const ShaderSetRecord* SetRecord(const GraphicSystem& gs, int32_t set) {
  return set >= 0 && set < kShaderSets ? &gs.shader_sets[set] : nullptr;
}

// Records the bind of the set's shader to one stage and remembers it, so
// that the stage's texture binds are recorded again.
void BindStageSet(GraphicSystem& gs, int32_t set, int32_t stage) {
  // The remembered set is indexed by the executor's stage number, the bound textures by the stage
  // code itself.
  gs.mesh_set[ExecStageOf(static_cast<uint32_t>(stage))] = set;
  for (const TexRecord*& bound : gs.bound_textures[stage]) bound = nullptr;
  if (auto* p = static_cast<CueShaderBind*>(gs.CueCommand(kCueShaderBind, sizeof(CueShaderBind)))) {
    p->index = set;
    p->stage = static_cast<uint32_t>(stage);
  }
}

void RecordConstantTable(GraphicSystem& gs, ConstantTable* table) {
  if (auto* p = static_cast<CueConstantTable*>(gs.CueCommand(kCueConstantTable, sizeof(CueConstantTable))))
    p->table = table;
}

// Modes 1 and 2 pass through and the others become 0, so a mode of 3 is stored as 0.
int32_t AddressMode(uint32_t mode) { return mode == 1 || mode == 2 ? static_cast<int32_t>(mode) : 0; }

}  // namespace

// The caller has to put depth write back to its saved value first, because this function can turn
// it off but not on. It must also run before the pixel callback, which reads the blend and
// alpha-test states chosen here.
bool ApplyMeshPartStates(GraphicSystem& gs, const MeshPart& part, int32_t forcedBlend, int32_t forcedCull,
                         const Vec4* materialColour) {
  // A forced blend also skips the depth-write rule further down, so depth write stays as the
  // caller left it.
  if (forcedBlend >= 0) {
    gs.SetRenderState(0, forcedBlend, 0);
  } else {
    switch (part.blend) {
      case 1: gs.SetRenderState(0, 1, 0); break;
      case 2: gs.SetRenderState(0, 2, 0); break;
      // From here the two numberings differ: blend 3 is mode 14, blend 4 is mode 15 and blend 5 is
      // mode 3, the reverse of the mapping in SetMeshBlendMode.
      case 3: gs.SetRenderState(0, 14, 0); break;
      case 4: gs.SetRenderState(0, 15, 0); break;
      case 5: gs.SetRenderState(0, 3, 0); break;
      default: {
        // Both the part and the colour must be opaque: a part with flag 1 and a colour alpha of
        // 0.5 is alpha blended, while the same part with alpha 1 or no colour is drawn unblended.
        const bool opaque =
            part.drawValues[0] == 1 && (materialColour == nullptr || materialColour->w >= kOpaqueColourAlpha);
        const int32_t mode = opaque ? kBlendOpaque : kBlendAlpha;
        if (gs.render_states.value1[0] != mode) gs.SetRenderState(0, mode, 0);
        break;
      }
    }
    // Additive, multiplying and subtracting parts leave the depth buffer alone.
    if (part.blend >= 1 && part.blend <= 4) gs.SetRenderState(5, 0, 0);
  }
  bool cullSet = false;
  // A forced cull wins over the part's double-sided setting; DrawMesh sets the forced value
  // itself.
  if (forcedCull < 0 && part.drawValues[3] == kCullDoubleSided) {
    gs.SetRenderState(6, kCullNone, 0);
    cullSet = true;
  }
  // The part's setting picks one of two references, which travels as the second value of the
  // state.
  gs.SetRenderState(2, 1, part.drawValues[2] == 1 ? gs.alpha_ref[1] : gs.alpha_ref[0]);
  // Texture binds read the addressing from the cache; nothing is recorded for it.
  gs.render_states.value1[1] = AddressMode(part.stages[0].addressU);
  gs.render_states.value2[1] = AddressMode(part.stages[0].addressV);
  if (part.stages[0].mode == 0) gs.SetRenderState(3, 0, 0);
  return cullSet;
}

void RestoreRenderStates(GraphicSystem& gs, const RenderStateCache& saved) {
  // This refers to the live cache, so `saved` has to be a copy made before the draw; a reference
  // to the same cache would show no difference.
  const RenderStateCache& now = gs.render_states;
  for (int32_t state : {6, 2, 7, 5, 9, 8, 0, 3}) {
    // State 2 needs its second value compared as well: two parts can both have the first value 1
    // and differ just in the alpha reference.
    const bool differs =
        now.value1[state] != saved.value1[state] || (state == 2 && now.value2[state] != saved.value2[state]);
    if (differs) gs.SetRenderState(state, saved.value1[state], saved.value2[state]);
  }
  gs.SetRenderState(1, saved.value1[1], saved.value1[1]);
}

// The draw context and the part record live in this stack frame, so a hook may use them during its
// call but must not keep the pointers. A part with buffers goes through the culling test, the
// render states, the stage binds with their callbacks, and then the draw command.
int CpMCObj::DrawMesh(const Mat44* world, const Mat44* view, const Mat44* projection, int32_t listIndex,
                      int32_t overrideArg1, int32_t overrideArg2, const Vec4* extra, const Vec4* materialColour,
                      const Vec4* additiveColour, int32_t forcedBlend, int32_t forcedCull, int32_t, int32_t) {
  GraphicSystem* system = GetGraphicSystem();
  if (system == nullptr) return 1;
  GraphicSystem& gs = *system;
  const MeshDrawHooks& hooks = GetMeshDrawHooks();

  const int32_t listed = ListedSet(listIndex);
  int32_t set = listed;
  // The override runs before the checks below, so the set it returns is tested like a listed one.
  // It receives -1 when the list index names no set.
  if (hooks.set_override != nullptr) set = hooks.set_override(set, overrideArg1, overrideArg2);
  const ShaderSetRecord* record = SetRecord(gs, set);
  // For example, list index 1 asks for set 10. A mesh without bones goes to set 17 if that record
  // has flag_a set. A set that is out of range or has no vertex shader becomes 9 with bones and 17
  // without.
  if (usesBones == 0 && record != nullptr && record->flag_a != 0)
    set = kPlainSet;
  else if (record == nullptr || record->vertex < 0)
    set = usesBones != 0 ? kSkinnedSet : kPlainSet;
  // The record is read again because the fallback may have changed the set; the shader ids below
  // must belong to the set that is bound.
  record = &gs.shader_sets[set];

  // The stamp is written before the culling tests, so a mesh with no visible part still counts as
  // drawn in this frame.
  frameStamp = gs.frame_counter;
  MeshDrawContext context{};
  context.set = set;
  context.listedSet = listed;
  // Null matrices become the identity here, which lets the culling code and the default vertex
  // callback dereference them without a test.
  context.world = world != nullptr ? world : &IdentityMatrix();
  context.view = view != nullptr ? view : &IdentityMatrix();
  context.projection = projection != nullptr ? projection : &IdentityMatrix();
  context.extra = extra;
  context.materialColour = materialColour;
  context.additiveColour = additiveColour;
  context.forcedBlend = forcedBlend;
  context.forcedCull = forcedCull;
  context.overrideArg1 = overrideArg1;
  const int32_t ids[kSetStages] = {record->vertex, record->hull, record->domain, record->geometry, record->pixel};
  for (int32_t s = 0; s < kSetStages; ++s) {
    context.shaderIds[s] = ids[s];
    context.stageCodes[s] = ids[s] >= 0 ? kSetStageCodes[s] : 0;
  }
  context.gs = &gs;
  context.texMgr = gs.tex_mgr;
  context.mesh = this;

  MeshPartRecord partRecord{};
  partRecord.context = &context;
  MeshPart lastApplied;
  InitMeshPart(&lastApplied);
  // No case of the blend switch uses 6. The first visible part gets its states through `applied`
  // in any event, whatever this record compares as.
  SetPartBlend(&lastApplied, 6);

  RecordConstantTable(gs, gs.GetConstantTable(set));
  // This must be a full copy taken before the first part changes a state, since the end of the
  // draw restores from it.
  const RenderStateCache saved = gs.render_states;
  const int32_t savedDepthWrite = saved.value1[5];

  bool applied = false;
  bool cullTouched = false;
  bool vertexBound = false;
  int16_t lastMaterial = 0;
  // A released object has no set-up block, so the loop is skipped and just the surrounding records
  // are made.
  for (int32_t i = 0; setData != nullptr && i < partCount; ++i) {
    gpu::Buffer* vertices = vertexBuffers[i];
    gpu::Buffer* indexBuffer = indexBuffers[i];
    const int32_t indexCount = indices[i].count;
    // A failed or absent upload leaves a null buffer, and such a part is passed over before its
    // states or callbacks cost anything.
    if (vertices == nullptr || indexBuffer == nullptr || indexCount <= 0) continue;

    if (hooks.cull != nullptr) {
      Vec4 sphere;
      // The part's centre is in the node's space: it is rotated by the world matrix and then moved
      // by the translation in elements 12 to 14.
      Vec3Rotate(sphere, spheres[i], *context.world);
      sphere = sphere.Add(Vec4{context.world->m[12], context.world->m[13], context.world->m[14], 0.0f});
      // The radius is put back last, because w is not a coordinate and the steps above treat the
      // sphere as a vector.
      sphere.w = spheres[i].w;
      const MeshCullQuery query = {1, context.world, context.view, context.projection, this, i};
      // A culled part leaves the remembered settings and material alone, so the next visible part
      // is compared with the last one that was applied.
      if (hooks.cull(&sphere, &query, hooks.cull_user) == 0) continue;
    }

    const MeshPart& part = parts[i];
    // Just the previous applied part is remembered: materials 3, 3, 5 count as two changes, while
    // 3, 5, 3 count as three.
    const bool newMaterial = !applied || materialIndex[i] != lastMaterial;
    if (newMaterial || !SameMeshPart(&part, &lastApplied)) {
      // An earlier blended part may have turned depth write off, and ApplyMeshPartStates would not
      // turn it on again for this one.
      gs.SetRenderState(5, savedDepthWrite, 0);
      if (ApplyMeshPartStates(gs, part, forcedBlend, forcedCull, materialColour)) cullTouched = true;
      CopyMeshPart(&lastApplied, &part);
      lastMaterial = materialIndex[i];
      applied = true;
    }
    // ApplyMeshPartStates leaves the cull state alone when a cull is forced, so it is set here.
    if (forcedCull >= 0) {
      gs.SetRenderState(6, forcedCull, 0);
      cullTouched = true;
    }

    // The render states above must already be in place, because DefaultPixelConstants derives its
    // words from them.
    if (newMaterial) {
      partRecord.part = i;
      partRecord.newMaterial = 1;
      CopyMeshPart(&partRecord.copy, &part);
      // The bind comes before the callback: it forgets the stage's textures, and doing that
      // afterwards would drop the record of those the callback has just set.
      BindStageSet(gs, set, kStagePixel);
      if (hooks.pixel != nullptr)
        hooks.pixel(&partRecord);
      else
        DefaultPixelConstants(&partRecord);
      const struct {
        int32_t id, stage;
        MeshPartHook hook;
      } extraStages[] = {{record->hull, kStageHull, hooks.hull},
                         {record->domain, kStageDomain, hooks.domain},
                         {record->geometry, kStageGeometry, hooks.geometry}};
      for (const auto& s : extraStages) {
        // A set without this stage binds nothing for it; a stage without a hook is bound but gets
        // no constants.
        if (s.id < 0) continue;
        BindStageSet(gs, set, s.stage);
        if (s.hook != nullptr) s.hook(&partRecord);
      }
    }
    // The vertex stage waits for the first visible part, so a fully culled mesh sends no matrices
    // or bones. Its constants hold for the whole mesh and are sent once.
    if (!vertexBound) {
      vertexBound = true;
      BindStageSet(gs, set, kStageVertex);
      if (hooks.vertex != nullptr)
        hooks.vertex(&context);
      else
        DefaultVertexConstants(&context);
    }

    // A nonzero value suppresses just the draw command; the part's states and binds have been
    // recorded and count for the parts after it.
    if (part.drawValues[1] == 0) {
      if (auto* p = static_cast<CueDraw*>(gs.CueCommand(kCueDraw, sizeof(CueDraw)))) {
        *p = CueDraw{static_cast<uint32_t>(indexCount), 0, gs.wireframe, packs[i].stride, indexBuffer, vertices};
      }
    }
  }
  // The last part applied may have left depth write off.
  gs.SetRenderState(5, savedDepthWrite, 0);
  if (applied || cullTouched || forcedCull != 0 || forcedBlend != 0) RestoreRenderStates(gs, saved);

  // The optional stages are unbound with set -1, or a later draw that has no such shaders would
  // still run through them. The vertex and pixel stages stay bound.
  for (int32_t stage : {kStageHull, kStageDomain, kStageGeometry}) {
    if (gs.mesh_set[ExecStageOf(static_cast<uint32_t>(stage))] >= 0) BindStageSet(gs, -1, stage);
  }
  RecordConstantTable(gs, nullptr);
  return 1;
}

// ---- the engine's constant callbacks ----

namespace {

constexpr uint32_t kMatrixWords = 16;
constexpr uint32_t kFogWords = 7;
constexpr uint32_t kLightWords = 99;
// The colour fills the last three of the 99 words, 96 to 98.
constexpr uint32_t kLightColourAt = 96;
constexpr uint32_t kShadowWords = 12;
constexpr uint32_t kExtraWords = 4;
// Sets that draw nearer the camera by the depth offset.
constexpr int32_t kNearSets[] = {18, 40};
constexpr float kDepthOffsetScale = 4.0f;

void SendBones(GraphicSystem& gs, const CpMCObj& mesh, int32_t reg) {
  // Without a bone buffer the bone count is 0: one identity matrix.
  if (mesh.boneMatrices == nullptr) {
    gs.SetStageConstants(kStageVertex, reg, IdentityMatrix().m, kMatrixWords);
    return;
  }
  // The extra matrix is the identity kept after the last bone: 20 bones send 21 matrices, or 336
  // words.
  const auto count = static_cast<uint32_t>(std::max(mesh.boneCount, 0)) + 1;
  gs.SetStageConstants(kStageVertex, reg, mesh.boneMatrices, count * kMatrixWords);
}

void SendFog(GraphicSystem& gs, int32_t reg) {
  // The order is what the shader block expects to receive: three fog values, with fog[2] left out,
  // then the mode as a float and the colour.
  const float block[kFogWords] = {gs.fog[0],       gs.fog[1],       gs.fog[3],      static_cast<float>(gs.fog_mode),
                                  gs.fog_color[0], gs.fog_color[1], gs.fog_color[2]};
  gs.SetStageConstants(kStageVertex, reg, block, kFogWords);
}

void SendLight(GraphicSystem& gs, int32_t reg) {
  // The words before the colour are sent as zeros.
  float block[kLightWords] = {};
  std::memcpy(block + kLightColourAt, gs.light_color, 3 * sizeof(float));
  gs.SetStageConstants(kStageVertex, reg, block, kLightWords);
}

void SendShadow(GraphicSystem& gs, int32_t reg) {
  gs.SetStageConstants(kStageVertex, reg, gs.shadow_rows, kShadowWords);
}

}  // namespace

// Slot 0 takes the matrices and slot 1 the colours for every set. The blocks a set needs follow
// from slot 2 without gaps, so the slot of a block depends on the set: fog is at 3 behind bones
// and at 2 without them.
void DefaultVertexConstants(const MeshDrawContext* context) {
  if (context == nullptr || context->gs == nullptr) return;
  GraphicSystem& gs = *context->gs;
  const int32_t set = context->set;

  // The matrices are copied so that the depth shift below does not reach the caller's projection,
  // and so that all three lie together for one upload.
  Mat44 matrices[3] = {*context->world, *context->view, *context->projection};
  // With a depth offset of 0.01, element 14 of the projection drops by 0.04.
  if (std::find(std::begin(kNearSets), std::end(kNearSets), set) != std::end(kNearSets))
    matrices[2].m[14] -= kDepthOffsetScale * gs.depth_offset;
  gs.SetStageConstants(kStageVertex, 0, matrices, 3 * kMatrixWords);

  const Vec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
  const Vec4 none = {0.0f, 0.0f, 0.0f, 0.0f};
  const Vec4 colours[2] = {context->materialColour != nullptr ? *context->materialColour : white,
                           context->additiveColour != nullptr ? *context->additiveColour : none};
  gs.SetStageConstants(kStageVertex, 1, colours, 8);

  const CpMCObj* mesh = context->mesh;
  switch (set) {
    case 9:
    case 54:
      if (mesh != nullptr) SendBones(gs, *mesh, 2);
      break;
    case 10:
      if (mesh != nullptr) SendBones(gs, *mesh, 2);
      SendFog(gs, 3);
      SendLight(gs, 4);
      break;
    case 32:
    case 53:
    case 63:
      if (mesh != nullptr) SendBones(gs, *mesh, 2);
      SendFog(gs, 3);
      break;
    case 33:
    case 39:
    case 61:
    case 65:
      SendFog(gs, 2);
      break;
    case 31:
      SendShadow(gs, 2);
      break;
    case 35:
      SendLight(gs, 2);
      break;
    case 38:
      SendFog(gs, 2);
      SendLight(gs, 3);
      break;
    case 42: {
      if (mesh != nullptr) SendBones(gs, *mesh, 2);
      SendFog(gs, 3);
      // Without an extra vector the slot is still filled, with zeros, so no value from an earlier
      // draw remains in it.
      const Vec4 vector = context->extra != nullptr ? *context->extra : none;
      gs.SetStageConstants(kStageVertex, 4, &vector, kExtraWords);
      break;
    }
    case 62:
      SendFog(gs, 2);
      SendShadow(gs, 3);
      break;
    // Other sets, the plain fallback 17 among them, need just the matrices and colours.
    default:
      break;
  }
}

void DefaultPixelConstants(const MeshPartRecord* record) {
  if (record == nullptr || record->context == nullptr || record->context->gs == nullptr) return;
  GraphicSystem& gs = *record->context->gs;
  // The blend is read from the current state and not from the part, so a forced blend is taken
  // into account.
  const int32_t blend = gs.GetRenderStateValue(0);
  // The alpha-test value is scaled from 0..255 to 0..1, so 51 becomes 0.2; the other two words are
  // flags for multiplying and opaque blending.
  float words[3] = {static_cast<float>(gs.GetRenderStateValue(2)) / 255.0f, blend == kBlendMultiply ? 1.0f : 0.0f,
                    blend == kBlendOpaque ? 1.0f : 0.0f};
  // An unblended part gets a threshold of 0 in place of the reference set for it.
  if (blend == kBlendOpaque) words[0] = 0.0f;
  gs.SetStageConstants(kStagePixel, 0, words, 3);

  // A negative slot binds the "white" texture.
  const MeshPart& part = record->copy;
  const int32_t base = GetPartStageTexture(&part, 0);
  gs.SetTexture(kStagePixel, base, 0);
  const int32_t set = record->context->set;
  // These sets take a second texture from the part's stage 3. If that stage is empty the base is
  // bound twice: base 12 and second -1 give 12 in both slots.
  if (set == 32 || set == 33 || set == 42) {
    const int32_t second = GetPartStageTexture(&part, 3);
    gs.SetTexture(kStagePixel, second >= 0 ? second : base, 1);
  }
}
