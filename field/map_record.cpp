#include "field/map_record.h"

#include <cstring>

const char* const kCollisionPrefixes[kCollisionGroupCount] = {
    "@SHADE_", "@CL_", "@CA_", "@CM_", "@CT_", "@CH_", "@CHS_", "@CE_", "@DM_",
    "@FA_",    "@CI_", "@WL_", "@CC_", "@CD_", "@LA_", "@MNA_", "@MSA_", "@MC_",
};

int32_t CollisionGroupOfName(const char* name) {
  if (name == nullptr) return -1;
  // No prefix begins another ("@CH_" and "@CHS_" differ at their fourth
  // letter), so the first match is the only one.
  for (int32_t g = 0; g < kCollisionGroupCount; ++g) {
    const char* prefix = kCollisionPrefixes[g];
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return g;
  }
  return -1;
}
