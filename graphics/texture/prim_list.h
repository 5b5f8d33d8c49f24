// The primitive list builders behind the texture manager's 2D drawing: they
// convert vertex lists to device vertices in the current cue's payload ring,
// upload them into a per-frame vertex buffer and record one indexed draw
// through the shared sequential index buffer. While no stand-alone program is
// current they bind a built-in shader set (1 untextured, 3 textured, 4 for
// polygons) with the constants it reads.
//
// List vertices are mapped to clip space: x' = x sx - 1, y' = y sy + 1, with
// sx = 1 / (width / 2) and sy = -1 / (height / 2) of the screen size, each
// divided by the render-size ratio unless the program is in pixel-coordinate
// mode, and both passed through the program's layout scaling; z' = 1 -
// depth field / 65535; u and v become fractions of the texture.
//
// Every builder returns 1 when it recorded a draw with its vertices, else 0.
// The texture manager makes the draw-open and draw-mask tests before.
#pragma once

#include <cstdint>

#include "graphics/texture/draw_2d.h"

struct GraphicSystem;
struct Mat44;
struct TexRecord;
struct Vec4;

// The shared index buffer's length: no list may hold more vertices.
constexpr int32_t kMaxListVertices = 65535;

// Device vertices the builders make for `count` primitives of the kind:
// rectangles and fans become triangle lists. 0 for another kind, a negative
// count or more than a list may hold.
int32_t ListVertexCount(int32_t count, int32_t type);

// Textured 2D vertices; the flags are not read.
int32_t DrawPrimitiveList(GraphicSystem& gs, TexRecord& texture, const SpriteVertex* vertices, int32_t count,
                          uint32_t flags, int32_t type);
// Untextured 2D vertices; the flags are not read.
int32_t DrawColorPrimitiveList(GraphicSystem& gs, const ColorVertex* vertices, int32_t count, uint32_t flags,
                               int32_t type);
// At least three 3D vertices copied as they are, drawn as the device
// primitive type (0, 1, 4 or 5). Without a current program the vertex stage
// gets the three matrices (identity for a missing one), the colour (white
// when missing) and additive colour (none), the two extra values (0 when
// missing) and the fog block with the fog flag.
int32_t DrawPolygonList(GraphicSystem& gs, TexRecord& texture, const Mat44* m1, const Mat44* m2, const Mat44* m3,
                        const PolygonVertex* vertices, int32_t count, int32_t type, const Vec4* colour,
                        const Vec4* additive, const float* extra, int32_t fog);
