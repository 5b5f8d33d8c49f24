// The one camera of the field: its placement (polar about the look-at
// point: distance, direction, elevation; z up), the preset records and
// transitions between them, the resets, the saved-camera record and the
// camera's 200-byte part of a save image.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

class CCharMgr;
struct ModelNode;
class GameMain;

// The camera's shared defaults.
constexpr float kCameraDefaultDistance = 14.0f;
constexpr float kCameraDefaultElevation = 0.40492f;
constexpr float kCameraDefaultFov = 0.69813f;
constexpr float kCameraDefaultNear = 0.9f;
constexpr float kCameraDefaultFar = 600.0f;
constexpr float kCameraLookAtHeight = 1.0f;
constexpr int32_t kCameraHistory = 60;
constexpr uint32_t kCameraRecordBytes = 200;
constexpr uint32_t kCameraSaveNameBytes = 64;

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

// The camera as it was when a special mode began, which the special camera
// hands over from, and the screen box's push offset.
struct PreSCam {
  Vec4 eye;
  Vec4 target;
  float fov;
  float factor;
  float remaining;  // transition ticks left
  int32_t length;   // transition length in ticks
  uint32_t valid;   // 1 once the special camera has run
  Vec4 push;
};

constexpr int32_t kCameraBlocks = 5;
constexpr int32_t kCameraViewProjection = 2;
constexpr int32_t kCameraTopDownProjection = 3;
constexpr int32_t kCameraTopDownView = 4;

struct CameraSystem {
  // One placement: distance, direction, elevation, field of view, near and
  // far; the two camera nodes (eye node A, its ".Target" node B; null none);
  // the look-at height offset carried through transitions and the node
  // camera's height value (normally height + 1.0).
  struct PresetRecord {
    float distance;
    float direction;
    float elevation;
    float fov;
    float nearZ;
    float farZ;
    ModelNode* nodeA;
    ModelNode* nodeB;
    float height;
    float nodeHeight;
  };
  // What the SaveCamera and RestoreCamera commands keep.
  struct SavedCameraRecord {
    PresetRecord preset;
    Vec4 eye;
    Vec4 lookAt;
  };

  // Block 0 the projection, 1 the view, 2 the view-projection (model
  // drawing receives all three); 3 and 4 the top-down projection and view
  // the minimap and the map's third model are drawn with.
  Mat44 blocks[kCameraBlocks];
  Vec4 eye;          // of the last update (a special mode: the special eye)
  Vec4 aimPoint;     // before the impulse and the shake
  Vec4 targetPoint;  // the followed point raised, or a node camera's target
  Vec4 stickLead;
  Vec4 extraLead;  // decays by 0.815 a tick; nothing sets it
  Vec4 partnerLead;
  Vec4 partnerHistory[kCameraHistory];
  Vec4 stickLeadVelocity;
  Vec4 impulse;
  Vec4 impulseInput;
  Vec4 reservedVector;  // kept through a save unchanged
  // The shadow cascades: each one's light view, projection and texture
  // matrix (view x projection x atlas quarter; the shadow pass uploads them).
  Mat44 cascadeViews[4];
  Mat44 cascadeCameras[4];
  Mat44 shadowMatrices[4];
  // The look-at point of the last update (before the shake): the centre of
  // the characters' activity ranges.
  Vec4 lookAt;
  Vec4 publishedEye;
  Vec4 acceptedLookAt;  // the last one the camera areas let through
  PresetRecord current;
  PresetRecord from;
  PresetRecord to;
  float transitionElapsed;
  int32_t transitionFrames;
  int32_t transitionKind;  // 0 none; -1 and 1 linear; 2 cosine; 3 cut at half time
  float typeFovAdd;
  float typeDistanceAdd;
  float tiltViewScale;
  float tiltFovAdd;
  float tiltDistanceAdd;
  float tiltHeightAdd;
  float tiltOffset;
  // The player's camera tilt, -0.2 .. 0.3.
  float tilt;
  float tiltFactor;
  float aspect;
  // Divides the distance (1.0 normal; larger brings the eye closer); eases
  // to the target the leader's framing sets.
  float distanceFactor;
  float targetDistanceFactor;
  float fovScaleTarget;
  float fovScale;
  float heightRaise;
  float heightRaiseTarget;
  uint32_t heightRaiseEnable;
  float autoYaw;
  float autoYawTarget;
  // The near and far planes when a preset gives none.
  float defaultNear;
  float defaultFar;
  // The shadow range and the cascades' scale, sqrt(end / 200).
  float shadowStart = 16.0f;
  float shadowEnd = 200.0f;
  float shadowScale = 1.0f;
  float lightDistance = 400.0f;
  float roll;
  float cascadeWords[2][4];
  // Near bound, split distances, widened splits, far split and the
  // projected depth of each split (all-ones bit patterns until computed),
  // which the pixel stage of lit draws reads.
  float nearBound;
  float splits[3];
  float widenedSplits[3];
  float farSplit;
  float splitDepths[4];
  // What the camera follows: a point and the character it belongs to (the
  // leader); null none.
  const Vec4* followPoint;
  CCharMgr* followChar;
  // 0 follow with leads; 1 follow without; 2 fixed node camera; 3 rail
  // camera; 4 rail camera without leads; 5 follow with the follow point kept.
  int32_t mode;
  uint32_t reservedWord;
  float aimEaseTime;
  uint32_t leadLock;
  float quakeFrames;
  float quakeVertical;
  float quakeHorizontal;
  GameMain* owner;
  CCharMgr* partner;
  int32_t historyWrite;
  int32_t historyRead;
  float historyAccum;
  // A short zoom on a character: frames (at least 20; 0 idle), the target
  // scale and the height added to the owner's; played inside UpdateView.
  struct FovZoom {
    CCharMgr* owner;
    int32_t frames;
    float targetScale, height;
  } fovZoom;
  float zoomElapsed;
  float zoomScale;
  Vec4 zoomAim;
  int32_t specialMode;
  // A special (boss) mode's parameters and distance factor, and the camera it
  // hands over from (null outside a special mode).
  SpecialCameraBlock specialParams;
  float specialFactor;
  PreSCam* previousCamera;
  // -1 none, else the camera type 0, 1 or 2 that GetCameraMode answers.
  int8_t forcedType;
  // 1 while the eye is below the water surface under it.
  uint8_t underWater;
  // Set while the eye had to be lifted above the ground; a boss fight's
  // camera may clear it.
  uint8_t groundLatch;
  float heldStick[2];
  float heldWorld[2];
  float holdTime;
  // The stored value of FilterValue: the leader's framing zoom.
  float zoom;

  // Kept by the landed framing and map change: the framing's pitch and
  // distance offsets, the frames of the blend into a new framing, the two
  // words a map change clears, the resets counted for the map entry's
  // checks, the two scale words play sets back to 1.0, the clip planes the
  // HDR pass reads.
  float pitchOffset;
  float distanceOffset;
  float transitionTimer;
  int32_t transitionWords[2];
  int32_t observerResets;
  float scales[2];
  int32_t cullKind = 0;
  int32_t cullIndex = 0;

  // Every field to its default, then one update.
  void Init(GameMain* scene);
  // Places the camera for a newly entered or loaded map from a 200-byte
  // record; a node name that names no node of the map model leaves its slot
  // null.
  void StartMap(const uint8_t* record);
  // Fills the 200-byte record: look-at point, reserved vector, mode,
  // distance, direction, elevation, field of view, near, far (of the to
  // preset while a transition runs), distance factor, height raise, forced
  // type and the two node names (63 bytes at most, terminated).
  void StoreSave(uint8_t* out) const;
  // Leaves any special mode and restarts following.
  void ResetFollow();
  // Snaps the camera onto the party leader; keep 1 keeps its target.
  void ResetObserver(int32_t keep);
  void SetFollowPoint(const Vec4* point, CCharMgr* character);
  // Chooses a placement, directly or through a transition of frames ticks.
  // Negative distance, fov, frames or kind and a direction or elevation
  // below -9999 (distance and fov below 0, elevation below 0) are derived
  // from the two nodes when both are given.
  void SetPreset(int32_t kind, float distance, float direction, float elevation, float fov, int32_t frames,
                 ModelNode* nodeA, ModelNode* nodeB);
  void Save(SavedCameraRecord* record) const;
  void Restore(int32_t kind, int32_t frames, const SavedCameraRecord* record);
  void SetForcedType(int8_t type) { forcedType = type; }
  // After a cross-fade cut the held world direction replaces a stick that
  // keeps pointing the same way; 1 when it did.
  int32_t HoldInputDir(float* x, float* y);
  // Moves the aim point onto camera ground ("@CL_" areas) after a reset.
  void FindGroundUnderAim();
  // The node position at time t: its key track when it has keys, else its
  // stored position.
  static Vec4 NodePositionAt(ModelNode* node, float t);
  float GetRailTime(ModelNode* nodeA, ModelNode* nodeB);

  float GetYaw() const;
  float GetPitch() const;
  float GetDistance() const;
  float GetFOV() const;
  void GetEye(Vec4* out) const { *out = publishedEye; }
  void GetLookAt(Vec4* out) const { *out = lookAt; }
  Vec4* GetLookAtPtr() { return &lookAt; }
  // Target point, accepted look-at and look-at point := (x, y, z, 0).
  void SetTargetPoint(float x, float y, float z) {
    targetPoint = acceptedLookAt = lookAt = Vec4{x, y, z, 0.0f};
  }
  // Node A of the placement in force at the end of a running transition.
  ModelNode* GetFocusObject() const;
  Mat44* GetViewMatrix() { return &blocks[1]; }
  bool TransitionRunning() const {
    return transitionKind > 0 && transitionElapsed < static_cast<float>(transitionFrames);
  }

  // Enters special mode 1 to 3 (other modes are ignored). The same mode
  // again with keep 0 keeps its parameters and hand-over; otherwise the
  // parameters start from the defaults and the hand-over starts from the
  // camera as seen now. Without the "PreSCam" block the camera stays as it is.
  void SetSpecialMode(int32_t mode, int32_t keep, int32_t clear);
  // Copies the block, bounds p0, p1 and p8, wraps the yaw limits so that
  // p24 <= p25 spans the allowed arc, and lengthens the hand-over to p8.
  void SetSpecialParam(const SpecialCameraBlock* block);
  // Leaves the special mode and frees the previous camera.
  void ClearSpecialMode();
  void SetShadowBound(float start, float end);

  // The tick's update: leads, node and rail cameras, transitions, the
  // distance factor, wall turns and raises, the water band, then the view.
  // No-follow keeps the target point; reset snaps instead of easing.
  void Calc(uint32_t noFollow, int32_t reset);
  // The lead towards where the stick (-127 .. 127, y up) pushes.
  void UpdateStickLead(float x, float y, int32_t off);
  void ApplyTilt();
  // One step of a running transition; the look-at height offset to out.
  void ApplyPresetTransition(float* height);
  // Keeps the eye out of the band about the water surface under it.
  void ClampToWaterSurface();
  // Keeps the look-at point inside the "@CL_" areas and eases it; the eye
  // moves with it.
  void LimitLookAt(Vec4* eyeAt, Vec4* lookAtPoint);
  float GetViewFOV() const;
  // The matrices from eye, look-at and field of view; publishes both points.
  void UpdateView(const Vec4* eyeAt, const Vec4* lookAtPoint, float fov, int32_t reset);
  // A special (boss) mode's update.
  void CalcSpecial();
  // 588 on maps whose name holds "mp5201", 239 with "mp8101", else 400;
  // non-zero when a special name matched.
  int32_t SetMapLightDistance(const char* mapName);
  // The culling block's override word := value; the previous one.
  uint32_t SetCullOverride(uint32_t value);
  // The light views, crops and atlas placements of the shadow cascades.
  void SetupShadowCascades(int32_t count);
  // (distance cos e sin d, -distance cos e cos d, distance sin e).
  static Vec4 PolarOffset(float distance, float elevation, float direction);
  // Tilt += amount x 0.002 within -0.2 .. 0.3; with the detent a change that
  // passes 0.2 stops there.
  void AdjustTilt(float amount, int32_t detent);
  // The point through the view-projection; x, y and z divided by w when w
  // is above 0.001 and not 1.0 (w then 1.0). Returns out.
  Vec4* Project(Vec4* out, const Vec4* point) const;
  // The point projects inside the box where a character counts as seen:
  // x and y within +-1.2, depth -0.1 .. 1.1.
  bool InSight(const Vec4& point) const;
  // The top-down projection and view over the look-at point: higher and
  // wider (the screen's 480 x 272 aspect) while the big map (flag 434) is
  // open.
  void RefreshTopDownView();
  // The frustum the next model draws are culled against: kind 0 the view,
  // 1 the minimap, 2 a shadow cascade (index).
  void SetCullFrustum(int32_t kind, int32_t index);
  // Copies cascade n's view, projection and texture matrix into the scene's
  // alternate view.
  void SelectShadowView(int32_t cascade);

  // From a slider position 0 .. 2: -0.2 .. 0.2 over the first half, 0.2 ..
  // 0.3 over the second.
  void SetTilt(float slider);
  void ResetTilt();
  // Zooms onto the character for frames ticks (at least 20): in over the
  // first, out over the last 10.
  void ZoomFOV(CCharMgr* character, int32_t frames, float targetScale, float height) {
    fovZoom = {character, frames < 20 ? 20 : frames, targetScale, height};
    zoomElapsed = 0.0f;
  }
  // An earthquake: the view's aim shakes by the amplitudes for the frames;
  // a new one replaces a running one.
  void SetQuake(float vertical, float horizontal, int32_t frames) {
    quakeFrames = static_cast<float>(frames);
    quakeVertical = vertical;
    quakeHorizontal = horizontal;
  }
  // A dead band: the stored value moves only when v differs from it by at
  // least 0.0001. Returns the stored value.
  float FilterValue(float v);
  // The zoom idle at once (and the framing zoom 0).
  void ResetZoom();
  // The view the camera would have looking at the point from its current
  // angles with the distance divided by factor. Returns out.
  Mat44* BuildViewMatrix(Mat44* out, const Vec4* point, float factor) const;

 private:
  void ClearLeads();
  void PartnerLeadStep(int32_t reset);
  void AdvanceHistory();
  void NodeCameras(int32_t reset);
  void AutoYawStep(const Vec4& aim, Vec4* offset, int32_t reset);
  void HeightRaiseStep(Vec4* eyeAt, int32_t reset);
  void SettleSequence();
  void TakeLeader();
  void FreePreviousCamera();
  void DeriveTilt();
  // The zoom's tick inside UpdateView: moves eye and look-at onto the zoom
  // aim while a zoom runs.
  void ZoomStep(Vec4* eyeAt, Vec4* lookAtPoint, int32_t reset);
  void ScreenBoxPush(PreSCam* pc, const Vec4& eyeAt, const Vec4& target, float fov);
};

// The camera frames the party at its own size: the world scale is the
// party's scale (1.0, eased down to 0.3 while the shrinking item holds; 1.0
// without a scene), and the shrink's progress (0 to 10) pulls the tilt terms.
float CameraWorldScale(const GameMain* scene);
float CameraShrinkProgress(const GameMain* scene);
