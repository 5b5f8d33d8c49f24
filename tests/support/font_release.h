// Gives back what Font2Init took. The program keeps its font for the whole
// run; tests, harnesses and benchmarks make many and check the arena after.
#pragma once

#include "core/memory/mem_alloc.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"
#include "render/font2.h"

inline void ReleaseFont2(Font2& font) {
  CTexMgr* tex = font.graphics != nullptr ? font.graphics->tex_mgr : nullptr;
  if (font.cells != nullptr) {
    for (int32_t i = 0; i < font.capacity; ++i)
      if (tex != nullptr) tex->Release(font.cells[i].texture, 1);
    MemFree(font.cells);
  }
  if (font.palette != nullptr) MemFree(font.palette);
  if (font.font_data != nullptr) MemFree(font.font_data);
  font = Font2{};
}
