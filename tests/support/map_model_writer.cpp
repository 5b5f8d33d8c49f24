/*
 * Turns a tree of node specs into the bytes of a model file. The builder functions only fill in
 * specs; nothing is written until MapModelFile passes the root to WriteNode, which appends the
 * chunks of the whole tree to one shared writer. Optional parts of a spec that are unset or empty
 * leave their chunk out.
 */
#include "tests/support/map_model_writer.h"

namespace {

constexpr uint32_t kCollisionTriangles = 0x04;

void WriteNode(It3Writer& w, const MapNodeSpec& node) {
  w.Chunk("INFO", InfoBody({.name = node.name, .local = node.local, .attr = node.attr}));
  if (node.bounds) w.Chunk("BBOX", ByteWriter().Floats(node.bounds->data(), node.bounds->size()));
  if (node.light) w.Chunk("LIGT", LightBody("LIGT", *node.light, 1));
  if (node.camera) {
    // The marker byte comes first, so MapCamera's default parameters give the five bytes 1, 0, 45,
    // 0, 0.
    ByteWriter came;
    came.U8(1);
    for (uint8_t b : *node.camera) came.U8(b);
    w.Chunk("CAME", came);
  }
  if (!node.texture.empty())
    w.Chunk("MAT3", MaterialBody("MAT3", {{.name = node.texture, .textures = {node.texture}}}));
  if (!node.triangles.empty()) {
    std::vector<SoupTriangle> soup;
    for (const CollisionFace& f : node.triangles) {
      SoupTriangle t;
      for (int c = 0; c < 3; ++c) t[c] = {f.v[c].x, f.v[c].y, f.v[c].z};
      soup.push_back(t);
    }
    // Colour and tile reach the pack only when a texture is set.
    const PackSpec pack = node.texture.empty() ? TrianglePack(soup) : SurfacePack(soup, node.colour, node.tile);
    w.Chunk("VPA5", VertexPackBody("VPA5", {pack}));
  }
  // The attribute word is not derived from the keys: MapCamera sets kKeyAnimated, a spec filled by
  // hand has to.
  if (node.keys) w.Chunk(node.keyTag, KeyAnimBody(node.keyTag, *node.keys));
  if (!node.children.empty()) {
    std::vector<std::string> names;
    for (const MapNodeSpec& child : node.children) names.push_back(child.name);
    w.Chunk("CHID", ChildBody(names));
  }
  // Recursing last keeps a node's own chunks together: children A and B give root, A, A's
  // descendants, then B.
  for (const MapNodeSpec& child : node.children) WriteNode(w, child);
}

}  // namespace

MapNodeSpec MapSurface(const std::string& name, const std::string& texture, std::vector<CollisionFace> faces,
                       std::array<uint8_t, 3> colour) {
  // Attribute 0 leaves bit 0x04 clear, so these faces are not collision triangles.
  MapNodeSpec node = MapNode(name, 0);
  node.texture = texture;
  node.triangles = std::move(faces);
  node.colour = colour;
  return node;
}

MapNodeSpec MapNode(std::string name, uint32_t attr, std::vector<MapNodeSpec> children) {
  MapNodeSpec n;
  n.name = std::move(name);
  n.attr = attr;
  n.children = std::move(children);
  return n;
}

MapNodeSpec MapCamera(std::string name, KeyAnimSpec keys, std::array<uint8_t, 4> params) {
  MapNodeSpec n = MapNode(std::move(name), kKeyAnimated);
  n.camera = params;
  n.keys = std::move(keys);
  return n;
}

MapNodeSpec MapCollision(std::string name, std::vector<CollisionFace> triangles, uint32_t attr) {
  // Other bits are kept: attr 0x100000 becomes 0x100004.
  MapNodeSpec n = MapNode(std::move(name), kCollisionTriangles | attr);
  n.triangles = std::move(triangles);
  return n;
}

ByteVector MapModelFile(const MapNodeSpec& root) {
  It3Writer w;
  WriteNode(w, root);
  return w.Bytes();
}
