// Adding timed markers. Their motion and drawing belong to the scene's
// update and HUD pass.
#include "shell/timed_markers.h"

#include "shell/game_main.h"

namespace {

bool ReplacesOwnMarker(int32_t type) { return (type >= 2 && type <= 10) || (type >= 13 && type <= 18); }

constexpr float kOffScreen = -9999999.0f;

}  // namespace

void GameMain::AddTimedMarker(int32_t type, int32_t value, float dx, float dy, float dz, float scale,
                              const Vec4* position, CArrangeBase* owner, float height, float r, float g, float b) {
  TimedMarker* slot = nullptr;
  if (owner != nullptr && ReplacesOwnMarker(type)) {
    for (TimedMarker& m : timedMarkers.entries) {
      if (m.type == type && m.owner == owner) {
        slot = &m;
        break;
      }
    }
  }
  if (slot == nullptr) {
    for (TimedMarker& m : timedMarkers.entries) {
      if (m.type == 0) {
        slot = &m;
        break;
      }
    }
  }
  if (slot == nullptr) return;  // a full table drops the marker
  *slot = TimedMarker{};
  slot->type = type;
  slot->value = value;
  slot->offset = Vec4{dx, dy, dz, 0.0f};
  slot->scale = scale;
  if (position != nullptr) slot->position = *position;
  slot->owner = owner;
  slot->height = height;
  slot->colour[0] = r;
  slot->colour[1] = g;
  slot->colour[2] = b;
  slot->alpha = 1.0f;
  slot->scaleFactor = 1.0f;
  slot->screenX = kOffScreen;
}

void GameMain::ShiftOwnerMarkers(const CArrangeBase* owner) {
  // Each entry keeps a copy of the place it was added at: letting go of the
  // owner leaves it there.
  if (owner == nullptr) return;
  for (TimedMarker& m : timedMarkers.entries)
    if (m.type != 0 && m.owner == owner) m.owner = nullptr;
}

// The markers' drawing comes with their update; until then nothing shows.
void GameMain::DrawTimedMarkers() {}
