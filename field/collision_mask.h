// How the map queries name collision groups: a mask bit covers up to three
// of the map record's groups and answers with a group result; "@CE_" models
// collide by their condition value against the field item in use.
#pragma once

#include <cstdint>

#include "field/map_record.h"
#include "model/model_node.h"

// The nodes of a map model that carry collision geometry (attribute flag).
constexpr uint32_t kCollisionNodes = 0x4;

struct CollisionMaskGroup {
  uint32_t bit;
  int32_t result;
  CollisionGroupId lists[3];
  int32_t listCount;
};

// Condition 0 never collides, v only while item v is in use, -v except
// while v is in use.
inline bool CollisionConditionHolds(const ModelNode* model, int32_t item) {
  const auto condition = static_cast<int32_t>(model->m_pass);
  if (condition == 0) return false;
  if (condition > 0) return item == condition;
  return item != -static_cast<int64_t>(condition);
}
