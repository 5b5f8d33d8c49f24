/*
 * Draws model node trees, either at once or through a queue that is flushed later by pass.
 * DrawModel leads to DrawFlat, which walks a prepared node list, or to DrawTree, which recurses
 * through the children; both work out colours, upload bones and call DrawNodeMesh, or hand
 * deferred nodes to SubmitModelDraw. FlushModelDrawList draws one pass of the queue and leaves it
 * filled, so ResetModelDrawList must run before a new set is queued. Light and alpha reference
 * live in the shared graphics system and are saved and put back around the draws. Debug line
 * figures go through DrawDebugShape.
 */
#include "model/model_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/file/paths.h"
#include "core/math/math_constants.h"
#include "graphics/cue/command_cue.h"
#include "graphics/device/fog.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/mesh_hooks.h"
#include "graphics/device/mesh_obj.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"
#include "model/bone.h"
#include "model/model_node.h"
#include "model/model_update.h"

namespace {

constexpr Vec4 kOnes = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vec4 kZero = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr uint32_t kAttrNotDrawn = kAttrHidden | kAttrCollisionVolume;
// The group whose queued draws go through the entry's own matrices, and the
// group they are drawn with then.
constexpr uint8_t kGroupMirrored = 2;
constexpr int32_t kGroupMirrorDraw = 4;
// Layers from 64 up have no cell and skip the visibility test in StepFade.
constexpr int32_t kVisibilityCells = 64;
// A collision sphere shows a little over half its radius.
constexpr float kDebugSphereScale = 0.578f;

// Render states.
constexpr int32_t kStateBlend = 0;
constexpr int32_t kStateAddressing = 1;
constexpr int32_t kStateDepthWrite = 5;
constexpr int32_t kStateCull = 6;
constexpr int32_t kStateDepthCompare = 8;

ModelDrawList g_drawList;

// Depth compare by m_zfunc 1..4; -1 leaves it alone.
int32_t DepthCompareOf(uint32_t zfunc) {
  switch (zfunc) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    default: return -1;
  }
}

Vec4 Translation(const Mat44& m) { return {m.m[12], m.m[13], m.m[14], 0.0f}; }

// What a node's draw changed in the render states, to be put back.
struct NodeStates {
  bool depthWriteOff = false;
  bool compareSet = false;
  int32_t compare[2] = {0, 0};
};

NodeStates SetNodeStates(GraphicSystem& gs, const ModelNode& node, int32_t alphaRef) {
  NodeStates s;
  if ((node.m_attr & kAttrNoDepthWrite) != 0) {
    gs.SetRenderState(kStateDepthWrite, 0, 0);
    s.depthWriteOff = true;
  }
  const int32_t compare = DepthCompareOf(node.m_zfunc);
  if (compare >= 0) {
    // Both values are saved before the change, because the setting to return to is not fixed as it
    // is for depth write.
    s.compare[0] = gs.render_states.value1[kStateDepthCompare];
    s.compare[1] = gs.render_states.value2[kStateDepthCompare];
    gs.SetRenderState(kStateDepthCompare, compare, 0);
    s.compareSet = true;
  }
  // A node value of 0 means none of its own, so the caller's reference is set again; that keeps
  // one node's value from reaching the next. RestoreNodeStates does not undo this: DrawModel and
  // FlushModelDrawList do so at their end.
  gs.alpha_ref[0] = node.m_alpharef != 0 ? static_cast<int32_t>(node.m_alpharef) : alphaRef;
  return s;
}

void RestoreNodeStates(GraphicSystem& gs, const NodeStates& s) {
  if (s.compareSet) gs.SetRenderState(kStateDepthCompare, s.compare[0], s.compare[1]);
  // Nothing was saved for this state: it is put back to 1, so draws are expected to start with
  // depth writing on.
  if (s.depthWriteOff) gs.SetRenderState(kStateDepthWrite, 1, 0);
}

const GraphicSystem::ModelGroupRecord& GroupOf(const GraphicSystem& gs, const ModelNode& node) {
  return gs.model_groups[node.m_group];
}

// The node's own volume as a line figure at the translation.
void DrawNodeVolume(const ModelNode& node, const Vec4& at, const Mat44* view, const Mat44* projection) {
  Mat44 identity;
  identity.SetIdentity();
  if ((node.m_attr & kAttrCollisionSphere) != 0) {
    // A bounding radius of 10 is shown as 5.78. Only the world translation is applied, so the
    // figure ignores the node's rotation and scale.
    const float r = kDebugSphereScale * node.m_bsphere.w;
    const Vec4 centre = Vec4{node.m_bsphere.x, node.m_bsphere.y, node.m_bsphere.z, 0.0f}.Add(at);
    DrawDebugShape(0, Vec4{r, r, r, 0.0f}, centre, &identity, view, projection, 0.0f);
  } else if ((node.m_attr & (kAttrCollisionBox | kAttrCollisionCylinder)) != 0) {
    const int32_t kind = (node.m_attr & kAttrCollisionBox) != 0 ? 1 : 3;
    DrawDebugShape(kind, node.m_bbox[0].Add(at), node.m_bbox[1].Add(at), &identity, view, projection, 0.0f);
  }
}

struct DrawArgs {
  const Mat44* view;
  const Mat44* projection;
  void* params;
  uint32_t mask;
  const Vec4* mulArg;  // as given, for the children
  const Vec4* addArg;
  Vec4 mul;  // the given colours or their defaults
  Vec4 add;
  int32_t value1, value2;
  const Vec4* addOverride;
  int32_t alphaRef;  // the reference in force when the draw began
};

// Steps a layered node's fade; false when the node is not to be drawn.
bool StepFade(const GraphicSystem& gs, ModelNode& node) {
  const auto layer = static_cast<uint8_t>(node.m_layer);
  // Layer 0xFF takes no part in fading, and a freeze suspends it for the others; both go to full
  // at once instead of stepping.
  if (layer == 0xFF || gs.visibility_freeze != 0) {
    node.m_fade = kModelFadeFull;
    return true;
  }
  if (gs.cells_active == 0 || layer >= kVisibilityCells) return true;
  // A hidden layer steps down one per draw and is still drawn on the step that reaches 0; the next
  // draw then returns false. Starting from 3, that is draws at 2, 1 and 0. Snapping skips the
  // steps.
  if (gs.visibility[layer] == 0) {
    if (gs.visibility_snap != 0 || node.m_fade == 0) return false;
    --node.m_fade;
    return true;
  }
  node.m_fade =
      static_cast<uint8_t>(gs.visibility_snap != 0 ? kModelFadeFull : std::min(node.m_fade + 1, int{kModelFadeFull}));
  return true;
}

void CallNodeCallback(ModelNode& node, const DrawArgs& a, const Vec4& mul, const Vec4& add) {
  if (node.m_drawcb != nullptr) node.m_drawcb(&node.m_world, a.view, a.projection, a.params, a.mask, &mul, &add);
}

void DrawFlat(GraphicSystem& gs, ModelNode& root, const DrawArgs& a) {
  // While this count is above zero DrawTree does not walk children, so a tree draw started from a
  // callback handles just the one node.
  ++gs.model_nesting;
  gs.model_drawn = 0;
  const MeshDrawHooks& hooks = GetMeshDrawHooks();
  for (int32_t i = 0; root.m_drawnodes != nullptr && i < root.m_numdrawnode; ++i) {
    ModelNode* d = root.m_drawnodes[i];
    if (d == nullptr) continue;
    if (gs.debug_collision != 0) DrawNodeVolume(*d, Translation(d->m_world), a.view, a.projection);

    Vec4 mul, add;
    ModelNodeColours(d, a.mul, a.add, a.addOverride, &mul, &add);
    if (IsNodeDrawable(d, a.mask) && d->m_mesh != nullptr) {
      if (hooks.cull != nullptr) {
        // The sphere's centre goes through the world matrix but its radius is copied as it is, so
        // world scaling does not widen the test. A culled node, like one that StepFade refuses,
        // skips its callback as well.
        Vec4 sphere;
        Vec3Transform(sphere, d->m_bsphere, d->m_world);
        sphere.w = d->m_bsphere.w;
        if (hooks.cull(&sphere, nullptr, hooks.cull_user) == 0) continue;
      }
      if (!StepFade(gs, *d)) continue;
      // A copy takes the fade so that the callback below still gets the unfaded colour. At half of
      // kModelFadeFull an alpha of 0.8 becomes 0.4.
      Vec4 faded = mul;
      faded.w *= static_cast<float>(d->m_fade) / kModelFadeFull;
      if ((d->m_attr & kAttrDeferred) != 0) {
        SubmitModelDraw(d, nullptr, nullptr, nullptr, &faded, &add, static_cast<int32_t>(d->m_pass));
      } else if ((d->m_state & kStateUpdated) != 0) {
        UploadNodeBones(d, d->m_mesh);
        DrawNodeMesh(d, d->m_mesh, &d->m_world, a.view, a.projection, a.params, faded, add, a.value1, a.value2,
                     a.alphaRef, true, true);
      }
    }
    CallNodeCallback(*d, a, mul, add);
  }
  gs.model_drawn = 0;
  --gs.model_nesting;
}

// A spike runs to every child bone, its base sized by half of debug_size. A bone without child
// bones is marked by a sphere figure of the full debug_size, so that it still shows.
void DrawBoneFigure(const GraphicSystem& gs, const ModelNode& node, const DrawArgs& a) {
  Mat44 identity;
  identity.SetIdentity();
  const Vec4 at = Translation(node.m_world);
  bool any = false;
  for (int32_t i = 0; node.m_child != nullptr && i < node.m_numchild; ++i) {
    const ModelNode* child = node.m_child[i];
    if (child == nullptr || child->m_isbone == 0) continue;
    DrawDebugShape(4, at, Translation(child->m_world), &identity, a.view, a.projection, gs.debug_size * 0.5f);
    any = true;
  }
  if (!any) {
    const float r = gs.debug_size;
    DrawDebugShape(0, Vec4{r, r, r, 0.0f}, at, &identity, a.view, a.projection, 0.0f);
  }
}

void DrawTree(GraphicSystem& gs, ModelNode& node, const DrawArgs& a) {
  // Bones fail this test, so their debug figure is tried before its result is used. Whatever is
  // drawn or skipped here, the child walk and the callback below are still reached.
  const bool drawable = IsNodeDrawable(&node, a.mask);
  if (gs.debug_bones != 0 && node.m_isbone != 0) {
    DrawBoneFigure(gs, node, a);
  } else if (!drawable) {
    if (node.m_mesh != nullptr && gs.debug_collision != 0)
      DrawNodeVolume(node, Translation(node.m_world), a.view, a.projection);
  } else if (node.m_mesh != nullptr && node.m_numvpack != 0) {
    Vec4 mul, add;
    ModelNodeColours(&node, a.mul, a.add, a.addOverride, &mul, &add);
    if ((node.m_attr & kAttrDeferred) != 0) {
      SubmitModelDraw(&node, nullptr, nullptr, nullptr, &mul, &add, static_cast<int32_t>(node.m_pass));
    } else if ((node.m_state & kStateUpdated) != 0) {
      mul.w *= static_cast<float>(node.m_fade) / kModelFadeFull;
      UploadNodeBones(&node, node.m_mesh);
      DrawNodeMesh(&node, node.m_mesh, &node.m_world, a.view, a.projection, a.params, mul, add, a.value1, a.value2,
                   a.alphaRef, false, false);
    }
  }

  // A flat draw lists every node itself.
  if (gs.model_nesting == 0) {
    // Children get the caller's colour pointers, not this node's results, so colours do not build
    // up down the tree, and the added-colour override stops here. Each child goes through the full
    // DrawModel, so a flat child switches to its own list.
    for (int32_t i = 0; node.m_child != nullptr && i < node.m_numchild; ++i) {
      if (node.m_child[i] != nullptr)
        DrawModel(node.m_child[i], nullptr, a.view, a.projection, a.params, a.mask, a.mulArg, a.addArg, a.value1,
                  a.value2, nullptr);
    }
  }

  if (node.m_drawcb != nullptr) {
    // The node's own colours reach its callback only when its animation
    // both drives and passes on that colour.
    const bool own = (node.m_state & kStateOwnColours) != 0;
    const NodeAnim* anim = node.m_anim;
    const bool mulKeyed = anim != nullptr && anim->colourMulOn != 0 && anim->colourMulInherit != 0;
    const bool addKeyed = anim != nullptr && anim->colourAddOn != 0 && anim->colourAddInherit != 0;
    // Keyed colours are combined with the draw's, or stand alone for a node with its own colours;
    // unkeyed ones fall back to the draw's colour or to neutral. With draw and node multipliers
    // both 0.5, keyed and not own gives 0.25.
    const Vec4 mul = mulKeyed ? (own ? node.m_colmul : a.mul.Mul(node.m_colmul)) : (own ? kOnes : a.mul);
    const Vec4 add = addKeyed ? (own ? node.m_coladd : a.add.Add(node.m_coladd)) : (own ? kZero : a.add);
    CallNodeCallback(node, a, mul, add);
  }
}

void AddPoint(PolygonVertex* out, int32_t& n, float x, float y, float z) {
  PolygonVertex& v = out[n++];
  v = PolygonVertex{};
  v.r = v.g = v.b = v.a = 255;
  v.x = x;
  v.y = y;
  v.z = z;
}

constexpr int32_t kCircleSegments = 16;

}  // namespace

ModelDrawList& GetModelDrawList() { return g_drawList; }

void ApplyModelFog(const ModelNode* node) {
  if (node == nullptr || node->m_parent != nullptr) return;
  // The first letter has to be a small f, whatever case the comparison after it would accept. Only
  // a root node gets this far.
  if (node->m_name[0] != 'f' || !SameNameNoCase(node->m_name, "fogset", 6)) return;
  SetFog(node->m_lightcolor, node->m_lightparam.z, node->m_lightparam.w, node->m_lightpower);
}

bool IsNodeDrawable(const ModelNode* node, uint32_t drawMask) {
  const GraphicSystem* gs = ModelGraphics();
  const uint32_t attr = node->m_attr;
  // A node with no attributes at all passes any mask; otherwise one shared bit is enough.
  // Attributes 0x6 pass mask 0x2 but not 0x1.
  if (attr != 0 && (attr & drawMask) == 0) return false;
  // Here an empty attribute word does fail, as it lacks the restricted-draw bit.
  if (gs != nullptr && gs->restricted_draw != 0 && (attr & kAttrRestrictedDraw) == 0) return false;
  return node->m_isbone == 0 && (attr & kAttrNotDrawn) == 0 && node->m_ready != 0;
}

void ModelNodeColours(const ModelNode* node, const Vec4& mul, const Vec4& add, const Vec4* addOverride, Vec4* outMul,
                      Vec4* outAdd) {
  const bool own = (node->m_state & kStateOwnColours) != 0;
  *outMul = own ? node->m_colmul : mul.Mul(node->m_colmul);
  *outAdd = own ? node->m_coladd : add.Add(node->m_coladd);
  const GraphicSystem* gs = ModelGraphics();
  // Comes last because it replaces the sum above: the caller's override wins, and without one the
  // node's own addend is used alone.
  if (gs != nullptr && GroupOf(*gs, *node).addend_override != 0)
    *outAdd = addOverride != nullptr ? *addOverride : node->m_coladd;
}

void UploadNodeBones(const ModelNode* node, CpMCObj* mesh) {
  const BoneSet* set = AsBoneSet(node->m_bone);
  if (mesh == nullptr || set == nullptr || set->boneCount == 0) return;
  // A link swaps the whole set, so palette and count come from the same place. One link is
  // followed and no further, and a linked node without a bone set leaves the node's own in use.
  if (set->linkNode != nullptr) {
    if (const BoneSet* linked = AsBoneSet(set->linkNode->m_bone)) set = linked;
  }
  mesh->CopyBoneMatrices(set->palette, set->boneCount);
}

void DrawNodeMesh(ModelNode* node, CpMCObj* mesh, const Mat44* world, const Mat44* view, const Mat44* projection,
                  void* params, const Vec4& mul, const Vec4& add, int32_t value1, int32_t value2, int32_t alphaRef,
                  bool testShadowName, bool publishShade) {
  GraphicSystem* gs = ModelGraphics();
  if (gs == nullptr || node == nullptr || mesh == nullptr) return;
  gs->SetRenderState(kStateAddressing, 0, 0);
  const NodeStates states = SetNodeStates(*gs, *node, alphaRef);
  // A shadow volume's geometry is there for the shadow code, not to be seen;
  // its states are put back all the same.
  if (!testShadowName || std::strstr(node->m_name, "SHADOW:") == nullptr) {
    // Set only around this mesh's draw and zeroed after it, so a later draw that publishes no
    // shade does not inherit this one.
    if (publishShade) gs->model_shade = node->m_shade;
    mesh->DrawMesh(world, view, projection, node->m_group, static_cast<int32_t>(node->m_attr), node->m_shadowvol,
                   static_cast<const Vec4*>(params), &mul, &add, value1, value2, -1, -1);
    if (publishShade) gs->model_shade = 0;
    gs->model_drawn = 1;
    if (GroupOf(*gs, *node).ends_drawn != 0) gs->model_drawn = 0;
  }
  RestoreNodeStates(*gs, states);
}

int32_t DrawModel(ModelNode* node, const Mat44*, const Mat44* view, const Mat44* projection, void* params,
                  uint32_t drawMask, const Vec4* colourMul, const Vec4* colourAdd, int32_t value1, int32_t value2,
                  const Vec4* addOverride) {
  GraphicSystem* gs = ModelGraphics();
  if (node == nullptr || gs == nullptr) return 0;
  // Stamped before the mask test, so a node is marked for this frame even when nothing of it is
  // drawn.
  node->m_drawframe = gs->frame_counter;
  if (!gs->DrawMaskAllows()) return 0;
  ApplyModelFog(node);
  // A node with m_cdl set runs the cell test before any of its drawing, since StepFade reads the
  // results while cells_active is set.
  if (node->m_cdl != nullptr && gs->visibility_freeze == 0) {
    TestVisibilityCells(node);
    gs->cells_active = 1;
  }
  const int32_t alphaRefs[2] = {gs->alpha_ref[0], gs->alpha_ref[1]};
  DrawArgs args;
  args.view = view;
  args.projection = projection;
  args.params = params;
  args.mask = drawMask;
  args.mulArg = colourMul;
  args.addArg = colourAdd;
  args.mul = colourMul != nullptr ? *colourMul : kOnes;
  args.add = colourAdd != nullptr ? *colourAdd : kZero;
  args.value1 = value1;
  args.value2 = value2;
  args.addOverride = addOverride;
  args.alphaRef = alphaRefs[0];
  if (node->m_flat != 0)
    DrawFlat(*gs, *node, args);
  else
    DrawTree(*gs, *node, args);
  if (node->m_cdl != nullptr) gs->cells_active = 0;
  gs->alpha_ref[0] = alphaRefs[0];
  gs->alpha_ref[1] = alphaRefs[1];
  return 1;
}

int32_t SubmitModelDraw(ModelNode* node, const void* params, const Mat44* m1, const Mat44* m2, const Vec4* colourMul,
                        const Vec4* colourAdd, int32_t pass) {
  ModelDrawList& list = g_drawList;
  const GraphicSystem* gs = ModelGraphics();
  // Colours, light, face order, block and matrices are copied into the entry, because callers pass
  // addresses of locals and the shared state may have changed by the flush. The node is kept as a
  // pointer and must live until then; its world matrix and attributes are read at that time.
  ModelDrawEntry& e = list.entries[list.count];
  e.node = node;
  e.pass = static_cast<uint8_t>(pass);
  e.faceOrder = gs != nullptr ? gs->face_order : 0;
  e.block = kModelDrawNone;
  e.pair = kModelDrawNone;
  e.colourMul = colourMul != nullptr ? *colourMul : kOnes;
  e.colourAdd = colourAdd != nullptr ? *colourAdd : kZero;
  e.light = gs != nullptr ? gs->model_light : kZero;
  e.lightValue = gs != nullptr ? gs->model_light_value : 0;
  if (params != nullptr) {
    std::memcpy(list.blocks[list.blockCount], params, kModelDrawBlockBytes);
    e.block = static_cast<uint8_t>(list.blockCount);
    if (list.blockCount < kModelDrawLast) ++list.blockCount;
  }
  if (m1 != nullptr && m2 != nullptr) {
    list.pairs[list.pairCount][0] = *m1;
    list.pairs[list.pairCount][1] = *m2;
    e.pair = static_cast<uint8_t>(list.pairCount);
    if (list.pairCount < kModelDrawLast) ++list.pairCount;
  }
  // The counters stop at kModelDrawLast, so once there, further submissions reuse that index
  // instead of running on.
  if (list.count < kModelDrawLast) ++list.count;
  return 0;
}

int32_t ResetModelDrawList() {
  g_drawList.count = 0;
  g_drawList.blockCount = 0;
  g_drawList.pairCount = 0;
  ClearConstantCache();
  return 0;
}

void FlushModelDrawList(const Mat44*, const Mat44* view, const Mat44* projection, void* params, int32_t pass) {
  GraphicSystem* gs = ModelGraphics();
  if (gs == nullptr || !gs->DrawMaskAllows()) return;
  const Vec4 light = gs->model_light;
  const int32_t lightValue = gs->model_light_value;
  const int32_t alphaRefs[2] = {gs->alpha_ref[0], gs->alpha_ref[1]};
  ModelDrawList& list = g_drawList;
  for (int32_t i = 0; i < list.count; ++i) {
    const ModelDrawEntry& e = list.entries[i];
    ModelNode* node = e.node;
    if (node == nullptr) continue;
    node->m_drawframe = gs->frame_counter;
    // The frame stamp above is given to entries of other passes too. The pass is compared as a
    // byte because that is how it was stored: 257 would match 1.
    if (e.pass != static_cast<uint8_t>(pass) || node->m_mesh == nullptr) continue;
    CpMCObj* mesh = node->m_mesh;
    UploadNodeBones(node, mesh);
    gs->model_light = e.light;
    gs->model_light_value = e.lightValue;
    const NodeStates states = SetNodeStates(*gs, *node, alphaRefs[0]);
    const auto attr = static_cast<int32_t>(node->m_attr);
    if (node->m_group == kGroupMirrored) {
      // Entries queued by DrawModel carry no matrix pair or block: they
      // draw with the flush's camera and no block, never with what another
      // entry left in the last slot.
      const Mat44* v = view;
      const Mat44* p = projection;
      if (e.pair != kModelDrawNone) {
        v = &list.pairs[e.pair][0];
        p = &list.pairs[e.pair][1];
      }
      const void* block = e.block != kModelDrawNone ? list.blocks[e.block] : nullptr;
      // Face order is swapped for the value captured at submission and put back after the draw,
      // since the next entry may belong to another group.
      const uint8_t faceOrder = gs->face_order;
      gs->face_order = e.faceOrder;
      gs->SetRenderState(kStateCull, 2, 0);
      gs->SetRenderState(kStateBlend, 0, 0);
      mesh->DrawMesh(&node->m_world, v, p, kGroupMirrorDraw, attr, node->m_shadowvol, static_cast<const Vec4*>(block),
                     &e.colourMul, &e.colourAdd, -1, -1, -1, -1);
      gs->face_order = faceOrder;
      gs->SetRenderState(kStateCull, 0, 0);
    } else {
      mesh->DrawMesh(&node->m_world, view, projection, node->m_group, attr, node->m_shadowvol,
                     static_cast<const Vec4*>(params), &e.colourMul, &e.colourAdd, -1, -1, -1, -1);
    }
    RestoreNodeStates(*gs, states);
  }
  gs->model_light = light;
  gs->model_light_value = lightValue;
  gs->alpha_ref[0] = alphaRefs[0];
  gs->alpha_ref[1] = alphaRefs[1];
}

// The meaning of a and b depends on kind: 0 takes radii and centre, 1 opposite corners, 3 the
// corners around a cylinder, 2 and 4 a base centre and a tip, with size the distance from the base
// centre to its corners.
int32_t DrawDebugShape(int32_t kind, const Vec4& a, const Vec4& b, const Mat44* world, const Mat44* view,
                       const Mat44* projection, float size) {
  const GraphicSystem* gs = ModelGraphics();
  CTexMgr* tex = gs != nullptr ? gs->tex_mgr : nullptr;
  if (tex == nullptr || gs->debug_texture < 0) return 0;
  const TexSlot slot = gs->debug_texture;
  // Room for 51 points. The largest strip is a circle of 17, the box needs 10 at once and the
  // spike 16; strip and circle both use this one array.
  PolygonVertex v[3 * (kCircleSegments + 1)];
  auto strip = [&](int32_t n) {
    tex->DrawPolygon3D(slot, world, view, projection, v, n, kPrimLineStrip, nullptr, nullptr, nullptr, 0);
  };
  // A circle of 17 points about the centre in the plane of two axes (0 x, 1 y, 2 z).
  auto circle = [&](const Vec4& c, int axis1, float r1, int axis2, float r2) {
    int32_t n = 0;
    // Runs one past the last segment so that point 16 lands on point 0 and closes the ring.
    for (int32_t k = 0; k <= kCircleSegments; ++k) {
      const float t = kTwoPi * static_cast<float>(k) / kCircleSegments;
      float p[3] = {c.x, c.y, c.z};
      p[axis1] += r1 * std::cos(t);
      p[axis2] += r2 * std::sin(t);
      AddPoint(v, n, p[0], p[1], p[2]);
    }
    strip(n);
  };
  switch (kind) {
    case 0:
      circle(b, 0, a.x, 1, a.y);
      circle(b, 0, a.x, 2, a.z);
      circle(b, 1, a.y, 2, a.z);
      break;
    case 1: {
      int32_t n = 0;
      // Bottom and top rings joined by one edge, then the other three edges.
      const float ring[5][2] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, {a.x, a.y}};
      for (const auto& p : ring) AddPoint(v, n, p[0], p[1], a.z);
      for (const auto& p : ring) AddPoint(v, n, p[0], p[1], b.z);
      strip(n);
      n = 0;
      AddPoint(v, n, b.x, a.y, a.z);
      AddPoint(v, n, b.x, a.y, b.z);
      AddPoint(v, n, b.x, b.y, b.z);
      AddPoint(v, n, b.x, b.y, a.z);
      AddPoint(v, n, a.x, b.y, a.z);
      AddPoint(v, n, a.x, b.y, b.z);
      strip(n);
      break;
    }
    case 3: {
      const float r = b.Sub(a).Length2() * 0.5f / std::sqrt(2.0f);
      const Vec4 mid = a.Add(b).Scale(0.5f);
      for (float z : {a.z, mid.z, b.z}) circle(Vec4{mid.x, mid.y, z, 0.0f}, 0, r, 1, r);
      break;
    }
    case 2:
    case 4: {
      Vec4 axis = b.Sub(a);
      axis.w = 0.0f;
      axis.Normalize3();
      // Any direction across the axis, and the one across both.
      Vec4 across = std::fabs(axis.z) < 0.9f ? Vec4{-axis.y, axis.x, 0.0f, 0.0f} : Vec4{0.0f, -axis.z, axis.y, 0.0f};
      // The choice above avoids a zero vector: for an axis of (0, 0, 1) the first form would be
      // all zeros, while the second gives (0, -1, 0).
      across.Normalize3();
      const Vec4 third = {axis.y * across.z - axis.z * across.y, axis.z * across.x - axis.x * across.z,
                          axis.x * across.y - axis.y * across.x, 0.0f};
      Vec4 corner[4];
      for (int k = 0; k < 4; ++k) {
        // The added eighth of a turn puts the corners at 45, 135, 225 and 315 degrees around the
        // axis.
        const float t = kTwoPi * (0.125f + 0.25f * static_cast<float>(k));
        corner[k] = a.Add(across.Scale(size * std::cos(t))).Add(third.Scale(size * std::sin(t)));
      }
      int32_t n = 0;
      // Each pass adds one base edge and one line to the tip, eight lines from sixteen points in
      // all.
      for (int k = 0; k < 4; ++k) {
        const Vec4& p = corner[k];
        const Vec4& q = corner[(k + 1) % 4];
        AddPoint(v, n, p.x, p.y, p.z);
        AddPoint(v, n, q.x, q.y, q.z);
        AddPoint(v, n, p.x, p.y, p.z);
        AddPoint(v, n, b.x, b.y, b.z);
      }
      tex->DrawPolygon3D(slot, world, view, projection, v, n, kPrimLineList, nullptr, nullptr, nullptr, 0);
      break;
    }
    default: break;
  }
  return 0;
}
