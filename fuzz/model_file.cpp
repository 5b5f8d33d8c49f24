// Model files: ReadIt3Model on any bytes, read from memory or through the
// disk path, with either mesh flag. A model that reads is then set up as
// every load site does (bones, buffers, flat lists, shared skins),
// duplicated, updated at a few times with its visibility cells tested,
// hit-tested through all three tests (the model read and its duplicate) and
// released, the duplicate first or last. After each input
// the shared model tables and the texture slots must be empty again, and a
// failed read must have left the root empty.
//
// Input: an options byte (bit 0: mesh flag 2; bit 1: read through the disk
// path; bit 2: release the duplicate first) followed by the file.
#include <cmath>
#include <cstring>
#include <string>

#include "core/file/file_cache.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "fuzz/harness.h"
#include "fuzz/model_root.h"
#include "graphics/texture/tex_mgr.h"
#include "graphics/device/graphic_system.h"
#include "model/bone_setup.h"
#include "model/hit_test.h"
#include "model/mesh_prep.h"
#include "model/model_file.h"
#include "model/model_instance.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_update.h"
#include "tests/support/model_writer.h"

namespace {

// Feeds arbitrary bytes to the model reader and takes whatever loads through set-up, hit tests and
// release, then looks for leftovers. FuzzSetUp runs first, because inputs reach the texture
// manager through g_textures and the skinning switch through g_sharedModelTables. FuzzInput strips
// the options byte, reads the rest into a new root, empties the texture list and, when the read
// succeeds, runs SetUpAndHit on the root and then on a duplicate of it. Seed writes the same
// layout that FuzzInput takes apart, so the two must change together.
CTexMgr* g_textures = nullptr;

// The load sequence, then segments, spheres and capsules through the box of
// every collision node, placed where it was read.
void SetUpAndHit(ModelNode* root) {
  SetupModelBones(root);
  PrepareModelBuffers(root, 1, 0, 0);
  FlattenModelTree(root, nullptr, 0, 0, 0);
  LinkSharedSkins(root);
  Mat44 base, view;
  base.SetIdentity();
  MatRotationX(view, 0.7f);
  // With the seeds' keys at frames 0 and 8, these times fall on the first key, between the two,
  // and before the first.
  for (const float t : {0.0f, 5.5f, -3.0f}) UpdateModel(root, &base, &view, nullptr, t, nullptr, 0);
  // Every node's cells, wherever the file put them.
  const auto cells = [](auto& self, ModelNode* node) -> void {
    TestVisibilityCells(node);
    // The count and the array are tested separately, so a node with a count but no array, or with
    // empty slots in it, is walked without following a null pointer.
    for (int i = 0; node->m_child != nullptr && i < node->m_numchild; ++i)
      if (node->m_child[i] != nullptr) self(self, node->m_child[i]);
  };
  cells(cells, root);
  // Replaces the placement the updates left. With identity matrices a node's box corners can serve
  // directly as world positions below. All nodes are reset, not just the eight probed, because
  // each test is given the whole model.
  for (int32_t i = 0; i < root->m_numcolnode; ++i) root->m_colnodes[i]->m_world.SetIdentity();
  // The cap of 8 nodes limits an input to 48 hit tests per model, however many collision nodes the
  // file declares.
  for (int32_t i = 0; i < root->m_numcolnode && i < 8; ++i) {
    const ModelNode* node = root->m_colnodes[i];
    const Vec4 lo = node->m_bbox[0], hi = node->m_bbox[1];
    const Vec4 centre = lo.Add(hi).Scale(0.5f);
    // A file may store the box corners swapped, so the width is taken as an absolute value, and
    // the 0.5 keeps a flat box from giving a zero radius. A box from x = -1 to 1 gives 2 * 0.25 +
    // 0.5 = 1.
    const float r = std::fabs(hi.x - lo.x) * 0.25f + 0.5f;
    ModelHit hit = {};
    int32_t classes[4] = {};
    // The calls differ in direction, in flags and in whether a hit record is passed, so the paths
    // with a null result run as well.
    HitTestModelSegment(root, 0xFFFFFFFF, &lo, &hi, &hit, 0, 0);
    HitTestModelSegment(root, 0xFFFFFFFF, &hi, &lo, nullptr, 1, 0);
    HitTestModelSegment(root, 0xFFFFFFFF, &lo, &hi, &hit, 1, 1);
    HitTestModelSphere(root, 0xFFFFFFFF, &centre, r, &hit, nullptr, 0, 1, 1, 1);
    HitTestModelSphere(root, 0xFFFFFFFF, &centre, r, nullptr, classes, 4, 0, 0, 0);
    HitTestModelCapsule(root, 0xFFFFFFFF, &lo, &hi, r, i % 2, &hit);
  }
}

// Puts the options byte in front of the file, where FuzzInput expects data[0].
ByteVector Seed(uint8_t options, const ByteVector& file) {
  ByteVector out = {options};
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

// Makes one pack holding a unit square of two triangles. The vertices go into either the full or
// the compact list, never both, and block adds a separate block of vertex data.
std::vector<PackSpec> SeedPacks(bool full, bool block) {
  PackSpec pack;
  pack.material = 0;
  pack.paletteCount = 1;
  pack.palette = {3};
  pack.indices = {0, 1, 2, 1, 3, 2};
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i is x and bit 1 is y, so vertices 0 to 3 are (0,0), (1,0), (0,1) and (1,1). The
    // two triangles share the edge from 1 to 2.
    const float x = static_cast<float>(i & 1), y = static_cast<float>(i >> 1);
    if (full)
      pack.full.push_back({.pos = {x, y, 0}, .colour = {1, 1, 1, 1}, .weights = {1, 0, 0, 0}});
    else
      pack.compact.push_back({.pos = {x, y, 0}, .indices = {1, 0, 0, 0}, .weights = {127, 0, 0, 1}});
  }
  if (block) {
    ByteWriter data;
    // Each vertex takes four floats and one 32-bit word, 20 bytes, so the block holds 80 bytes for
    // its vertexCount of 4. The loop and that count must agree.
    for (int i = 0; i < 4; ++i) data.Floats({static_cast<float>(i), 0, 0, 1}).U32(0xFFFFFFFF);
    pack.block = PackBlockBytes({.vertexCount = 4, .mask = 0x41, .data = data.Bytes()});
  }
  return {pack};
}

}  // namespace

void FuzzSetUp() {
  // The manager and the graphics object are static because only their addresses are kept, and
  // later inputs use them after this function has returned.
  static CTexMgr textures;
  textures.Init(nullptr);
  g_textures = &textures;
  // Skins share palettes only while skinning is on.
  static GraphicSystem graphics{};
  graphics.skinning = 1;
  g_sharedModelTables.graphics = &graphics;
}

void FuzzSeeds(FuzzSeedList& seeds) {
  KeyAnimSpec anim;
  anim.options = {1, 0, 1, 0, 0};
  anim.tracks[0] = {{.frame = 0, .value = {0, 0, 0, 0}, .kind = 0x84, .param = 33}, {.frame = 8, .value = {1, 2, 3, 0}}};
  anim.tracks[1] = {{.frame = 0, .value = {0, 0, 0, 1}}, {.frame = 8, .value = {0, 0, 1, 0}, .kind = 0x20}};
  std::vector<std::string> skeleton = {"Bip01", "Bip01 Spine"};

  const char* pack_tags[] = {"VPAC", "VPA2", "VPA4", "VPA5", "VPA6", "VPA7", "VPA8", "VPA9"};
  const char* key_tags[] = {"KAN4", "KAN5", "KAN6", "KAN7"};
  const char* mat_tags[] = {"MATE", "MAT2", "MAT3", "MAT4", "MAT5"};
  const char* bone_tags[] = {"BONE", "BON2", "BON3"};
  const char* plug_tags[] = {"PLUG", "PLU2", "PLG2", "PLU3"};
  // Eight passes use each pack tag once, while the shorter tag lists wrap round. Pass 7, for
  // example, pairs VPA9 with MAT3, BON2, PLU3 and KAN7.
  for (int v = 0; v < 8; ++v) {
    const std::string pack_tag = pack_tags[v];
    const std::string mat_tag = mat_tags[v % 5];
    It3Writer w;
    w.Chunk("INFO", InfoBody({.name = "root"})).Chunk("INFZ", ByteVector(16, 0));
    w.Chunk("CHID", ChildBody({"CAbody", "Bip01", "camera01"}));
    w.Chunk("INFO", InfoBody({.name = "CAbody", .attr = v % 2 == 0 ? 0x4u : 0x0u}));
    w.Chunk("RTY2", ByteVector(17, 1)).Chunk("BBOX", ByteVector(48, 0)).Chunk("ALTT", ByteVector(4, 200));
    w.Chunk(mat_tag, mat_tag == "MAT5" ? Mat5Body({{.stageCount = 1, .name = "m", .textures = {"t"}}}, 320)
                                       : MaterialBody(mat_tag, {{.name = "m", .textures = {"t"}, .flags0 = 0x42}}));
    // The first three pack tags get full vertices and the other five compact ones; only VPA9
    // carries the extra block.
    w.Chunk(pack_tag, VertexPackBody(pack_tag, SeedPacks(v < 3, v == 7)));
    w.Chunk(bone_tags[v % 3], BoneBody(bone_tags[v % 3], {.owner = "Bip01", .bones = {"Bip01 Spine"},
                                                          .skeleton = skeleton, .capacity = 2}));
    w.Chunk(plug_tags[v % 4], PlugBody(plug_tags[v % 4], {{.slot = 6, .tag = 323123, .data = PlugData(24, 1)}}));
    w.Chunk("TEXI", TextureBody("t", ByteVector(12, 3)));
    w.Chunk("INFO", InfoBody({.name = "Bip01"})).Chunk("CHID", ChildBody({"Bip01 Spine"}));
    w.Chunk(key_tags[v % 4], KeyAnimBody(key_tags[v % 4], anim));
    w.Chunk(v % 2 == 0 ? "MANI" : "MAN2", BakedBody(v % 2 == 0 ? "MANI" : "MAN2", {{}, {}}));
    w.Chunk("IKNG", ByteVector(32, 0)).Chunk("IKPW", ByteVector(20, 0));
    w.Chunk("INFO", InfoBody({.name = "Bip01 Spine"}));
    w.Chunk("INFO", InfoBody({.name = "camera01"})).Chunk("CAME", ByteVector(5, 1));
    w.Chunk("LIG3", LightBody("LIG3", {1, 1, 1, 1}, 1, 2.0f, {1, 2, 3, 4}));
    // No child list names this node, unlike the others after the root.
    w.Chunk("INFO", InfoBody({.name = "CTwall"}));
    w.Chunk("CDLO", CdlBody({{.index = 1, .linked = {1, 2, 70}, .boxMin = {-1, -1, -1}, .boxMax = {1, 1, 1}, .count = 90}}));
    std::vector<TreeItemSpec> items(2);
    // Tree node 0 branches to nodes 1 and 2, and each of those leaves holds one of the two items.
    w.Chunk("ATRE", ColTreeBody(items, {{.child0 = 1, .child1 = 2}, {.itemCount = 1}, {.itemCount = 1, .firstItem = 1}},
                                {0, 1}));
    // v runs from 0 to 7, so the seeds cover each combination of the three option bits. Seed 5
    // sets mesh flag 2, reads from memory and releases the duplicate first.
    seeds.Add(Seed(static_cast<uint8_t>(v % 8), w.Bytes()));
  }
  seeds.Add(Seed(4, SampleTitleModel()));
}

void FuzzInput(const uint8_t* data, size_t size) {
  // Without an options byte there is nothing to read, and size - 1 below would wrap round.
  if (size == 0) return;
  const uint8_t options = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const uint32_t mesh_flags = (options & 1) != 0 ? 2 : 0;

  ModelNode* root = NewFuzzRoot();
  // The list is shared between inputs, so it starts empty here.
  GetLoadedTextureList().count = 0;
  // Stays 0 when the file does not open, so that case goes through the same checks as a failed
  // read.
  int result = 0;
  {
    CSafeFile file;
    if ((options & 2) != 0) {
      const FuzzFile disk("model/fuzz.it3", bytes);
      if (file.Open(disk.Path(), "rb") == 1) result = ReadIt3Model(root, &file, mesh_flags, 0, 0, 0);
      file.Close();
    } else {
      FileCache::Register("fuzz.it3", static_cast<uint32_t>(bytes.size()), bytes.data(), 0);
      if (file.Open("model/fuzz.it3", "rb") == 1) result = ReadIt3Model(root, &file, mesh_flags, 0, 0, 0);
      file.Close();
      // Drops the registration, so that the next input cannot open these bytes under the same
      // name.
      FileCache::ClearSlot(0);
    }
  }
  // A failed root is still passed to ReleaseModel below, so it must not hold half-read data.
  if (result == 0) {
    FuzzCheck(root->m_numchild == 0 && root->m_mesh == nullptr && root->m_anim == nullptr && root->m_bone == nullptr,
              "a failed read left the root holding data");
  }
  LoadedTextureList& list = GetLoadedTextureList();
  FuzzCheck(list.count >= 0 && list.count <= kLoadedTextureSlots, "the loaded-texture list overran");
  LoadModelTextures(root, 0);
  // Releases each listed slot once; zeroing the count afterwards keeps the list from naming slots
  // already given back.
  for (int i = 0; i < list.count; ++i) g_textures->Release(list.slot[i], 0);
  list.count = 0;

  ModelNode* copy = nullptr;
  if (result == 1) {
    // The root is set up before it is duplicated, so DuplicateModel works on a prepared and
    // updated model, and the copy then goes through the whole sequence again.
    SetUpAndHit(root);
    copy = NewFuzzRoot();
    DuplicateModel(copy, root);
    SetUpAndHit(copy);
  }
  // After a failed read copy is null, so first is the root whatever bit 2 says, and second is null
  // and skipped in the loop. With a copy and options 4, the copy goes first and the root second.
  ModelNode* first = (options & 4) != 0 && copy != nullptr ? copy : root;
  ModelNode* second = first == root ? copy : root;
  for (ModelNode* node : {first, second}) {
    if (node == nullptr) continue;
    // ReleaseModel needs the node intact, so MemFree, which returns the memory NewFuzzRoot
    // allocated, comes after it.
    ReleaseModel(node, 1);
    MemFree(node);
  }
  // Stage textures the releases did not drop.
  for (int slot = 0; slot < kTexSlots; ++slot)
    if (g_textures->names_[slot][0] != '\0') g_textures->Release(slot, 1);

  // An empty key marks a free entry. The tables are checked only once both models are gone, since
  // either could still be using an entry.
  for (const SharedNodeDataEntry& e : g_sharedModelTables.node->nodeData)
    FuzzCheck(e.key[0] == '\0', "a node-data entry outlived its model");
  for (const SharedAnimEntry& e : g_sharedModelTables.node->anim)
    FuzzCheck(e.key[0] == '\0', "an animation entry outlived its model");
  for (const SharedMeshEntry& e : g_sharedModelTables.mesh->mesh)
    FuzzCheck(e.key[0] == '\0', "a mesh entry outlived its model");
}
