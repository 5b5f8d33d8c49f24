/*
 * Checks the tables through which model instances share meshes, animations and baked motions. A
 * key is the file name followed directly by the node name. A lookup returns the entry that has the
 * key, or -1 after claiming the first free entry, whose index comes back through an out parameter.
 * The caller then fills that entry and adds a reference, and the last release empties the key so
 * that the entry can be claimed again. The lookups work on the tables that g_sharedModelTables
 * points to, so a test that changes those pointers has to put them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "graphics/device/mesh_obj.h"
#include "model/node_anim.h"
#include "model/shared_tables.h"
#include "tests/model/model_fixture.h"

namespace {

using SharedTablesTest = ModelTest;

// One of the three tables behind one interface: lookup, entry key and count.
struct TableView {
  const char* name;
  int capacity;
  int keyBytes;
  // The views fix the last argument of the lookups at 0: no aliases for the node tables, no forced
  // miss for meshes.
  std::function<int(const char*, const char*, int*)> find;
  std::function<const char*(int)> key;
  std::function<int(int)> count;
};

TableView NodeDataView() {
  return {"node data", 1152, 32,
          [](const char* f, const char* n, int* free) { return FindSharedNodeData(f, n, free, 0); },
          [](int i) { return SharedNodeDataAt(i)->key; }, [](int i) { return int{SharedNodeDataAt(i)->useCount}; }};
}
TableView AnimView() {
  return {"animation", 1152, 32, [](const char* f, const char* n, int* free) { return FindSharedAnim(f, n, free, 0); },
          [](int i) { return SharedAnimAt(i)->key; }, [](int i) { return int{SharedAnimAt(i)->useCount}; }};
}
TableView MeshView() {
  return {"mesh", 640, 48, [](const char* f, const char* n, int* free) { return FindSharedMesh(f, n, free, 0); },
          [](int i) { return SharedMeshAt(i)->key; }, [](int i) { return int{SharedMeshAt(i)->useCount}; }};
}

// A mesh object registered the way a loader registers one.
CpMCObj* RegisterMesh(const char* file, const char* node) {
  // -2 is neither an index nor the -1 of a full table, so a lookup that leaves it unwritten shows
  // up.
  int free = -2;
  EXPECT_EQ(FindSharedMesh(file, node, &free, 0), -1);
  auto* mesh = static_cast<CpMCObj*>(MemAlloc(sizeof(CpMCObj), "CpMCObj"));
  // No constructor runs on this memory. The clearing has to come before InitCpMCObj, or it would
  // wipe what that call sets.
  std::memset(static_cast<void*>(mesh), 0, sizeof(CpMCObj));
  mesh->InitCpMCObj();
  // The link from the object back to its entry. AddRefSharedMesh and ReleaseSharedMesh are given
  // just the object, so this must be set before either is called.
  mesh->sharedIndex = free;
  if (free >= 0) {
    SetSharedMeshKey(free, file, node);
    SharedMeshAt(free)->mesh = mesh;
    SharedMeshAt(free)->packCount = 3;
    // The lookup claimed the entry without counting a user; the first reference takes the count
    // from 0 to 1.
    EXPECT_EQ(AddRefSharedMesh(mesh), 1);
  }
  return mesh;
}

// A shared baked motion of `frames` matrices given to the node, taken from
// the table when the key is there already.
void GiveBakedMotion(ModelNode* node, int16_t frames) {
  int free = -2;
  const int hit = FindSharedNodeData(node->m_motfile, node->m_name, &free, 0);
  if (hit >= 0) {
    SharedNodeDataEntry* e = SharedNodeDataAt(hit);
    node->m_motion = e->motion;
    node->m_animat = e->animat;
    node->m_numanimat = e->frameCount;
    // A hit shares both pointers, so it must be counted, or the first release would free the
    // motion under the other node.
    AddRefSharedNodeData(node->m_motion);
    return;
  }
  // The motion's first integer holds its table index, which is how the reference calls find the
  // entry from the pointer alone. With no free entry it is -1 and the motion belongs to this node.
  node->m_motion = static_cast<int32_t*>(MemAlloc(4, "motion"));
  *node->m_motion = free;
  node->m_animat = static_cast<Mat44*>(MemAlloc(frames * sizeof(Mat44), "tmp[i]->m_animat"));
  node->m_numanimat = frames;
  if (free >= 0) {
    SetSharedNodeDataKey(free, node->m_motfile, node->m_name);
    SharedNodeDataEntry* e = SharedNodeDataAt(free);
    e->motion = node->m_motion;
    e->animat = node->m_animat;
    e->frameCount = frames;
    AddRefSharedNodeData(node->m_motion);
  }
}

}  // namespace

TEST_F(SharedTablesTest, TwoInstancesShareAMeshUntilTheLastRelease) {
  CpMCObj* mesh = RegisterMesh("mdl", "body");
  EXPECT_EQ(mesh->sharedIndex, 0);
  EXPECT_STREQ(SharedMeshAt(0)->key, "mdlbody");

  int free = -2;
  ASSERT_EQ(FindSharedMesh("mdl", "body", &free, 0), 0) << "the second instance hits";
  EXPECT_EQ(SharedMeshAt(0)->mesh, mesh);
  EXPECT_EQ(AddRefSharedMesh(mesh), 2);

  EXPECT_EQ(ReleaseSharedMesh(mesh), 1) << "one instance let go: the mesh lives";
  EXPECT_STREQ(SharedMeshAt(0)->key, "mdlbody");
  EXPECT_EQ(ReleaseSharedMesh(mesh), 0) << "the last one frees it";
  EXPECT_EQ(SharedMeshAt(0)->key[0], '\0');
  EXPECT_EQ(SharedMeshAt(0)->useCount, 0);
  // The 0 above means that no user is left; the object's own memory is still allocated and goes
  // back here.
  MemFree(mesh);

  EXPECT_EQ(FindSharedMesh("mdl", "body", &free, 1 << 1), -1) << "bit 1 is not the force-miss bit; the key was emptied";
  EXPECT_EQ(free, 0);
}

TEST_F(SharedTablesTest, ForcedMissClaimsASecondEntryOfTheSameKey) {
  CpMCObj* mesh = RegisterMesh("mdl", "body");
  int free = -2;
  // Bit 0 of the last argument forces a miss, so a second entry takes the same key although entry
  // 0 already answers to it.
  EXPECT_EQ(FindSharedMesh("mdl", "body", &free, 1), -1);
  EXPECT_EQ(free, 1);
  EXPECT_STREQ(SharedMeshAt(1)->key, "mdlbody");
  // With the bit off, the first of the two equal keys wins.
  EXPECT_EQ(FindSharedMesh("mdl", "body", &free, 2), 0);
  ReleaseSharedMesh(mesh);
  MemFree(mesh);
}

TEST_F(SharedTablesTest, TheFileNameIsPartOfTheKeyAndKeysKeepTheirCase) {
  // The three tables are separate, so the free index starts at 0 again for each view.
  for (const TableView& t : {NodeDataView(), AnimView(), MeshView()}) {
    SCOPED_TRACE(t.name);
    int free = -2;
    EXPECT_EQ(t.find("a", "arm", &free), -1);
    EXPECT_EQ(free, 0);
    EXPECT_EQ(t.find("b", "arm", &free), -1);
    EXPECT_EQ(free, 1);
    EXPECT_EQ(t.find("a", "Arm", &free), -1);
    EXPECT_EQ(free, 2);
    EXPECT_EQ(t.find("a", "arm", &free), 0);
    EXPECT_EQ(t.find("b", "arm", &free), 1);
    EXPECT_EQ(t.find("A", "arm", &free), -1);
    EXPECT_EQ(free, 3);
  }
}

TEST_F(SharedTablesTest, AMissClaimsTheFirstFreeEntryWhichTheNextLookupHits) {
  for (const TableView& t : {NodeDataView(), AnimView(), MeshView()}) {
    SCOPED_TRACE(t.name);
    int free = -2;
    // Claims entries 0, 1 and 2 by missing three times; nothing is registered in them.
    for (const char* node : {"n0", "n1", "n2"}) t.find("f", node, &free);
    // Entry 1 was claimed and never registered; freeing it leaves a hole.
    std::strcpy(const_cast<char*>(t.key(1)), "");
    EXPECT_EQ(t.find("f", "new", &free), -1);
    EXPECT_EQ(free, 1) << "the first free entry, not the end";
    EXPECT_STREQ(t.key(1), "fnew");
    EXPECT_EQ(t.find("f", "new", &free), 1) << "hit before registration";
    // A hit does not prove that the entry was filled: the key is written by the claim, and the
    // count stays 0 until a reference is added.
    EXPECT_EQ(t.count(1), 0);
  }
}

TEST_F(SharedTablesTest, AliasesFindBoneMeshAndNullNamesOfTheSameFileInTheNodeTables) {
  NodeAnim anim{};
  int free = -2;
  ASSERT_EQ(FindSharedAnim("f", "Bone_arm", &free, 1), -1);
  anim.sharedIndex = free;
  SharedAnimAt(free)->anim = &anim;
  AddRefSharedAnim(&anim);
  // The node data entry is claimed and left unregistered; a key is enough for the lookups below.
  ASSERT_EQ(FindSharedNodeData("f", "Bone_arm", &free, 1), -1);

  struct Case {
    const char* file;
    const char* node;
    int alias;
    bool hit;
  };
  // With the alias argument set, the prefixes Bone_, Mesh_ and Null_ stand for one another. The
  // file, the case of the prefix and the whole rest of the name must still agree, so Null_arms and
  // an empty rest both miss.
  const Case cases[] = {
      {"f", "Null_arm", 1, true},  {"f", "Mesh_arm", 1, true},   {"f", "Bone_arm", 1, true},
      {"f", "Null_arm", 0, false}, {"g", "Null_arm", 1, false},  {"f", "Xone_arm", 1, false},
      {"f", "null_arm", 1, false}, {"f", "Null_arms", 1, false}, {"f", "Null_", 1, false},
  };
  for (const Case& c : cases) {
    for (bool node_data : {false, true}) {
      const int found = node_data ? FindSharedNodeData(c.file, c.node, &free, c.alias)
                                  : FindSharedAnim(c.file, c.node, &free, c.alias);
      EXPECT_EQ(found, c.hit ? 0 : -1) << c.file << c.node << " alias " << c.alias << (node_data ? " data" : " anim");
      // Undo the claim of a miss, so that it does not answer the next case.
      if (found < 0 && free >= 0) (node_data ? SharedNodeDataAt(free)->key : SharedAnimAt(free)->key)[0] = '\0';
    }
  }

  RegisterMesh("f", "Bone_arm");
  EXPECT_EQ(FindSharedMesh("f", "Null_arm", &free, 0), -1) << "the mesh table has no aliases";
  MemFree(SharedMeshAt(0)->mesh);
  EXPECT_EQ(ReleaseSharedAnim(&anim), 0);
}

TEST_F(SharedTablesTest, AFullTableLeavesDataUnshared) {
  for (const TableView& t : {NodeDataView(), AnimView(), MeshView()}) {
    SCOPED_TRACE(t.name);
    int free = -2;
    // Claims alone fill a table; no references are needed.
    for (int i = 0; i < t.capacity; ++i) {
      ASSERT_EQ(t.find("f", std::to_string(i).c_str(), &free), -1);
      ASSERT_EQ(free, i);
    }
    EXPECT_EQ(t.find("f", "more", &free), -1);
    EXPECT_EQ(free, -1);
    EXPECT_EQ(t.find("f", "7", &free), 7) << "used entries still answer";
    EXPECT_EQ(free, -1);
    EXPECT_STREQ(t.key(t.capacity - 1), ("f" + std::to_string(t.capacity - 1)).c_str()) << "nothing overwritten";
  }
  // These return 0 when an entry is free and -1 when none is, so the result must not be read as a
  // yes or no.
  EXPECT_EQ(HasFreeSharedNodeData(), -1);
  EXPECT_EQ(HasFreeSharedAnim(), -1);
  // Frees the last of the 1152 entries, which a search that stops one short would miss. The node
  // data table is still full, as the two do not share entries.
  SharedAnimAt(1151)->key[0] = '\0';
  EXPECT_EQ(HasFreeSharedAnim(), 0);
  EXPECT_EQ(HasFreeSharedNodeData(), -1);

  // An unregistered object neither counts nor releases anything.
  const int32_t unregistered = -1;
  NodeAnim anim{};
  anim.sharedIndex = -1;
  EXPECT_EQ(AddRefSharedNodeData(&unregistered), 0);
  EXPECT_EQ(ReleaseSharedNodeData(&unregistered), 0);
  EXPECT_EQ(ReleaseSharedAnim(&anim), 0);
  EXPECT_EQ(ReleaseSharedMesh(nullptr), 0);
}

TEST_F(SharedTablesTest, AKeyThatDoesNotFitNeitherMatchesNorClaims) {
  struct Case {
    TableView table;
    size_t fileBytes, nodeBytes;
    bool fits;
  };
  // A key must leave room for its terminator. 15 + 16 = 31 characters fit the 32 bytes of a node
  // key and 32 do not; a mesh key of 48 bytes takes 15 + 32 = 47 characters but not 48.
  const Case cases[] = {
      {NodeDataView(), 15, 16, true}, {NodeDataView(), 15, 17, false}, {AnimView(), 0, 31, true},
      {AnimView(), 1, 31, false},     {MeshView(), 15, 32, true},       {MeshView(), 15, 33, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table.name) + " " + std::to_string(c.fileBytes + c.nodeBytes));
    const std::string file(c.fileBytes, 'f');
    // Two names that agree in the characters a cut key would keep.
    const std::string node_a = std::string(c.nodeBytes - 1, 'n') + "a";
    const std::string node_b = std::string(c.nodeBytes - 1, 'n') + "b";
    int free = -2;
    EXPECT_EQ(c.table.find(file.c_str(), node_a.c_str(), &free), -1);
    EXPECT_EQ(free, c.fits ? 0 : -1);
    // Both names have the same length and differ in the last character, which is the one a cut
    // would lose. Were long keys cut instead of turned away, the second name would hit the first
    // one's entry.
    EXPECT_EQ(c.table.find(file.c_str(), node_b.c_str(), &free), -1) << "never another node's entry";
    EXPECT_EQ(free, c.fits ? 1 : -1);
    EXPECT_EQ(c.table.find(file.c_str(), node_a.c_str(), &free), c.fits ? 0 : -1);
    for (int i : {0, 1}) {
      EXPECT_EQ(std::strlen(c.table.key(i)), c.fits ? c.fileBytes + c.nodeBytes : 0u) << i;
      // Empties both entries so that the next case on the same table starts at 0 again.
      const_cast<char*>(c.table.key(i))[0] = '\0';
    }
  }
}

// Unlike the lookups, which turn a long key away, the setters shorten it: 4 + 27 = 31 characters
// for the node tables and 4 + 43 = 47 for meshes, plus the terminator.
TEST_F(SharedTablesTest, KeySettersCutToTheKeyWidth) {
  const std::string node(60, 'n');
  SetSharedNodeDataKey(3, "file", node.c_str());
  SetSharedAnimKey(4, "file", node.c_str());
  SetSharedMeshKey(5, "file", node.c_str());
  EXPECT_EQ(std::string(SharedNodeDataAt(3)->key), "file" + std::string(27, 'n'));
  EXPECT_EQ(std::string(SharedAnimAt(4)->key), "file" + std::string(27, 'n'));
  EXPECT_EQ(std::string(SharedMeshAt(5)->key), "file" + std::string(43, 'n'));
  EXPECT_EQ(SharedNodeDataAt(3)->useCount, 0) << "the count after the key is intact";
  SetSharedMeshKey(640, "file", "x");  // outside the table: nothing
  SetSharedMeshKey(-1, "file", "x");
  EXPECT_EQ(SharedMeshAt(640), nullptr);
}

TEST_F(SharedTablesTest, TheTextureManagerClearsAndPublishesItsStorage) {
  auto tex = std::make_unique<CTexMgr>();
  // Filled with a nonzero pattern, so the zeros checked below must come from Init and not from a
  // fresh allocation.
  std::memset(tex->marks_, 0x5A, sizeof(tex->marks_));
  std::memset(static_cast<void*>(&tex->shared_model_tables_), 0x5A, sizeof(tex->shared_model_tables_));
  EXPECT_EQ(tex->Init(nullptr), 1);
  EXPECT_EQ(g_texMgr, tex.get());
  EXPECT_EQ(tex->marks_[575], 0);
  int free = -2;
  // The lookup must reach this manager's own tables, which shows that Init published them as well
  // as cleared them.
  EXPECT_EQ(FindSharedMesh("a", "b", &free, 0), -1);
  EXPECT_EQ(free, 0) << "every entry was cleared";
  EXPECT_STREQ(tex->shared_model_tables_.mesh.mesh[0].key, "ab");
  EXPECT_EQ(FindSharedAnim("a", "b", &free, 0), -1);
  EXPECT_STREQ(tex->shared_model_tables_.node.anim[0].key, "ab");
  // Points the globals back at the fixture's tables before tex goes out of scope and takes its
  // storage with it.
  g_sharedModelTables = {&Tables().node, &Tables().mesh, nullptr};
}

TEST_F(SharedTablesTest, BakedMotionsAreFreedWithTheirLastUser) {
  ModelNode* first = NewModel("first", "mdl");
  ModelNode* second = NewModel("second", "mdl");
  ModelNode* a = Add(first, "a");
  ModelNode* b = Add(first, "b");
  ModelNode* a2 = Add(second, "a");
  // Node a takes entry 0 as mdla and b takes entry 1 as mdlb. Node a2 has the same file and node
  // name as a, so it hits entry 0 and gets no allocation of its own.
  GiveBakedMotion(a, 4);
  GiveBakedMotion(b, 2);
  GiveBakedMotion(a2, 4);
  ASSERT_EQ(a2->m_motion, a->m_motion);
  EXPECT_EQ(SharedNodeDataAt(0)->useCount, 2);

  // b keeps its motion; a lets go of the shared one, which a2 still holds.
  ModelNode* keep[] = {b};
  EXPECT_EQ(ReleaseModelMotions(first, keep, 1), 1);
  EXPECT_EQ(a->m_motion, nullptr);
  EXPECT_EQ(a->m_animat, nullptr);
  EXPECT_EQ(a->m_numanimat, 0);
  EXPECT_NE(b->m_motion, nullptr);
  EXPECT_EQ(SharedNodeDataAt(0)->useCount, 1);
  EXPECT_STREQ(SharedNodeDataAt(0)->key, "mdla");

  // The last user of entry 0 lets go, which empties its key; b's entry must not change.
  ReleaseBakedMotion(a2);
  EXPECT_EQ(SharedNodeDataAt(0)->key[0], '\0');
  EXPECT_STREQ(SharedNodeDataAt(1)->key, "mdlb");

  // An unshared motion (a full table) is freed at once; the fixture's arena
  // check sees every block back.
  g_sharedModelTables = {};
  // With no tables published, the lookup misses and gives -1 as the free index, as it does for a
  // full table.
  GiveBakedMotion(a2, 3);
  EXPECT_EQ(*a2->m_motion, -1);
  ReleaseBakedMotion(a2);
  // Node b still refers to entry 1, so the tables must be back before its motion is released.
  g_sharedModelTables = {&Tables().node, &Tables().mesh, nullptr};
}
