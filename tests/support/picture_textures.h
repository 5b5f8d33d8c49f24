// Pictures read through the menus' read-request holders, on a temporary
// data folder: a texture manager that names the slot of each new picture
// (40 on, 800 x 600) and logs the paths asked for with the size the file
// layer gave the name at that moment, the textures queued for release,
// and a scope that sets up the file
// layer, the frame scratch and the holder pool and puts them back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "core/file/read_request.h"
#include "core/file/safe_file.h"
#include "game/scene/game.h"
#include "graphics/texture/tex_mgr.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "tests/support/frame_scratch.h"
#include "ui/menu_widgets.h"

class FakePictureTextures final : public CTexMgr {
public:
  TexSlot LoadFile(const char* path, int32_t, int32_t) override {
    paths.emplace_back(path);
    cachedSizes.push_back(GetFileSize(path));
    char name[32];
    MakeTexName(name, path);
    TexSlot slot = FindByName(name);
    if (slot >= 0) return slot;
    slot = next++;
    SetName(slot, name);
    records_[slot].width = 800;
    records_[slot].height = 600;
    return slot;
  }
  std::vector<std::string> paths;
  std::vector<uint32_t> cachedSizes;
  TexSlot next = 40;
};

// The texture slots waiting in the deferred-release queue.
inline std::vector<int32_t> QueuedTextureReleases(const CGLOBAL& g) {
  std::vector<int32_t> slots;
  for (int32_t s = 0; s < kAtodeSlots; ++s) {
    for (int32_t e = 0; e < kAtodeSeparator; ++e) {
      if (g.atode_kinds[s][e] == kAtodeTexture && g.atode_values[s][e] != 0)
        slots.push_back(*reinterpret_cast<const int32_t*>(g.atode_values[s][e]));
    }
  }
  return slots;
}

class PictureScope {
public:
  // The data folder becomes `folder`; the game's menu layout loads through
  // the fake textures.
  PictureScope(CGLOBAL& global, const std::string& folder) : game_(*global.game) {
    FileSystemInit();
    previousBase_ = GetPathRing().BaseFolder();
    EXPECT_TRUE(GetPathRing().SetBaseFolder(folder.c_str()));
    scratch_.emplace(global);
    EXPECT_TRUE(scratch_->Made());
    EXPECT_NE(CreateAsyncMgr(8), nullptr);
    previousTextures_ = game_.menuLayout.tex;
    game_.menuLayout.tex = &textures;
  }
  ~PictureScope() {
    game_.menuLayout.tex = previousTextures_;
    FreeAsyncMgr();
    scratch_.reset();
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    FileSystemExit();
  }
  PictureScope(const PictureScope&) = delete;
  PictureScope& operator=(const PictureScope&) = delete;

  FakePictureTextures textures;

private:
  CGame& game_;
  CTexMgr* previousTextures_ = nullptr;
  std::optional<FrameScratchScope> scratch_;
  std::string previousBase_;
};
