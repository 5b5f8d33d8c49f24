#include "render/post_filter.h"

#include <cstring>

void InitPostFilterParams(PostFilterParams* params) {
  std::memset(params, 0, sizeof(*params));
  params->lumAverage = 0.2f;
  params->baseLum = 0.3f;
  params->adaptMax = 1.3f;
  params->adaptMin = 0.7f;
  params->brightThreshold = 0.35f;
  params->toneLevelA = 1.0f;
  params->toneLevelB = 0.5f;
  params->softFocus = 0.1f;
  params->dofLevel = 15.0f;
}
