/*
 * Starts, retimes and stops screen effects by writing plain records that the drawing passes read.
 * Starting a timed effect rewinds its timer, while the overlay rescales a running fade so that its
 * opacity does not jump. Only the colour step advances its record here, by the step it is given.
 * The other helpers pack and multiply colours, place strip vertices and rotate the textures of a
 * changing picture.
 */
#include "actor/screen_effects.h"

#include <cstring>

#include "core/table/number.h"
#include "graphics/texture/tex_mgr.h"
#include "render/post_filter.h"

void ResetPostFilterParams(PostFilterParams* params, int32_t full) {
  if (full != 0) {
    // The clear has to come first, since it wipes the whole record, fades included; the defaults
    // are then written over the zeros.
    std::memset(params, 0, sizeof(*params));
    params->lumAverage = 0.2f;
    params->brightThreshold = 0.35f;
    params->toneLevelA = 1.0f;
    params->toneLevelB = 0.5f;
  } else {
    std::memset(params->transitions, 0, sizeof(params->transitions));
  }
  params->baseLum = 0.3f;
  params->adaptMax = 1.3f;
  params->adaptMin = 0.7f;
  params->softFocus = 0.1f;
  params->dofLevel = 15.0f;
}

void OverlayController::SetOverlay(uint32_t newPicture, int32_t fadeFrames, int32_t layout, float scrollX,
                                   float scrollY, int32_t frames, uint32_t a, uint32_t b) {
  picture = newPicture;
  layoutMode = layout;
  scrollSpeedX = scrollX;
  scrollSpeedY = scrollY;
  frameCount = frames;
  valueA = a;
  valueB = b;
  const auto f = static_cast<float>(fadeFrames);
  // Uses the old fade time, so it must run before that is replaced: 15 of 30 retimed to 60 becomes
  // 30, still half. With no earlier fade time it starts at 0 and avoids dividing by zero.
  fadeCounter = fadeTime > 0.0f ? fadeCounter / fadeTime * f : 0.0f;
  fadeTime = f;
  stopping = 0;
}

void OverlayController::StopOverlay(int32_t frames) {
  stopping = 1;
  const auto f = static_cast<float>(frames);
  // A counter at 10 of 40 stopped over 20 becomes 5, the same quarter opacity. One that has
  // reached its fade time, including a time of 0, fades from full.
  fadeCounter = fadeTime > fadeCounter ? fadeCounter / fadeTime * f : f;
  fadeTime = f;
}

void StartZapping(ZappingRecord* record, int32_t frames, float strength) {
  record->active = 1;
  record->timer = 0.0f;
  record->frames = frames;
  record->strength = strength;
}

void StopZapping(ZappingRecord* record, int32_t value) {
  record->active = 0;
  record->frames = value;
  record->timer = static_cast<float>(value);
}

void StartScreenNoise(ScreenNoise* record, float strength, int32_t frames, uint32_t mode) {
  record->strength = strength;
  record->timer = 0;
  record->frames = frames;
  record->offsets[0] = RandFloat();
  record->offsets[1] = RandFloat();
  record->mode = mode;
  record->cleared[0] = record->cleared[1] = 0;
  record->one = 1.0f;
}

void StartScreenRoll(ScreenRoll* record, float intensity, int32_t frames) {
  record->one = 1.0f;
  record->cleared = 0;
  record->phase = RandFloat();
  record->intensity = intensity;
  record->timer = 0;
  record->frames = frames;
}

void RotatingTexture::UploadRotatingTexture(CTexMgr& textures) {
  if (image == nullptr) return;
  // An index outside the ring restarts at the first texture instead of reading past the slots.
  if (next < 0 || next >= kRotatingTextureSlots) next = 0;
  textures.WriteRegion8(slots[next], 0, 0, kRotatingTextureSide, kRotatingTextureSide, kRotatingTextureSide,
                        kRotatingTextureSide, kRotatingTextureSide, image, palette);
  lastUploaded = next;
  next = next + 1 == kRotatingTextureSlots ? 0 : next + 1;
}

void StepColorTowards(ColorStepRecord* record, float step) {
  if (record->active == 0) return;
  const float move = record->speed * step;
  bool matched = true;
  for (int c = 0; c < 4; ++c) {
    float& value = record->current[c];
    const float target = record->target[c];
    if (value > target) {
      value = value - move < target ? target : value - move;
    } else if (value < target) {
      value = value + move > target ? target : value + move;
    }
    // Whole bytes decide the end, as the colour is shown in bytes.
    if ((static_cast<int32_t>(value) & 0xFF) != (static_cast<int32_t>(target) & 0xFF)) matched = false;
  }
  if (matched) record->active = 0;
}

int32_t PackColor(const float colour[4]) {
  // The mask wraps rather than clamps, so 256 would become 0; channels must stay within 0..255.
  const int32_t r = static_cast<int32_t>(colour[0]) & 0xFF;
  const int32_t g = static_cast<int32_t>(colour[1]) & 0xFF;
  const int32_t b = static_cast<int32_t>(colour[2]) & 0xFF;
  return r * 65536 | g * 256 | b;
}

void MulColor(uint32_t* packed, uint32_t multiplier) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t a = (*packed >> shift) & 0xFF;
    const uint32_t m = (multiplier >> shift) & 0xFF;
    // 200 times 128 gives 100, and 255 leaves a byte unchanged. The result never exceeds 255, so
    // it cannot spill into the next channel.
    out |= (a * m / 255) << shift;
  }
  *packed = out;
}

void FillStripPositions(void* vertices, int32_t n) {
  constexpr int32_t kStripPoints = 16;
  constexpr size_t kVertexBytes = 24;
  auto* bytes = static_cast<uint8_t*>(vertices);
  for (int32_t i = 0; i < n && i < kStripPoints; ++i) {
    const int32_t k = i / 2;
    // Even points lie on the top edge and odd ones a column further right at the bottom, which
    // slants the strip: (0, 0), (120, 540), (120, 0), (240, 540). The other 16 bytes of each
    // vertex are kept.
    const float xy[2] = {120.0f * static_cast<float>(i % 2 == 0 ? k : k + 1), i % 2 == 0 ? 0.0f : 540.0f};
    std::memcpy(bytes + static_cast<size_t>(i) * kVertexBytes, xy, sizeof(xy));
  }
}
