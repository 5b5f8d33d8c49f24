/*
 * Gives model nodes their starting state, with the small helpers this needs. InitModelNode writes
 * defaults over a record and takes one pointer, the look point, from DefaultLookPoint, which asks
 * ModelGraphics for the published graphics system and falls back on a spare kept here. CopyCut
 * does the bounded text copies.
 */
#include "model/model_node.h"

#include <cstring>

#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"

namespace {

// Nodes made while no graphics system is published look here.
Vec4 g_spareLookPoint = {};

}  // namespace

GraphicSystem* ModelGraphics() { return g_sharedModelTables.graphics; }

Vec4* DefaultLookPoint() {
  GraphicSystem* gs = ModelGraphics();
  return gs != nullptr ? &gs->look_point : &g_spareLookPoint;
}

// With size 4 and the text "root", n stops at 3 and the field holds "roo" and the terminator.
// Bytes after the terminator keep their old contents.
void CopyCut(char* dst, size_t size, const char* src) {
  if (size == 0) return;
  size_t n = 0;
  if (src != nullptr) {
    while (n + 1 < size && src[n] != '\0') ++n;
    std::memcpy(dst, src, n);
  }
  dst[n] = '\0';
}

// Pointers are overwritten, not freed, so a node that holds anything has to go through
// ReleaseModel, which ends by calling this.
void InitModelNode(ModelNode* node) {
  node->m_local.SetIdentity();
  node->m_world.SetIdentity();
  // A model never updated stays far out of sight.
  node->m_world.m[12] = 10000.0f;
  std::memset(node->m_name, 0, sizeof(node->m_name));
  CopyCut(node->m_name, "root");
  node->m_layer = -1;
  node->m_fade = 30;
  node->m_atkmask = 0xFF;
  node->m_defmask = 0xFF;
  node->m_numcolnode = 0;
  node->m_numdrawnode = 0;
  node->m_childcap = 0;
  node->m_numchild = 0;
  node->m_blendsel = 0;
  node->m_rtype2 = 0;
  // The low four bits of 0xE0 are 0, so the node is no light; 0x20 and 0x40, the cast and receive
  // shadow bits, are set.
  node->m_lightkind = 0xE0;
  node->m_camparam[0] = 0;
  node->m_camparam[1] = 45;
  node->m_camparam[2] = 0;
  node->m_camparam[3] = 0;
  node->m_attachflags = 0;
  node->m_flat = 0;
  node->m_isbone = 0;
  node->m_iscamera = 0;
  node->m_camflags2 = 0;
  node->m_camvalue = 0.0f;
  node->m_camheight = 0.0f;
  node->m_camnear = 0.0f;
  node->m_camfar = 0.0f;
  node->m_nummaterial = 0;
  node->m_numvpack = 0;
  node->m_numanimnode = 0;
  node->m_numanimat = 0;
  node->m_time = 0.0f;
  node->m_attr = 0;
  node->m_state = 0;
  node->m_shadowvol = 0;
  node->m_shade = 0;
  node->m_hdrparam = 3.84f;
  node->m_pass = 0;
  node->m_colopt = 0;
  node->m_drawframe = 0;
  node->m_vpack = nullptr;
  node->m_vpackindex = nullptr;
  node->m_vpackindexsp = nullptr;
  node->m_coltree = nullptr;
  node->m_drawcb = nullptr;
  node->m_material = nullptr;
  // Borrowed, not owned. The address is picked once: a node initialised before a graphics system
  // is published goes on pointing at the spare point.
  node->m_ikparam = DefaultLookPoint();
  node->m_timesrc = nullptr;
  node->m_motion = nullptr;
  node->m_animat = nullptr;
  node->m_offset = {};
  node->m_anim = nullptr;
  node->m_override = nullptr;
  node->m_colmul = {1.0f, 1.0f, 1.0f, 1.0f};
  node->m_coladd = {};
  node->m_ik = nullptr;
  node->m_cdl = nullptr;
  node->m_lightpower = 1.0f;
  node->m_lightparam = {0.0f, 45.0f, 0.0f, 0.0f};
  node->m_mesh = nullptr;
  for (int i = 0; i < kPlugSlots; ++i) {
    node->m_plugtag[i] = 0;
    node->m_plugdata[i] = nullptr;
  }
  node->m_fixmat = nullptr;
  node->m_bsphere = {};
  node->m_bone = nullptr;
  node->m_lightcolor = {1.0f, 1.0f, 1.0f, 1.0f};
  node->m_alpharef = 0;
  node->m_zfunc = 0;
  node->m_parent = nullptr;
  node->m_child = nullptr;
  node->m_childname = nullptr;
  node->m_colnodes = nullptr;
  node->m_drawnodes = nullptr;
  node->m_animnodes = nullptr;
}
