/*
 * Holds one model pointer; setting or clearing it frees nothing, so a model already in the slot
 * must be released first or kept elsewhere.
 */
#include "model/global_model.h"

#include "core/memory/mem_alloc.h"
#include "model/model_release.h"

namespace {

ModelNode* g_model = nullptr;

}  // namespace

int32_t ReleaseGlobalModel() {
  if (g_model != nullptr) {
    ReleaseModel(g_model, 0);
    MemFree(g_model);
  }
  g_model = nullptr;
  return 0;
}

int32_t ClearGlobalModel() {
  g_model = nullptr;
  return 0;
}

ModelNode* GetGlobalModel() { return g_model; }

void SetGlobalModel(ModelNode* model) { g_model = model; }
