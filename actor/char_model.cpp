#include "actor/char_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "chardef/object_set.h"
#include "model/model_node.h"
#include "model/model_tree.h"

namespace {

constexpr uint32_t kSphereMoved = kAttrCollisionSphere | 0x80 | 0x100;
constexpr uint32_t kOffsetSphere = 0x20;

}  // namespace

void PrepareContactNodes(CCharMgr* character, ModelNode* node) {
  if (node == nullptr) return;
  // The count is read first: a child made below is already in its place.
  const int32_t children = node->m_numchild;
  for (int32_t i = 0; i < children; ++i) PrepareContactNodes(character, node->m_child[i]);

  if ((node->m_attr & kAttrCollisionSphere) != 0) {
    const Vec4 centre = node->m_bsphere;
    if (centre.x != 0.0f || centre.y != 0.0f || centre.z != 0.0f) {
      // The contact tests take a sphere at its node's origin, so an offset
      // sphere becomes a child placed at the offset.
      char name[kNodeNameBytes];
      std::snprintf(name, sizeof name, "%.*scsp", static_cast<int>(sizeof name) - 4, node->m_name);
      ModelNode* child = AddModelNode(node, name, -1);
      if (child == nullptr) return;
      child->m_attr |= node->m_attr & kSphereMoved;
      node->m_attr = (node->m_attr & ~kSphereMoved) | kOffsetSphere;
      child->m_state = node->m_state;
      child->m_bsphere = Vec4{0.0f, 0.0f, 0.0f, centre.w};
      child->m_local.SetTranslation(Vec4::Vec4XYZ(centre.x, centre.y, centre.z));
    }
  }
  if ((node->m_attr & kAttrCollisionCylinder) != 0) {
    Vec4& lo = node->m_bbox[0];
    Vec4& hi = node->m_bbox[1];
    if (std::fabs((lo.x + hi.x) * 0.5f) + std::fabs((lo.y + hi.y) * 0.5f) > 0.001f) {
      hi.x = (hi.x - lo.x) * 0.5f;
      lo.x = -hi.x;
      hi.y = (hi.y - lo.y) * 0.5f;
      lo.y = -hi.y;
    }
    node->m_bsphere = Vec4{0.0f, 0.0f, 0.0f, node->m_bsphere.w};
  }
}

namespace {

constexpr const char* kCommonAnims[kCachedAnimCount] = {
    "ANI_DEAD",        "ANI_DEAD2",       "ANI_DEAD_WEAK",   "ANI_DEAD_KNOCK",  "ANI_RUN",
    "ANI_ROTATE_R",    "ANI_ROTATE_L",    "ANI_WALK",        "ANI_WAIT",        "ANI_HAGIHAGI",
    "ANI_TAMEATK1",    "ANI_SWOON_S",     "ANI_SWOON",       "ANI_SWOON_E",     "ANI_JUMP",
    "ANI_DAMAGE_F",    "ANI_DAMAGE_R",    "ANI_DAMAGE_L",    "ANI_DAMAGE_B",    "ANI_KNOCKDOWN_F",
    "ANI_KNOCKDOWN_R", "ANI_KNOCKDOWN_L", "ANI_KNOCKDOWN_B", "ANI_DISAPPEAR",   "ANI_DISAPPEAR2",
};
constexpr int32_t kRun = 4, kRotateR = 5, kRotateL = 6, kWaitIndex = 8, kDamageF = 15, kKnockDownF = 19;

constexpr const char* kPlayerAnims[22] = {
    "ANI_BOM1",    "ANI_BOM2",     "ANI_BOM3",      "ANI_FEAR_S",     "ANI_FEAR",        "ANI_STEP_F",
    "ANI_STEP_B",  "ANI_STAGGER",  "ANI_GUARD",     "ANI_DASH_S",     "ANI_DASH_L",      "ANI_DASH_E",
    "ANI_SWIM_S",  "ANI_SWIM_L",   "ANI_SWIM_STEP", "ANI_SWIMATK",    "ANI_SWIMTAMEATK", "ANI_MATTOCK",
    "ANI_DASH_ATK", "ANI_SLIDE",   "ANI_SLIDE_L",   "ANI_SLIDE_R",
};
constexpr int32_t kSlideFirst = 19;

}  // namespace

void CCharMgr::CacheAnimations(const ObjectSet* set) {
  if (set == nullptr) {
    std::fill(std::begin(cachedAnims), std::end(cachedAnims), -1);
    return;
  }
  for (int32_t i = 0; i < kCachedAnimCount; ++i) cachedAnims[i] = set->FindAnimeSet(kCommonAnims[i]);
  // Kinds without turning or directed reactions reuse their general ones.
  for (int32_t i : {kRotateR, kRotateL}) {
    if (cachedAnims[i] < 0) cachedAnims[i] = cachedAnims[kRun];
  }
  const int32_t damage = set->FindAnimeSet("ANI_DAMAGE");
  const int32_t knockDown = set->FindAnimeSet("ANI_KNOCKDOWN");
  for (int32_t d = 0; d < 4; ++d) {
    if (cachedAnims[kDamageF + d] < 0) cachedAnims[kDamageF + d] = damage;
    if (cachedAnims[kKnockDownF + d] < 0) cachedAnims[kKnockDownF + d] = knockDown;
  }
  if (kind != 1) return;
  auto* player = dynamic_cast<CPlayer*>(this);
  if (player == nullptr) return;
  for (int32_t i = 0; i < 22; ++i) player->playerAnims[i] = set->FindAnimeSet(kPlayerAnims[i]);
  for (int32_t i = kSlideFirst; i < 22; ++i) {
    if (player->playerAnims[i] < 0) player->playerAnims[i] = cachedAnims[kWaitIndex];
  }
}
