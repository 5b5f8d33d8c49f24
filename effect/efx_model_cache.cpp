/*
 * Keeps effect model instances between uses, so a name asked for again can get an idle instance.
 * Add stores a new instance as idle, Take marks it used and Return makes it idle again; an entry
 * with a null instance is empty. Idle entries age as Take and Add pass over them, and when no
 * entry is empty Add evicts the oldest idle one.
 */
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "model/model_node.h"
#include "model/model_release.h"

namespace {

constexpr uint16_t kMaxAge = 0xFFFF;

void Age(EfxModelCacheEntry& entry) {
  if (entry.idleAge < kMaxAge) ++entry.idleAge;
}

void Release(EfxModelCacheEntry& entry) {
  ReleaseModel(entry.instance, 1);
  MemFree(entry.instance);
  entry = {};
}

}  // namespace

ModelNode* EfxModelCache::Take(const char* name) {
  char key[kEfxCacheNameBytes];
  // Add cuts the stored names with the same helper, so a long name has to be cut here too before
  // it can match.
  CopyCut(key, name);
  for (EfxModelCacheEntry& entry : entries) {
    if (entry.instance == nullptr || entry.inUse != 0) continue;
    if (std::strcmp(entry.name, key) != 0) {
      Age(entry);
      continue;
    }
    entry.inUse = 1;
    entry.idleAge = 0;
    return entry.instance;
  }
  return nullptr;
}

int32_t EfxModelCache::Add(const EfxDef* def) {
  if (def == nullptr || def->model == nullptr || !EfxHasName(def->modelName)) return 0;
  EfxModelCacheEntry* target = nullptr;
  EfxModelCacheEntry* oldest = nullptr;
  for (EfxModelCacheEntry& entry : entries) {
    if (entry.instance == nullptr) {
      target = &entry;
      break;
    }
    if (entry.inUse != 0) continue;
    Age(entry);
    if (oldest == nullptr || entry.idleAge > oldest->idleAge) oldest = &entry;
  }
  if (target == nullptr) {
    if (oldest == nullptr) return 0;
    // Evicting comes before building, so a failed build below leaves this entry empty.
    Release(*oldest);
    target = oldest;
  }
  ModelNode* instance = EfxInstanceModel(def->model, "efxccobj");
  if (instance == nullptr) return 0;
  target->instance = instance;
  CopyCut(target->name, def->modelName);
  target->idleAge = 0;
  target->inUse = 0;
  return 1;
}

int32_t EfxModelCache::Return(const ModelNode* instance) {
  for (EfxModelCacheEntry& entry : entries) {
    if (instance == nullptr || entry.instance != instance) continue;
    // -1 means cached but already idle; EfxDropModelInstance treats that as cache-owned too and
    // does not free it.
    if (entry.inUse == 0) return -1;
    entry.inUse = 0;
    entry.idleAge = 0;
    return 1;
  }
  return 0;
}

void EfxModelCache::Clear() {
  for (EfxModelCacheEntry& entry : entries)
    if (entry.instance != nullptr) Release(entry);
  for (EfxModelCacheEntry& entry : entries) entry = {};
}
