#include "model/ik.h"

#include <cstring>

void InitIkJointLimits(IkRecord* record) {
  std::memset(static_cast<void*>(record), 0, sizeof(*record));
  constexpr float kQuarterPi = 0.7853982f;
  record->minAngle = {-kQuarterPi, -kQuarterPi, -kQuarterPi, 0.0f};
  record->maxAngle = {kQuarterPi, kQuarterPi, kQuarterPi, 0.0f};
  record->pull = 0.65f;
  record->gain = 0.65f;
  record->damping = 0.9f;
  record->swingLimit = 0.2617994f;  // pi / 12
  record->reserved = 0.08f;
}
