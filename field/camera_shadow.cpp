// The camera's culling frustum and the shadow cascades: four slices of the
// view, each seen from the light and cropped to a quarter of the shadow
// atlas.
#include <algorithm>
#include <cmath>

#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "render/sprite_math.h"
#include "shell/system_data.h"

namespace {

// The w is forced to 0, so a plane built here carries a direction only and passes through the
// view's origin.
Vec4 Normalized(float x, float y, float z) {
  Vec4 v{x, y, z, 0.0f};
  v.Normalize3();
  v.w = 0.0f;
  return v;
}

}  // namespace

// The block receives addresses of a matrix and of the eye, not copies, so they must outlive its
// use and later changes to them show through. The side planes have no offset of their own; only
// nearZ and farZ carry distances.
void CameraSystem::SetCullFrustum(int32_t kind, int32_t index) {
  cullKind = kind;
  cullIndex = index;
  CGame* game = owner != nullptr ? owner->game : nullptr;
  if (game == nullptr) return;
  ViewCullBlock& block = game->viewCull;
  float a, b;
  if (kind == 1) {
    const bool bigMap = game->flags.GetFlag(kBigMapFlag) != 0;
    a = (bigMap ? 0.75f : 1.0f) / std::tan(0.008725f);
    // Four thirds of the aspect RefreshTopDownView gives its projection: 1.76471 * 1.33333 =
    // 2.35294 on the big map, 1.0 * 1.33333 otherwise.
    b = bigMap ? 2.35294f : 1.33333f;
    block.matrix = &blocks[kCameraTopDownView];
    block.nearZ = 1.0f;
    block.farZ = 15000.0f;
  } else if (kind == 2) {
    a = 1.0f / std::tan(0.174535f);
    b = 1.33333f;
    block.matrix = owner->GetCurCameraView();
    block.nearZ = 10.0f * shadowScale;
    block.farZ = GetFarDistance10000() * shadowScale;
  } else {
    // An exact half angle would use 0.5; 0.65 makes it 1.3 times wider, and the near and far
    // limits are loosened as well, so objects just past the edge are still kept.
    a = 1.0f / std::tan(GetViewFOV() * 0.65f);
    b = aspect * 1.33333f;
    block.matrix = &blocks[1];
    block.nearZ = current.nearZ * 0.5f;
    block.farZ = current.farZ * 1.1f;
  }
  block.planes[0] = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
  block.planes[1] = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
  block.planes[2] = Normalized(a, 0.0f, 1.0f);
  block.planes[3] = Normalized(-a, 0.0f, 1.0f);
  block.planes[4] = Normalized(0.0f, a, b);
  block.planes[5] = Normalized(0.0f, -a, b);
  block.eye = &eye;
  // Choosing a frustum drops the override, so SetCullOverride has to be called after this.
  block.override = 0;
}

// Hands back the old value so that a caller can restore it later; without a game the result is 0
// and nothing is stored.
uint32_t CameraSystem::SetCullOverride(uint32_t value) {
  CGame* game = owner != nullptr ? owner->game : nullptr;
  if (game == nullptr) return 0;
  const uint32_t previous = game->viewCull.override;
  game->viewCull.override = value;
  return previous;
}

// Copies what SetupShadowCascades left for this cascade, so that must have run first with a count
// above the index. An index outside 0 to 3 leaves the alternate camera unchanged.
void CameraSystem::SelectShadowView(int32_t cascade) {
  if (owner == nullptr || cascade < 0 || cascade > 3) return;
  CameraSystem& alt = owner->altCamera;
  alt.blocks[1] = cascadeViews[cascade];
  alt.blocks[0] = cascadeCameras[cascade];
  alt.blocks[2] = shadowMatrices[cascade];
  // The cascade's two reserved words.
  alt.cascadeWords[0][0] = cascadeWords[0][cascade];
  alt.cascadeWords[1][0] = cascadeWords[1][cascade];
}

void CameraSystem::SetupShadowCascades(int32_t count) {
  const float a = shadowStart, e = shadowEnd;
  const Mat44& p = blocks[0];
  // 1, 2. Splits and their projected depths.
  nearBound = std::max(current.nearZ * 0.75f, 1.0f);
  splits[0] = a;
  splits[1] = a + (e - a) / 5.0f;
  splits[2] = a + (e - a) * 2.5f / 5.0f;
  // The 0.5 percent makes neighbouring cascades overlap. With the defaults 16 and 200 the splits
  // 16, 52.8 and 108 become 16.08, 53.064 and 108.54.
  for (int32_t i = 0; i < 3; ++i) widenedSplits[i] = splits[i] * 1.005f;
  farSplit = e;
  const float ends[4] = {widenedSplits[0], widenedSplits[1], widenedSplits[2], farSplit};
  // The same z / w the view's projection yields at that distance; an end of 0 would divide by
  // zero.
  for (int32_t i = 0; i < 4; ++i) splitDepths[i] = (ends[i] * p.m[10] + p.m[14]) / ends[i];
  // 3. The view's axes.
  Vec4 v = lookAt.Sub(publishedEye);
  v.w = 0.0f;
  v.Normalize3();
  Vec4 right, up;
  Vec3Cross(right, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, v).Normalize3();
  Vec3Cross(up, right, v).Normalize3();
  const float halfTan = std::tan(current.fov / 2.0f);
  // 4. The light.
  const Vec4 light = owner != nullptr ? owner->ModelLightVector : Vec4{0.0f, 0.0f, -1.0f, 0.0f};
  // The light vector points from the light to the scene, so the light's eye lies against it.
  const Vec4 lightEye = lookAt.Sub(light.Scale(lightDistance * shadowScale));
  Mat44 lightPerspective;
  MakePerspective(&lightPerspective, 0.0f, 1.0f, 10.0f * shadowScale, 10000.0f * shadowScale);
  const bool vertical = std::fabs(lightEye.x - lookAt.x) + std::fabs(lightEye.y - lookAt.y) < 0.001f;
  // A light straight above has no horizontal side; north is up then.
  const Vec4 lightUp = vertical ? Vec4{0.0f, 0.0f, 1.0f, 0.0f} : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  // Cascades from count upward keep their earlier matrices, while the splits above are set for all
  // four.
  const int32_t n = std::clamp(count, 0, 4);
  for (int32_t i = 0; i < n; ++i) {
    // 5. The slice's corners seen from the light.
    Vec4 corners[8];
    // Each slice begins at nearBound, not at the previous split, so a later cascade also covers
    // the ground of the earlier ones.
    const float depths[2] = {nearBound, ends[i]};
    for (int32_t d = 0; d < 2; ++d) {
      const float hh = depths[d] * halfTan, hw = hh * aspect;
      const Vec4 centre = publishedEye.Add(v.Scale(depths[d]));
      for (int32_t c = 0; c < 4; ++c) {
        const float sr = (c & 1) != 0 ? hw : -hw, su = (c & 2) != 0 ? hh : -hh;
        corners[d * 4 + c] = centre.Add(right.Scale(sr)).Add(up.Scale(su));
      }
    }
    MatLookAt(cascadeViews[i], lightEye, lookAt, lightUp, 0.0f);
    Mat44 toLight;
    cascadeViews[i].Mul(toLight, lightPerspective);
    float lo[3] = {999999.0f, 999999.0f, 999999.0f}, hi[3] = {-999999.0f, -999999.0f, -999999.0f};
    for (const Vec4& corner : corners) {
      // The crop works after the divide, so the corners are divided too.
      Vec4 q;
      Vec3TransformCoord(q, corner, toLight);
      const float xyz[3] = {q.x, q.y, q.z};
      for (int32_t k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], xyz[k]);
        hi[k] = std::max(hi[k], xyz[k]);
      }
    }
    lo[2] -= 0.02f;
    // A flat extent would divide by zero in the crop below.
    const auto range = [](float r) { return r == 0.0f ? 1.0f : r; };
    const float rx = range(hi[0] - lo[0]), ry = range(hi[1] - lo[1]), rz = range(hi[2] - lo[2]);
    Mat44 crop;
    MatScaling(crop, 2.0f / rx, 2.0f / ry, 1.0f / rz);
    // Maps lo to -1 and hi to 1. For lo = -0.2 and hi = 0.6 the range is 0.8, the scale 2.5 and
    // the offset -0.5. Depth goes to 0..1 instead.
    crop.m[12] = -(hi[0] + lo[0]) / rx;
    crop.m[13] = -(hi[1] + lo[1]) / ry;
    crop.m[14] = -lo[2] / rz;
    lightPerspective.Mul(cascadeCameras[i], crop);
    // Clip space into the cascade's quarter of the 2 x 2 atlas: scale
    // (0.5, -0.5), move by (0.5, 0.5), halve, then move to the quarter.
    Mat44 atlas;
    MatScaling(atlas, 0.25f, -0.25f, 1.0f);
    // Bit 0 of the index picks the column and bit 1 the row: cascade 1 fills x 0.5 to 1 and y 0 to
    // 0.5, cascade 2 the reverse.
    atlas.m[12] = 0.25f + ((i & 1) != 0 ? 0.5f : 0.0f);
    atlas.m[13] = 0.25f + ((i & 2) != 0 ? 0.5f : 0.0f);
    Mat44 viewed;
    toLight.Mul(viewed, crop);
    viewed.Mul(shadowMatrices[i], atlas);
  }
}
