// Least bodies until the render passes are built: each notes its call.
#include "render/scene_passes.h"

#include "shell/stand_in_calls.h"

void DrawShadowMapPass() { NoteStandInCall("DrawShadowMapPass"); }

int32_t DrawMapModels(int32_t layer) {
  NoteStandInCall("DrawMapModels", static_cast<float>(layer));
  return 1;
}

void DrawHdrPass() { NoteStandInCall("DrawHdrPass"); }

int32_t DrawZapPass(int32_t sourceSlot) {
  NoteStandInCall("DrawZapPass", static_cast<float>(sourceSlot));
  return 0;
}

void DrawScreenWarp(int32_t kind, int32_t, int32_t, float a0, float a1, float a2, float, float) {
  NoteStandInCall("DrawScreenWarp", static_cast<float>(kind), a0, a1, a2);
}

void DrawPartyStatus() { NoteStandInCall("DrawPartyStatus"); }

void DrawButtonPrompt(float x, float y, float, float, uint32_t tint) {
  NoteStandInCall("DrawButtonPrompt", x, y, static_cast<float>(tint >> 16));
}
