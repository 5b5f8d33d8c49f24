// The camera of the game scene. So far what the scene's start, the camera
// accessors and the mesh constants need: the matrix blocks model drawing
// receives, the cascade split depths, the look-at point and the camera's
// reset; following, framing and the stored state come with the
// camera's own work.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

class GameMain;

constexpr int32_t kCameraBlocks = 5;

struct CameraSystem {
  // Block 0 the camera matrix, 1 the view, 2 the third block model drawing
  // receives; 3 and 4 serve the map's third model.
  Mat44 blocks[kCameraBlocks];
  GameMain* owner;
  // The projected depth of each shadow cascade's far split, for the pixel
  // stage of lit draws.
  float splitDepths[4];
  Vec4 lookAt;  // the point the camera looks at

  Vec4* GetLookAtPtr() { return &lookAt; }

  // The camera's defaults, owned by the scene.
  void Init(GameMain* scene);
};
