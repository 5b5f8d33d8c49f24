#include "ui/menu_layout.h"

#include "core/memory/mem_alloc.h"
#include "shell/global.h"

bool MenuLayout::Load(const char*, CGLOBAL* global, CTexMgr* texMgr) {
  owner = global;
  tex = texMgr;
  return true;
}

void MenuLayout::Release() {
  if (CGLOBAL* global = GetGlobalObject()) {
    for (int32_t i = 0; i < textureCount; ++i) global->AtodeReleaseTexture(textures[i]);
  }
  if (windows != nullptr) MemFree(windows);
  if (textures != nullptr) MemFree(textures);
  windows = nullptr;
  textures = nullptr;
  windowCount = 0;
  textureCount = 0;
}
