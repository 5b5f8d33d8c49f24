#include "model/global_model.h"

namespace {

ModelNode* g_model = nullptr;

}  // namespace

// Releasing a model comes with model instancing; nothing fills the slot yet.
int32_t ReleaseGlobalModel() {
  g_model = nullptr;
  return 0;
}

int32_t ClearGlobalModel() {
  g_model = nullptr;
  return 0;
}

ModelNode* GetGlobalModel() { return g_model; }
