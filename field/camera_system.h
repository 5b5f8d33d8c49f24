// The camera of the game scene. So far what the scene's start, the camera
// accessors, the mesh constants and the character update need: the matrix
// blocks model drawing receives, the cascade split depths, the published
// look-at point, the projection onto the screen, the under-water flag and
// the camera's reset; following, framing and the stored state come with the
// camera's own work.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

class CCharMgr;
struct ModelNode;
class GameMain;

constexpr uint8_t kCameraModeDecide = 3;

// A focus record of the camera: its flag word picks the camera mode.
struct CameraFocus {
  uint32_t flags;
};

// One word of a special camera mode's parameters: a float, a count or a
// flag, as the word's user reads it.
union SpecialWord {
  float f;
  int32_t i;
  uint32_t u;
};
constexpr int32_t kSpecialWords = 32;
// The parameters of a special (boss) camera mode: p0 the distance, p1 the
// field of view, p8 the transition ticks, p24 and p25 the yaw limits ...;
// p31 points at the second followed point (the boss), or is null.
struct SpecialCameraBlock {
  SpecialWord p[kSpecialWords - 1];
  const Vec4* p31;
};

constexpr int32_t kCameraBlocks = 5;
constexpr int32_t kCameraViewProjection = 2;
constexpr int32_t kCameraTopDownProjection = 3;
constexpr int32_t kCameraTopDownView = 4;

struct CameraSystem {
  // Block 0 the projection, 1 the view, 2 the view-projection (model
  // drawing receives all three); 3 and 4 the top-down projection and view
  // the minimap and the map's third model are drawn with.
  Mat44 blocks[kCameraBlocks];
  GameMain* owner;
  // The projected depth of each shadow cascade's far split, for the pixel
  // stage of lit draws.
  float splitDepths[4];
  // The look-at point of the last update: the centre of the characters'
  // activity ranges.
  Vec4 lookAt;
  // 1 while the eye is below the water surface under it.
  uint8_t underWater;
  // 0, 1 or 2 fix the camera mode; any other value lets the mode be decided.
  uint8_t modeByte;
  // What the camera focuses on besides its character; null none.
  CameraFocus* focus;
  // Frames of the blend into a new framing; raised by a leader switch.
  float transitionTimer;

  const CameraFocus* GetFocusObject() const { return focus; }

  // The field of view (radians) with the scale and offset that zooms and
  // events put on it; above 0 the special-mode word keeps camera boxes from
  // changing the camera.
  float fov;
  float fovScale;
  float fovOffset;
  int32_t specialMode;
  // A special mode's camera, from its parameters. Entering a mode (1 to 3;
  // other modes are ignored) and taking a block are kept as given for the
  // special modes' own work to run.
  SpecialCameraBlock specialParams;
  void SetSpecialMode(int32_t mode, int32_t keep, int32_t clear);
  void SetSpecialParam(const SpecialCameraBlock* block);
  // Leaves the special mode.
  void ClearSpecialMode();
  // The near and far planes when a preset gives none.
  float defaultNear;
  float defaultFar;
  // The current clip planes; a map's arrangement sets the far one.
  float nearPlane = 0.5f;
  float farPlane = 600.0f;
  // The shadow range and the cascades' scale, sqrt(end / 200).
  float shadowStart = 16.0f;
  float shadowEnd = 200.0f;
  float shadowScale = 1.0f;
  void SetShadowBound(float start, float end);
  float GetFOV() const { return fov; }
  void GetEye(Vec4* out) const { *out = eye; }
  void GetLookAt(Vec4* out) const { *out = lookAt; }
  // The placement a camera box or an event asks for, kept for the camera
  // update to blend to over the frames: mode, distance, yaw, pitch (radians)
  // and a fifth angle, with the camera and target nodes of a node box.
  struct Preset {
    int32_t mode;
    float distance;
    float yaw;
    float pitch;
    float fifth;
    int32_t frames;
    ModelNode* cameraNode;
    ModelNode* targetNode;
  };
  Preset preset_;
  void SetPreset(int32_t mode, float distance, float yaw, float pitch, float fifth, int32_t frames,
                 ModelNode* cameraNode, ModelNode* targetNode);

  // Where the eye sits about the look-at point (radians and units), the
  // mode byte and the two scale words that play sets back to 1.0.
  Vec4 eye;  // the eye's position
  float yaw;
  float pitch;
  float distance;
  uint8_t mode;
  float scales[2];

  // The camera's defaults, owned by the scene.
  void Init(GameMain* scene);
  Vec4* GetLookAtPtr() { return &lookAt; }
  float GetYaw() const { return yaw; }
  float GetPitch() const { return pitch; }
  float GetDistance() const { return distance; }
  Mat44* GetViewMatrix() { return &blocks[1]; }
  // The tick's update, the drive by the move input and the pinch's tilt;
  // following and framing come with the camera's own work.
  void Calc(uint32_t argument, int32_t flag);
  void Drive(float x, float y, int32_t modeOn);
  void AdjustTilt(float delta, int32_t long_pinch);
  // The point through the view-projection; x, y and z divided by w when w
  // is above 0.001 and not 1.0 (w then 1.0). Returns out.
  Vec4* Project(Vec4* out, const Vec4* point) const;

  // What the camera follows: a point and the character it belongs to (the
  // leader), kept as given; null none.
  const Vec4* followPoint;
  CCharMgr* followChar;
  void SetFollowPoint(const Vec4* point, CCharMgr* character);
  // 1 when the stick direction (x, y) was replaced by the direction held
  // since the last camera cut, else 0 (nothing is held yet).
  int32_t HoldInputDir(float* x, float* y);
  // Snaps the camera onto the party leader: it follows the leader again,
  // grounded, its framing taken at once. The settle passes and the special
  // modes come with the camera's own work.
  void ResetObserver(int32_t keep);
  // The top-down projection and view over the look-at point: higher and
  // wider (the screen's 480 x 272 aspect) while the big map (flag 434) is
  // open.
  void RefreshTopDownView();
  // The frustum the next model draws are culled against: kind 0 the view,
  // 1 the minimap, 2 a shadow cascade (index).
  void SetCullFrustum(int32_t kind, int32_t index);
  int32_t cullKind = 0;
  int32_t cullIndex = 0;
  // The shadow cascades: each one's view, camera and shadow matrix (the
  // shadow matrices are what the shadow pass uploads), and the clip
  // distances the HDR pass reads.
  Mat44 cascadeViews[4];
  Mat44 cascadeCameras[4];
  Mat44 shadowMatrices[4];
  float nearClip = 0.0f;
  float farClip = 0.0f;
  // Copies cascade n's view, camera and shadow matrix into the scene's
  // alternate view.
  void SelectShadowCascade(int32_t cascade);

  // The player's camera tilt from the HUD's tilt bar setting s, 0 to 2:
  // 0.4 s - 0.2 up to 1, then 0.1 a step more; the reset goes back to 0.
  // Kept for the camera update to apply.
  float tilt;
  // How many times the observer was reset (ResetObserver), for the map
  // entry's checks. The two transition words count a framing change in
  // progress; a map change clears them.
  int32_t observerResets;
  int32_t transitionWords[2];
  void SetTilt(float setting) { tilt = setting <= 1.0f ? 0.4f * setting - 0.2f : 0.1f * (setting - 1.0f) + 0.2f; }
  void ResetTilt() { tilt = 0.0f; }

  // A short zoom on a character: frames (at least 20) and the two values of
  // its curve. Kept for the camera's update to play.
  struct FovZoom {
    CCharMgr* owner;
    int32_t frames;
    float a, b;
  } fovZoom;
  void ZoomFOV(CCharMgr* character, int32_t frames, float a, float b) {
    fovZoom = {character, frames < 20 ? 20 : frames, a, b};
  }
  // The framing the leader's control keeps: the current distance factor
  // (eased towards the target one; a smaller factor frames a wider view),
  // the target factor (at most 1.0), the zoom, the pitch offset (radians,
  // added to the elevation) and the offset added to the current factor.
  float distanceFactor;
  float targetDistanceFactor;
  float zoom;
  float pitchOffset;
  float distanceOffset;
  // Stores the zoom only when it moves by at least 0.0001, so that tiny
  // eases do not restart the camera's own zoom blend.
  void SetZoom(float value);
  void ResetZoom() { zoom = 0.0f; }
  // The view the camera would have looking at the point from its current
  // angles at the distance factor. Returns out.
  Mat44* BuildViewMatrix(Mat44* out, const Vec4* point, float factor) const;
  // The camera's part of a save image, 200 bytes little-endian: look-at
  // point, a reserved vector, mode, distance, direction, elevation, field
  // of view, near, far, distance factor, height raise, forced type and the
  // two node names. What the camera does not keep yet goes out as its
  // default; StartMap takes back what it keeps.
  void StoreSave(uint8_t* out) const;
  void StartMap(const uint8_t* record);
};
