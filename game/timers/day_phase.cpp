// The day-phase light: the map's light colour and fog blended between the
// phases of the hour, its models updated and its phase nodes faded.
#include "game/timers/day_phase.h"

#include "field/map_record.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/model_update.h"

// t is the outgoing phase's weight, so cubing it lets the old value go early: halfway through a
// change t is 0.5, s is 0.125, and seven eighths of the result already come from the new phase.
// With t between 0 and 1 the result stays between the two values.
float DayPhaseBlend::Blend(const float (&q)[kDayPhases]) const {
  if (from == to) return q[from];
  const float s = t * t * t;
  return s * q[from] + (1.0f - s) * q[to];
}

// Each change lasts two hours and t repeats the outgoing weight. At 5:00 the morning weighs 1, the
// night 0.5 and t is 0.5, so the two weights need not add up to 1. The tests go by rising hour,
// and each branch relies on the ones above having failed.
DayPhaseBlend ComputeDayPhase(float h) {
  DayPhaseBlend b{};
  // The incoming phase is full half an hour into the change; the outgoing
  // one fades over the two hours.
  auto in = [](float since) { return since < 0.5f ? 2.0f * since : 1.0f; };
  if (h < 4.0f || h >= 20.0f) {
    b.weights[3] = 1.0f;
    b.from = b.to = 3;
    b.t = 1.0f;
  } else if (h < 6.0f) {
    b.weights[0] = in(h - 4.0f);
    b.weights[3] = (6.0f - h) * 0.5f;
    b.from = 3;
    b.to = 0;
    b.t = b.weights[3];
  } else if (h < 8.0f) {
    b.weights[0] = (8.0f - h) * 0.5f;
    b.weights[1] = in(h - 6.0f);
    b.from = 0;
    b.to = 1;
    b.t = b.weights[0];
  } else if (h < 16.0f) {
    b.weights[1] = 1.0f;
    b.from = b.to = 1;
    b.t = 1.0f;
  } else if (h < 18.0f) {
    b.weights[1] = (18.0f - h) * 0.5f;
    b.weights[2] = in(h - 16.0f);
    b.from = 1;
    b.to = 2;
    b.t = b.weights[1];
  } else {
    b.weights[2] = (20.0f - h) * 0.5f;
    b.weights[3] = in(h - 18.0f);
    b.from = 2;
    b.to = 3;
    b.t = b.weights[2];
  }
  return b;
}

// Switches at the hour without a blend: at 7:00 it still gives 0, while ComputeDayPhase is already
// halfway from phase 0 to 1.
int32_t DayPhaseOfHour(float h) {
  if (h < 4.0f || h >= 20.0f) return 3;
  if (h < 8.0f) return 0;
  return h < 16.0f ? 1 : 2;
}

void GameMain::UpdateDayPhaseLight() {
  const DayPhaseBlend b = ComputeDayPhase(GetDayHour());
  for (int32_t p = 0; p < kDayPhases; ++p) phaseWeights[p] = b.weights[p];
  MapRecord& map = mapRecord;

  // Mode 1 blends the map's own float colours and writes the distances straight into the root
  // model; mode 2 blends the script's colour words and leaves the result in the fog override.
  if (map.fogMode == 1) {
    for (int32_t c = 0; c < 3; ++c) {
      float q[kDayPhases];
      for (int32_t p = 0; p < kDayPhases; ++p) q[p] = (&map.fogColours[p].x)[c];
      fogOverride.lightColour[c] = b.Blend(q);
    }
    if (ModelNode* root = map.models[0]) {
      root->m_lightparam.z = b.Blend(map.fogNear);
      root->m_lightparam.w = b.Blend(map.fogFar);
    }
  } else if (map.fogMode == 2) {
    FogOverride& fog = fogOverride;
    for (int32_t c = 0; c < 3; ++c) {
      // Red is byte 2 of a colour word, blue byte 0.
      const int32_t shift = 16 - 8 * c;
      float q[kDayPhases];
      for (int32_t p = 0; p < kDayPhases; ++p) q[p] = static_cast<float>((fog.phaseColours[p] >> shift) & 0xFF);
      fog.colour[c] = static_cast<uint8_t>(b.Blend(q));
    }
    fog.currentNear = b.Blend(fog.phaseNear);
    fog.currentFar = b.Blend(fog.phaseFar);
    // Armed only when inactive, so an override already running keeps its remaining frames.
    if (fog.active == 0) {
      fog.active = 1;
      fog.framesLeft = 1.0f;
    }
  }

  // The game camera whatever the alternate view says.
  if (map.models[0] != nullptr) {
    map.world.SetIdentity();
    UpdateModel(map.models[0], &map.world, &camera.blocks[1], camera.blocks, mapAnimTime, nullptr, 0);
    if (map.models[1] != nullptr)
      UpdateModel(map.models[1], &map.world, &camera.blocks[1], camera.blocks, mapAnimTime, nullptr, 0);
    if (ModelNode* third = map.models[2]) {
      ClearModelAttrFlags(third, 0x20);
      UpdateModel(third, &map.world, &camera.blocks[4], &camera.blocks[3], mapAnimTime, nullptr, 0);
      SetModelAttrFlags(third, 0x20);
    }
  }

  for (int32_t i = 0; i < map.nodeSetCount; ++i) {
    ModelNode* node = map.nodeSets != nullptr ? map.nodeSets[i] : nullptr;
    if (node == nullptr) continue;
    const bool a = map.nodeSetBytes[b.from] != nullptr && map.nodeSetBytes[b.from][i] != 0;
    const bool c = map.nodeSetBytes[b.to] != nullptr && map.nodeSetBytes[b.to][i] != 0;
    // A node listed for both phases stays at 1 through the change instead of dipping. One listed
    // only for the outgoing phase has weight 0.5 halfway, which the cube below turns into 0.125.
    const float v = a && c ? 1.0f : (a ? b.weights[b.from] : (c ? b.weights[b.to] : 0.0f));
    node->m_colmul.w = v * v * v;
  }
}
