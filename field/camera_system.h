// The camera of the game scene. So far what the scene's start and the
// camera accessors need: the matrix blocks model drawing receives and the
// camera's reset; following, framing and the stored state come with the
// camera's own work.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"

class GameMain;

constexpr int32_t kCameraBlocks = 5;

struct CameraSystem {
  // Block 0 the camera matrix, 1 the view, 2 the third block model drawing
  // receives; 3 and 4 serve the map's third model.
  Mat44 blocks[kCameraBlocks];
  GameMain* owner;

  // The camera's defaults, owned by the scene.
  void Init(GameMain* scene);
};
