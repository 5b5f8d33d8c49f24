/*
 * Works out a pulse's tint from its clock alone, so the previous colour never feeds into the next
 * one.
 */
#include "combat/color_fade.h"

#include "actor/char_mgr.h"

namespace {

Vec4 Mix(const Vec4& from, const Vec4& to, float u) { return from.Scale(1.0f - u).Add(to.Scale(u)); }

}  // namespace

void UpdateColorFade(ColorFade* pulse, float step) {
  ColorFade& p = *pulse;
  const float total = p.fadeIn + p.hold + p.fadeOut;
  p.clock += step;
  if (p.clock < total) {
    // With a clock at 0 or above, a phase of length 0 fails its test, so neither division meets a
    // zero length.
    if (p.clock < p.fadeIn) {
      p.current = Mix(p.colourA, p.colourB, p.clock / p.fadeIn);
    } else if (p.clock < p.fadeIn + p.hold) {
      p.current = p.colourB;
    } else {
      p.current = Mix(p.colourB, p.colourA, (p.clock - p.fadeIn - p.hold) / p.fadeOut);
    }
  } else {
    // Parked past its end, so that a finished pulse stays finished.
    p.clock = total + 1.0f;
    const float neutral = p.flag != 0 ? 1.0f : 0.0f;
    p.current = Vec4{neutral, neutral, neutral, neutral};
  }
  if (p.flag == 0) p.current.w = 0.0f;
}
