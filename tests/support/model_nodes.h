// Model nodes built in memory for tests, as the loader leaves them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "model/model_node.h"
#include "model/model_tree.h"

// A root node from the arena with its name, and the file it came from.
inline ModelNode* NewArenaModel(const char* name, const char* file) {
  auto* node = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "test"));
  std::memset(static_cast<void*>(node), 0, sizeof(ModelNode));
  InitModelNode(node);
  CopyCut(node->m_name, name);
  CopyCut(node->m_file, file);
  CopyCut(node->m_motfile, file);
  return node;
}

// Appends a child and gives it exactly this name, even one that another
// node of the tree has.
inline ModelNode* AddNamedChild(ModelNode* parent, const char* name) {
  ModelNode* node = AddModelNode(parent, name, -1);
  EXPECT_NE(node, nullptr);
  if (node != nullptr) CopyCut(node->m_name, name);
  return node;
}
