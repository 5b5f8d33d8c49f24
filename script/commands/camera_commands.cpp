// Camera commands: the camera moved, turned, zoomed and rolled over a
// number of ticks with an easing, single placement values, node cameras of
// the map model, the saved camera, the shake, the clip planes, the shadow
// range and the resets onto the party leader.
#include <cmath>
#include <cstdio>

#include "actor/move_common.h"
#include "field/camera_system.h"
#include "field/map_screen.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "render/sprite_math.h"
#include "script/commands/char_command_rules.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"

namespace {


// The one record SaveCamera fills and RestoreCamera reads.
CameraSystem::SavedCameraRecord savedCamera{};

// Gives the camera only when both the game and its scene exist. Each caller tests for null, so a
// command run without them changes nothing and the script is not held up.
CameraSystem* Camera() {
  GameMain* scene = GetGameMain();
  return GetGame() != nullptr && scene != nullptr ? &scene->camera : nullptr;
}

// Leaves out z, which the elevation formulas set against this length: (3, 4, 12) gives 5.
float HorizontalLength(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Kind 2 a half cosine, kind 4 a quarter sine, any other linear.
float Ease(int32_t kind, float r) {
  // Slow at both ends: r = 0.25 gives about 0.146, 0.5 gives 0.5, and 1 gives 1.
  if (kind == 2) return (1.0f - std::cos(kPi * r)) / 2.0f;
  // Fast at first and slow at the end: r = 0.5 already gives about 0.707.
  if (kind == 4) return std::sin(r * kPi / 2.0f);
  return r;
}

// Into [-pi, pi).
float WrapDifference(float d) {
  // std::remainder would turn an infinite or NaN difference into NaN. Zero means no turn, so a bad
  // end angle leaves the value at its start until the last tick applies the end as it is.
  if (!std::isfinite(d)) return 0.0f;
  // The quotient is rounded to the nearest whole number, so 3.5 becomes 3.5 - 6.283 = -2.783, the
  // shorter way round.
  d = std::remainder(d, kTwoPi);
  // The remainder of an exact half turn can come out with either sign; folding +pi onto -pi makes
  // it turn the same way each time.
  return d >= kPi ? d - kTwoPi : d;
}

// The placement that looks along v (eye minus look-at).
void LookAlong(CameraSystem& cam, const Vec4& v, bool withDistance) {
  // MoveCamera passes true because its point also decides the distance. MoveCameraAt has already
  // set the distance and passes false, so the length of v does not replace it.
  if (withDistance) cam.current.distance = v.Length3();
  // SwitchToNodeCamera uses the same two angle formulas for its preset, so a change to either
  // convention has to be made in both places.
  cam.current.elevation = CalcAngle2D(v.z, HorizontalLength(v));
  cam.current.direction = kPi - CalcAngle2D(v.x, v.y);
}

// The animated commands' shared steps over a value of up to three floats:
// the end value at once when the frames have run out, the start value kept
// in the scratch words on the first tick, else start + (end - start) x q.
struct Animation {
  // At most 3, the size of Animate's buffers; each float also takes one scratch word, counted from
  // word 0.
  int32_t count;      // floats in the value
  bool wrap;          // the difference is an angle taken the short way
  int32_t easeKind;   // the kind that picks q
  // Borrowed from the calling handler, which builds it again from the arguments on every tick; it
  // has to live only until Animate returns.
  const float* end;
};

// Entered once per tick for the same statement, with the elapsed time choosing the path: store the
// start, apply a value in between, or apply the end and finish. The read and apply callbacks are
// all that differs between points, angles and plain numbers. Each value in between is computed
// from the stored start and not from the last tick's camera, so rounding does not build up.
template <class Read, class Apply>
const uint8_t* Animate(const Animation& a, int32_t frames, const uint8_t* next, int32_t* advance,
                       StatementContext* context, Read read, Apply apply) {
  CameraSystem* cam = Camera();
  // Finishes instead of holding, since a held statement would keep the script waiting for a camera
  // that is not there.
  if (cam == nullptr) return CommandFinished(next, advance, context);
  const float e = context->elapsed;
  // Tested before the first-tick case, so a frame count of zero or less applies the end at once
  // and the division below never sees zero. With 30 frames, tick 29 still interpolates and tick 30
  // writes the exact end.
  if (static_cast<float>(frames) - e <= 0.0f) {
    apply(*cam, a.end);
    return CommandFinished(next, advance, context);
  }
  // This tick only stores the start and applies nothing. The later ticks depend on the scratch
  // words staying untouched while the statement holds.
  if (e == 0.0f) {
    float start[3] = {};
    read(*cam, start);
    for (int32_t i = 0; i < a.count; ++i) SetScratchFloat(context, static_cast<size_t>(i), start[i]);
    return CommandHolds(next, advance);
  }
  // The ratio lies between 0 and 1 here: 5 of 20 frames gives 0.25, which stays 0.25 when linear
  // and becomes about 0.146 for kind 2.
  const float q = Ease(a.easeKind, e / static_cast<float>(frames));
  float value[3] = {};
  for (int32_t i = 0; i < a.count; ++i) {
    const float start = ScratchFloat(context, static_cast<size_t>(i));
    // With wrap, going from 3.0 to -3.0 gives d = 0.283 instead of -6.0. The value then passes pi
    // on its way to 3.283, and the last tick writes -3.0, the same heading one full turn lower.
    const float d = a.wrap ? WrapDifference(a.end[i] - start) : a.end[i] - start;
    value[i] = start + d * q;
  }
  apply(*cam, value);
  return CommandHolds(next, advance);
}

// A one-float animation of kind, value and frames in arguments 0, 1 and 2.
template <class Read, class Apply>
const uint8_t* AnimateScalar(ScriptArg* args, float end, bool wrap, const uint8_t* next, int32_t* advance,
                             StatementContext* context, Read read, Apply apply) {
  // The address of the by-value parameter is good enough here, because Animate is done with it
  // before this function returns. The caller has already converted end to the unit the camera
  // field uses.
  const Animation a{1, wrap, GetArgInt(args[0].value), &end};
  return Animate(
      a, GetArgInt(args[2].value), next, advance, context, [&](CameraSystem& cam, float* out) { out[0] = read(cam); },
      [&](CameraSystem& cam, const float* v) { apply(cam, v[0]); });
}

// Interpolates the look-at point. Even kinds move only that point and leave distance and angles
// alone, while odd kinds also work out the angles again on each applied tick.
const uint8_t* MoveCameraAtHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  const int32_t kind = GetArgInt(args[0].value);
  const float end[3] = {GetArgFloat(args[1].value), GetArgFloat(args[2].value), GetArgFloat(args[3].value)};
  // Kinds 2 and 3 ease on the cosine, 4 and 5 on the sine; bit 0 keeps the eye.
  const int32_t ease = kind == 2 || kind == 3 ? 2 : kind == 4 || kind == 5 ? 4 : 1;
  // So kind 1 is linear with the eye kept, kind 3 pairs the cosine with it and kind 5 the sine; 0,
  // 2 and 4 are the same curves without it.
  const bool keepEye = (kind & 1) != 0;
  // The mapped ease goes in, not the raw kind, because Ease would treat 3 and 5 as linear.
  const Animation a{3, false, ease, end};
  return Animate(
      a, GetArgInt(args[4].value), next, advance, context,
      [](CameraSystem& cam, float* out) {
        Vec4 at;
        cam.GetLookAt(&at);
        out[0] = at.x;
        out[1] = at.y;
        out[2] = at.z;
      },
      [keepEye](CameraSystem& cam, const float* p) {
        if (keepEye) {
          Vec4 eye;
          cam.GetEye(&eye);
          // Eye minus the new look-at point, the direction LookAlong expects; swapping the
          // operands would turn the camera round.
          const Vec4 v{eye.x - p[0], eye.y - p[1], eye.z - p[2], 0.0f};
          // Writes the distance the camera reports into the placement, so the length of v affects
          // only the angles.
          cam.current.distance = cam.GetDistance();
          LookAlong(cam, v, false);
        }
        cam.SetTargetPoint(p[0], p[1], p[2]);
      });
}

// Interpolates an eye position and turns each step into distance, elevation and direction about
// the look-at point. That point is read again on each applied tick, so the placement follows a
// target that moves meanwhile. The kind goes to Ease unmapped, so 2 and 4 alone are eased here.
const uint8_t* MoveCameraHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  const float end[3] = {GetArgFloat(args[1].value), GetArgFloat(args[2].value), GetArgFloat(args[3].value)};
  const Animation a{3, false, GetArgInt(args[0].value), end};
  return Animate(
      a, GetArgInt(args[4].value), next, advance, context,
      [](CameraSystem& cam, float* out) {
        Vec4 at, eye;
        cam.GetLookAt(&at);
        cam.GetEye(&eye);
        Vec4 u{eye.x - at.x, eye.y - at.y, eye.z - at.z, 0.0f};
        u.Normalize3();
        const float d = cam.GetDistance();
        // The start is rebuilt at the reported distance along the line of sight instead of taken
        // from the eye itself. With the look-at at the origin, the eye at (0, 6, 8) and a distance
        // of 5, it is (0, 3, 4).
        out[0] = at.x + u.x * d;
        out[1] = at.y + u.y * d;
        out[2] = at.z + u.z * d;
      },
      [](CameraSystem& cam, const float* p) {
        Vec4 at;
        cam.GetLookAt(&at);
        LookAlong(cam, Vec4{p[0] - at.x, p[1] - at.y, p[2] - at.z, 0.0f}, true);
      });
}

// Takes the short way round: from 170 to -170 degrees the camera turns 20 degrees through 180, not
// 340 back.
const uint8_t* RotateCameraHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  return AnimateScalar(
      args, GetArgFloat(args[1].value) * kScriptDegrees, true, next, advance, context,
      [](CameraSystem& cam) { return cam.GetYaw(); }, [](CameraSystem& cam, float v) { cam.current.direction = v; });
}

// The factor is a plain number, so it is neither converted nor wrapped, and the placement's own
// distance stays as it is.
const uint8_t* ChangeCameraZoomHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                       ScriptArg* args, CArrangeBase*) {
  return AnimateScalar(
      args, GetArgFloat(args[1].value), false, next, advance, context,
      [](CameraSystem& cam) { return cam.distanceFactor; }, [](CameraSystem& cam, float v) { cam.distanceFactor = v; });
}

const uint8_t* ChangeCameraPersHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                       ScriptArg* args, CArrangeBase*) {
  return AnimateScalar(
      args, GetArgFloat(args[1].value) * kScriptDegrees, false, next, advance, context,
      [](CameraSystem& cam) { return cam.GetFOV(); }, [](CameraSystem& cam, float v) { cam.current.fov = v; });
}

// Not wrapped, unlike direction and roll: from 10 to 350 degrees it sweeps the whole 340.
const uint8_t* ChangeCameraElevationHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                            StatementContext* context, ScriptArg* args, CArrangeBase*) {
  return AnimateScalar(
      args, GetArgFloat(args[1].value) * kScriptDegrees, false, next, advance, context,
      [](CameraSystem& cam) { return cam.GetPitch(); }, [](CameraSystem& cam, float v) { cam.current.elevation = v; });
}

const uint8_t* ChangeCameraDistanceHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                           StatementContext* context, ScriptArg* args, CArrangeBase*) {
  return AnimateScalar(
      args, GetArgFloat(args[1].value), false, next, advance, context,
      [](CameraSystem& cam) { return cam.GetDistance(); }, [](CameraSystem& cam, float v) { cam.current.distance = v; });
}

// Because the short way is taken, a roll from 0 to 360 degrees shows no turn: the difference wraps
// to nearly 0, and the last tick stores about 6.283.
const uint8_t* RollCameraHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  return AnimateScalar(
      args, GetArgFloat(args[1].value) * kScriptDegrees, true, next, advance, context,
      [](CameraSystem& cam) { return cam.roll; }, [](CameraSystem& cam, float v) { cam.roll = v; });
}

const uint8_t* SaveCameraHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg*, CArrangeBase*) {
  // There is a single record for all scripts, so a second save replaces the first.
  if (CameraSystem* cam = Camera()) cam->Save(&savedCamera);
  return CommandFinished(next, advance, context);
}

const uint8_t* RestoreCameraHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  const int32_t kind = GetArgInt(args[0].value);
  // Kinds 2 and 3 both become 2 and every other kind, 4 and 5 included, becomes 0. The command
  // does not hold, so the script runs on straight after the call.
  if (CameraSystem* cam = Camera()) cam->Restore(kind == 2 || kind == 3 ? 2 : 0, GetArgInt(args[1].value), &savedCamera);
  return CommandFinished(next, advance, context);
}

const uint8_t* SetCameraModeHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  if (CameraSystem* cam = Camera()) cam->mode = GetArgInt(args[0].value);
  return CommandFinished(next, advance, context);
}

// The first argument (a near plane) is not used: near is always 0.5.
const uint8_t* SetCameraZPlaneHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                      ScriptArg* args, CArrangeBase*) {
  if (CameraSystem* cam = Camera()) {
    cam->current.nearZ = 0.5f;
    // Set at once, without easing; ResetCameraZPlane and ResetPresetCamera put the default back.
    cam->current.farZ = GetArgFloat(args[1].value);
  }
  return CommandFinished(next, advance, context);
}

const uint8_t* ResetCameraZPlaneHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                        ScriptArg*, CArrangeBase*) {
  if (CameraSystem* cam = Camera()) {
    cam->current.nearZ = 0.5f;
    cam->current.farZ = cam->defaultFar;
  }
  return CommandFinished(next, advance, context);
}

// A node camera of the current map model: node A by name ("@..." the first
// whose name starts so), node B its ".Target" partner under A's full name.
void SwitchToNodeCamera(const char* name, bool immediate) {
  CameraSystem* cam = Camera();
  GameMain* scene = GetGameMain();
  // This covers the scene as well, since Camera() is null whenever the scene is.
  if (cam == nullptr) return;
  ModelNode* root = scene->mapRecord.models[0];
  // A missing map model and a missing node both end up as null and take the same fallback.
  ModelNode* a = root != nullptr ? FindModelNode(root, name, 0) : nullptr;
  if (a == nullptr) {
    cam->SetPreset(-1, 0.0f, 0.0f, kCameraDefaultElevation, 0.0f, 0, nullptr, nullptr);
    return;
  }
  // Room for the whole name field plus the seven characters of ".Target" and the terminator, so
  // even the longest name is not cut.
  char targetName[sizeof a->m_name + 8];
  std::snprintf(targetName, sizeof targetName, "%s.Target", a->m_name);
  ModelNode* b = FindModelNode(root, targetName, 0);
  // Without its partner node the camera stays as it was, whereas a missing node A sets preset -1.
  if (b == nullptr) return;
  Vec4 pa, pb;
  a->m_world.GetTranslation(pa);
  b->m_world.GetTranslation(pb);
  // Node A stands for the eye and B for the look-at point, the same order LookAlong takes.
  const Vec4 d{pa.x - pb.x, pa.y - pb.y, pa.z - pb.z, 0.0f};
  const uint8_t flags = a->m_camparam[0];
  // The lowest of the three bits wins: flags 0x18 give kind 4, and flags with none of them give
  // kind 1.
  const int32_t kind = (flags & 0x4) != 0 ? 2 : (flags & 0x8) != 0 ? 4 : (flags & 0x10) != 0 ? 3 : 1;
  // The node's second parameter is in degrees and becomes radians. Its third is passed on unless
  // the switch is immediate, which passes 0 instead.
  cam->SetPreset(kind, d.Length3(), kPi - CalcAngle2D(d.x, d.y), CalcAngle2D(d.z, HorizontalLength(d)),
                 static_cast<float>(a->m_camparam[1]) * kScriptDegrees, immediate ? 0 : a->m_camparam[2], a, b);
}

const uint8_t* ChangeCameraHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                   ScriptArg* args, CArrangeBase*) {
  SwitchToNodeCamera(args[0].text, false);
  return CommandFinished(next, advance, context);
}

const uint8_t* ForceChangeCameraHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                        ScriptArg* args, CArrangeBase*) {
  SwitchToNodeCamera(args[0].text, true);
  return CommandFinished(next, advance, context);
}

const uint8_t* EarthQuakeHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                 ScriptArg* args, CArrangeBase*) {
  if (CameraSystem* cam = Camera())
    cam->SetQuake(GetArgFloat(args[0].value), GetArgFloat(args[1].value), GetArgInt(args[2].value));
  return CommandFinished(next, advance, context);
}

// The script stops for the rest of the tick after the snap.
const uint8_t* ResetCameraObserverHandler(const uint8_t* next, int32_t* advance, ScriptFunc*,
                                          StatementContext* context, ScriptArg* args, CArrangeBase*) {
  if (CameraSystem* cam = Camera()) cam->ResetObserver(GetArgInt(args[0].value));
  return CommandDone(next, advance, context, 0);
}

// The planes and forcedType are written after ClearSpecialMode, so these values stand whatever
// that call does to them.
const uint8_t* ResetPresetCameraHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                        ScriptArg*, CArrangeBase*) {
  if (CameraSystem* cam = Camera()) {
    cam->ClearSpecialMode();
    cam->current.farZ = cam->defaultFar;
    cam->current.nearZ = 0.5f;
    cam->forcedType = -1;
  }
  return CommandFinished(next, advance, context);
}

const uint8_t* SetMapViewPosHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                    ScriptArg* args, CArrangeBase*) {
  GameMain* scene = GetGameMain();
  // The window kind has to be checked before the cast below, because the pointer alone does not
  // tell which state it refers to.
  if (scene != nullptr && scene->window != nullptr && scene->windowKind == kWindowKindMapScreen) {
    auto* screen = static_cast<MapScreenState*>(scene->window);
    // In any other mode the command is ignored, yet it still finishes.
    if (screen->mode == 1)
      SetMapCursorToWorld(screen, static_cast<float>(GetArgInt(args[0].value)),
                          static_cast<float>(GetArgInt(args[1].value)));
  }
  return CommandFinished(next, advance, context);
}

const uint8_t* SetShadowBoundHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                     ScriptArg* args, CArrangeBase*) {
  if (CameraSystem* cam = Camera()) cam->SetShadowBound(GetArgFloat(args[0].value), GetArgFloat(args[1].value));
  return CommandFinished(next, advance, context);
}

const uint8_t* ResetShadowBoundHandler(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                                       ScriptArg*, CArrangeBase*) {
  if (CameraSystem* cam = Camera()) {
    // GetGameMain() cannot be null here, because Camera() has just succeeded. The range comes from
    // the map record, so it undoes whatever SetShadowBound last set.
    const MapRecord& map = GetGameMain()->mapRecord;
    cam->SetShadowBound(map.shadowStart, map.shadowEnd);
  }
  return CommandFinished(next, advance, context);
}

}  // namespace

// The handlers are local to this file and reach the interpreter only through this table, so a new
// command needs a row here as well as its function.
void InstallCameraCommands(ScriptCommandHandler* table) {
  const struct {
    uint16_t opcode;
    ScriptCommandHandler handler;
  } entries[] = {
      {kEvMoveCameraAt, &MoveCameraAtHandler},
      {kEvRotateCamera, &RotateCameraHandler},
      {kEvChangeCameraZoom, &ChangeCameraZoomHandler},
      {kEvChangeCameraPers, &ChangeCameraPersHandler},
      {kEvChangeCameraElevation, &ChangeCameraElevationHandler},
      {kEvChangeCameraDistance, &ChangeCameraDistanceHandler},
      {kEvMoveCamera, &MoveCameraHandler},
      {kEvSaveCamera, &SaveCameraHandler},
      {kEvRestoreCamera, &RestoreCameraHandler},
      {kEvSetCameraMode, &SetCameraModeHandler},
      {kEvSetCameraZPlane, &SetCameraZPlaneHandler},
      {kEvResetCameraZPlane, &ResetCameraZPlaneHandler},
      {kEvChangeCamera, &ChangeCameraHandler},
      {kEvEarthQuake, &EarthQuakeHandler},
      {kEvResetCameraObserver, &ResetCameraObserverHandler},
      {kEvResetPresetCamera, &ResetPresetCameraHandler},
      {kEvForceChangeCamera, &ForceChangeCameraHandler},
      {kEvRollCamera, &RollCameraHandler},
      {kEvSetMapViewPos, &SetMapViewPosHandler},
      {kEvSetShadowBound, &SetShadowBoundHandler},
      {kEvResetShadowBound, &ResetShadowBoundHandler},
  };
  for (const auto& e : entries) InstallHandler(table, e.handler, {e.opcode});
}
