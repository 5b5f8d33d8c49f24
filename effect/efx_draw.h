// Drawing live effects: one draw list for one pass of the game's 3D or 2D
// drawing. Each effect that advanced this tick gets its blend, depth, cull
// and alpha-test states (sent only when they change from the effect before)
// and its geometry in the current render cue: quad grids, cylinders,
// spheres, models and trails, in world space or on the 480-unit-wide
// virtual screen. Drawing only records commands.
#pragma once

#include <cstdint>

struct EfxDef;
struct EfxLibrary;
struct EfxObject;
struct Mat44;
struct PolygonVertex;

// The virtual screen of screen-space effects is this many units wide.
constexpr float kEfxScreenUnits = 480.0f;

// Draws the effects of the draw list (0..4) whose draw pass equals pass and
// that were updated this tick, with the camera's view and projection. 1
// after drawing; 0 with nothing drawn for a list above 4 or an empty list.
// The render states the list changed are put back to the pass's defaults,
// the alpha-test reference to the one in force before.
int32_t EfxDraw(EfxLibrary* library, int32_t list, const Mat44* view, const Mat44* projection, int32_t pass);

// ---- geometry, shared with the benchmarks ----

// Vertices of the effect's polygon geometry (types 1, 2, 3, 7, 8, 9); 0
// for other types.
int32_t EfxGeometryVertexCount(const EfxDef* def);
// Fills the vertices (EfxGeometryVertexCount of them) of the effect's
// triangle strip in its local space.
void EfxBuildGeometry(const EfxDef* def, const EfxObject* o, PolygonVertex* out);
