#include "actor/char_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "chardef/object_set.h"
#include "core/memory/mem_alloc.h"
#include "core/table/char_table.h"
#include "effect/efx_library.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/bone_setup.h"
#include "model/mesh_prep.h"
#include "model/model_instance.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "render/model_view.h"

namespace {

constexpr uint32_t kSphereMoved = kAttrCollisionSphere | 0x80 | 0x100;
constexpr uint32_t kOffsetSphere = 0x20;

// A node of a character's model told by what finds it in a rebuilt one: the
// model itself, or its name.
struct NodeRef {
  bool set = false;
  bool root = false;
  char name[kNodeNameBytes] = {};
};

NodeRef RefOf(const ModelNode* node, const ModelNode* model) {
  NodeRef ref;
  if (node == nullptr) return ref;
  ref.set = true;
  ref.root = node == model;
  if (!ref.root) std::memcpy(ref.name, node->m_name, sizeof ref.name);
  ref.name[sizeof ref.name - 1] = '\0';
  return ref;
}

ModelNode* Resolve(const NodeRef& ref, ModelNode* model) {
  if (!ref.set || model == nullptr) return nullptr;
  return ref.root ? model : FindModelNode(model, ref.name, 0);
}

// The parts follow nodes of their character's model (the node they hang on
// and the layers' nodes they were made with). While the model is rebuilt
// those nodes go: the parts take the same nodes of the new model, or none.
class PartNodesKept {
public:
  explicit PartNodesKept(CCharMgr& owner) : owner_(owner) {
    const ModelNode* model = owner.motion.model;
    for (int32_t i = 0; owner.motion.parts != nullptr && i < owner.motion.partCount; ++i) {
      const CCharMgr* part = owner.motion.parts[i];
      if (part == nullptr) continue;
      // A part moved onto another character follows that one's model.
      const bool hangsHere = part->motion.parent == &owner;
      refs_.push_back({hangsHere, RefOf(part->motion.parentNode, model), RefOf(part->motion.layerNode[0], model),
                       RefOf(part->motion.layerNode[1], model)});
    }
  }
  ~PartNodesKept() {
    ModelNode* model = owner_.motion.model;
    size_t k = 0;
    for (int32_t i = 0; owner_.motion.parts != nullptr && i < owner_.motion.partCount; ++i) {
      CCharMgr* part = owner_.motion.parts[i];
      if (part == nullptr || k >= refs_.size()) continue;
      const Kept& r = refs_[k++];
      if (r.hangsHere) part->motion.parentNode = Resolve(r.parent, model);
      part->motion.layerNode[0] = Resolve(r.layers[0], model);
      part->motion.layerNode[1] = Resolve(r.layers[1], model);
    }
  }
  PartNodesKept(const PartNodesKept&) = delete;
  PartNodesKept& operator=(const PartNodesKept&) = delete;

private:
  struct Kept {
    bool hangsHere;
    NodeRef parent;
    NodeRef layers[2];
  };
  CCharMgr& owner_;
  std::vector<Kept> refs_;
};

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

void CCharMgr::CacheAnimIndices(const ObjectSet* set) {
  std::fill(std::begin(guardedAnims), std::end(guardedAnims), -1);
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
  for (int32_t i = 0; i < 3; ++i) guardedAnims[i] = player->playerAnims[kPlayerAnimBom1 + i];
  for (int32_t i = kSlideFirst; i < 22; ++i) {
    if (player->playerAnims[i] < 0) player->playerAnims[i] = cachedAnims[kWaitIndex];
  }
}

// ---- the character's own model ----

namespace {

constexpr uint16_t kDefaultRecord = 0xFFFF;
constexpr uint8_t kArmourRecord = 0, kWeaponRecord = 1, kAccessoryRecord = 3, kAttachRecord = 4;
constexpr int32_t kAreaItem = 735;
constexpr int32_t kAttachSlots = 4;

// The record's node and model names, terminated within their fields.
struct RecordNames {
  char node[sizeof(EquipRecord::nodeName) + 1];
  char model[sizeof(EquipRecord::data) + 1];
  explicit RecordNames(const EquipRecord& record) {
    std::memcpy(node, record.nodeName, sizeof record.nodeName);
    node[sizeof record.nodeName] = '\0';
    std::memcpy(model, record.data, sizeof record.data);
    model[sizeof record.data] = '\0';
  }
};

int LoadIntoNode(ModelNode* node, const char* name) { return CNL_OnMem(node, name, 0, 0, 0, 1, 0, 1, 0, 0); }

ModelNode* FirstFound(ModelNode* model, std::initializer_list<const char*> names, ModelNode* fallback) {
  for (const char* name : names)
    if (ModelNode* node = FindModelNode(model, name, 0)) return node;
  return fallback;
}

}  // namespace

void CCharMgr::CacheModelNodes() {
  ModelNode* model = motion.model;
  xform.headNode = FirstFound(model, {"@Bone_head", "@Null_head"}, model);
  xform.piyoNode = FirstFound(model, {"@Null_piyo"}, nullptr);
  xform.condNode = FirstFound(model, {"@Null_condtion"}, model);
  xform.emotionNode = FirstFound(model, {"@Null_Emotion"}, nullptr);
  xform.upperBodyNode = FirstFound(model, {"@Bone_upperbody", "@Null_all"}, model);
  char deathNode[sizeof statusName];
  CopyCut(deathNode, statusName);
  motion.deathEffectNode = deathNode[0] != '\0' ? FindModelNode(model, deathNode, 0) : nullptr;

  if (kind != 1) return;
  auto* player = dynamic_cast<CPlayer*>(this);
  if (player == nullptr) return;
  int32_t n = 0;
  for (const char* name : {"Null_tg_Rhand", "Null_tg_Lhand", "Null_shield"}) {
    if (ModelNode* node = FindModelNode(model, name, 0)) player->weaponNodes[n++] = node;
  }
  while (n < 3) player->weaponNodes[n++] = nullptr;
}

void CCharMgr::AttachEquipModels(uint8_t recordKind, int32_t itemId, const char* childName) {
  CGame* game = GetGame();
  if (game == nullptr || motion.model == nullptr) return;
  bool matched = false;
  // The item's own records; only when it has none, the owner's defaults.
  for (const int32_t wanted : {itemId, static_cast<int32_t>(kDefaultRecord)}) {
    for (const EquipRecord& record : game->equipment.records) {
      if (record.slotKind != recordKind || record.owner != typeCode || record.itemId != wanted) continue;
      matched = true;
      const RecordNames names(record);
      ModelNode* node = FindModelNode(motion.model, names.node, 0);
      if (node == nullptr) continue;
      // What the node carried before goes: one add-on per node.
      for (int32_t i = node->m_numchild; i-- > 0;) {
        ModelNode* child = node->m_child[i];
        if (child != nullptr && std::strcmp(child->m_name, childName) == 0) RemoveModelNode(node, child, 0);
      }
      ModelNode* child = AddModelNode(node, childName, -1);
      if (child == nullptr) continue;
      LoadIntoNode(child, names.model);
      // The file names the node after its own root: it answers to the
      // add-on name again, here and in the parent's name table.
      RenameModel(child, childName);
      if (node->m_childname != nullptr) CopyCut(node->m_childname[node->m_numchild - 1], kChildNameBytes, childName);
    }
    if (matched) break;
  }
  MarkModelTextures(motion.model, 1);
}

void CCharMgr::AttachWeaponModel(int32_t member) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || member < 0 || member >= kPartyMemberCount) return;
  int32_t id = scene->members[member].equipIds[0];
  if (const ItemRecord* item = scene->GetItemRecord(id)) id = item->id;
  AttachEquipModels(kWeaponRecord, id, "#ADDON");
}

void CCharMgr::AttachAccessoryModel(int32_t member, int32_t slot) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || member < 0 || member >= kPartyMemberCount || slot < 0 || slot > 1) return;
  AttachEquipModels(kAccessoryRecord, scene->members[member].equipIds[2 + slot], "#ADDAON");
}

void CCharMgr::SetupCharacterModel(ModelNode* source) {
  const PartNodesKept partNodes(*this);
  ReleaseCharModel();
  if (source == nullptr) return;
  auto* model = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "chrfrm"));
  if (model == nullptr) return;
  std::memset(static_cast<void*>(model), 0, sizeof(ModelNode));
  InitModelNode(model);
  motion.model = model;

  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  auto* player = kind == 1 ? dynamic_cast<CPlayer*>(this) : nullptr;
  // An unnamed character is no member, even beside an unnamed party slot.
  const int32_t member = player != nullptr && game != nullptr && scene != nullptr && name[0] != '\0'
                             ? game->FindPartyCharByName(name)
                             : -1;
  // Whether the model came from files of its own: a copy's collision
  // blocks are copies of the definition's, trimmed when that model loaded.
  bool ownFiles = false;
  if (member < 0) {
    DuplicateModel(model, source);
  } else {
    ownFiles = true;
    if (CCharMgr* character = game->partyChars.entries[member].character)
      EfxStopByOwner(&game->efx, character, 0, 0);
    const MemberBlock& block = scene->members[member];
    const bool areaItem = scene->ActiveFieldItem == kAreaItem && scene->areaItemMark != 0;
    const EquipRecord* armour = nullptr;
    const EquipRecord* fallback = nullptr;
    for (const EquipRecord& record : game->equipment.records) {
      if (record.slotKind != kArmourRecord || record.owner != typeCode) continue;
      if (record.itemId == block.equipIds[1] || (areaItem && record.itemId == kAreaItem)) {
        armour = &record;
        break;
      }
      if (record.itemId == kDefaultRecord && fallback == nullptr) fallback = &record;
    }
    if (armour == nullptr) armour = fallback;
    if (armour != nullptr) {
      LoadIntoNode(model, RecordNames(*armour).model);
      MarkModelTextures(model, 1);
    }
    AttachWeaponModel(member);
    AttachAccessoryModel(member, 0);
    AttachAccessoryModel(member, 1);

    std::fill(std::begin(player->attachNodes), std::end(player->attachNodes), nullptr);
    for (const int32_t wanted : {static_cast<int32_t>(block.equipIds[0]), static_cast<int32_t>(kDefaultRecord)}) {
      for (const EquipRecord& record : game->equipment.records) {
        if (record.slotKind != kAttachRecord || record.owner != typeCode || record.itemId != wanted) continue;
        const uint8_t slot = record.data[0];
        if (slot >= kAttachSlots || player->attachNodes[slot] != nullptr) continue;
        player->attachNodes[slot] = FindModelNode(model, RecordNames(record).node, 0);
      }
    }
    MarkModelTextures(model, 1);
    // The kind's face pictures are shared with every holder of the kind:
    // they are kept through texture level releases, never dropped here.
    if (objectSetTable != nullptr) objectSetTable->MarkFaceTextures(motion.objectSetIndex);
    if (!areaItem) CopyNamedNodeAnims(model, source, 1);
  }

  PrepareContactNodes(this, model);
  SetupModelBones(model);
  PrepareModelBuffers(model, 1, 0, 0);
  FlattenModelTree(model, nullptr, 0, 0, 0);
  LinkSharedSkins(model);
  // A collision block is trimmed once only; a second trim would take its
  // last unit of margin and then its triangles' boxes away.
  if (ownFiles) TrimCollisionMargins(model);
  ResetModelNodeState(model);
  ClearModelStateFlags(model, 32);
  SetModelStateFlags(model, 64);

  CacheModelNodes();
  if (player != nullptr) {
    for (ModelNode* node : player->weaponNodes) {
      if (node == nullptr) continue;
      SetModelAttrFlags(node, kAttrHidden);
      if (player->lastWeaponDrawn == -1) ClearModelAttrFlags(node, kAttrHidden);
    }
    // The next update shows the weapons again when they are drawn.
    if (player->lastWeaponDrawn != -1) player->lastWeaponDrawn = 0;
  }
  motion.boundsSource = FindModelNode(model, "_RBB", 0);
  if (motion.boundsSource == nullptr)
    motion.boundsSource = model->m_numchild > 0 && model->m_child[0] != nullptr ? model->m_child[0] : model;

  if (player != nullptr) {
    for (ModelView& view : player->afterimages) {
      InitModelSubs(&view, model, 0);
      UpdateModelSubs(&view);
    }
    player->nextAfterimage = 0;
  }
}
