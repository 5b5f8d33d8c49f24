// Least bodies of the per-tick effect services; each notes its call for the
// game scene's tests.
#include "effect/play_effects.h"

#include "shell/stand_in_calls.h"

void OrbSpriteUpdate(CGame*) { NoteStandInCall("OrbSpriteUpdate"); }
void UpdateBounceText() { NoteStandInCall("UpdateBounceText"); }
void EfxContUpdate() { NoteStandInCall("EfxContUpdate"); }
void PSystemBuildVertices(const Vec4*, float timeScale, const Vec4*, const Vec4*) {
  NoteStandInCall("PSystemBuildVertices", timeScale);
}
void PSystemFreeDead() { NoteStandInCall("PSystemFreeDead"); }
void WeatherUpdate() { NoteStandInCall("WeatherUpdate"); }
void PopupQueueUpdate() { NoteStandInCall("PopupQueueUpdate"); }
