/*
 * Decides whether two contact volumes, each a box, sphere or cylinder taken from a model node,
 * overlap, and how far to move them apart. Each pair test builds world-space bounds, rejects pairs
 * that miss, and returns 1 for contact or 0 for none. Pushes are horizontal, equal and opposite,
 * and are worked out only when testOnly is 0 and an output is given. Pairs in reverse order swap
 * their arguments and reuse the same test. FillContactTestTable must run before a test is taken
 * from ContactTestTable, whose entries are null until then.
 */
#include "actor/contact_table.h"

#include <cmath>

#include "actor/char_mgr.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"

namespace {

// Close to 1/sqrt(3), which turns a cube's bounding radius back into its half side: 1.732 for a
// half side of 1 gives 1.001.
constexpr float kSphereRadiusFactor = 0.578f;
constexpr float kInscribedSquare = 0.7071f;
constexpr float kFootprintRadius = 0.3536f;
constexpr float kNearZero = 0.001f;
// Stands in for the ratio on an axis where the centres nearly coincide, so that the other axis is
// chosen.
constexpr float kNoOverlapRatio = 999999.0f;

// A volume's axis-aligned box in world space.
struct Box {
  Vec4 min;
  Vec4 max;
};

// Takes only the translation from the node's matrix, so the box stays aligned to the axes however
// the node is turned.
Box BoxOf(const ModelNode* node, float scale) {
  const Vec4 t = ContactOrigin(node);
  const Vec4& lo = node->m_bbox[0];
  const Vec4& hi = node->m_bbox[1];
  return {Vec4::Vec4XYZ(t.x + scale * lo.x, t.y + scale * lo.y, t.z + scale * lo.z),
          Vec4::Vec4XYZ(t.x + scale * hi.x, t.y + scale * hi.y, t.z + scale * hi.z)};
}

// Strictly overlapping on all three axes: boxes that only share a face do
// not touch.
bool Overlap3(const Box& a, const Box& b) {
  return !(a.min.x >= b.max.x || b.min.x >= a.max.x) && !(a.min.y >= b.max.y || b.min.y >= a.max.y) &&
         !(a.min.z >= b.max.z || b.min.z >= a.max.z);
}

// A sphere or cylinder seen from above: its centre, radius and the box that
// bounds it.
struct Circle {
  float x, y, r;
  Box bounds;
};

// Centred on the node's origin; the centre stored with the bounding sphere is not used.
Circle SphereOf(const ModelNode* node, float scale) {
  const Vec4 t = ContactOrigin(node);
  const float r = ContactSphereRadius(node) * scale;
  return {t.x, t.y, r, {Vec4::Vec4XYZ(t.x - r, t.y - r, t.z - r), Vec4::Vec4XYZ(t.x + r, t.y + r, t.z + r)}};
}

// The radius covers x and y, while the height range comes from the bounding box.
Circle CylinderOf(const ModelNode* node, float scale) {
  const Vec4 t = ContactOrigin(node);
  const float r = ContactCylinderRadius(node) * scale;
  const float z0 = t.z + scale * node->m_bbox[0].z;
  const float z1 = t.z + scale * node->m_bbox[1].z;
  return {t.x, t.y, r, {Vec4::Vec4XYZ(t.x - r, t.y - r, z0), Vec4::Vec4XYZ(t.x + r, t.y + r, z1)}};
}

// When this is false the pair tests return 1 straight after the overlap check and leave both
// outputs untouched.
bool WantsPush(int32_t testOnly, const Vec4* pushA, const Vec4* pushB) {
  return testOnly == 0 && (pushA != nullptr || pushB != nullptr);
}

// Each push is the whole distance needed, so applying both in full moves the pair apart by twice
// that.
void WritePushes(float px, float py, Vec4* pushA, Vec4* pushB) {
  if (pushA != nullptr) *pushA = Vec4::Vec4XYZ(px, py, 0.0f);
  if (pushB != nullptr) *pushB = Vec4::Vec4XYZ(-px, -py, 0.0f);
}

// Two circles of combined radius R whose centres lie within it: A goes
// along the line from B's centre to its own until they part. Coincident
// centres give no line, so no push and 0.
int32_t CirclePush(const Circle& a, const Circle& b, float sumR, int32_t testOnly, Vec4* pushA, Vec4* pushB) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float d2 = dx * dx + dy * dy;
  // Strict, so circles that just touch do not count, and a distance that is not a number is turned
  // away too.
  if (!(d2 < sumR * sumR)) return 0;
  if (!WantsPush(testOnly, pushA, pushB)) return 1;
  const float d = std::sqrt(d2);
  // Coincident centres return 0 only when a push is wanted; a plain test has already returned 1
  // above.
  if (!(d > 0.0f)) return 0;
  // With centres 3 apart and a combined radius of 5, k is 2/3 and A moves 2, which makes the
  // distance 5.
  const float k = (sumR - d) / d;
  WritePushes(dx * k, dy * k, pushA, pushB);
  return 1;
}

// The box against a circle of the same shape class, from the circle's
// bounds on.
int32_t BoxCircle(int32_t testOnly, const ModelNode* boxNode, const Circle& c, Vec4* pushA, Vec4* pushB,
                  float scaleA) {
  const Box a = BoxOf(boxNode, scaleA);
  if (!Overlap3(a, c.bounds)) return 0;
  const float r = c.r;
  // Half the side of the square inside the circle. If that square meets the box's range on either
  // axis, overlapping bounds are enough for contact; the distance to an edge is measured when it
  // misses on both.
  const float h = r * kInscribedSquare;
  const bool meetsX = c.x + h >= a.min.x && c.x - h <= a.max.x;
  const bool meetsY = c.y + h >= a.min.y && c.y - h <= a.max.y;
  if (!meetsX && !meetsY) {
    // The edge facing the centre, tried in this order.
    const Vec4 centre = Vec4::Vec4XY(c.x, c.y);
    float d2;
    if (a.min.x > c.x) {
      d2 = DistSqPointSegment2XY(centre, a.min.x, a.min.y, a.min.x, a.max.y);
    } else if (c.x > a.max.x) {
      d2 = DistSqPointSegment2XY(centre, a.max.x, a.min.y, a.max.x, a.max.y);
    } else if (a.min.y > c.y) {
      d2 = DistSqPointSegment2XY(centre, a.min.x, a.min.y, a.max.x, a.min.y);
    } else {
      d2 = DistSqPointSegment2XY(centre, a.min.x, a.max.y, a.max.x, a.max.y);
    }
    // For radius 1 and a box corner at 0.8, 0.8 from the centre, the squared distance 1.28 exceeds
    // 1, so there is no contact.
    if (!(d2 <= r * r)) return 0;
  }
  if (!WantsPush(testOnly, pushA, pushB)) return 1;

  const float boxX = (a.min.x + a.max.x) * 0.5f;
  const float boxY = (a.min.y + a.max.y) * 0.5f;
  const bool inX = c.x >= a.min.x && c.x <= a.max.x;
  const bool inY = c.y >= a.min.y && c.y <= a.max.y;
  float px;
  float py;
  if (!inX && !inY) {
    // Off a corner: the corner moves out to the circle.
    const float cx = a.min.x > c.x ? a.min.x : a.max.x;
    const float cy = a.min.y > c.y ? a.min.y : a.max.y;
    px = cx - c.x;
    py = cy - c.y;
    const float len = std::sqrt(px * px + py * py);
    // A corner this near the centre gives no usable direction, so the push of length r goes
    // towards the middle of the box.
    if (len < kNearZero) {
      Vec4 toBox = Vec4::Vec4XY(boxX - c.x, boxY - c.y);
      toBox.Normalize3();
      px = toBox.x * r;
      py = toBox.y * r;
    } else {
      // A corner at 0.3, 0.4 from the centre has length 0.5; with r 1, k is 2 and the push of 0.3,
      // 0.4 puts it at distance 1.
      const float k = r / len;
      px = px * k - px;
      py = py * k - py;
    }
    WritePushes(px, py, pushA, pushB);
    return 1;
  }

  // Off a face: the axis on which the box reaches least far decides.
  const float dx = boxX - c.x;
  const float dy = boxY - c.y;
  const float hx = (a.max.x - a.min.x) * 0.5f;
  const float hy = (a.max.y - a.min.y) * 0.5f;
  // Offsets are measured against the box's half sizes, so a long box is not pushed out along its
  // length merely because the centre offset is larger there.
  const float ax = std::fabs(dx / hx);
  const float ay = std::fabs(dy / hy);
  if (ax > ay) {
    // Dividing by a tiny dx would blow up k, so the box goes straight out by r + hx; a dx of
    // exactly 0 takes the negative side.
    if (std::fabs(dx) < kNearZero) {
      WritePushes(dx > 0.0f ? r + hx : -(r + hx), 0.0f, pushA, pushB);
      return 1;
    }
    // Moves the box along the line between the centres. With dx 1, dy 0.2, hx 1 and r 0.5, k is
    // 1.5 and the push 0.5, 0.1, which leaves the centres r + hx apart in x.
    const float k = std::fabs((r + hx) / dx);
    px = dx * k - dx;
    py = dy * k - dy;
  } else {
    if (std::fabs(dy) < kNearZero) {
      WritePushes(0.0f, dy > 0.0f ? r + hy : -(r + hy), pushA, pushB);
      return 1;
    }
    const float k = std::fabs((r + hy) / dy);
    px = dx * k - dx;
    py = dy * k - dy;
  }
  const float qx = c.x + px;
  const float qy = c.y + py;
  const bool qInX = qx >= a.min.x && qx <= a.max.x;
  const bool qInY = qy >= a.min.y && qy <= a.max.y;
  if (!qInX && !qInY) {
    // Past a corner: bring the point round onto the circle about it. A
    // point on the corner itself has no direction and stays.
    const float cx = a.min.x > qx ? a.min.x : a.max.x;
    const float cy = a.min.y > qy ? a.min.y : a.max.y;
    const float ex = qx - cx;
    const float ey = qy - cy;
    const float len = std::sqrt(ex * ex + ey * ey);
    if (len > 0.0f) {
      px += cx + r * ex / len - qx;
      py += cy + r * ey / len - qy;
    }
  }
  WritePushes(px, py, pushA, pushB);
  return 1;
}

}  // namespace

// Reads bits 10 and 11, so 0x800 gives 2. The value 3 is possible here, though the table is laid
// out for three shapes.
int32_t ContactShape(const ModelNode* node) { return static_cast<int32_t>((node->m_attr >> 10) & 3); }

// The party scale applies to a kind of exactly 1; other owners, no owner or no scene give 1.
float ContactScale(const CCharMgr* owner) {
  if (owner == nullptr || owner->kind != 1) return 1.0f;
  const GameMain* scene = GetGameMain();
  return scene != nullptr ? scene->partyEffectScale : 1.0f;
}

Vec4 ContactOrigin(const ModelNode* node) {
  Vec4 t;
  return node->m_world.GetTranslation(t);
}

float ContactSphereRadius(const ModelNode* node) { return node->m_bsphere.w * kSphereRadiusFactor; }

float ContactCylinderRadius(const ModelNode* node) {
  const Vec4& lo = node->m_bbox[0];
  const Vec4& hi = node->m_bbox[1];
  // A high w of exactly 0 says the radius is kept in the low w; any other
  // value, not a number included, takes it from the footprint.
  if (hi.w == 0.0f) return lo.w;
  const float w = hi.x - lo.x;
  const float d = hi.y - lo.y;
  // For a square footprint this is the radius of the circle inside it: sides of 2 have a diagonal
  // of 2.828, which gives 1.0.
  return kFootprintRadius * std::sqrt(w * w + d * d);
}

int32_t ContactBoxBox(int32_t testOnly, const ModelNode* na, const ModelNode* nb, Vec4* pushA, Vec4* pushB,
                      float scaleA, float scaleB) {
  const Box a = BoxOf(na, scaleA);
  const Box b = BoxOf(nb, scaleB);
  if (!Overlap3(a, b)) return 0;
  if (!WantsPush(testOnly, pushA, pushB)) return 1;
  const float dx = (a.min.x + a.max.x) * 0.5f - (b.min.x + b.max.x) * 0.5f;
  const float dy = (a.min.y + a.max.y) * 0.5f - (b.min.y + b.max.y) * 0.5f;
  // The distance A must travel on x to clear B, on the side its centre already lies. For A from 0
  // to 2 and B from 1 to 3, dx is -1 and ox is -1, so the ratio is 1 and A ends at -1 to 1.
  const float ox = dx >= 0.0f ? b.max.x - a.min.x : b.min.x - a.max.x;
  const float oy = dy >= 0.0f ? b.max.y - a.min.y : b.min.y - a.max.y;
  const float tx = std::fabs(dx) < kNearZero ? kNoOverlapRatio : std::fabs(ox / dx);
  const float ty = std::fabs(dy) < kNearZero ? kNoOverlapRatio : std::fabs(oy / dy);
  // The smaller ratio is the shorter way out, and scaling both offsets by it keeps the push on the
  // line between the centres.
  const float t = ty > tx ? tx : ty;
  WritePushes(t * dx, t * dy, pushA, pushB);
  return 1;
}

int32_t ContactBoxSphere(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                         float scaleA, float scaleB) {
  return BoxCircle(testOnly, a, SphereOf(b, scaleB), pushA, pushB, scaleA);
}

int32_t ContactBoxCylinder(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                           float scaleA, float scaleB) {
  return BoxCircle(testOnly, a, CylinderOf(b, scaleB), pushA, pushB, scaleA);
}

int32_t ContactSphereSphere(int32_t testOnly, const ModelNode* na, const ModelNode* nb, Vec4* pushA, Vec4* pushB,
                            float scaleA, float scaleB) {
  const Circle a = SphereOf(na, scaleA);
  const Circle b = SphereOf(nb, scaleB);
  const float sumR = a.r + b.r;
  const Vec4 ta = ContactOrigin(na);
  const Vec4 tb = ContactOrigin(nb);
  // Height is compared on its own axis and not as part of a true 3D distance; the push then
  // depends on x and y alone.
  if (!(std::fabs(ta.x - tb.x) < sumR) || !(std::fabs(ta.y - tb.y) < sumR) || !(std::fabs(ta.z - tb.z) < sumR))
    return 0;
  return CirclePush(a, b, sumR, testOnly, pushA, pushB);
}

int32_t ContactSphereCylinder(int32_t testOnly, const ModelNode* na, const ModelNode* nb, Vec4* pushA, Vec4* pushB,
                              float scaleA, float scaleB) {
  const Circle a = SphereOf(na, scaleA);
  const Circle b = CylinderOf(nb, scaleB);
  if (!Overlap3(a.bounds, b.bounds)) return 0;
  return CirclePush(a, b, a.r + b.r, testOnly, pushA, pushB);
}

int32_t ContactCylinderCylinder(int32_t testOnly, const ModelNode* na, const ModelNode* nb, Vec4* pushA,
                                Vec4* pushB, float scaleA, float scaleB) {
  const Circle a = CylinderOf(na, scaleA);
  const Circle b = CylinderOf(nb, scaleB);
  const float sumR = a.r + b.r;
  if (!(std::fabs(a.x - b.x) < sumR) || !(std::fabs(a.y - b.y) < sumR)) return 0;
  // Cylinders stacked so that one ends where the other begins do not touch.
  if (a.bounds.min.z >= b.bounds.max.z || b.bounds.min.z >= a.bounds.max.z) return 0;
  return CirclePush(a, b, sumR, testOnly, pushA, pushB);
}

int32_t ContactSphereBox(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                         float scaleA, float scaleB) {
  // Nodes, pushes and scales must all be swapped together, so that pushA still belongs to a.
  return ContactBoxSphere(testOnly, b, a, pushB, pushA, scaleB, scaleA);
}

int32_t ContactCylinderBox(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                           float scaleA, float scaleB) {
  return ContactBoxCylinder(testOnly, b, a, pushB, pushA, scaleB, scaleA);
}

int32_t ContactCylinderSphere(int32_t testOnly, const ModelNode* a, const ModelNode* b, Vec4* pushA, Vec4* pushB,
                              float scaleA, float scaleB) {
  return ContactSphereCylinder(testOnly, b, a, pushB, pushA, scaleB, scaleA);
}

ContactTest ContactTestTable[9] = {};

void FillContactTestTable() {
  // The index is 3 times the first shape plus the second, with box 0, sphere 1 and cylinder 2:
  // sphere against cylinder is 3 + 2 = 5. A changed order would call tests that read the volumes
  // as the wrong shapes.
  ContactTestTable[0] = ContactBoxBox;
  ContactTestTable[1] = ContactBoxSphere;
  ContactTestTable[2] = ContactBoxCylinder;
  ContactTestTable[3] = ContactSphereBox;
  ContactTestTable[4] = ContactSphereSphere;
  ContactTestTable[5] = ContactSphereCylinder;
  ContactTestTable[6] = ContactCylinderBox;
  ContactTestTable[7] = ContactCylinderSphere;
  ContactTestTable[8] = ContactCylinderCylinder;
}
