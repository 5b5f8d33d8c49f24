// A model is a tree of ModelNodes; its root is the handle that every game
// object, effect, map piece and menu preview holds. The record lives in
// memory only: a newly allocated node is zero-filled and then given its
// defaults by InitModelNode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "model/node_anim.h"

struct CpMCObj;
struct GraphicSystem;
struct CBoneParts;
struct CVPITRoot;
struct IkRecord;
struct ModelMaterial;
struct VertexPack;
struct VertexPackIndex;
struct ModelNode;

// Attribute flags (m_attr).
enum : uint32_t {
  kAttrBillboard = 0x1,             // turned toward the view; 0x8, 0x10, 0x20000 pick the variant
  kAttrDeferred = 0x2,              // queued in the model draw list under m_pass
  kAttrCollisionGeometry = 0x4,     // packs feed the collision triangles; with 0x20 collision-only
  kAttrBillboardVariantA = 0x8,
  kAttrBillboardVariantB = 0x10,
  kAttrHidden = 0x20,
  kAttrAdded = 0x40,                // made by AddModelNode
  kAttrKeepUpdated = 0x100,         // stays in the update list; also a collision-triangle node
  kAttrCollisionBox = 0x200,
  kAttrCollisionSphere = 0x400,
  kAttrCollisionCylinder = 0x800,
  kAttrCollisionVolume = 0xE00,     // any volume kind: a collision node, not drawn
  kAttrChained = 0x1000,            // spring or IK chain joint
  kAttrIkTwoBone = 0x2000,
  kAttrIkRecord = 0x4000,           // the bone setup gives the node an IK record
  kAttrReceiveShadow = 0x8000,
  kAttrBillboardVariantC = 0x20000,
  kAttrIkAim = 0x40000,
  kAttrIkRestCapture = 0x80000,
  kAttrKeyAnimated = 0x100000,      // the local matrix comes from m_anim
  kAttrSpringNoGravity = 0x200000,
  kAttrIkLook = 0x400000,
  kAttrNoDepthWrite = 0x800000,
  kAttrRestrictedDraw = 0x1000000,  // still drawn while drawing is restricted
  kAttrSpringFast = 0x2000000,
  kAttrCollisionFirst = 0x4000000,
  kAttrCastShadow = 0x40000000,
};

// State flags (m_state).
enum : uint32_t {
  kStateUpdated = 0x1,          // updated this frame; also the flattening visit mark
  kStateBoneScaleSource = 0x4,
  kStateLocalIdentity = 0x8,
  kStateWorldDone = 0x10,
  kStateStaticA = 0x20,
  kStateStaticB = 0x40,
  kStateOverrideWorld = 0x400,  // m_override replaces the world matrix
  kStateOwnColours = 0x800,     // colours not combined with the parent's
  kStateIkOff = 0x1000,
  kStateHoldFirst = 0x10000000,
};

// m_lightkind of a node that is not a light (low 4 bits 0).
enum : uint8_t {
  kLightKindMask = 0x0F,
  kLightCastShadow = 0x20,
  kLightReceiveShadow = 0x40,
};

constexpr int kMaxChildren = 64;
constexpr int kPlugSlots = 16;
constexpr int kFixedMatrices = 16;
constexpr int kNodeNameBytes = 44;
constexpr int kFileNameBytes = 16;
constexpr int kChildNameBytes = 40;

using ModelDrawCallback = void (*)(const Mat44* world, const Mat44* camera, const Mat44* view, void* params,
                                   uint32_t drawMask, const Vec4* colourMul, const Vec4* colourAdd);

struct ModelNode {
  Mat44 m_local;
  Mat44 m_world;
  char m_name[kNodeNameBytes];
  char m_file[kFileNameBytes];     // kept by InitModelNode
  char m_motfile[kFileNameBytes];  // kept
  int8_t m_layer;
  uint8_t m_fade;
  uint8_t m_atkmask;
  uint8_t m_defmask;
  int32_t m_numcolnode;   // wider than stored files' counts: a model may list more
  int32_t m_numdrawnode;
  uint8_t m_childcap;
  int8_t m_numchild;
  uint8_t m_group;  // kept
  uint8_t m_blendsel;
  uint8_t m_rtype2;
  uint8_t m_lightkind;
  uint8_t m_camparam[4];
  uint8_t m_attachflags;
  uint8_t m_flat;
  uint8_t m_ready;  // kept
  uint8_t m_isbone;
  uint8_t m_iscamera;
  uint16_t m_nummaterial;
  int16_t m_numvpack;
  int16_t m_numvpacksp;  // kept
  int32_t m_numanimnode;
  int16_t m_numanimat;
  float m_time;
  uint32_t m_attr;
  uint32_t m_state;
  uint8_t m_shadowvol;
  uint8_t m_shade;
  float m_hdrparam;
  uint32_t m_pass;
  uint32_t m_colopt;
  uint32_t m_drawframe;
  VertexPack* m_vpack;
  VertexPackIndex* m_vpackindex;
  void* m_vpackindexsp;  // collision triangle block
  CVPITRoot* m_coltree;
  ModelDrawCallback m_drawcb;
  ModelMaterial* m_material;
  Vec4* m_ikparam;       // look point of the IK look mode
  const float* m_timesrc;
  int32_t* m_motion;     // handle of shared baked motion: one word, the table index
  Mat44* m_animat;
  Vec4 m_offset;
  NodeAnim* m_anim;
  Mat44* m_override;
  Vec4 m_colmul;
  Vec4 m_coladd;
  IkRecord* m_ik;
  uint8_t* m_cdl;
  int16_t m_blendarg;  // kept
  float m_lightpower;
  Vec4 m_lightparam;
  Pose m_blendstate;   // kept
  CpMCObj* m_mesh;
  uint32_t m_plugtag[kPlugSlots];
  uint8_t* m_plugdata[kPlugSlots];  // the first 32-bit word of a block is its size
  Mat44* m_fixmat;                  // kFixedMatrices matrices
  Vec4 m_bsphere;
  Vec4 m_bbox[2];                   // kept
  CBoneParts* m_bone;
  Vec4 m_lightcolor;
  uint32_t m_alpharef;
  uint32_t m_zfunc;
  ModelNode* m_parent;
  ModelNode** m_child;
  char (*m_childname)[kChildNameBytes];
  ModelNode** m_colnodes;
  ModelNode** m_drawnodes;
  ModelNode** m_animnodes;
  // Written by the map's arrangement on map-model nodes: the effect value
  // (on "@CE_" models the step effect, -1 none; on "@DM_" models the damage
  // multiplier) and the interval in whole ticks at which a step effect
  // repeats (1 to 255). InitModelNode leaves them as they are.
  uint32_t m_effectvalue;
  uint8_t m_stepinterval;
  // A contact node's special-target id (0 none): only the leader's hits
  // count on nodes of ids 20000 to 20004.
  int32_t m_specialtarget;
  // Camera nodes (m_camparam: flags byte, field of view in whole degrees,
  // frames byte): the second flags word that forces the camera type, the
  // value parameter of "@CH_" and "@CHS_" nodes, the height value the camera
  // writes back, the near and far planes (below 1.0: the camera's default).
  // The model file carries none of them: they stay 0 unless code sets them.
  // A node camera's height track is the fourth track of its key animation.
  uint32_t m_camflags2;
  float m_camvalue;
  float m_camheight;
  float m_camnear;
  float m_camfar;
};

// Every field but the kept ones to its default.
void InitModelNode(ModelNode* node);

// The graphics system the model code reads its switches from and writes
// its per-frame values to: the one the texture manager published, or null.
GraphicSystem* ModelGraphics();
// The look point a new node's m_ikparam points to, shared by all nodes: the
// graphics system's.
Vec4* DefaultLookPoint();

// Copies text into a fixed field, cut to leave room for the terminator; a
// null text copies as empty.
void CopyCut(char* dst, size_t size, const char* src);
template <size_t N>
void CopyCut(char (&dst)[N], const char* src) {
  CopyCut(dst, N, src);
}
