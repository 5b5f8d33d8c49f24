/*
 * Builds contact volume lists from small model trees and checks their entries, flags and
 * parameters, and then how parts of a character get their values from a record. Entries live in
 * CharAtariPool, which all characters share, and a character's list points at its own entries
 * there. A model has to be set before a list is built, and PrepareContactNodes has to run first
 * where off-centre volumes should be replaced. The part tests work on one owner with three part
 * slots, the middle one null.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "actor/actor_pools.h"
#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "actor/char_model.h"
#include "chardef/object_set.h"
#include "field/field_objects.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/model_tree_builder.h"

namespace {

using ContactListTest = ActorTest;
namespace mt = model_tree;

// Does no range check of its own, so a test asserts the pool's count before it reads entries.
CharAtari* PoolEntry(uint32_t i) { return static_cast<CharAtari*>(CharAtariPool.items[i]); }

// Root -> A (box, attribute 0x80) -> B (sphere, 0x100); C (box whose state
// word has 0x100). Children come before their parents.
struct Volumes {
  // Initialisers run in declaration order, and a, b and c use the nodes declared above them.
  // Moving root or a further down would hand an unset pointer to the builder.
  ModelNode* root = mt::Root();
  ModelNode* a = mt::Box(root, "A", {-1, -1, -1, 0}, {1, 1, 1, 0}, 0x80);
  ModelNode* b = mt::Sphere(a, "B", {0, 0, 0, 0.5f}, 0x100);
  ModelNode* c = [this] {
    ModelNode* n = mt::Box(root, "C", {-1, -1, -1, 0}, {1, 1, 1, 0});
    n->m_state |= 0x100;
    return n;
  }();
  ModelNode* plain = mt::Child(root, "plain");
};

TEST_F(ContactListTest, RebuildingKeepsOneEntryPerVolumeInPoolOrder) {
  CCharMgr other;
  // Built first, so its one entry takes slot 0 and the three of c follow at 1 to 3.
  other.motion.model = mt::Root("other");
  mt::Sphere(other.motion.model, "O", {0, 0, 0, 1.0f});
  other.BuildAtariList(0x11);

  CCharMgr c;
  Volumes v;
  c.motion.model = v.root;
  c.BuildAtariList(0x11);
  // The second build has to replace the first: 1 + 3 entries make 4, where appending would give 7.
  c.BuildAtariList(0x11);

  ASSERT_EQ(CharAtariPool.count, 4u);
  EXPECT_EQ(PoolEntry(0)->owner, &other) << "another character's entry stays";
  ASSERT_EQ(c.atariCount, 3);
  const struct {
    // Node attribute 0x80 becomes entry flag 0x100, and 0x100 becomes 0x200. The state word of C
    // adds 0x20 and trades 0x10 for 0x2000, so 0x11 turns into 0x2021.
    ModelNode* node;
    uint32_t flags;
  } want[] = {{v.b, 0x11 | 0x200}, {v.a, 0x11 | 0x100}, {v.c, 0x2021}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.atariList[i], PoolEntry(i + 1)) << i;
    EXPECT_EQ(c.atariList[i]->owner, &c);
    EXPECT_EQ(c.atariList[i]->node, want[i].node) << i;
    EXPECT_EQ(c.atariList[i]->flags, want[i].flags) << i;
    for (float p : c.atariList[i]->params) EXPECT_EQ(p, 1.0f);
  }

  c.FreeAtariList();
  EXPECT_EQ(c.atariList, nullptr);
  EXPECT_EQ(c.atariCount, 0);
  EXPECT_EQ(CharAtariPool.count, 1u);
}

TEST_F(ContactListTest, AFullPoolOf256StopsCreation) {
  CCharMgr filler;
  while (CharAtariPool.count < 255) {
    auto* e = static_cast<CharAtari*>(CharAtariPool.Add(sizeof(CharAtari), "CharAtari"));
    ASSERT_NE(e, nullptr);
    // The owner is what lets the free call at the end find these 255 entries again.
    e->owner = &filler;
  }
  CCharMgr c;
  Volumes v;
  c.motion.model = v.root;
  c.BuildAtariList(0x11);
  EXPECT_EQ(CharAtariPool.count, 256u);
  // One slot was left, and B gets it because children are visited before their parents; A and C
  // get no entry.
  ASSERT_EQ(c.atariCount, 1);
  EXPECT_EQ(c.atariList[0]->node, v.b);
  c.FreeAtariList();
  ::FreeAtariList(&filler);
  EXPECT_EQ(CharAtariPool.count, 0u);
}

TEST_F(ContactListTest, FlagAndParameterUpdates) {
  CCharMgr c;
  Volumes v;
  c.motion.model = v.root;
  c.BuildAtariList(0x11);
  ASSERT_EQ(c.atariCount, 3);

  EXPECT_EQ(c.SetAtariFlags(0x4000), 3);
  EXPECT_EQ(c.ClearAtariFlags(0x1), 3);
  // The entry began as 0x111; setting 0x4000 and clearing 0x1 leaves 0x4110. Both calls return how
  // many entries they went through.
  EXPECT_EQ(c.atariList[1]->flags, 0x4000u | 0x10 | 0x100);

  // Index -1 addresses all entries, and parameters run from 0 to 7. The three calls with 9.0 each
  // break one of these bounds and must change nothing.
  c.SetAtariParam(-1, 7, 2.0f);
  c.SetAtariParam(1, 0, 3.0f);
  c.SetAtariParam(3, 0, 9.0f);   // past the list
  c.SetAtariParam(-1, 8, 9.0f);  // no such parameter
  c.SetAtariParam(-2, 0, 9.0f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.atariList[i]->params[7], 2.0f);
    EXPECT_EQ(c.atariList[i]->params[0], i == 1 ? 3.0f : 1.0f) << i;
  }

  // The entry with 0x20 trades 0x10 for 0x2000 as its owner's flags are set.
  ClearCharAtariFlags(&c, 0x4000 | 0x2000);
  SetCharAtariFlags(&c, 0x11);
  EXPECT_EQ(c.atariList[0]->flags, 0x11u | 0x200);
  // Entry 2 was down to 0x20 after the clearing. Setting 0x11 adds 0x1 as given and 0x2000 in
  // place of 0x10, which makes 0x2021 again.
  EXPECT_EQ(c.atariList[2]->flags, 0x20u | 0x1 | 0x2000);
}

TEST_F(ContactListTest, OffCentreVolumesArePreparedForTheContactTests) {
  CCharMgr c;
  ModelNode* root = mt::Root();
  ModelNode* x = mt::Sphere(root, "X", {0, 0, 1, 0.5f}, 0x80 | 0x100);
  ModelNode* centred = mt::Sphere(root, "Y", {0, 0, 0, 0.25f});
  ModelNode* offCyl = mt::Cylinder(root, "Cyl", {1, 1, 0, 0}, {3, 5, 2, 0}, 0.7f);
  ModelNode* cyl = mt::Cylinder(root, "Cyl2", {-1, -1, 0, 0}, {1, 1, 2, 0}, 0.4f);
  c.motion.model = root;

  PrepareContactNodes(&c, root);

  ASSERT_EQ(x->m_numchild, 1);
  // The offset moves from the sphere into a child node: its local matrix carries z 1 in m[14], and
  // its sphere sits at 0 with the radius kept. The parent loses its volume bits, or the list would
  // take both nodes.
  ModelNode* sub = x->m_child[0];
  EXPECT_STREQ(sub->m_name, "Xcsp");
  EXPECT_EQ(x->m_attr & 0xFA0u, 0x20u) << "the parent keeps only 0x20";
  EXPECT_EQ(sub->m_attr & 0x580u, 0x580u);
  EXPECT_EQ(sub->m_bsphere.z, 0.0f);
  EXPECT_EQ(sub->m_bsphere.w, 0.5f);
  EXPECT_EQ(sub->m_local.m[14], 1.0f);

  EXPECT_EQ(centred->m_numchild, 0);
  EXPECT_EQ(centred->m_attr & 0x400u, 0x400u);

  // A cylinder is centred in x and y within its own node: 1 to 3 becomes -1 to 1, and 1 to 5
  // becomes -2 to 2. Its upper z stays 2, and the radius does not change.
  EXPECT_EQ(offCyl->m_bbox[0].x, -1.0f);
  EXPECT_EQ(offCyl->m_bbox[1].x, 1.0f);
  EXPECT_EQ(offCyl->m_bbox[0].y, -2.0f);
  EXPECT_EQ(offCyl->m_bbox[1].y, 2.0f);
  EXPECT_EQ(offCyl->m_bbox[1].z, 2.0f);
  EXPECT_EQ(offCyl->m_bsphere.x, 0.0f);
  EXPECT_EQ(offCyl->m_bsphere.w, 0.7f);
  EXPECT_EQ(cyl->m_bbox[0].x, -1.0f);
  EXPECT_EQ(cyl->m_bsphere.z, 0.0f);

  // The moved sphere is the volume the list takes, not its old node.
  c.BuildAtariList(0x11);
  ASSERT_EQ(c.atariCount, 4);
  EXPECT_EQ(c.atariList[0]->node, sub);
  // 0x11 plus 0x100 and 0x200 for the attributes 0x80 and 0x100 that the child took over from X.
  EXPECT_EQ(c.atariList[0]->flags, 0x311u);
}

// hpMode 0 reads hpValue as per mille of the owner's maximum, 1 as plain points. The rest starts
// at zero, meaning no extra attributes or parameters, and the node name has to match the child
// that Parted adds.
SASet PartRecord(int32_t hpMode, int32_t hpValue) {
  SASet r{};
  r.type = 2;
  r.hpMode = hpMode;
  r.hpValue = hpValue;
  std::strcpy(r.nodeName, "Bone_arm");
  return r;
}

// The character with its parts array of three, as binding leaves it.
struct Parted {
  // Declared before c, so it is destroyed after it; c holds pointers into this array.
  CSubAtari parts[3];
  CCharMgr c;
  Parted() {
    c.motion.model = mt::Root();
    mt::Child(c.motion.model, "Bone_arm");
    c.motion.parts = static_cast<CCharMgr**>(MemAlloc(3 * sizeof(CCharMgr*), "salist"));
    for (int i = 0; i < 3; ++i) c.motion.parts[i] = &parts[i];
    c.motion.parts[1] = nullptr;  // its record had type 0
    c.motion.partCount = 3;
    c.SetPos(1.0f, 2.0f, 3.0f);
  }
};

TEST_F(ContactListTest, PartAccessorsOutsideThePartsFallBack) {
  Parted w;
  w.parts[2].totalDamage = 7.0f;
  w.parts[2].hitCount = 2;
  w.parts[2].SetPos(5.0f, 0.0f, 0.0f);
  EXPECT_EQ(w.c.GetPartTotalDamage(2), 7.0f);
  EXPECT_EQ(w.c.GetPartHitCount(2), 2);
  EXPECT_EQ(w.c.GetPartPos(2)->x, 5.0f);
  // 5 and 3 lie past the end, 1 is the null slot and -1 is below the range. All four give -1, or
  // the character's own position.
  for (int32_t i : {5, 3, 1, -1}) {
    EXPECT_EQ(w.c.GetPartTotalDamage(i), -1.0f) << i;
    EXPECT_EQ(w.c.GetPartHitCount(i), -1) << i;
    EXPECT_EQ(w.c.GetPartPos(i), w.c.GetPos()) << i;
  }
  w.c.ClearPartDamage(2);
  EXPECT_EQ(w.parts[2].totalDamage, 0.0f);

  // -1 reaches every part that is set and skips the null slot, while 7 changes nothing.
  w.c.SetPartMode(-1, 6);
  w.c.SetPartMode(7, 9);
  EXPECT_EQ(w.parts[0].partMode, 6);
  EXPECT_EQ(w.parts[2].partMode, 6);
  w.c.StartPartTimer1(0);
  w.c.StartPartTimer2(-1, 1, 2, 3);
  EXPECT_EQ(w.parts[0].motion.partTimers[0], 90);
  EXPECT_EQ(w.parts[2].motion.partTimers[0], 0);
  EXPECT_EQ(w.parts[2].motion.partTimers[1], 90);
  EXPECT_EQ(w.parts[2].motion.partTimerParams[2], 3u);
  // Part 0 has its first two timers at 90 by now; starting the third stops both.
  w.c.StartPartTimer3(0);
  EXPECT_EQ(w.parts[0].motion.partTimers[0], 0);
  EXPECT_EQ(w.parts[0].motion.partTimers[1], 0);
  EXPECT_EQ(w.parts[0].motion.partTimers[2], 90);
}

TEST_F(ContactListTest, AttachAddonGivesThePartHpAttributesAndFlags) {
  Parted w;
  w.c.status.maxHp = 2000.0f;
  w.c.status.strength = 50.0f;
  w.c.status.defence = 20.0f;
  w.c.status.attrs[0] = AttributePair{3, 9};
  w.c.typeCode = 77;
  CSubAtari& part = w.parts[0];
  part.motion.model = mt::Root("part");
  mt::Sphere(part.motion.model, "vol", {0, 0, 0, 1.0f});

  SASet r = PartRecord(0, 250);  // per mille
  r.attrs[5] = 40;
  r.attrs[67] = 1;
  r.flags = 0x8 | 0x10;
  r.params[1] = 150;  // strength 150 %
  r.params[7] = 5;    // defence + 5
  // The last argument asks for the contact list to be rebuilt. HP is 2000 × 250 / 1000 = 500,
  // strength 50 × 150 % = 75 and defence 20 + 5 = 25.
  w.c.AttachAddon(&part, &r, 1);
  EXPECT_EQ(part.motion.parent, &w.c);
  EXPECT_EQ(part.motion.parentNode, w.c.motion.model->m_child[0]);
  EXPECT_EQ(part.kind, 4u);
  EXPECT_EQ(part.typeCode, 77);
  EXPECT_FLOAT_EQ(part.status.maxHp, 500.0f);
  EXPECT_FLOAT_EQ(part.status.hp, 500.0f);
  EXPECT_EQ(part.hpAbsolute, 0);
  EXPECT_FLOAT_EQ(part.status.strength, 75.0f);
  EXPECT_EQ(part.status.defence, 25.0f);
  // The owner's pair comes first, then the non-zero record attributes in rising order, each index
  // with its value.
  const AttributePair want[] = {{3, 9}, {5, 40}, {67, 1}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(part.status.attrs[i].attr, want[i].attr) << i;
    EXPECT_EQ(part.status.attrs[i].value, want[i].value) << i;
  }
  ASSERT_EQ(part.atariCount, 1);
  EXPECT_EQ(part.atariList[0]->flags, 0x811u | 0x1000 | 0x2000);

  // Without rebuilding only the flags change (0x2000 is not among those
  // cleared); absolute HP is taken as is.
  r = PartRecord(1, 300);
  w.c.AttachAddon(&part, &r, 0);
  EXPECT_EQ(part.status.hp, 300.0f);
  EXPECT_EQ(part.hpAbsolute, 1);
  ASSERT_EQ(part.atariCount, 1);
  EXPECT_EQ(part.atariList[0]->flags, 0x2811u);

  // SetupPart takes the per mille of the character's maximum.
  r = PartRecord(0, 100);
  r.flags = 0x1;
  w.c.SetupPart(&part, &r);
  // 2000 × 100 / 1000 = 200, taken from the owner's maximum and not from the 300 the part had
  // before.
  EXPECT_FLOAT_EQ(part.status.maxHp, 200.0f);
  EXPECT_EQ(part.motion.model->m_attr & 0x80u, 0x80u);
  ASSERT_EQ(part.atariCount, 1);

  // More attributes than six pairs hold stop at six.
  SASet many = PartRecord(1, 1);
  for (int k = 10; k < 20; ++k) many.attrs[k] = 1;
  w.c.AttachAddon(&part, &many, 0);
  // The pairs are filled afresh: the owner's 3 takes the first, and 10 to 14 take the other five.
  // 15 to 19 find no room.
  EXPECT_EQ(part.status.attrs[5].attr, 14);
}

}  // namespace
