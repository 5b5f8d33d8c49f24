// Sub-hit parts: the status and contact entries a part takes from its
// character and record, and the part accessors the boss code uses.
#include <cstring>

#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "chardef/object_set.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"

namespace {

// Gives a character's sub-hit parts their status, attributes and contact flags from set records,
// then lets callers read or switch parts by index. AttachAddon copies the parent's status first
// and applies the record on top; SetupPart, which SetupAllParts runs for each part that has a
// record, takes just the hit points, model settings and contact list. Most setters go through
// ForEachPart, where index -1 reaches all parts, while the getters use GetPart, which accepts real
// indices only.
constexpr int32_t kAttrKinds = 68;
constexpr uint32_t kPartContact = 0x811;
constexpr uint8_t kPartTimerTicks = 90;

uint32_t PartContactFlags(const SASet& record) {
  uint32_t flags = kPartContact;
  if ((record.flags & 0x8) != 0) flags |= 0x1000;
  if ((record.flags & 0x10) != 0) flags |= 0x2000;
  return flags;
}

// A nonzero hpMode takes hpValue as the hit points themselves. Otherwise it counts thousandths of
// maxHp: 250 with a maximum of 8000 gives 2000.
float RecordHp(const SASet& record, float maxHp) {
  if (record.hpMode != 0) return static_cast<float>(record.hpValue);
  return static_cast<float>(record.hpValue) * maxHp * 0.001f;
}

}  // namespace

void CCharMgr::AttachAddon(CCharMgr* part, const SASet* record, int32_t rebuild) {
  if (part == nullptr || record == nullptr || record->type == 0) return;
  part->motion.parent = this;
  // With no model there is no node, and UpdatePose then places the part by its own yaw and
  // position instead of a node's matrix.
  part->motion.parentNode =
      motion.model != nullptr ? FindModelNode(motion.model, record->nodeName, 0) : nullptr;
  part->kind = 4;
  CharStatus& ps = part->status;
  ps.level = status.level;
  ps.sizeClass = status.sizeClass;
  ps.maxHp = status.maxHp;
  ps.hp = status.hp;
  ps.strength = status.strength;
  ps.defence = status.defence;
  ps.experience = status.experience;
  ps.money = status.money;
  std::memcpy(ps.attrs, status.attrs, sizeof ps.attrs);
  part->typeCode = typeCode;
  InitCharStatus(part, ps.level);

  int32_t pair = 0;
  // Each nonzero record attribute goes into the next free pair, one whose two fields are both
  // zero. Pairs already in use are kept, and once all six are taken the remaining record
  // attributes are dropped.
  for (int32_t kind = 0; kind < kAttrKinds; ++kind) {
    if (record->attrs[kind] == 0) continue;
    while (pair < 6 && (ps.attrs[pair].attr != 0 || ps.attrs[pair].value != 0)) ++pair;
    if (pair >= 6) break;
    ps.attrs[pair] = AttributePair{static_cast<uint8_t>(kind), record->attrs[kind]};
  }

  // The right side is evaluated first, so a share is taken of the maximum that InitCharStatus
  // left. SetupPart takes it of the parent's maximum instead.
  ps.maxHp = ps.hp = RecordHp(*record, ps.maxHp);
  if (auto* sub = dynamic_cast<CSubAtari*>(part)) sub->hpAbsolute = record->hpMode;

  const int32_t* p = record->params;
  // A percentage of 0 means no change. The percentages come before the flat amounts, which
  // therefore stay unscaled: defence 200 with p[0] = 150 and p[7] = 20 gives 200 * 1.5 + 20 = 320.
  if (p[0] != 0) ps.defence *= static_cast<float>(p[0]) * 0.01f;
  if (p[1] != 0) ps.strength *= static_cast<float>(p[1]) * 0.01f;
  if (p[6] != 0) ps.experience *= static_cast<float>(p[6]) * 0.01f;
  ps.defence += static_cast<float>(p[7]);
  ps.strength += static_cast<float>(p[8]);
  ps.experience += static_cast<float>(p[13]);

  const uint32_t flags = PartContactFlags(*record);
  // Held to the end of the function, so the list is freed and rebuilt, or its flags rewritten,
  // under one guard.
  ContactLockGuard guard(true);
  if (rebuild != 0) {
    part->FreeAtariList();
    part->BuildAtariList(flags);
  } else {
    for (int32_t i = 0; i < part->atariCount; ++i) {
      part->atariList[i]->flags = (part->atariList[i]->flags & ~0x1811u) | flags;
    }
  }
}

void CCharMgr::SetupPart(CCharMgr* part, const SASet* record) {
  if (part == nullptr || record == nullptr) return;
  part->status.maxHp = part->status.hp = RecordHp(*record, status.maxHp);
  if (ModelNode* model = part->motion.model) {
    if ((record->flags & 0x1) != 0) model->m_attr |= 0x80;
    if ((record->flags & 0x2) != 0) model->m_attr |= 0x100;
    if (record->option != 0) model->m_state |= 0x100;
    SetModelAtkMask(model, 4, 0xFFFFFFFFu);
    SetModelDefMask(model, 15, 0xFFFFFFFFu);
  }
  ContactLockGuard guard(true);
  part->FreeAtariList();
  part->BuildAtariList(PartContactFlags(*record));
}

// ---- part accessors ----

CCharMgr* CCharMgr::GetPart(int32_t i) {
  if (motion.parts == nullptr || i < 0 || i >= motion.partCount) return nullptr;
  return motion.parts[i];
}

int32_t CCharMgr::GetPartHitCount(int32_t i) {
  CCharMgr* part = GetPart(i);
  return part != nullptr ? part->hitCount : -1;
}

float CCharMgr::GetPartTotalDamage(int32_t i) {
  CCharMgr* part = GetPart(i);
  return part != nullptr ? part->totalDamage : -1.0f;
}

Vec4* CCharMgr::GetPartPos(int32_t i) {
  CCharMgr* part = GetPart(i);
  return part != nullptr ? part->GetPos() : GetPos();
}

template <class Fn>
void CCharMgr::ForEachPart(int32_t i, Fn&& fn) {
  if (i == -1) {
    for (int32_t k = 0; k < motion.partCount; ++k) {
      if (motion.parts != nullptr && motion.parts[k] != nullptr) fn(*motion.parts[k]);
    }
  } else if (CCharMgr* part = GetPart(i)) {
    fn(*part);
  }
}

void CCharMgr::ClearPartDamage(int32_t i) {
  // This goes through GetPart, so unlike with the ForEachPart setters an index of -1 clears
  // nothing.
  if (CCharMgr* part = GetPart(i)) part->ClearCalc();
}

void CCharMgr::SetPartMode(int32_t i, int32_t value) {
  ForEachPart(i, [value](CCharMgr& part) {
    if (auto* sub = dynamic_cast<CSubAtari*>(&part)) sub->partMode = value;
  });
}

void CCharMgr::EnablePartAtari(int32_t i, int32_t on) {
  ForEachPart(i, [on](CCharMgr& part) {
    if (on != 0) {
      part.SetAtariFlags(0x1);
    } else {
      part.ClearAtariFlags(0x1);
    }
  });
}

void CCharMgr::SetPartAtariParam(int32_t i, int32_t p, float value) {
  ForEachPart(i, [p, value](CCharMgr& part) { part.SetAtariParam(-1, p, value); });
}

void CCharMgr::SetPartNoReaction(int32_t i, uint8_t value) {
  ForEachPart(i, [value](CCharMgr& part) { part.motion.noReaction = value; });
}

void CCharMgr::SetupAllParts() {
  for (int32_t i = 0; i < motion.partCount && motion.parts != nullptr; ++i) {
    // Set to null on each turn, so a lookup that finds nothing cannot leave the previous part's
    // record in use.
    SASet* record = nullptr;
    if (objectSetTable != nullptr) objectSetTable->GetSASet(motion.objectSetIndex, i, &record);
    CCharMgr* part = motion.parts[i];
    if (part != nullptr && record != nullptr) SetupPart(part, record);
  }
}

void CCharMgr::StartPartTimer1(int32_t i) {
  ForEachPart(i, [](CCharMgr& part) {
    // Starting this timer stops the third, and StartPartTimer3 stops the first two;
    // StartPartTimer2 leaves the others as they are.
    part.motion.partTimers[0] = kPartTimerTicks;
    part.motion.partTimers[2] = 0;
  });
}

void CCharMgr::StartPartTimer2(int32_t i, uint32_t a, uint32_t b, uint32_t c) {
  ForEachPart(i, [a, b, c](CCharMgr& part) {
    part.motion.partTimerParams[0] = a;
    part.motion.partTimerParams[1] = b;
    part.motion.partTimerParams[2] = c;
    part.motion.partTimers[1] = kPartTimerTicks;
  });
}

void CCharMgr::StartPartTimer3(int32_t i) {
  ForEachPart(i, [](CCharMgr& part) {
    part.motion.partTimers[0] = 0;
    part.motion.partTimers[1] = 0;
    part.motion.partTimers[2] = kPartTimerTicks;
  });
}

// Copies the parent's action flags, yaw, weight and ground state as a snapshot, so it has to run
// again after the parent changes. A part without a parent keeps its own values.
void CSubAtari::PrepareForHit() {
  CCharMgr* parent = motion.parent;
  if (parent == nullptr) return;
  for (int32_t l = 0; l < 2; ++l) {
    layers[l].actFlags = parent->layers[l].actFlags;
    layers[l].actFlags2 = parent->layers[l].actFlags2;
  }
  motion.actFlagsAll = parent->motion.actFlagsAll;
  motion.actFlags2All = parent->motion.actFlags2All;
  motion.yaw = parent->motion.yaw;
  motion.weight = parent->motion.weight;
  motion.grounded = parent->motion.grounded;
}
