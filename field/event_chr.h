// Trigger volumes: placed objects (kind bits 0x100 to 0x2000) that raise
// their talk label as a script event when the controlled character walks
// in. So far what the exit check asks of them; their shapes come with the
// field objects' own work, until then an upright cylinder about the
// object's position.
#pragma once

#include <cstdint>

#include "actor/char_mgr.h"

// Kind bits of trigger volumes as the exit check walks them.
constexpr uint32_t kTriggerVolumeKinds = 0x7F00;

class CEventChrMgr : public CCharMgr {
public:
  using CCharMgr::SetParam;
  // Non-zero keeps the volume out of the peek list.
  void SetParam(int32_t value) { param = value; }
  // 0 while the volume is passed through (it is then left). Otherwise the
  // volume's own test; not peeking, a 1 on entering requests the talk
  // label and marks the volume entered, anything else marks it left.
  int32_t TouchTest(const Vec4* position, float radius, int32_t peek, int32_t byControlled);
  // 1 when a sphere of the radius at the position touches the volume.
  virtual int32_t VolumeHitTest(const Vec4* position, float radius);

  int32_t passThrough = 0;
  uint8_t inside = 0;
  int32_t param = 0;
  float volumeRadius = 1.0f;
  float volumeHeight = 2.0f;
};
