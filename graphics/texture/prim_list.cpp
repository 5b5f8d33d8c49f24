/*
 * Turns 2D primitive lists and polygon lists into recorded draw commands. The two 2D calls map
 * positions to clip space on the CPU and share BuildList, which expands rectangles and fans into
 * triangles; DrawPolygonList copies its vertices unchanged and passes matrices, colours and fog as
 * shader constants. Both paths end in RecordDraw, which uploads the vertices into a per-frame
 * buffer. The built-in shaders and constants are bound only when no current program is set, so a
 * caller's own program has to accept the same vertex layout.
 */
#include "graphics/texture/prim_list.h"

#include <climits>
#include <cstring>

#include "core/math/matrix.h"
#include "graphics/cue/command_cue.h"
#include "graphics/cue/vram_buf.h"
#include "graphics/device/binding.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/tex_mgr.h"

namespace {

// Built-in shader sets of the 2D paths.
constexpr int32_t kColoredSet = 1;
constexpr int32_t kTexturedSet = 3;
constexpr int32_t kPolygonSet = 4;
constexpr uint32_t kVertexAlign = 16;

// The vertices are uploaded as raw bytes with sizeof as the stride, so the order and size of the
// fields matter: 8 bytes of texture coordinates, 4 of colour and 12 of position.
struct TexturedOut {
  float u, v;  // fractions of the texture
  uint8_t r, g, b, a;
  float x, y, z;  // clip space
};
static_assert(sizeof(TexturedOut) == 24);

struct ColoredOut {
  uint8_t r, g, b, a;
  float x, y, z;
};
static_assert(sizeof(ColoredOut) == 16);

// Vertex-stage constants of the polygon set, in one payload block: the three
// matrices, the colour and additive colour, the two extra values and the fog
// block.
struct PolygonConstants {
  float matrices[48];
  float colours[8];
  float extra[2];
  float fog[7];
};
// 48 + 8 + 2 + 7 = 65 floats, which is 260 bytes without padding.
static_assert(sizeof(PolygonConstants) == 260);

// Vertices of n primitives of each kind: factor x n + extra.
struct KindCount {
  int32_t factor, extra;
};
// As given: rectangles by two corners, fans by their centre and rim.
constexpr KindCount kGivenVertices[] = {{3, 0}, {1, 2}, {2, 0}, {1, 2}, {2, 0}, {1, 1}};
// As drawn: rectangles and fans as triangle lists.
constexpr KindCount kListVertices[] = {{3, 0}, {1, 2}, {6, 0}, {3, 0}, {2, 0}, {1, 1}};

// The 64-bit product keeps a large count from overflowing: 800,000,000 rectangles as drawn would
// take 4,800,000,000 vertices, above INT32_MAX, and give 0. A negative count or an unknown type
// gives 0 before the type can index the table.
int32_t VertexCount(int32_t count, int32_t type, const KindCount (&kinds)[6]) {
  if (count < 0 || type < 0 || type > kPrimLineStrip) return 0;
  const int64_t vertices = int64_t{kinds[type].factor} * count + kinds[type].extra;
  return vertices <= INT32_MAX ? static_cast<int32_t>(vertices) : 0;
}

struct ClipMap {
  float sx, sy;
};

// Gives the scale from positions to clip units; the callers then add -1 in x and +1 in y. In
// pixel-coordinate mode a 1280 x 720 screen has sx = 1/640 and sy = -1/360 before ScalePoint, so x
// = 1280 lands on 1 and y = 720 on -1. The minus is there because y grows downwards on the screen
// and upwards in clip space.
ClipMap ClipMapOf(const GraphicSystem& gs) {
  GraphicsHost& host = GetGraphicsHost();
  const float half_w = static_cast<float>(gs.screen_copy_width >> 1);
  const float half_h = static_cast<float>(gs.screen_copy_height >> 1);
  ClipMap map;
  if (host.IsPixelCoordMode()) {
    map.sx = 1.0f / half_w;
    map.sy = -1.0f / half_h;
  } else {
    // Outside that mode positions are divided by the screen ratios as well: with ratio_x = 2 and a
    // width of 1280, x = 1280 counts as pixel 640, the middle.
    map.sx = (1.0f / gs.ratio_x) / half_w;
    map.sy = -(1.0f / gs.ratio_y) / half_h;
  }
  host.ScalePoint(&map.sx, &map.sy);
  return map;
}

// Depth runs backwards: 0 gives z = 1 and 65535 gives z = 0.
float ClipZ(uint16_t depth) { return 1.0f - static_cast<float>(depth) / 65535.0f; }

// A corner of a rectangle: the position and texels of x from one vertex and
// of y from another, colour and depth from the first corner.
template <class In>
In Corner(const In& a, const In& for_x, const In& for_y) {
  In c = a;
  c.x = for_x.x;
  c.y = for_y.y;
  // A vertex type without u drops this branch at compile time, so one template serves textured and
  // coloured vertices.
  if constexpr (requires { c.u; }) {
    c.u = for_x.u;
    c.v = for_y.v;
  }
  return c;
}

// Writes the device vertices of the list: rectangles become two triangles,
// fans a triangle list, other kinds vertex by vertex.
template <class In, class Out, class Convert>
void ExpandList(const In* in, int32_t count, int32_t type, int32_t vertex_count, Out* out, Convert convert) {
  switch (type) {
    case kPrimRectangles:
      for (int32_t k = 0; k < count; ++k, out += 6) {
        const In& a = in[2 * k];
        const In& b = in[2 * k + 1];
        // With a = (0, 0) and b = (10, 20) the triangles are (0, 0), (10, 0), (10, 20) and (0, 0),
        // (10, 20), (0, 20). Both run the same way round and take the colour and depth of a.
        out[0] = convert(a);
        out[1] = convert(Corner(a, b, a));
        out[2] = convert(Corner(a, b, b));
        out[3] = out[0];
        out[4] = out[2];
        out[5] = convert(Corner(a, a, b));
      }
      break;
    case kPrimTriangleFan: {
      // The centre is converted once and repeated. A count of 2 gives centre, 1, 2 and centre, 2,
      // 3, so the input must hold count + 2 vertices.
      const Out centre = convert(in[0]);
      for (int32_t k = 0; k < count; ++k, out += 3) {
        out[0] = centre;
        out[1] = convert(in[k + 1]);
        out[2] = convert(in[k + 2]);
      }
      break;
    }
    default:
      for (int32_t i = 0; i < vertex_count; ++i) out[i] = convert(in[i]);
      break;
  }
}

// Binds the built-in set to the pixel stage with its alpha constants. False
// when the constants find no room.
bool BindPixelSet(GraphicSystem& gs, int32_t set) {
  gs.BindSetStage(set, kStagePixel);
  float words[3];
  PixelAlphaConstants(gs, words);
  return gs.SetConstantData(kStagePixel, 0, words, sizeof(words));
}

// Records the draw of the converted vertices and uploads them into a
// per-frame buffer; 0 when no buffer is to be had (the draw then has none).
int32_t RecordDraw(GraphicSystem& gs, const void* vertices, int32_t vertex_count, int32_t type, uint8_t wireframe,
                   uint32_t stride) {
  auto* draw = static_cast<CueDraw*>(gs.CueCommand(kCueDraw, sizeof(CueDraw)));
  if (draw == nullptr) return 0;
  const uint32_t bytes = static_cast<uint32_t>(vertex_count) * stride;
  draw->index_count = static_cast<uint32_t>(vertex_count);
  // BuildList has already made triangle lists of its rectangles and fans, so these are drawn as
  // kind 0; the other kinds pass their own number.
  draw->primitive = static_cast<uint8_t>(type == kPrimRectangles || type == kPrimTriangleFan ? 0 : type);
  draw->wireframe = wireframe;
  draw->stride = stride;
  draw->index_buffer = gs.index_buffer;
  // Taking the buffer and filling it both lock the device: once here, they
  // only nest.
  SemaGuard device_lock(gs.device_sema);
  draw->vertex_buffer = gs.vram.AllocCue(bytes, kVramVertexIndex, 0);
  if (draw->vertex_buffer == nullptr) return 0;
  UpdateBufferNow(draw->vertex_buffer, vertices, bytes);
  return 1;
}

template <class In, class Out, class Convert>
int32_t BuildList(GraphicSystem& gs, TexRecord* texture, int32_t set, const In* in, int32_t count, int32_t type,
                  Convert convert) {
  // Zero stands for a bad type, a negative count or a list above kMaxListVertices, so a list that
  // is too long is refused whole and not cut short.
  const int32_t vertex_count = ListVertexCount(count, type);
  if (in == nullptr || vertex_count < 1) return 0;
  auto* out = static_cast<Out*>(gs.AllocCuePayload(static_cast<uint32_t>(vertex_count) * sizeof(Out), kVertexAlign));
  if (out == nullptr) return 0;
  ExpandList(in, count, type, vertex_count, out, convert);
  // A current program takes the place of both built-in stages, but the texture below is bound
  // either way.
  if (gs.current_program == nullptr) {
    gs.BindSetStage(set, kStageVertex);
    if (!BindPixelSet(gs, set)) return 0;
  }
  if (texture != nullptr) gs.BindTextureSlot(texture, 0, kStagePixel);
  return RecordDraw(gs, out, vertex_count, type, 0, sizeof(Out));
}

// A null matrix stands for the identity, which is copied out while the local still lives.
void CopyMatrix(float* to, const Mat44* m) {
  Mat44 identity;
  std::memcpy(to, m != nullptr ? m->m : identity.SetIdentity().m, sizeof(Mat44::m));
}

}  // namespace

// Three rectangles are 6 vertices here, two corners each, but 18 in ListVertexCount, where each
// becomes two triangles.
int32_t PrimVertexCount(int32_t count, int32_t type) { return VertexCount(count, type, kGivenVertices); }

int32_t ListVertexCount(int32_t count, int32_t type) {
  const int32_t vertices = VertexCount(count, type, kListVertices);
  return vertices <= kMaxListVertices ? vertices : 0;
}

int32_t DrawPrimitiveList(GraphicSystem& gs, TexRecord& texture, const SpriteVertex* vertices, int32_t count,
                          uint32_t, int32_t type) {
  const ClipMap map = ClipMapOf(gs);
  const float width = static_cast<float>(texture.width), height = static_cast<float>(texture.height);
  return BuildList<SpriteVertex, TexturedOut>(gs, &texture, kTexturedSet, vertices, count, type,
                                              [&](const SpriteVertex& v) {
                                                // Texels become fractions of the texture: u = 32 in
                                                // a texture 128 wide gives 0.25.
                                                return TexturedOut{v.u / width,          v.v / height,
                                                                   v.r,                  v.g,
                                                                   v.b,                  v.a,
                                                                   v.x * map.sx - 1.0f,  v.y * map.sy + 1.0f,
                                                                   ClipZ(v.depth)};
                                              });
}

int32_t DrawColorPrimitiveList(GraphicSystem& gs, const ColorVertex* vertices, int32_t count, uint32_t,
                               int32_t type) {
  const ClipMap map = ClipMapOf(gs);
  return BuildList<ColorVertex, ColoredOut>(gs, nullptr, kColoredSet, vertices, count, type,
                                            [&](const ColorVertex& v) {
                                              return ColoredOut{v.r, v.g, v.b, v.a, v.x * map.sx - 1.0f,
                                                                v.y * map.sy + 1.0f, ClipZ(v.depth)};
                                            });
}

int32_t DrawPolygonList(GraphicSystem& gs, TexRecord& texture, const Mat44* m1, const Mat44* m2, const Mat44* m3,
                        const PolygonVertex* vertices, int32_t count, int32_t type, const Vec4* colour,
                        const Vec4* additive, const float* extra, int32_t fog) {
  // Here count is the number of vertices, not of primitives as in the two list calls above, and
  // nothing is expanded.
  if (vertices == nullptr || count < 3 || count > kMaxListVertices || type < 0 || type > kPrimLineStrip) return 0;
  const uint32_t bytes = static_cast<uint32_t>(count) * sizeof(PolygonVertex);
  void* copy = gs.AllocCuePayload(bytes, kVertexAlign);
  if (copy == nullptr) return 0;
  std::memcpy(copy, vertices, bytes);

  if (gs.current_program == nullptr) {
    gs.BindSetStage(kPolygonSet, kStageVertex);
    // The constants go into cue payload and not onto the stack, because the commands recorded
    // below keep pointers into this block.
    auto* block = static_cast<PolygonConstants*>(gs.AllocCuePayload(sizeof(PolygonConstants), 4));
    if (block == nullptr) return 0;
    CopyMatrix(block->matrices, m1);
    CopyMatrix(block->matrices + 16, m2);
    CopyMatrix(block->matrices + 32, m3);
    const Vec4 white{1.0f, 1.0f, 1.0f, 1.0f}, none{};
    const Vec4& c = colour != nullptr ? *colour : white;
    const Vec4& add = additive != nullptr ? *additive : none;
    const float colours[8] = {c.x, c.y, c.z, c.w, add.x, add.y, add.z, add.w};
    std::memcpy(block->colours, colours, sizeof(colours));
    block->extra[0] = extra != nullptr ? extra[0] : 0.0f;
    block->extra[1] = extra != nullptr ? extra[1] : 0.0f;
    // gs.fog[2] is not passed on. The fourth word is the switch: 1 with fog, 0 without.
    const float fog_block[7] = {gs.fog[0],         gs.fog[1],         gs.fog[3],        fog != 0 ? 1.0f : 0.0f,
                                gs.fog_color[0], gs.fog_color[1], gs.fog_color[2]};
    std::memcpy(block->fog, fog_block, sizeof(fog_block));
    const struct {
      const float* words;
      uint32_t count;
    } registers[] = {{block->matrices, 48}, {block->colours, 8}, {block->extra, 2}, {block->fog, 7}};
    // Registers 0 to 3 take 48, 8, 2 and 7 floats in the order of the struct, so a change to
    // PolygonConstants has to be matched in this table and in the vertex shader.
    for (uint32_t reg = 0; reg < 4; ++reg) {
      if (auto* p = static_cast<CueConstants*>(gs.CueCommand(kCueConstants, sizeof(CueConstants)))) {
        p->words = registers[reg].words;
        p->reg = reg;
        p->count = registers[reg].count;
        p->stage = kStageVertex;
      }
    }
    if (!BindPixelSet(gs, kPolygonSet)) return 0;
  }
  gs.BindTextureSlot(&texture, 0, kStagePixel);
  // This path follows gs.wireframe, while BuildList passes 0 and so records its lists without the
  // wireframe flag.
  return RecordDraw(gs, copy, count, type, gs.wireframe, sizeof(PolygonVertex));
}
