/*
 * Builds collision geometry from plain triangles and hangs it into a map record's groups. The face
 * functions produce triangles whose vertex order decides the facing side; Add turns them into
 * nodes with planes and boxes, and files the model under the group its name opens. The map owns
 * the models and the group lists, while the record only points at them. The record must therefore
 * outlive the map, whose destructor empties the groups.
 */
#include "tests/support/collision_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "model/col_tree.h"
#include "model/model_node.h"

namespace {

// The cast drops the fraction towards zero, so -2.7 becomes -2, above the true minimum; the margin
// makes up for that. Coordinates with the margin have to fit an int16_t.
int16_t Low(float a, float b, float c) {
  return static_cast<int16_t>(static_cast<int32_t>(std::min({a, b, c})) - kTriangleBoxMargin);
}
// Here the cast falls short for positive values, 2.7 becoming 2, and the margin is added instead.
int16_t High(float a, float b, float c) {
  return static_cast<int16_t>(static_cast<int32_t>(std::max({a, b, c})) + kTriangleBoxMargin);
}

// The group a test model's name opens: its whole prefix, "@" included, as
// written; -1 for none. No prefix begins another.
int32_t GroupOfName(const char* name) {
  for (int32_t g = 0; g < kCollisionGroupCount; ++g) {
    const char* prefix = kCollisionPrefixes[g];
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return g;
  }
  return -1;
}

}  // namespace

// One node's triangles as the collision triangle block holds them.
struct CollisionMap::Model {
  struct Node {
    ModelNode node{};
    ColTriPack pack{};
    std::vector<ColTriangle> triangles;
  };
  // Nodes are held by pointer so that their addresses stay the same when the vector grows;
  // colnodes and the root returned by Add point into them.
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<ModelNode*> colnodes;
};

// With x0 < x1 and y0 < y1 both triangles run clockwise seen from above, and they share the
// diagonal from (x0, y0) to (x1, y1).
std::vector<CollisionFace> FloorFaces(float x0, float y0, float x1, float y1, float z) {
  return {{{{x0, y0, z, 1}, {x1, y1, z, 1}, {x1, y0, z, 1}}}, {{{x0, y0, z, 1}, {x0, y1, z, 1}, {x1, y1, z, 1}}}};
}

// The wall lies in the plane x = x0 and is wound like the step side that faces -x. Exchanging y0
// and y1 turns it to face the other way.
std::vector<CollisionFace> WallFaces(float x0, float y0, float y1, float z0, float z1) {
  return {{{{x0, y0, z0, 1}, {x0, y1, z0, 1}, {x0, y1, z1, 1}}}, {{{x0, y0, z0, 1}, {x0, y1, z1, 1}, {x0, y0, z1, 1}}}};
}

// Gives the top and four sides, ten triangles in all, and no bottom.
std::vector<CollisionFace> StepFaces(float x0, float y0, float x1, float y1, float z0, float z1) {
  std::vector<CollisionFace> faces = FloorFaces(x0, y0, x1, y1, z1);
  // Splits along the diagonal a to c, which keeps the corner order of the quad in both triangles.
  const auto quad = [&faces](Vec4 a, Vec4 b, Vec4 c, Vec4 d) {
    faces.push_back({{a, b, c}});
    faces.push_back({{a, c, d}});
  };
  quad({x0, y0, z0, 1}, {x0, y1, z0, 1}, {x0, y1, z1, 1}, {x0, y0, z1, 1});  // facing -x
  quad({x1, y0, z0, 1}, {x1, y0, z1, 1}, {x1, y1, z1, 1}, {x1, y1, z0, 1});  // facing +x
  quad({x0, y0, z0, 1}, {x0, y0, z1, 1}, {x1, y0, z1, 1}, {x1, y0, z0, 1});  // facing -y
  quad({x0, y1, z0, 1}, {x1, y1, z0, 1}, {x1, y1, z1, 1}, {x0, y1, z1, 1});  // facing +y
  return faces;
}

std::vector<CollisionFace> AreaBoxFaces(float x0, float y0, float x1, float y1, float z0, float z1) {
  std::vector<CollisionFace> faces = StepFaces(x0, y0, x1, y1, z0, z1);
  // Exchanging two corners reverses the winding, so the top and the sides now face into the box.
  for (CollisionFace& f : faces) std::swap(f.v[1], f.v[2]);
  // The bottom is added after the exchange because a floor faces up, which is already inwards.
  for (const CollisionFace& f : FloorFaces(x0, y0, x1, y1, z0)) faces.push_back(f);
  return faces;
}

// The height changes along x only: from z0 = 0 at x0 = 0 to z1 = 50 at x1 = 100, it is 25 at x =
// 50.
std::vector<CollisionFace> SlopeFaces(float x0, float y0, float x1, float y1, float z0, float z1) {
  return {{{{x0, y0, z0, 1}, {x1, y1, z1, 1}, {x1, y0, z1, 1}}}, {{{x0, y0, z0, 1}, {x0, y1, z0, 1}, {x1, y1, z1, 1}}}};
}

CollisionMap::CollisionMap(MapRecord& record) : record_(record) {}

CollisionMap::~CollisionMap() {
  // Every group of the record is cleared, including one this map did not fill.
  for (CollisionGroup& group : record_.groups) group = CollisionGroup{};
}

ModelNode* CollisionMap::Add(const std::string& name, std::vector<CollisionFace> faces, int32_t attribute) {
  return Add(CollisionModelSpec{.name = name, .nodes = {{std::move(faces), attribute}}});
}

ModelNode* CollisionMap::Add(const CollisionModelSpec& spec) {
  auto model = std::make_unique<Model>();
  for (const CollisionNodeSpec& n : spec.nodes) {
    auto node = std::make_unique<Model::Node>();
    ModelNode& m = node->node;
    m.m_world.SetIdentity();
    m.m_attr = kAttrCollisionGeometry;
    m.m_pass = static_cast<uint32_t>(n.attribute);
    for (const CollisionFace& f : n.faces) {
      ColTriangle t{};
      for (int i = 0; i < 3; ++i) t.vertex[i] = f.v[i];
      // The plane comes from the corners in their given order, so the winding fixes which side is
      // the front.
      PlaneFrom3Points(t.plane, f.v[0], f.v[1], f.v[2]);
      t.boxMin[0] = Low(f.v[0].x, f.v[1].x, f.v[2].x);
      t.boxMin[1] = Low(f.v[0].y, f.v[1].y, f.v[2].y);
      t.boxMin[2] = Low(f.v[0].z, f.v[1].z, f.v[2].z);
      t.boxMax[0] = High(f.v[0].x, f.v[1].x, f.v[2].x);
      t.boxMax[1] = High(f.v[0].y, f.v[1].y, f.v[2].y);
      t.boxMax[2] = High(f.v[0].z, f.v[1].z, f.v[2].z);
      node->triangles.push_back(t);
    }
    ColTriPack& pack = node->pack;
    pack.count = static_cast<int32_t>(node->triangles.size());
    // Taken only once all triangles are in, since a later push_back could move the array and leave
    // this pointer dangling.
    pack.triangles = node->triangles.data();
    // The box starts inside out at the int16_t limits so that the first triangle replaces each
    // bound. A node without faces keeps it that way.
    pack.boxMin = {32767, 32767, 32767, 0};
    pack.boxMax = {-32768, -32768, -32768, 0};
    for (const ColTriangle& t : node->triangles) {
      float* low = &pack.boxMin.x;
      float* high = &pack.boxMax.x;
      for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(low[axis], static_cast<float>(t.boxMin[axis]));
        high[axis] = std::max(high[axis], static_cast<float>(t.boxMax[axis]));
      }
    }
    // The node's bounds: the tests pass nodes whose box the query misses.
    if (!n.faces.empty()) m.m_bbox[0] = m.m_bbox[1] = n.faces[0].v[0];
    for (const CollisionFace& f : n.faces)
      for (const Vec4& v : f.v) {
        m.m_bbox[0] = {std::min(m.m_bbox[0].x, v.x), std::min(m.m_bbox[0].y, v.y), std::min(m.m_bbox[0].z, v.z), 0};
        m.m_bbox[1] = {std::max(m.m_bbox[1].x, v.x), std::max(m.m_bbox[1].y, v.y), std::max(m.m_bbox[1].z, v.z), 0};
      }
    m.m_vpackindexsp = &pack;
    m.m_numvpacksp = 1;
    model->colnodes.push_back(&m);
    model->nodes.push_back(std::move(node));
  }
  // A spec without nodes still needs a root to carry the name; it is not entered in colnodes, so
  // the collision node count stays 0.
  if (model->nodes.empty()) model->nodes.push_back(std::make_unique<Model::Node>());
  ModelNode* root = &model->nodes.front()->node;
  // copy writes no terminating zero, so a long name is cut one byte short of the field.
  spec.name.copy(root->m_name, sizeof(root->m_name) - 1);
  root->m_flat = spec.flat ? 1 : 0;
  root->m_colnodes = model->colnodes.data();
  root->m_numcolnode = static_cast<int32_t>(model->colnodes.size());
  root->m_effectvalue = spec.effectValue;
  root->m_stepinterval = spec.stepInterval;
  models_.push_back(std::move(model));

  // A model whose name opens no group is still kept and returned, but the record does not refer to
  // it.
  const int32_t group = GroupOfName(spec.name.c_str());
  if (group >= 0) {
    std::vector<ModelNode*>& list = groups_[group];
    list.push_back(root);
    // The push_back may have moved the list, so pointer and count are both renewed after each
    // model. The count is an int8_t, which limits a group to 127 models.
    record_.groups[group] = {list.data(), static_cast<int8_t>(list.size())};
  }
  return root;
}
