// The map screen's tick: touch drags, the back and decide requests, the pin,
// zoom, tilt, the cursor with its jumps and magnet, the warp tab's snapping,
// the camera, the landmarks and the candidates' touch rectangles.
#include <algorithm>
#include <cmath>

#include "core/math/matrix.h"
#include "core/table/item_table.h"
#include "field/map_explore.h"
#include "field/map_menu.h"
#include "field/map_screen.h"
#include "field/map_services.h"
#include "field/system_dialog.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/play_services.h"
#include "graphics/device/graphic_system.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/touch_gesture.h"
#include "input/touch_region.h"
#include "menu/camp_menu.h"
#include "render/sprite_math.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "ui/window_tick.h"

namespace {

constexpr float kZoomMin = 0.625f;
constexpr float kZoomMax = 3.0f;
// In radians, about 36 and 75 degrees.
constexpr float kTiltMin = 0.62832f;
constexpr float kTiltMax = 1.309f;
constexpr int32_t kBackSound = 1;
constexpr int32_t kChangeSound = 15;
constexpr int32_t kPinSound = 16;
// While this bit is set in the game's event state, the window parts are hidden and the tick skips
// its input.
constexpr uint32_t kNoInterfaceBit = 0x400;
// Param bits of an item point: its first and second item are known.
constexpr uint32_t kItemSlotBits[2] = {1u << 24, 1u << 25};

float Step() { return static_cast<float>(GetFrameStep()); }

void Sound(GameMain* scene, int32_t id) {
  if (scene->game != nullptr) scene->game->soundTable.PlaySEOrVoice(id, 100, 0, 0, 0, 1);
}

// Null without a game or its global data; the tick then treats the touch as idle.
TouchGesture* Gesture(GameMain* scene) {
  return scene->game != nullptr && scene->game->global != nullptr ? &scene->game->global->gesture : nullptr;
}

// Counts key repeats too, so a held direction key keeps jumping from candidate to candidate.
bool Pressed(const char* action) { return IsActionTrigger(action, 0) || IsActionRepeat(action, 0); }

// A candidate in image pixels.
struct Candidate {
  int32_t id;
  float x, y;
};
// Room for every marker, the pin and a full free list. Callers size their arrays with it, and the
// warp tab's 46 candidates at most come from the same function.
constexpr int32_t kMaxCandidates = kMapMarkerCount + 1 + kMapMarkerCount;

bool PinMarks(const MapScreenState* s, const GameMain* scene) {
  // The selection is the pin itself or the marker the pin was set on. The test for 0 matters
  // because a pin on open ground has index -1, the same value as an empty selection.
  return (s->pinPresent != 0 && s->selected == kMapScreenPin) ||
         (scene->mapPinIndex >= 0 && scene->mapPinIndex == s->selected);
}

// The map tab's markers on the map (key 0), the pin and the free list; or the
// warp tab's chosen points and the portal.
int32_t Candidates(const MapScreenState* s, const GameMain* scene, Candidate* out) {
  // Reads the scene's markers, so the callers hold the marker lock.
  int32_t n = 0;
  if (s->mode == 0) {
    for (int32_t i = 0; i < kMapMarkerCount; ++i) {
      const MapMarker& m = scene->mapMarkers[i];
      // World-position markers come in through the free list below; those gathered in a group are
      // no candidates of their own.
      if (m.kind > 0 && m.id == 0) out[n++] = {i, static_cast<float>(m.x), static_cast<float>(m.y)};
    }
    if (s->pinPresent != 0)
      out[n++] = {kMapScreenPin, static_cast<float>(s->pinPos[0]), static_cast<float>(s->pinPos[1])};
    for (int32_t i = 0; i < s->freeMarkerCount && n < kMaxCandidates; ++i) {
      const FreeMapMarker& f = s->freeMarkers[i];
      out[n++] = {f.index, static_cast<float>(f.x), static_cast<float>(f.y)};
    }
    return n;
  }
  for (int32_t i = 0; i < kWarpPointCount; ++i) {
    const WarpPointRecord& r = s->warpPoints[i];
    // A destination needs both its unlocked word and an arrangement path.
    if (r.unlocked != 0 && r.arrangementPath[0] != '\0')
      out[n++] = {i, static_cast<float>(r.mapX), static_cast<float>(r.mapY)};
  }
  if (scene->portal.mapName[0] != '\0')
    out[n++] = {kMapScreenPortal, static_cast<float>(s->portalPos[0]), static_cast<float>(s->portalPos[1])};
  return n;
}

// The candidate's image position; false for a world-position marker that is
// not in the free list.
bool CandidatePos(const MapScreenState* s, const GameMain* scene, int32_t id, float* x, float* y) {
  if (s->mode != 0) {
    if (id == kMapScreenPortal) {
      *x = static_cast<float>(s->portalPos[0]);
      *y = static_cast<float>(s->portalPos[1]);
      return true;
    }
    if (id < 0 || id >= kWarpPointCount) return false;
    *x = s->warpPoints[id].mapX;
    *y = s->warpPoints[id].mapY;
    return true;
  }
  if (id == kMapScreenPin) {
    *x = static_cast<float>(s->pinPos[0]);
    *y = static_cast<float>(s->pinPos[1]);
    return true;
  }
  if (id < 0 || id >= kMapMarkerCount) return false;
  const MapMarker& m = scene->mapMarkers[id];
  if (m.id == 0) {
    *x = static_cast<float>(m.x);
    *y = static_cast<float>(m.y);
    return true;
  }
  // A marker that belongs to a group is not found here, so it has no position of its own.
  for (int32_t i = 0; i < s->freeMarkerCount; ++i) {
    if (s->freeMarkers[i].index != id) continue;
    *x = static_cast<float>(s->freeMarkers[i].x);
    *y = static_cast<float>(s->freeMarkers[i].y);
    return true;
  }
  return false;
}

// The touched point (960 x 540 units) on the map plane.
void TouchToPlane(MapScreenState* s, float tx, float ty) {
  // Carries the touch back through the inverse camera at depth 0 and depth 1, and cuts the line
  // between the two points with the plane z = 0.
  Mat44 viewProj;
  s->view.Mul(viewProj, s->projection);
  Mat44 inverse;
  MatInverse(inverse, viewProj);
  // Screen units become -1..1 with y upwards: the touch 480, 270 gives 0, 0 and the touch 0, 0
  // gives -1, 1.
  const float nx = tx / 960.0f * 2.0f - 1.0f;
  const float ny = 1.0f - ty / 540.0f * 2.0f;
  Vec4 a, b;
  Vec3TransformCoord(a, Vec4{nx, ny, 0.0f, 1.0f}, inverse);
  Vec3TransformCoord(b, Vec4{nx, ny, 1.0f, 1.0f}, inverse);
  // A line parallel to the map has no crossing, and the cross-hair keeps its place.
  if (std::fabs(b.z - a.z) < 1e-6f) return;
  // With a.z = -300 and b.z = 100, t is 300 / 400 = 0.75, three quarters of the way from a to b.
  const float t = -a.z / (b.z - a.z);
  s->crossHair[0] = a.x + (b.x - a.x) * t;
  s->crossHair[1] = a.y + (b.y - a.y) * t;
}

// The scene holds the pin as a world position and the screen holds it in image pixels; both are
// written here so that they agree. The index is the marker under the pin, or -1 for open ground.
void SetPin(MapScreenState* s, GameMain* scene, int32_t x, int32_t y, int32_t index) {
  scene->mapPinIndex = index;
  WorldMapToWorld(x, y, &scene->mapPinPos[0], &scene->mapPinPos[1]);
  s->pinPos[0] = x;
  s->pinPos[1] = y;
  s->pinPresent = 1;
}

// "Enter" on the map tab: removes the pin under the selection, else sets it
// on the selected marker or on the cross-hair.
void DecideOnMap(MapScreenState* s, GameMain* scene) {
  if (PinMarks(s, scene)) {
    s->pinPresent = 0;
    scene->mapPinIndex = GameMain::kNoMapPin;
    // The pin is no longer a candidate, so a selection on it must go. A selected marker stays
    // selected when its pin is removed.
    if (s->selected == kMapScreenPin) s->selected = s->snapped = -1;
    Sound(scene, kBackSound);
    return;
  }
  if (s->selected >= 0 && s->selected < kMapMarkerCount) {
    const MapMarker& m = scene->mapMarkers[s->selected];
    int32_t x = m.x, y = m.y;
    if (m.id != 0) WorldToMapPos(m.value1, m.value2, &x, &y, 1);
    SetPin(s, scene, x, y, s->selected);
  } else {
    // Takes off the border and rounds to the nearest pixel: 116.7 - 16 + 0.5 = 101.2 becomes 101.
    SetPin(s, scene, static_cast<int32_t>(s->crossHair[0] - 16.0f + 0.5f),
           static_cast<int32_t>(s->crossHair[1] - 16.0f + 0.5f), -1);
    // Selecting the new pin makes the next Enter remove it again.
    s->selected = s->snapped = kMapScreenPin;
  }
  Sound(scene, kPinSound);
}

// Applies zoom or tilt, then the left stick, and leaves the direction keys and the snapping to
// MoveMapCursor, which thus measures from the moved cursor.
void SticksZoomTilt(MapScreenState* s, GameMain* scene, float step) {
  float zoomInput = MenuZoomAxis();
  // The wheel serves when the zoom axis rests; a reading of 120 gives an input of 3.
  if (std::fabs(zoomInput) < 0.001f) zoomInput = static_cast<float>(GetMouseWheel()) / 120.0f * 3.0f;
  const float rx = GetRightStickX(0);
  // Only a turned axis takes the decision away: at rest a decided
  // destination stays for the warp step.
  CKrQuiMapMatWnd* panel = s->window != nullptr ? s->window->matWnd : nullptr;
  CKrQuiMapMatList* list = panel != nullptr && panel->IsVisible() != 0 ? panel->matList : nullptr;
  // The stronger input wins, so a slanted stick does not zoom and tilt at once.
  if (std::fabs(zoomInput) > std::fabs(rx)) {
    // A shown list that scrolls takes the zoom axis.
    if (list != nullptr && list->IsListScrollable()) {
      list->AddMatListScroll(zoomInput * 20.0f);
    } else {
      s->zoom = std::clamp(s->zoom + step * zoomInput * 0.05f, kZoomMin, kZoomMax);
      s->decided = -1;
    }
  } else if (rx != 0.0f) {
    s->tilt = std::clamp(s->tilt - step * rx * 0.025f, kTiltMin, kTiltMax);
    s->decided = -1;
  }
  float speed = 1.0f;
  if (IsActionHeld("Information1", 0))
    speed = 0.65f;
  else if (IsActionHeld("Information2", 0))
    speed = 0.3f;
  const float ax = std::clamp(GetLeftStickX(0), -1.0f, 1.0f);
  const float ay = std::clamp(GetLeftStickY(0), -1.0f, 1.0f);
  if (std::fabs(ax) > 0.01f || std::fabs(ay) > 0.01f) {
    // Dividing by the zoom keeps the speed on the display about even: a full stick with step 1
    // moves 11 units at zoom 1 and 5.5 at zoom 2.
    s->cursor[0] += step * speed * ax * 11.0f / s->zoom;
    s->cursor[1] += step * speed * ay * 11.0f / s->zoom;
    // Restarts the magnet's delay, so it does not pull against the stick.
    s->magnetTimer = 0.0f;
  }
  MoveMapCursor(s, scene);
}

// Replaces the candidate found by MoveMapCursor with a stricter test, in map pixels whatever the
// zoom. The cursor is not moved, and with nothing close enough the snap is cleared.
void WarpSnap(MapScreenState* s, const GameMain* scene) {
  int32_t best = -1;
  // A squared distance, so the reach is under 4 pixels: offsets 3 and 2 give 13 and snap, offsets
  // 4 and 0 give 16 and do not.
  int32_t bestDist = 16;
  const float cx = s->cursor[0] - 16.0f;
  const float cy = s->cursor[1] - 16.0f;
  auto dist = [&](float x, float y) {
    const int32_t dx = static_cast<int32_t>(std::lround(x - cx));
    const int32_t dy = static_cast<int32_t>(std::lround(y - cy));
    return dx * dx + dy * dy;
  };
  for (int32_t i = 0; i < kWarpPointCount; ++i) {
    const WarpPointRecord& r = s->warpPoints[i];
    if (r.unlocked == 0 || r.arrangementPath[0] == '\0') continue;
    const int32_t d = dist(r.mapX, r.mapY);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  if (scene->portal.mapName[0] != '\0' &&
      dist(static_cast<float>(s->portalPos[0]), static_cast<float>(s->portalPos[1])) < bestDist)
    best = kMapScreenPortal;
  s->snapped = best;
}

void Camera(MapScreenState* s, float step) {
  // The camera trails the cursor by closing 0.3 of the gap per step: with a gap of 100 and step 1
  // it moves 30.
  s->centre[0] += step * 0.3f * (s->cursor[0] - s->centre[0]);
  s->centre[1] += step * 0.3f * (s->cursor[1] - s->centre[1]);
  const Vec4 at{s->centre[0], s->centre[1], 0.0f, 1.0f};
  // The eye's distance from the map: 300 at zoom 1, 100 at zoom 3.
  const float h = 300.0f / s->zoom;
  // (0, h, 0) turned about the x axis by the tilt: the map faces the viewer
  // on its -z side, where the standing icons lean.
  const Vec4 eye{at.x, at.y + h * std::cos(s->tilt), -h * std::sin(s->tilt), 1.0f};
  MatLookAt(s->view, eye, at, Vec4{0.0f, -1.0f, 0.0f, 1.0f}, 0.0f);
  // At least 1, so the aspect ratio below does not divide by zero.
  const float w = static_cast<float>(std::max(GetScreenWidth(), 1));
  const float hgt = static_cast<float>(std::max(GetScreenHeight(), 1));
  MakePerspective(&s->projection, 0.7854f, w / hgt, 10.0f, 3000.0f);
  // Transposing the view's rotation undoes it, which turns a quad to the camera. Row 1 is negated
  // because the view's up vector is -y, as map coordinates grow downwards.
  MatIdentity(s->billboard);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) s->billboard.m[r * 4 + c] = s->view.m[c * 4 + r] * (r == 1 ? -1.0f : 1.0f);
}

void Landmarks(MapScreenState* s, GameMain* scene) {
  // Landmark models exist for kinds above 42. Pixel positions get the 16 unit border added, and
  // world-position markers take theirs from the free list.
  for (int32_t i = 0; i < kMapMarkerCount; ++i) {
    const MapMarker& m = scene->mapMarkers[i];
    if (m.kind > 42 && m.id == 0)
      UpdateMarkerObject(s, i, static_cast<float>(m.x) + 16.0f, static_cast<float>(m.y) + 16.0f);
  }
  for (int32_t i = 0; i < s->freeMarkerCount; ++i) {
    const FreeMapMarker& f = s->freeMarkers[i];
    if (f.index >= 0 && f.index < kMapMarkerCount && scene->mapMarkers[f.index].kind > 42)
      UpdateMarkerObject(s, f.index, static_cast<float>(f.x) + 16.0f, static_cast<float>(f.y) + 16.0f);
  }
  if (s->pinPresent != 0)
    UpdateMarkerObject(s, kMapScreenPin, static_cast<float>(s->pinPos[0]) + 16.0f,
                       static_cast<float>(s->pinPos[1]) + 20.0f);
  // Both decorations stand at this fixed map position.
  UpdateMarkerObject(s, kMapScreenPin + 1, 384.0f, 224.0f);
  UpdateMarkerObject(s, kMapScreenPin + 2, 384.0f, 224.0f);
}

// The rectangles follow the candidates as the camera moves, so this runs after Camera, with the
// marker lock held. The region numbers are the ones MapScreenTouch turns back into candidates.
void TouchRects(MapScreenState* s, GameMain* scene) {
  // At zoom 2 the half size is 16, which makes a rectangle 36 wide and 42 high, with the extra
  // height below the icon.
  const float half = s->zoom * 8.0f;
  auto place = [&](int32_t region, float x, float y) {
    const float pos[3] = {x + 16.0f, y + 16.0f, 0.0f};
    float p[4] = {};
    WorldToScreen(pos, p, &s->projection, &s->view);
    SetTouchRegionRect(region, p[0] - half - 2.0f, p[1] - half - 2.0f, p[0] + half + 2.0f, p[1] + half + 8.0f);
  };
  Candidate list[kMaxCandidates];
  const int32_t n = Candidates(s, scene, list);
  for (int32_t i = 0; i < n; ++i) {
    const Candidate& c = list[i];
    if (s->mode != 0)
      place(kMapWarpRegion + c.id, c.x, c.y);
    else
      place(c.id == kMapScreenPin ? kMapPinRegion : kMapMarkerRegion + c.id, c.x, c.y);
  }
  // Has to follow the pin on each tick, because the pin can be set or removed without a change of
  // tab.
  if (s->mode == 0) EnableTouchRegion(kMapPinRegion, s->pinPresent != 0 ? 1 : 0, 0);
}

// The panel of the selected marker: a place's name, and what its list
// shows by the marker's kind, with the group the marker anchors.
void InfoPanel(MapScreenState* s, GameMain* scene) {
  // The selection must already be a marker index, since it is used below without a check.
  CKrQuiMapMenu* w = s->window;
  if (w == nullptr) return;
  MapMatInfo info{};
  const char* name = nullptr;
  scene->markerLock.ReadLock();
  const MapMarker& m = scene->mapMarkers[s->selected];
  const int32_t kind = m.kind;
  const auto param = static_cast<int32_t>(m.extra);
  if (kind > 42) {
    name = scene->GetMapName(param);
  } else if (kind == 1) {
    info.displayMode = 2;
  } else if (kind == 9 || kind == 10) {
    info.displayMode = 3;
  } else if (kind == 4 || kind == 11 || kind == 12) {
    info.displayMode = kind == 4 ? 5 : kind == 11 ? 4 : 6;
    info.firstId = param;
  } else {
    const ItemPtRecord* record = scene->GetItemPtRecord(m.extra);
    info.displayMode = 1;
    // A slot not yet known gives -1; a known slot whose record is missing gives 0.
    info.firstId = (m.extra & kItemSlotBits[0]) == 0 ? -1 : record != nullptr ? record->firstItem : 0;
    info.secondId = (m.extra & kItemSlotBits[1]) == 0 ? -1 : record != nullptr ? record->secondItem : 0;
  }
  scene->markerLock.ReadUnlock();
  for (int32_t g = 0; g < s->groupCount; ++g) {
    if (s->groups[g].anchor == s->selected) info.markerGroup = &s->groups[g];
  }
  w->SetMapMatInfo(name, &info);
  w->ShowMatWindow(1);
}

void ShowWindowParts(MapScreenState* s, bool noInterface) {
  CKrQuiMapMenu* w = s->window;
  if (w == nullptr) return;
  // Hides the parts and stops here, so the selection cannot bring the marker panel back.
  if (noInterface) {
    w->ShowExitButtons(0, 1);
    w->ShowTabBar(0, 1);
    w->ShowPinButtons(0);
    w->ShowMatWindow(0);
    w->ShowMapHelp(0);
    return;
  }
  w->ShowExitButtons(1, 1);
  w->ShowTabBar(1, 1);
  w->ShowMapHelp(s->mode);
  w->ShowPinButtons(s->mode == 0 ? 1 : 0);
  if (s->mode != 0)
    w->ShowMatWindow(0);
  else if (s->selected >= 0 && s->selected < kMapMarkerCount)
    w->ShowMatWindow(1);
}

// The window's tab gives the mode; a change clears the choice and swaps the
// candidates' touch regions.
void TabStep(MapScreenState* s, const GameMain* scene) {
  CKrQuiMapMenu* w = s->window;
  if (w == nullptr) return;
  const int32_t mode = w->GetMapTab() == kMapTabWarp ? 1 : 0;
  if (mode != s->mode) {
    s->mode = mode;
    // The tabs share their numbers: 5 is a marker on one and a warp point on the other, so a
    // choice must not carry over.
    s->snapped = s->selected = -1;
    if (mode == 1) {
      EnableTouchRegionRange(kMapWarpRegion, kMapWarpRegion + kMapScreenPortal, 1, 0);
      EnableTouchRegionRange(kMapPinRegion, kMapWarpRegion - 1, 0, 0);
    } else {
      EnableTouchRegionRange(kMapWarpRegion, kMapWarpRegion + kMapScreenPortal, 0, 0);
      // Starts after the pin's region, which TouchRects switches on when there is a pin.
      EnableTouchRegionRange(kMapMarkerRegion, kMapWarpRegion - 1, 1, 0);
    }
    w->ShowMapHelp(mode);
    w->ShowPinButtons(mode == 0 ? 1 : 0);
  }
  if (s->mode == 0) w->SetPinButtonMode(PinMarks(s, scene) ? 0 : 1);
}

bool PageHeld() { return IsActionHeld("PageL", 0) || IsActionHeld("PageR", 0); }

}  // namespace

// A direction key jumps straight to a candidate. Without one, the nearest candidate on the display
// becomes the snapped one, and after a delay the cursor is drawn to it.
void MoveMapCursor(MapScreenState* s, GameMain* scene) {
  float dx = 0.0f, dy = 0.0f;
  if (Pressed("Right")) dx += 1.0f;
  if (Pressed("Left")) dx -= 1.0f;
  if (Pressed("Up")) dy -= 1.0f;
  if (Pressed("Down")) dy += 1.0f;
  Candidate list[kMaxCandidates];
  // The candidates are copied out under the lock, so the scoring can run without it.
  scene->markerLock.ReadLock();
  const int32_t n = Candidates(s, scene, list);
  scene->markerLock.ReadUnlock();
  const float cx = s->cursor[0] - 16.0f;
  const float cy = s->cursor[1] - 16.0f;
  // Opposite keys cancel out and count as no key.
  if (dx != 0.0f || dy != 0.0f) {
    // Scaled to length 1, so that d below is the cosine of the angle to the key's direction: both
    // parts of a diagonal become about 0.707.
    const float len = std::sqrt(dx * dx + dy * dy);
    dx /= len;
    dy /= len;
    s->magnetTimer = 0.0f;
    s->decided = -1;
    int32_t first = -1, second = -1, third = -1;
    float firstScore = 9999999.0f, secondDist = 0.0f, thirdDist = -1.0f;
    for (int32_t i = 0; i < n; ++i) {
      const float vx = list[i].x - cx;
      const float vy = list[i].y - cy;
      const float r = vx * vx + vy * vy;
      const float size = std::sqrt(r);
      const float d = size > 0.0f ? (vx * dx + vy * dy) / size : 0.0f;
      // Lower is better and -1 means no score. Candidates within 20 pixels on the forward side
      // count by distance alone, others must lie within 60 degrees. At 100 pixels, straight ahead
      // gives 1 x 10000 and 60 degrees off gives 2.25 x 10000 = 22500.
      float score = -1.0f;
      if (r < 400.0f && d > 0.0f)
        score = r;
      else if (d >= 0.5f)
        score = (2.0f - d) * (2.0f - d) * r;
      if (score >= 0.0f) {
        if (score < firstScore) {
          firstScore = score;
          first = i;
        }
      } else if (d > 0.0f && size > 10.0f) {
        if (second < 0 || r < secondDist) {
          secondDist = r;
          second = i;
        }
      } else if (r > thirdDist) {
        // The farthest of the rest makes the cursor wrap round to the opposite side when nothing
        // lies ahead. Starting from -1 lets even a candidate right under the cursor count.
        thirdDist = r;
        third = i;
      }
    }
    const int32_t chosen = first >= 0 ? first : second >= 0 ? second : third;
    s->snapped = chosen >= 0 ? list[chosen].id : -1;
    if (chosen >= 0) {
      s->cursor[0] = list[chosen].x + 16.0f;
      s->cursor[1] = list[chosen].y + 16.0f;
    }
    return;
  }
  const TouchGesture* gesture = Gesture(scene);
  // In this mode neither the magnet nor the snapped candidate is touched.
  if (gesture != nullptr && gesture->pointerMode != 0) return;
  // The cap of 100 limits the pull below to 1, so the cursor lands on the candidate at most and
  // does not overshoot.
  s->magnetTimer = std::min(s->magnetTimer + Step(), 100.0f);
  int32_t best = -1;
  // Squared display distance, a reach of 15: at zoom 3 an offset of 4 pixels gives 144 and snaps,
  // an offset of 5 gives 225 and does not.
  int32_t bestDist = 225;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t sx = static_cast<int32_t>((list[i].x - cx) * s->zoom);
    const int32_t sy = static_cast<int32_t>((list[i].y - cy) * s->zoom);
    if (sx * sx + sy * sy < bestDist) {
      bestDist = sx * sx + sy * sy;
      best = i;
    }
  }
  s->snapped = best >= 0 ? list[best].id : -1;
  // Starts after 10 steps of rest and grows: at 20 the cursor covers a fifth of the remaining way.
  if (best >= 0 && s->magnetTimer > 10.0f) {
    const float pull = s->magnetTimer * 0.01f;
    s->cursor[0] += (list[best].x - cx) * pull;
    s->cursor[1] += (list[best].y - cy) * pull;
  }
}

int32_t MapScreenCalc(MapScreenState* s, GameMain* scene) {
  // Without a screen or a scene the answer is 1, to close.
  if (s == nullptr || scene == nullptr) return 1;
  CGame* game = scene->game;
  // The whole tick stands still while a system dialog is up.
  if (game != nullptr && (game->EventStateBits & kStateSystemDialog) != 0) return 0;
  const float step = Step();
  TouchGesture* gesture = Gesture(scene);
  const uint32_t drag = gesture != nullptr ? gesture->GetDragState() : kGestureIdle;
  // A touch taken by a window part stays off the map until the gesture is idle again.
  if (drag == kGestureIdle) s->touchLatch = 0;
  s->tickAccumulator += step;
  // The fade moves in whole ticks: with a step of 0.5 it takes two calls to change by 1.
  while (s->tickAccumulator >= 1.0f) {
    s->tickAccumulator -= 1.0f;
    s->tabFade = std::clamp(s->tabFade + (s->mode == 1 ? 1 : -1), 0, 7);
  }
  // Runs on every tick, so a marker that gains a kind above 42 while the map is open still gets
  // its landmark.
  scene->markerLock.ReadLock();
  for (int32_t i = 0; i < kMapMarkerCount; ++i)
    if (scene->mapMarkers[i].kind > 42 && s->landmarks[i] == nullptr) CreateMarkerObject(s, scene, i);
  scene->markerLock.ReadUnlock();
  for (int32_t i = kMapScreenPin; i < kMapLandmarks; ++i)
    if (s->landmarks[i] == nullptr) CreateMarkerObject(s, scene, i);

  const bool noInterface = game != nullptr && (game->EventStateBits & kNoInterfaceBit) != 0;
  ShowWindowParts(s, noInterface);
  if (!noInterface) {
    // The speed decays before a drag adds to it, so the map glides on after release until both
    // axes fall below 0.5.
    s->dragVelocity[0] = StepScale(s->dragVelocity[0], 0.8f);
    s->dragVelocity[1] = StepScale(s->dragVelocity[1], 0.8f);
    const bool latched = s->touchLatch != 0;
    bool regionHit = false;
    const bool dragging = drag == kGestureBegan || drag == kGestureContinuing;
    if (!latched && gesture != nullptr) {
      if (dragging) {
        float ddx = 0.0f, ddy = 0.0f;
        gesture->GetDragDelta(&ddx, &ddy);
        s->dragVelocity[0] = ddx * 2.0f / s->zoom * 0.52f + s->dragVelocity[0] * 0.6f;
        s->dragVelocity[1] = ddy * 2.0f / s->zoom * 0.52f + s->dragVelocity[1] * 0.6f;
      } else {
        regionHit = gesture->GetTouchHitRegion() != 0;
        // A tap on open map clears the selection and puts the cross-hair under the finger, using
        // the camera of the previous tick. The cross-hair stays there for this tick, as the idle
        // block further down is skipped.
        if (drag == kGestureEnded && gesture->dragMoved == 0 && !regionHit) {
          s->snapped = s->selected = -1;
          float tx = 0.0f, ty = 0.0f;
          gesture->GetTouchPos(&tx, &ty);
          TouchToPlane(s, tx, ty);
        }
      }
    }
    const bool inputFree = !dragging && !latched && !regionHit;
    if (std::fabs(s->dragVelocity[0]) >= 0.5f || std::fabs(s->dragVelocity[1]) >= 0.5f) {
      for (int32_t a = 0; a < 2; ++a) {
        // Cursor and centre shift together, so the camera does not lag behind the finger; the
        // minus sign makes the map follow it.
        s->cursor[a] -= step * s->dragVelocity[a] * 0.35f;
        s->centre[a] -= step * s->dragVelocity[a] * 0.35f;
      }
    } else {
      s->dragVelocity[0] = s->dragVelocity[1] = 0.0f;
    }

    if (s->window != nullptr && s->window->backRequest != 0) {
      Sound(scene, kBackSound);
      if (game != nullptr && game->kernel != nullptr) game->kernel->ScreenCrossfadeStart(10);
      // The flag is cleared before the camp menu opens, and returning at once keeps the rest of
      // the tick off the closed screen.
      if (MapOpenedFromCamp != 0 && game != nullptr) {
        MapOpenedFromCamp = 0;
        OpenCampMenu(*game, *scene, 1);  // closes the screen
        return 0;
      }
      return 1;
    }
    // The Enter key waits until no touch is in progress, while the window's own decide request
    // counts at any time.
    if ((inputFree && IsActionTrigger("Enter", 0)) || (inputFree && IsActionRepeat("Enter", 0)) ||
        (s->window != nullptr && s->window->decideRequest != 0)) {
      s->decided = -1;
      if (s->mode == 1) {
        if (s->selected != -1) s->decided = s->selected;
      } else {
        DecideOnMap(s, scene);
      }
    }
    const bool deflected = std::fabs(GetLeftStickX(0)) > 0.01f || std::fabs(GetLeftStickY(0)) > 0.01f ||
                           GetRightStickX(0) != 0.0f || GetRightStickY(0) != 0.0f;
    // Placed between the decision and its use, so zooming, tilting or a direction key in the same
    // tick withdraws it.
    if (deflected || inputFree) SticksZoomTilt(s, scene, step);

    TabStep(s, scene);
    if (s->mode == 1 && s->decided >= 0) {
      // Cleared before the call, so a refused warp is not asked about again on the next tick.
      const int32_t destination = s->decided;
      s->decided = -1;
      if (DecideWarpDestination(scene, s, destination) != 0) return 1;
      ClearInputEdges();
    }
    if (s->bounds[0] < s->bounds[1]) {
      // The upper limits sit 16 beyond the last cursor position; the inner max keeps each upper
      // limit from falling below the lower one, which clamp requires.
      s->cursor[0] = std::clamp(s->cursor[0], s->bounds[0], std::max(s->bounds[0], s->bounds[1] - 16.0f));
      s->cursor[1] = std::clamp(s->cursor[1], s->bounds[2], std::max(s->bounds[2], s->bounds[3] - 16.0f));
    }
    if (s->mode == 1) WarpSnap(s, scene);
  }

  // The selection follows the snapped candidate only without a touch; during one, the selection
  // made by MapScreenTouch stands.
  if (drag == kGestureIdle) {
    s->selected = s->snapped;
    if (s->selected == -1) {
      s->crossHair[0] = s->cursor[0];
      s->crossHair[1] = s->cursor[1];
    } else {
      float x = 0.0f, y = 0.0f;
      scene->markerLock.ReadLock();
      const bool found = CandidatePos(s, scene, s->selected, &x, &y);
      scene->markerLock.ReadUnlock();
      // The candidate no longer has a position, so the tick ends before the camera and the panel
      // use it.
      if (!found) {
        s->decided = -1;
        return 0;
      }
      s->crossHair[0] = x + 16.0f;
      s->crossHair[1] = y + 16.0f;
    }
  }
  // Comes after all cursor changes and before the landmarks and touch rectangles, which need this
  // tick's camera.
  Camera(s, step);
  scene->markerLock.ReadLock();
  Landmarks(s, scene);
  TouchRects(s, scene);
  scene->markerLock.ReadUnlock();
  if (s->mode == 1) {
    // Comparing with the previous candidate plays the sound once per change, and holding a page
    // key silences it.
    if (s->selected != -1 && s->selected != s->previous && !PageHeld()) Sound(scene, kChangeSound);
    s->previous = s->selected;
  } else if (s->selected < 0 || s->selected >= kMapMarkerCount) {
    if (s->window != nullptr) s->window->ShowMatWindow(0);
    s->previous = -1;
  } else {
    if (s->selected != s->previous && !PageHeld()) Sound(scene, kChangeSound);
    s->previous = s->selected;
    // Filled again on each tick, so a change in the marker's data shows while it stays selected.
    InfoPanel(s, scene);
  }
  return 0;
}

// Takes the screen as an untyped pointer with an unused number and supplies the current scene
// itself.
int32_t MapScreenCalc(void* screen, int32_t) {
  return MapScreenCalc(static_cast<MapScreenState*>(screen), GetGameMain());
}
