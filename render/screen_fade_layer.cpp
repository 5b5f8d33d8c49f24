#include "render/screen_fade_layer.h"

#include "shell/global.h"

void ScreenFadeLayer::InitScreenFade() {
  level = 0.0f;
  targetLevel = 0.0f;
  framesLeft = 0.0f;
  texture = -1;
  kind = 0;
  priority = -1;
}

void ScreenFadeLayer::TexRelease() {
  if (texture == -1) return;
  if (CGLOBAL* global = GetGlobalObject()) global->AtodeReleaseTexture(texture);
  texture = -1;
}
