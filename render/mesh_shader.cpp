/*
 * Fills the shader inputs of a mesh draw, one function for the vertex stage and one for the pixel
 * stage, both steered by the kind number in the draw context and by its attribute bits. Neither
 * stage has a fixed register layout: a running counter hands out registers in the order the blocks
 * are sent, so leaving out or moving one block shifts those behind it. The order must therefore
 * match what each kind's shader declares. Blocks normally pass through buffers cached on the mesh
 * object, with loose constants as the fallback.
 */
#include "render/mesh_shader.h"

#include <cstring>
#include <initializer_list>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/scene/game_main.h"
#include "graphics/device/binding.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/mesh_obj.h"
#include "graphics/device/shader.h"
#include "graphics/texture/render_target.h"
#include "model/mesh_data/mesh_part.h"
#include "model/model_draw.h"
#include "render/scene_targets.h"
#include "shell/global.h"
#include "shell/system_data.h"

namespace {

// The mesh object's cached constant buffers, by the block each holds.
enum MeshBlock : int {
  kBlockMatrices = 0,         // 192: world, view, projection
  kBlockColourMul = 1,        // 16: the multiplier alone
  kBlockColours = 2,          // 32: multiplier and addend
  kBlockLightValues = 3,      // 16: light values and count, normal view
  kBlockVector = 4,           // 12: the draw's three-float vector
  kBlockLightColour = 5,      // 16: light colour, normal view
  kBlockLightDirection = 7,   // 16
  kBlockExtraLight = 8,       // 48
  kBlockLookAt = 9,           // 4: the camera's look-at height
  kBlockPixelLight = 10,      // 16: the light colour of the pixel stage
  kBlockSplits = 11,          // 16 of 64: the cascade split depths
  kBlockAltLightValues = 23,  // 16: light values and count, alternate view
  kBlockAltLightColour = 24,  // 16: light colour, alternate view
  kBlockPointLights = 25,     // 192: positions, then colours
};
// The per-part render-flag pairs by kind group.
constexpr int kFlagsOutline = 0;  // kinds 11..16
constexpr int kFlagsFlat = 1;     // kind 57
constexpr int kFlagsLit = 2;      // every other kind

// Forces the shadowed layout in the pixel stage whatever the kind, and makes the vertex stage send
// the cascade matrices even for the unshadowed kinds.
constexpr uint32_t kAttrReceivesShadow = 0x8000;
constexpr uint32_t kAttrOwnLight = 0x10000;  // ignores the scene light colour
constexpr int32_t kFlatKind = 57;
constexpr float kDepthOffsetScale = 4.0f;
// While the placed objects draw, their light is lifted this far toward white.
constexpr float kObjectLightLift = 0.3f;
constexpr int32_t kShadowModeFull = 2;
constexpr uint32_t kSettingShadows = 28;
constexpr uint32_t kSettingPixelFlag4 = 29;
constexpr int32_t kStateBlend = 0;
constexpr int32_t kStateAlphaTest = 2;
constexpr int32_t kStateFilter = 3;
constexpr int32_t kStateCompareSampler = 39;
constexpr int32_t kBlendMultiply = 2;
constexpr uint32_t kMatrixWords = 16;
constexpr uint32_t kCascades = 4;
constexpr uint32_t kCascadeBytes = 256;

constexpr Vec4 kOnes = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vec4 kZero = {0.0f, 0.0f, 0.0f, 0.0f};

bool IsOutlineKind(int32_t k) { return k >= 11 && k <= 16; }

bool OneOf(int32_t k, std::initializer_list<int32_t> kinds) {
  for (int32_t x : kinds)
    if (x == k) return true;
  return false;
}

// The unshadowed stand-ins of the lit kinds.
bool IsUnshadowedKind(int32_t k) { return (k >= 20 && k <= 30) || OneOf(k, {34, 36, 37}); }

// Built once on first use and shared, so callers take a copy or only read it.
const Mat44& Identity() {
  static const Mat44 identity = Mat44{}.SetIdentity();
  return identity;
}

// Null for a kind outside the table. Callers then treat the kind's flags as clear and its shader
// name as not matching.
const ShaderSetRecord* KindRecord(const GraphicSystem& gs, int32_t k) {
  return k >= 0 && k < kShaderSets ? &gs.shader_sets[k] : nullptr;
}

// Whether the file name of the kind's pixel shader contains the text.
bool PixelShaderNamed(const GraphicSystem& gs, int32_t k, const char* text) {
  const ShaderSetRecord* record = KindRecord(gs, k);
  if (record == nullptr || gs.shader_cache == nullptr) return false;
  const ShaderCacheEntry* entry = gs.shader_cache->GetShaderEntry(record->pixel);
  return entry != nullptr && std::strstr(entry->key, text) != nullptr;
}

// A block through the mesh object's cached buffer: uploaded when its bytes
// changed, bound when the register holds other bytes. Without a mesh
// object the words go as loose data.
void Upload(int32_t stage, int32_t reg, CpMCObj* mesh, int block, const void* data, uint32_t size) {
  if (mesh == nullptr || mesh->constantBuffers[block] == nullptr) {
    // Loose constants are counted in 32-bit words, not bytes: the 192-byte matrix block is 48
    // words.
    SetStageConstantsCb(stage, 0, reg, data, size / 4);
    return;
  }
  SetConstantsIfChanged(data, mesh->ConstantCache(block), mesh->constantBuffers[block], size);
  SetStageConstantsIfChanged(stage, 0, reg, data, mesh->constantBuffers[block], size);
}

// The bone palette of the mesh: its bones and the identity after them.
void SendBones(int32_t stage, const CpMCObj* mesh, int32_t reg) {
  if (mesh == nullptr || mesh->boneMatrices == nullptr) {
    SetStageConstantsCb(stage, 0, reg, Identity().m, kMatrixWords);
    return;
  }
  // A mesh with 20 bones sends 21 matrices, 336 words. A zero or negative count still sends one
  // matrix, so the palette array must always hold one more matrix than its bone count.
  const auto count = static_cast<uint32_t>(mesh->boneCount > 0 ? mesh->boneCount : 0) + 1;
  SetStageConstantsCb(stage, 0, reg, mesh->boneMatrices, count * kMatrixWords);
}

// Six loose registers: four arrays of six three-float vectors and one of
// six four-float vectors, all zero, then three values of the light block.
void SendPointLightArrays(int32_t stage, const GraphicSystem& gs, int32_t* reg) {
  // Sized for the largest of the arrays, six vectors of four floats; the three-float arrays send
  // only the first 18 values.
  static const float zeros[24] = {};
  for (int i = 0; i < 4; ++i) SetStageConstantsCb(stage, 0, (*reg)++, zeros, 18);
  SetStageConstantsCb(stage, 0, (*reg)++, zeros, 24);
  SetStageConstantsCb(stage, 0, (*reg)++, gs.light_further, 3);
}

// The kinds whose vertex shader takes one more register, the light direction, after all their
// other blocks, together with a texture in the vertex stage. A kind added here changes its
// register layout.
bool HasLightDirection(int32_t k) {
  return k == 9 || (k >= 17 && k <= 30) || OneOf(k, {32, 33, 34, 36, 37, 39, 40, 41, 53, 54, 60, 61, 63, 64, 65});
}

// Gives -1 when the mesh has no parts or the part index is out of range, so callers can test for a
// negative slot and choose a substitute.
int32_t PartStageTexture(const CpMCObj* mesh, int32_t part, int32_t stage) {
  if (mesh == nullptr || mesh->parts == nullptr || part < 0 || part >= mesh->partCount) return -1;
  return GetPartStageTexture(&mesh->parts[part], stage);
}

int32_t BlackTexture() {
  const CGLOBAL* global = GetGlobalObject();
  return global != nullptr ? global->system_textures[kTexBlack] : -1;
}

// The depth texture of "rtshadow"; -1 (the default texture) without one.
int32_t ShadowMapSlot() {
  const UserRenderTarget* target = GetShadowTarget();
  return target != nullptr && target->depth != nullptr ? target->depth->slot : -1;
}

}  // namespace

void SetMeshLightConstants(int32_t viewFlag, int32_t stage, CpMCObj* mesh, GraphicSystem* gs, int32_t* reg) {
  if (gs == nullptr || reg == nullptr) return;
  // The light count travels as a float in the fourth component, so that values and count fill a
  // single register.
  const float values[4] = {gs->light_values[0], gs->light_values[1], gs->light_values[2],
                           static_cast<float>(gs->light_count)};
  gs->light_changed = 0;
  // The two views keep their own cached copies, so that the shadow view
  // does not overwrite what the normal view uploaded.
  Upload(stage, *reg, mesh, viewFlag != 0 ? kBlockAltLightValues : kBlockLightValues, values, sizeof(values));
  Upload(stage, *reg + 1, mesh, viewFlag != 0 ? kBlockAltLightColour : kBlockLightColour, gs->light_color,
         sizeof(gs->light_color));
  *reg += 2;
}

// Register 0 takes the matrices, 1 the cascade matrices, 2 the colours; from 3 on the kind
// decides, and the light direction comes last. Kind 22, for example, gets bones at 3, light at 4
// and 5, and the direction at 6.
void MeshShaderSetupAlt(GameMain* scene, const MeshDrawContext* d) {
  if (d == nullptr || d->gs == nullptr) return;
  GraphicSystem& gs = *d->gs;
  CpMCObj* mesh = d->mesh;
  const int32_t k = d->set;
  // A stage code of zero means the context names no stage of its own, and the standard vertex
  // stage is used.
  const int32_t vs = d->stageCodes[0] != 0 ? d->stageCodes[0] : kStageVertex;
  const ShaderSetRecord* record = KindRecord(gs, k);
  const auto attr = static_cast<uint32_t>(d->overrideArg1);

  // Copied because the next step may change the projection, which must stay as it is for the
  // caller's other draws.
  Mat44 matrices[3] = {*d->world, *d->view, *d->projection};
  // Moves the depth translation of the projection for kinds flagged for it. A depth offset of 0.5
  // lowers the element by 2.0.
  if (record != nullptr && record->flag_c != 0) matrices[2].m[14] -= kDepthOffsetScale * gs.depth_offset;
  Upload(vs, 0, mesh, kBlockMatrices, matrices, sizeof(matrices));

  const bool outline = IsOutlineKind(k);
  // Outline kinds, the flat kind, and unshadowed kinds without the shadow attribute get no cascade
  // matrices.
  if (!outline && k != kFlatKind && !((attr & kAttrReceivesShadow) == 0 && IsUnshadowedKind(k))) {
    if (scene != nullptr) {
      SetStageConstantsIfChanged(vs, 0, 1, gs.GetSharedConstantData(), gs.GetSharedConstantBuffer(), kCascadeBytes);
    } else {
      // Without a scene there is no shared cascade buffer to rely on, so four identity matrices
      // fill the register.
      Mat44 identities[kCascades];
      for (Mat44& m : identities) m = Identity();
      SetStageConstantsCb(vs, 0, 1, identities, kCascades * kMatrixWords);
    }
  }
  // Register 1 stays reserved even when the cascade matrices were left out, so the colours are at
  // 2 for every kind.
  int32_t r = 2;

  const Vec4 colours[2] = {d->materialColour != nullptr ? *d->materialColour : kOnes,
                           d->additiveColour != nullptr ? *d->additiveColour : kZero};
  if (!outline) {
    Upload(vs, r++, mesh, kBlockColours, colours, sizeof(colours));
  } else {
    // Outline kinds take the addend only when their record asks for it. The two forms differ in
    // size, 32 and 16 bytes, and so use separate cached buffers.
    if (record != nullptr && record->flag_b != 0)
      Upload(vs, r++, mesh, kBlockColours, colours, sizeof(colours));
    else
      Upload(vs, r++, mesh, kBlockColourMul, &colours[0], sizeof(Vec4));
    // For outline kinds the record, not the switch below, decides about the bone palette.
    if (record != nullptr && record->flag_a != 0) SendBones(vs, mesh, r++);
  }

  // A draw without a scene counts as the alternate view, which leaves the normal view's cached
  // light buffers untouched.
  const int32_t viewFlag = scene != nullptr ? scene->altView : 1;
  auto bones = [&] { SendBones(vs, mesh, r++); };
  auto light = [&] { SetMeshLightConstants(viewFlag, vs, mesh, &gs, &r); };
  auto extraLight = [&] { Upload(vs, r++, mesh, kBlockExtraLight, gs.light_extra, sizeof(gs.light_extra)); };
  // The order of calls within a case is the order of registers. Kind 10 has bones at 3, light at 4
  // and 5, and the point-light arrays at 6 to 11. Kinds not listed get nothing beyond the colours
  // here.
  switch (k) {
    case 9:
    case 27:
    case 34:
    case 54: bones(); break;
    case 19:
    case 23:
    case 24:
    case 29:
    case 33:
    case 36:
    case 37:
    case 39:
    case 41:
    case 61:
    case 65:
    case 69:
    case 70: light(); break;
    case 22:
    case 26:
    case 30:
    case 32:
    case 53:
    case 63:
      bones();
      light();
      break;
    case 10:
      bones();
      light();
      SendPointLightArrays(vs, gs, &r);
      break;
    case 38:
      light();
      SendPointLightArrays(vs, gs, &r);
      break;
    case 35: SendPointLightArrays(vs, gs, &r); break;
    case 31: extraLight(); break;
    case 62:
      light();
      extraLight();
      break;
    case 42: {
      bones();
      light();
      float vector[3] = {};
      // Exactly three floats are read from the extra data; without it the vector stays zero.
      if (d->extra != nullptr) std::memcpy(vector, d->extra, sizeof(vector));
      Upload(vs, r++, mesh, kBlockVector, vector, sizeof(vector));
      break;
    }
    case kFlatKind: {
      const float height = scene != nullptr ? scene->camera.GetLookAtPtr()->z : 0.0f;
      Upload(vs, r++, mesh, kBlockLookAt, &height, sizeof(height));
      break;
    }
    default: break;
  }

  if (!HasLightDirection(k)) return;
  // The scene's light vector is reversed before it is sent. Without a scene the direction is the
  // positive x axis.
  const Vec4 direction = scene != nullptr ? scene->ModelLightVector.Scale(-1.0f) : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
  Upload(vs, r, mesh, kBlockLightDirection, &direction, sizeof(direction));
  // The vertex stage reads the third texture of part 0, whichever part is drawn later. If there is
  // none, the black texture takes its place.
  const int32_t own = PartStageTexture(mesh, 0, 2);
  // Clamped in both directions for this bind only.
  RenderStateCache& states = gs.render_states;
  const int32_t sampler[2] = {states.value1[1], states.value2[1]};
  states.value1[1] = states.value2[1] = 1;
  SetTextureCb(vs, 0, 0, own >= 0 ? own : BlackTexture());
  states.value1[1] = sampler[0];
  states.value2[1] = sampler[1];
}

// The flags sit at register 0. Light colour, split depths and point lights follow as far as the
// kind uses them, and the texture slots are counted the same way from the base texture at 0.
void MeshShaderSetup(GameMain* scene, const MeshPartRecord* part) {
  if (part == nullptr || part->context == nullptr || part->context->gs == nullptr) return;
  const MeshDrawContext& d = *part->context;
  GraphicSystem& gs = *d.gs;
  CpMCObj* mesh = d.mesh;
  const int32_t k = d.set;
  const int32_t ps = d.stageCodes[4] != 0 ? d.stageCodes[4] : kStagePixel;
  const auto attr = static_cast<uint32_t>(d.overrideArg1);
  const SystemData& settings = GetSystemData();

  // The alternate view counts as unlit even in a lit scene, which also decides below whether real
  // split depths are sent.
  const bool lit = scene != nullptr && scene->sceneLit != 0 && scene->altView == 0;
  const float flags[8] = {static_cast<float>(gs.GetRenderStateValue(kStateAlphaTest)) / 255.0f,
                          lit ? 1.0f : 0.0f,
                          gs.GetRenderStateValue(kStateBlend) == kBlendMultiply ? 1.0f : 0.0f,
                          0.0f,
                          settings.UByte(kSettingPixelFlag4) != 0 ? 1.0f : 0.0f,
                          scene != nullptr && scene->charLightCount > 0 ? 1.0f : 0.0f,
                          0.0f,
                          0.0f};
  // The flags are cached per part and per kind group, not per mesh. A part index outside the
  // table, or a pair without a buffer, falls back to loose constants.
  auto uploadFlags = [&](int group) {
    MeshPartConstants* record =
        mesh != nullptr && mesh->partConstants != nullptr && part->part >= 0 && part->part < mesh->partConstantCount
            ? mesh->partConstants[part->part]
            : nullptr;
    if (record == nullptr || record->pair[group].buffer == nullptr) {
      SetStageConstantsCb(ps, 0, 0, flags, 8);
      return;
    }
    MeshPartConstants::Pair& pair = record->pair[group];
    SetConstantsIfChanged(flags, pair.cache, pair.buffer, sizeof(flags));
    SetStageConstantsIfChanged(ps, 0, 0, flags, pair.buffer, sizeof(flags));
  };
  const int32_t base = GetPartStageTexture(&part->copy, 0);

  // These kinds read only the flags and the base texture, so nothing further is bound for them.
  if (IsOutlineKind(k) || k == kFlatKind) {
    uploadFlags(k == kFlatKind ? kFlagsFlat : kFlagsOutline);
    SetTextureCb(ps, 0, 0, base);
    return;
  }

  // The attribute bit wins, then the kind, then the shader's name. Kind 25 is shadowed only with
  // the bit; kind 10 is shadowed unless its pixel shader's name contains "ns_p.shd". A name that
  // can't be looked up counts as shadowed.
  bool shadowed;
  if ((attr & kAttrReceivesShadow) != 0)
    shadowed = true;
  else if ((k >= 19 && k <= 30) || k == 34 || k == 36)
    shadowed = false;
  else
    shadowed = !PixelShaderNamed(gs, k, "ns_p.shd");
  uploadFlags(kFlagsLit);
  int32_t r = 1;

  // A shadowed draw has light colour at 1, splits at 2 and point lights at 3. Kind 20 without the
  // shadow bit has light at 1 and point lights at 2; kind 19 without it has the point lights at 1.
  if (shadowed || IsUnshadowedKind(k)) {
    Vec4 c = kOnes;
    const bool fullShadows = shadowed && settings.UByte(kSettingShadows) == kShadowModeFull;
    // Parts with their own light stay white, except when they are shadowed and the shadow setting
    // is at its full mode: then they take the scene's light as well.
    if (scene != nullptr && ((attr & kAttrOwnLight) == 0 || fullShadows)) c = scene->currentLightColour;
    // Moves each channel 0.3 of the way to 1, so 0.5 becomes 0.65 and a channel already at 1 stays
    // there.
    if (scene != nullptr && scene->drawingObjects != 0) c = c.Add(kOnes.Sub(c).Scale(kObjectLightLift));
    Upload(ps, r, mesh, kBlockPixelLight, &c, sizeof(c));
    r = 2;
  }
  if (shadowed) {
    // Split depths of -1 stand in for the real ones whenever the draw is unlit. The register is
    // still filled, because the shadowed layout counts it.
    const float none[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    Upload(ps, r, mesh, kBlockSplits, lit ? scene->camera.splitDepths : none, sizeof(none));
    r = 3;
  }
  // Positions take the first half and colours the second. Zeroed first, so a draw without a scene
  // sends no light.
  Vec4 lights[2 * GameMain::kCharLights] = {};
  if (scene != nullptr) {
    std::memcpy(lights, scene->charLightPositions, sizeof(scene->charLightPositions));
    std::memcpy(lights + GameMain::kCharLights, scene->charLightColours, sizeof(scene->charLightColours));
  }
  Upload(ps, r, mesh, kBlockPointLights, lights, sizeof(lights));

  SetTextureCb(ps, 0, 0, base);
  int32_t t = 1;
  // The shadow pass draws its own casters with no shadow map behind them.
  const bool shadowMap =
      shadowed && !(scene != nullptr && scene->altView != 0 && PixelShaderNamed(gs, k, "eshd_p.shd"));
  const int32_t shadowSlot = ShadowMapSlot();
  if (shadowMap) {
    // The filter state is raised for the shadow map bind alone, and lowered again only if it was 0
    // before, so a caller's own setting survives.
    const bool raise = gs.GetRenderStateValue(kStateFilter) == 0;
    if (raise) gs.SetRenderState(kStateFilter, 1, 0);
    SetTextureCb(ps, 0, t++, shadowSlot);
    if (raise) gs.SetRenderState(kStateFilter, 0, 0);
  }
  // The second texture's slot depends on the shadow map: slot 2 behind it, slot 1 without it. A
  // part without a second texture repeats its base texture, so the slot never keeps one from an
  // earlier draw.
  if (OneOf(k, {19, 32, 33, 36, 42})) {
    const int32_t second = GetPartStageTexture(&part->copy, 1);
    SetTextureCb(ps, 0, t++, second >= 0 ? second : base);
  }
  // The same depth texture is bound a second time, now through the comparing sampler, in the last
  // slot. Kind 33 with shadows ends up with base 0, shadow map 1, second texture 2 and shadow map
  // 3.
  if (shadowMap) {
    gs.SetRenderState(kStateCompareSampler, 1, 0);
    SetTextureCb(ps, 0, t, shadowSlot);
    gs.SetRenderState(kStateCompareSampler, 0, 0);
  }
}

// Changes the queued entries in place, so it affects only draws that are already in the list when
// it is called.
void ResetDrawListTint() {
  ModelDrawList& list = GetModelDrawList();
  for (int32_t i = 0; i < list.count; ++i) {
    ModelDrawEntry& e = list.entries[i];
    if (e.pass != 4) continue;
    e.colourMul.x = e.colourMul.y = e.colourMul.z = 1.0f;
  }
}
