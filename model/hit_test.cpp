/*
 * Finds where a segment, sphere or capsule meets the collision faces of a flattened model. Each
 * test walks the root's collision nodes, shifts the query into the node's frame, rejects by the
 * node's box and hands VisitFaces a callback. VisitFaces feeds it faces from the triangle block,
 * then from the tree. A negative answer from the callback carries on; 0 or more ends the walk and
 * becomes the test's result. The segment and sphere tests keep squared distances in the record
 * until Finish takes the root.
 */
#include "model/hit_test.h"

#include <cmath>
#include <cstring>

#include "core/math/matrix.h"
#include "core/memory/mem_alloc.h"
#include "model/col_tree.h"
#include "model/model_node.h"

namespace {

constexpr float kHalfPi = 1.570796f;
constexpr int kStackItems = 16384;  // visited-item bits kept on the stack
constexpr int kStackDepth = 128;    // tree-walk entries kept on the stack

struct Box {
  Vec4 lo;
  Vec4 hi;
};

// The two points may come in either order. The sphere test passes its centre twice: 10 with a
// radius of 2 gives 8 to 12.
Box BoxOf(const Vec4& a, const Vec4& b, float grow) {
  return {{std::fmin(a.x, b.x) - grow, std::fmin(a.y, b.y) - grow, std::fmin(a.z, b.z) - grow, 0.0f},
          {std::fmax(a.x, b.x) + grow, std::fmax(a.y, b.y) + grow, std::fmax(a.z, b.z) + grow, 0.0f}};
}

// Touching counts as overlapping.
bool Overlaps(const Box& q, const float* lo, const float* hi) {
  return q.lo.x <= hi[0] && q.hi.x >= lo[0] && q.lo.y <= hi[1] && q.hi.y >= lo[1] && q.lo.z <= hi[2] && q.hi.z >= lo[2];
}
bool Overlaps(const Box& q, const Vec4& lo, const Vec4& hi) { return Overlaps(q, &lo.x, &hi.x); }
bool Overlaps(const Box& q, const int16_t* lo, const int16_t* hi) {
  const float l[3] = {static_cast<float>(lo[0]), static_cast<float>(lo[1]), static_cast<float>(lo[2])};
  const float h[3] = {static_cast<float>(hi[0]), static_cast<float>(hi[1]), static_cast<float>(hi[2])};
  return Overlaps(q, l, h);
}

// One face as both collision forms give it.
struct Face {
  Vec4 v[3];
  Plane plane;
  bool fromTree;

  // The face's normal as a record takes it: a tree item's without its d.
  Vec4 RecordNormal() const { return {plane.nx, plane.ny, plane.nz, fromTree ? 0.0f : plane.d}; }
  bool Contains(const Vec4& p) const { return p.InTriangle(v[0], v[1], v[2]); }
  // The first edge within r of p, in the order (0, 1), (0, 2), (2, 1); -1
  // for none.
  int EdgeWithin(const Vec4& p, float r) const {
    // The index returned here is handed to ClosestOnEdge, so both tables must keep the same order.
    // The first edge in range wins, even when a later one is nearer.
    static constexpr int kEdges[3][2] = {{0, 1}, {0, 2}, {2, 1}};
    for (int e = 0; e < 3; ++e)
      if (DistSqPointSegment3(p, v[kEdges[e][0]], v[kEdges[e][1]]) < r * r) return e;
    return -1;
  }
  Vec4 ClosestOnEdge(const Vec4& p, int e, float* distance) const {
    static constexpr int kEdges[3][2] = {{0, 1}, {0, 2}, {2, 1}};
    Vec4 closest;
    *distance = DistPointSegment3(p, v[kEdges[e][0]], v[kEdges[e][1]], closest);
    return closest;
  }
};

Vec4 Translation(const ModelNode* node) { return {node->m_world.m[12], node->m_world.m[13], node->m_world.m[14], 0.0f}; }

bool TakesPart(const ModelNode* node, uint32_t mask) {
  return (node->m_vpackindexsp != nullptr || node->m_coltree != nullptr) && (node->m_attr & mask) != 0;
}

// Visited items of a tree, one bit each: on the stack for small trees, from
// the back of the arena for large ones. Without a block every item is
// tested as often as the walk reaches it, which answers alike.
class VisitedItems {
public:
  explicit VisitedItems(int32_t items) {
    const size_t bytes = (static_cast<size_t>(items) + 7) / 8;
    if (items <= kStackItems) {
      bits_ = local_;
      std::memset(local_, 0, bytes);
    } else if ((bits_ = static_cast<uint8_t*>(MemAllocBack(static_cast<uint32_t>(bytes), "hititems"))) != nullptr) {
      std::memset(bits_, 0, bytes);
      owned_ = true;
    }
  }
  ~VisitedItems() {
    if (owned_) MemFree(bits_);
  }
  // A copy would point at the other object's local bits, or free the same arena block a second
  // time.
  VisitedItems(const VisitedItems&) = delete;
  VisitedItems& operator=(const VisitedItems&) = delete;

  // True the first time an item is asked for.
  bool First(uint16_t item) {
    if (bits_ == nullptr) return true;
    uint8_t& byte = bits_[item >> 3];
    // Eight items share a byte: item 13 is bit 5 of byte 1.
    const uint8_t bit = static_cast<uint8_t>(1u << (item & 7));
    if ((byte & bit) != 0) return false;
    byte |= bit;
    return true;
  }

private:
  uint8_t local_[kStackItems / 8];
  uint8_t* bits_ = nullptr;
  bool owned_ = false;
};

// Calls test(face) for each face of the node whose box overlaps q; a test
// that answers 0 or more ends the walk with that answer. -1 when every face
// was passed.
template <class Test>
int VisitFaces(const ModelNode* node, const Box& q, Test&& test) {
  if (const auto* packs = static_cast<const ColTriPack*>(node->m_vpackindexsp)) {
    for (int p = 0; p < node->m_numvpacksp; ++p) {
      const ColTriPack& pack = packs[p];
      if (!Overlaps(q, pack.boxMin, pack.boxMax)) continue;
      for (int32_t t = 0; t < pack.count; ++t) {
        const ColTriangle& tri = pack.triangles[t];
        if (!Overlaps(q, tri.boxMin, tri.boxMax)) continue;
        const Face face = {{tri.vertex[0], tri.vertex[1], tri.vertex[2]}, tri.plane, false};
        if (const int answer = test(face); answer >= 0) return answer;
      }
    }
  }
  const CVPITRoot* tree = node->m_coltree;
  if (tree == nullptr || tree->nodeCount <= 0 || tree->nodes == nullptr) return -1;

  // An explicit stack of (tree node, step): step 0 tests a leaf or moves an
  // inner node on; steps 1 and 2 push the overlapping child; step 3 pops.
  struct Entry {
    uint16_t node;
    uint8_t step;
  };
  Entry local[kStackDepth];
  Entry* stack = local;
  int capacity = kStackDepth;
  Entry* owned = nullptr;
  // In a sound tree a node is on the stack at most once, so nodeCount entries are enough at any
  // depth. If the arena has no room, the local stack and its capacity stay in force, and the push
  // below keeps within them.
  if (tree->nodeCount > kStackDepth) {
    owned = static_cast<Entry*>(MemAllocBack(static_cast<uint32_t>(tree->nodeCount) * sizeof(Entry), "hitstack"));
    if (owned != nullptr) {
      stack = owned;
      capacity = tree->nodeCount;
    }
  }
  VisitedItems visited(tree->itemCount);
  int answer = -1;
  int depth = 0;
  stack[depth++] = {0, 0};
  while (depth > 0 && answer < 0) {
    Entry& top = stack[depth - 1];
    const CVPTreeNode& n = tree->nodes[top.node];
    if (top.step == 0 && n.itemCount > 0) {
      for (int k = 0; k < n.itemCount && answer < 0; ++k) {
        const uint16_t index = tree->index[n.firstItem + k];
        const CVPTreeItem& item = tree->items[index];
        // An item can be listed in several leaves; First lets it be tested once. The box check
        // comes first, so an item outside the query box is not marked.
        if (!Overlaps(q, item.boxMin, item.boxMax) || !visited.First(index)) continue;
        Face face;
        for (int c = 0; c < 3; ++c) face.v[c] = {item.vertex[c][0], item.vertex[c][1], item.vertex[c][2], 1.0f};
        face.plane = {item.plane[0], item.plane[1], item.plane[2], item.plane[3]};
        face.fromTree = true;
        answer = test(face);
      }
      --depth;
      continue;
    }
    // The step is the next child to look at: 0 leads to child[0], 1 to child[1], and at 2 both
    // have been handled and the node is popped.
    if (top.step >= 2) {
      --depth;
      continue;
    }
    const uint16_t child = n.child[top.step];
    // Advanced before the push, so that when the child's subtree is done this node goes on with
    // its other child instead of repeating the first.
    ++top.step;
    const CVPTreeNode& c = tree->nodes[child];
    if (Overlaps(q, c.boxMin, c.boxMax) && depth < capacity) stack[depth++] = {child, 0};
  }
  MemFree(owned);
  return answer;
}

// Must run just once on a record, since a second root would spoil the distance. The capsule test
// does not need it: its record already holds a plain distance and a unit normal.
void Finish(ModelHit* hit) {
  hit->distance = std::sqrt(hit->distance);
  hit->normal.Normalize3();
}

bool Flat(const ModelNode* root) { return root != nullptr && root->m_flat != 0 && root->m_colnodes != nullptr; }

}  // namespace

int HitTestModelSegment(ModelNode* root, uint32_t mask, const Vec4* a, const Vec4* b, ModelHit* hit, int classFlag,
                        int stopFlag) {
  if (!Flat(root)) return 0;
  // The first hit settles the answer when nothing has to be recorded and no nearest class has to
  // be found.
  const bool quick = hit == nullptr && (classFlag == 0 || stopFlag != 0);
  float best = 1.0e10f;
  int result = 0;
  for (int32_t i = 0; i < root->m_numcolnode; ++i) {
    ModelNode* node = root->m_colnodes[i];
    if (!TakesPart(node, mask)) continue;
    const int32_t node_class = static_cast<int32_t>(node->m_pass);
    // Skips unclassed nodes when classes are wanted and classed ones when they are not: flag 1
    // with class 0 is skipped, and so is flag 0 with class 3.
    if ((classFlag != 0) == (node_class == 0)) continue;
    const Vec4 t = Translation(node);
    const Vec4 from = a->Sub(t);
    const Vec4 to = b->Sub(t);
    const Vec4 dir = to.Sub(from);
    const Box q = BoxOf(from, to, 0.0f);
    if (!Overlaps(q, node->m_bbox[0], node->m_bbox[1])) continue;
    const int answer = VisitFaces(node, q, [&](const Face& face) {
      Vec4 p;
      if (face.plane.IntersectSegment(p, from, dir) == 0 || face.Contains(p) == 0) return -1;
      // Measured to the segment's end, not its start. Going from z = 10 to z = 0 through faces at
      // 7 and 2, the face at 2 wins with 4 against 49. The negated comparison below also turns
      // away a NaN.
      const float d = p.DistSq3(to);
      if (!(d < best)) return -1;
      if (quick) return 1;
      best = d;
      if (classFlag != 0) result = node_class;
      if (hit == nullptr) return -1;
      result = 1;
      *hit = {face.RecordNormal(), p.Add(t), node, d};
      return stopFlag != 0 ? 1 : -1;
    });
    if (answer >= 0) {
      // The stop flag's first hit is reported as finished as any other.
      if (hit != nullptr) Finish(hit);
      return answer;
    }
  }
  if (result == 0) return 0;
  if (hit != nullptr) Finish(hit);
  return result;
}

int HitTestModelSphere(ModelNode* root, uint32_t mask, const Vec4* centre, float radius, ModelHit* hit,
                       int32_t* classes, int capacity, int includeClassed, int turn, int turnAgain) {
  if (!Flat(root)) return 0;
  const bool listing = capacity > 0 && classes != nullptr;
  float best = 9999999.0f;
  bool found = false;
  int listed = 0;
  for (int32_t i = 0; i < root->m_numcolnode; ++i) {
    ModelNode* node = root->m_colnodes[i];
    if (!TakesPart(node, mask)) continue;
    const int32_t node_class = static_cast<int32_t>(node->m_pass);
    if (listing) {
      bool listed_already = false;
      for (int k = 0; k < listed; ++k) listed_already = listed_already || classes[k] == node_class;
      // Classes are compared before the node's faces are visited, so a class found on an earlier
      // node spares the whole walk.
      if (node_class == 0 || listed_already) continue;
    } else if (node_class != 0 && includeClassed == 0) {
      continue;
    }
    const Vec4 t = Translation(node);
    Vec4 m = centre->Sub(t);
    if (turn != 0) {
      // A node whose row 0 stands at a quarter turn has heading 0 and leaves the centre as it is.
      const float heading = node->m_world.AngleOfRow0XY() - kHalfPi;
      m.RotateZ(heading);
      if (turnAgain != 0) {
        Mat44 back, turned;
        MatRotationZ(back, -heading);
        // Takes the heading out of the node's matrix first, so that the angle read from row 1 is
        // the tilt alone.
        node->m_world.Mul(turned, back);
        m.RotateX(-turned.AngleOfRow1YZ());
      }
    }
    // Built after the turns, because the box and the faces are compared with the turned centre.
    const Box q = BoxOf(m, m, radius);
    if (!Overlaps(q, node->m_bbox[0], node->m_bbox[1])) continue;
    const int answer = VisitFaces(node, q, [&](const Face& face) {
      const float d = face.plane.Distance(m);
      if (!(d < radius)) return -1;
      // Being close to the plane is not enough, as the plane runs on past the face. The centre
      // must also lie within the triangle or have an edge within the radius.
      const bool inside = face.Contains(m) != 0;
      const int edge = inside ? -1 : face.EdgeWithin(m, radius);
      if (!inside && edge < 0) return -1;
      if (listing) {
        found = true;
        classes[listed++] = node_class;
        return listed >= capacity ? 1 : -1;
      }
      if (hit == nullptr) return 1;
      // An edge of the face is never nearer than its plane, so a plane already beyond the best
      // contact cannot improve on it.
      if (d * d > best) return -1;
      Vec4 point = m;
      float sq = d * d;
      if (inside) {
        face.plane.IntersectLine(point, m, Vec4::Vec4XYZ(face.plane.nx, face.plane.ny, face.plane.nz));
      } else {
        float distance = 0.0f;
        point = face.ClosestOnEdge(m, edge, &distance);
        sq = distance * distance;
      }
      // On a tie the later face replaces the earlier one.
      if (sq <= best) {
        best = sq;
        *hit = {{face.plane.nx, face.plane.ny, face.plane.nz, 0.0f}, point.Add(t), node, sq};
        found = true;
      }
      return -1;
    });
    if (answer >= 0) return answer;
  }
  if (!found) return 0;
  if (listing) {
    // A list that filled up has returned already, so there is room for the ending 0. Without any
    // contact the list is left unwritten.
    if (listed < capacity) classes[listed] = 0;
    return 1;
  }
  if (hit != nullptr) Finish(hit);
  return 1;
}

int HitTestModelCapsule(ModelNode* root, uint32_t mask, const Vec4* start, const Vec4* end, float radius,
                        int wallsOnly, ModelHit* hit) {
  if (!Flat(root)) return 0;
  for (int32_t i = 0; i < root->m_numcolnode; ++i) {
    ModelNode* node = root->m_colnodes[i];
    if (!TakesPart(node, mask)) continue;
    const Vec4 t = Translation(node);
    const Vec4 s0 = start->Sub(t);
    const Vec4 s1 = end->Sub(t);
    const Box q = BoxOf(s0, s1, radius);
    if (!Overlaps(q, node->m_bbox[0], node->m_bbox[1])) continue;
    const int answer = VisitFaces(node, q, [&](const Face& face) {
      Vec4 normal = Vec4::Vec4XYZ(face.plane.nx, face.plane.ny, face.plane.nz);
      normal.Normalize3();
      // The normal must have unit length for this limit to mean an angle: 0.5 is the cosine of 60
      // degrees from straight up. Faces turned down have a negative z and still count.
      if (wallsOnly != 0 && normal.z >= 0.5f) return -1;
      // A contact near point p: inside the face, or an edge within r.
      const auto touch = [&](const Vec4& p, bool onPlane) {
        const bool inside = face.Contains(p) != 0;
        const int edge = inside ? -1 : face.EdgeWithin(p, radius);
        if (!inside && edge < 0) return -1;
        if (hit == nullptr) return 1;
        Vec4 point = p;
        float distance = 0.0f;
        if (inside) {
          // Slides the point along the normal onto the plane. A crossing point is there already,
          // so its distance stays 0.
          if (!onPlane) face.plane.IntersectLine(point, p, normal);
          distance = p.Dist3(point);
        } else {
          point = face.ClosestOnEdge(p, edge, &distance);
        }
        *hit = {normal, point.Add(t), node, distance};
        return 1;
      };
      const float d0 = face.plane.SignedDistance(s0);
      if (std::fabs(d0) < radius && touch(s0, false) >= 0) return 1;
      const float d1 = face.plane.SignedDistance(s1);
      if (std::fabs(d1) < radius && touch(s1, false) >= 0) return 1;
      Vec4 p;
      // Catches a face passed between the ends when both are farther off than the radius: with
      // radius 1, distances 3 and -2 give a product of -6. The sign check is needed because
      // IntersectLine takes the line as endless and would also accept planes beyond either end.
      if (d0 * d1 <= 0.0f && face.plane.IntersectLine(p, s0, s1.Sub(s0)) != 0 && touch(p, true) >= 0) return 1;
      return -1;
    });
    if (answer >= 0) return answer;
  }
  return 0;
}
