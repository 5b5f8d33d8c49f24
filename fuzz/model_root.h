// A fresh model root from the arena for the model harnesses.
#pragma once

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "fuzz/harness.h"
#include "model/model_node.h"

inline ModelNode* NewFuzzRoot() {
  auto* node = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "fuzz"));
  FuzzCheck(node != nullptr, "no room for a root");
  std::memset(static_cast<void*>(node), 0, sizeof(ModelNode));
  InitModelNode(node);
  return node;
}
