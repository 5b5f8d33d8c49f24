// Map models for tests: a tree of named nodes with attribute words, local
// matrices, an optional light colour, camera nodes with key tracks and
// collision triangles, written as a model file whose chunks list each node
// and then its children, depth first.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/collision_map.h"
#include "tests/support/model_writer.h"

struct MapNodeSpec {
  std::string name;
  uint32_t attr = 0;
  std::vector<MapNodeSpec> children;
  std::array<float, 16> local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::optional<std::array<float, 4>> light;  // the colour of a light node
  // A camera node: the camera marker with these four parameter bytes.
  std::optional<std::array<uint8_t, 4>> camera;
  // Key tracks in the chunk of keyTag (KAN4 to KAN7).
  std::optional<KeyAnimSpec> keys;
  std::string keyTag = "KAN6";
  // Triangles in one vertex pack of the node; with attribute 0x04 they are
  // the node's collision triangles.
  std::vector<CollisionFace> triangles;
  // A material naming this texture, written before the triangles, which
  // are then drawn as a surface of this vertex colour, the texture
  // repeating every `tile` units.
  std::string texture;
  std::array<uint8_t, 3> colour = {127, 127, 127};  // 127 is full strength
  float tile = 2.0f;
  // The node's given bounds ("BBOX"): the box's low and high corners and
  // the bounding sphere (centre, radius), each four floats.
  std::optional<std::array<float, 12>> bounds;
};

// A node of the name and attribute word over the children.
MapNodeSpec MapNode(std::string name, uint32_t attr, std::vector<MapNodeSpec> children = {});
// The node attribute that marks a node as key-animated.
inline constexpr uint32_t kKeyAnimated = 0x100000;
// A surface node of the faces: drawn with the texture in the vertex colour.
MapNodeSpec MapSurface(const std::string& name, const std::string& texture, std::vector<CollisionFace> faces,
                       std::array<uint8_t, 3> colour = {127, 127, 127});
// A camera node moved by its key tracks (attribute 0x100000).
MapNodeSpec MapCamera(std::string name, KeyAnimSpec keys, std::array<uint8_t, 4> params = {0, 45, 0, 0});
// A node of collision triangles (attribute 0x04 with `attr`).
MapNodeSpec MapCollision(std::string name, std::vector<CollisionFace> triangles, uint32_t attr = 0);

ByteVector MapModelFile(const MapNodeSpec& root);
