// The device creation of each gpu backend; gpu.cpp picks one for the run.
#pragma once

#include "platform/gpu/gpu.h"

namespace platform::gpu {

Result HeadlessCreateDevice(const FeatureLevel* levels, uint32_t level_count, Device** device, FeatureLevel* chosen,
                            Context** context);
Result GlCreateDevice(const FeatureLevel* levels, uint32_t level_count, Device** device, FeatureLevel* chosen,
                      Context** context);

}  // namespace platform::gpu
