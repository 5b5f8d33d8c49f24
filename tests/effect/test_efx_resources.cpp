/*
 * Checks how effect definitions obtain, share, mark and give back their textures and models. A
 * test mounts in-memory files, parses definitions that name them with Load, and then calls
 * EfxLoadDefResources, which turns the names into texture slots and model nodes. The results are
 * read straight from the library's records and from the reference counts and marks in tex_. Those
 * counts add up over a test, so an expected number depends on the calls made before it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "core/memory/mem_alloc.h"
#include "graphics/device/mesh_obj.h"
#include "model/model_instance.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/shadow_flags.h"
#include "tests/effect/efx_fixture.h"
#include "tests/support/sample_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/texture_writer.h"

namespace {

class EfxResourceTest : public EfxTest {
protected:
  void MountResources() {
    Mount("tex/spark.itp", OrbTexture());
    Mount("obj/orb.it3", OrbModel());
  }

  // Mounts the resources and loads a file of one definition of id 3 that
  // names both, with them.
  void LoadOrb() {
    MountResources();
    EfxDefWriter orb(3);
    orb.Name("OBJ_", "orb.it3").Name("TEX_", "spark");
    // A failed ASSERT leaves only this helper, so callers wrap LoadOrb in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    ASSERT_EQ(Load("orb", EfxFileOf({orb.Bytes()})), 1);
    EfxLoadDefResources(lib.get(), 0, 0);
  }

  // The lookup is made anew on each call and returns a pointer into lib->defs, or null for an id
  // that is not in the table.
  EfxDef* Def(int32_t id) { return EfxFindDef(lib.get(), id); }
};

TEST_F(EfxResourceTest, DefinitionsGetTheTexturesAndModelsTheyName) {
  MountResources();
  // Ids 1 and 3 share a texture and ids 3 and 4 share a model. Id 2 names an absent texture, id 5
  // has empty names and id 6 names an absent model.
  EfxDefWriter spark(1), missing(2), orb(3), orb_again(4), nothing(5), lost(6);
  spark.Name("TEX_", "spark");
  missing.Name("TEX_", "absent");
  orb.Name("OBJ_", "orb.it3").Name("TEX_", "spark");
  orb_again.Name("OBJ_", "orb.it3");
  nothing.Name("TEX_", "").Name("OBJ_", "");
  lost.Name("OBJ_", "gone.it3");
  ASSERT_EQ(Load("set", EfxFileOf({spark.Bytes(), missing.Bytes(), orb.Bytes(), orb_again.Bytes(), nothing.Bytes(),
                                   lost.Bytes()})),
            1);
  EfxLoadDefResources(lib.get(), 0, 0);

  const TexSlot slot = tex_->FindByName("spark");
  ASSERT_GE(slot, 0);
  EXPECT_EQ(Def(1)->textureSlot, slot);
  EXPECT_EQ(Def(3)->textureSlot, slot);
  EXPECT_EQ(tex_->refs_[slot], 2) << "one reference a definition";
  EXPECT_EQ(Def(2)->textureSlot, -1);
  EXPECT_EQ(Def(5)->textureSlot, -1);
  EXPECT_EQ(Def(5)->model, nullptr) << "an empty name loads nothing";

  ModelNode* model = Def(3)->model;
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->m_mesh, nullptr);
  ModelNode* copy = Def(4)->model;
  ASSERT_NE(copy, nullptr);
  // Sharing stops at the mesh: each definition has a node of its own, so releasing one must not
  // take the other's node along.
  EXPECT_NE(copy, model);
  EXPECT_EQ(copy->m_mesh, model->m_mesh) << "the later definition shares the earlier one's mesh";
  EXPECT_NE(model->m_drawnodes, nullptr) << "prepared: flat lists built";
  const TexSlot skin = tex_->FindByName("skin");
  ASSERT_GE(skin, 0);
  // Definitions 3 and 4 each hold one. Definition 6 adds none, as its node has no mesh.
  EXPECT_EQ(tex_->refs_[skin], 2) << "one reference a model";
  ASSERT_NE(Def(6)->model, nullptr) << "a model that does not load stays an empty node";
  EXPECT_EQ(Def(6)->model->m_mesh, nullptr);
  EXPECT_EQ(Def(6)->model->m_numchild, 0);

  // A definition loaded later shares the model without reading its file.
  platform::UnmountMemoryFile((std::string(kEfxFolder) + "/obj/orb.it3").c_str());
  ASSERT_EQ(Load("later", EfxFileOf({EfxDefWriter(7).Name("OBJ_", "orb.it3").Bytes()})), 1);
  // With keep 1 the definitions loaded above stay as they are. The file is unmounted, so
  // definition 7 can get its mesh only from a model already in the library.
  EfxLoadDefResources(lib.get(), 1, 0);
  ASSERT_NE(Def(7)->model, nullptr);
  EXPECT_EQ(Def(7)->model->m_mesh, model->m_mesh);
  // The keep 0 reload further down reads the model file again, so it has to be back by then.
  Mount("obj/orb.it3", OrbModel());

  // Loaded resources are kept; with keep 0 they are loaded anew, their
  // references given back first.
  EfxLoadDefResources(lib.get(), 1, 0);
  EXPECT_EQ(Def(3)->model, model);
  EXPECT_EQ(tex_->refs_[slot], 2);
  EfxLoadDefResources(lib.get(), 0, 0);
  // The slots are looked up by name again, because a texture that was released and reloaded may
  // land in another slot.
  EXPECT_EQ(tex_->refs_[tex_->FindByName("spark")], 2);
  // Definitions 3, 4 and 7 now hold the model, so the count is 3. A reload that did not first give
  // back the old references would leave more.
  EXPECT_EQ(tex_->refs_[tex_->FindByName("skin")], 3);
}

TEST_F(EfxResourceTest, MarksReachDefinitionTexturesAndModelTextures) {
  ASSERT_NO_FATAL_FAILURE(LoadOrb());
  const TexSlot spark = tex_->FindByName("spark");
  const TexSlot skin = tex_->FindByName("skin");
  ASSERT_GE(spark, 0);
  ASSERT_GE(skin, 0);

  // A mark is stored as its level plus one, so level 2 reads as 3 and 0 is left to mean unmarked.
  EXPECT_EQ(EfxMarkTextures(lib.get(), 2), 0);
  EXPECT_EQ(tex_->marks_[spark], 3);
  EXPECT_EQ(tex_->marks_[skin], 3);
  // Level 4 would store 5. The lower number already there wins, so an inner level cannot take over
  // a texture marked further out.
  EfxMarkTextures(lib.get(), 4);
  EXPECT_EQ(tex_->marks_[spark], 3) << "an outer mark stays";
  EXPECT_EQ(EfxUnmarkTextures(lib.get(), 3), 0);
  EXPECT_EQ(tex_->marks_[spark], 3) << "a mark of level 2 is kept by level 3";
  EfxUnmarkTextures(lib.get(), 2);
  EXPECT_EQ(tex_->marks_[spark], 0);
  EXPECT_EQ(tex_->marks_[skin], 0);
}

TEST_F(EfxResourceTest, ReleasingADefinitionReleasesItsResourcesAndCachedInstances) {
  ASSERT_NO_FATAL_FAILURE(LoadOrb());
  // Two instances in the model cache: one of this model, one of another.
  ModelNode* instances[2];
  for (ModelNode*& instance : instances) {
    // The node is raw heap memory, so it is zeroed and initialised before DuplicateModel fills it.
    // Once in the cache it belongs to the cache, and the test does not free it.
    instance = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "efxccobj"));
    std::memset(static_cast<void*>(instance), 0, sizeof(ModelNode));
    InitModelNode(instance);
    DuplicateModel(instance, Def(3)->model);
  }
  // Both instances are copies of the same model and differ only in the name on their entry, so the
  // release has to choose by name.
  lib->modelCache.entries[5] = {instances[0], "orb.it3", 0, 1};
  lib->modelCache.entries[9] = {instances[1], "other.it3", 0, 0};

  // EfxReleaseDef takes an index into the table rather than an id, hence the pointer difference.
  EfxReleaseDef(lib.get(), static_cast<int32_t>(Def(3) - lib->defs), 1);
  EXPECT_EQ(Ids(), std::vector<int32_t>{});
  EXPECT_EQ(tex_->FindByName("spark"), -1);
  EXPECT_EQ(lib->modelCache.entries[5].instance, nullptr);
  EXPECT_EQ(lib->modelCache.entries[9].instance, instances[1]) << "another model's instance stays";
  // The remaining copy still refers to the model's texture. Only after it is cleared is "skin"
  // expected to be gone.
  lib->modelCache.Clear();
  EXPECT_EQ(lib->modelCache.entries[9].instance, nullptr);
  EXPECT_EQ(tex_->FindByName("skin"), -1);
}

// A change of the shadow setting reaches the definition models and the
// cached instances.
TEST_F(EfxResourceTest, ShadowFlagsAreRefreshedOnDefinitionModelsAndCachedInstances) {
  ASSERT_NO_FATAL_FAILURE(LoadOrb());
  auto* instance = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "efxccobj"));
  std::memset(static_cast<void*>(instance), 0, sizeof(ModelNode));
  InitModelNode(instance);
  DuplicateModel(instance, Def(3)->model);
  lib->modelCache.entries[2] = {instance, "orb.it3", 0, 0};
  constexpr uint32_t kShadowBits = kAttrCastShadow | kAttrReceiveShadow;
  // Going 0, 2, 0 shows that a refresh both sets the two bits and takes them away again.
  for (const uint8_t mode : {0, 2, 0}) {
    host_.settings[kSettingShadowMode] = mode;
    EfxRefreshShadowFlags(lib.get());
    const uint32_t expected = mode == 2 ? kShadowBits : 0;
    EXPECT_EQ(Def(3)->model->m_attr & kShadowBits, expected) << "mode " << int{mode};
    EXPECT_EQ(instance->m_attr & kShadowBits, expected) << "mode " << int{mode};
  }
  // The cache owns the instance, so clearing it gives back the node allocated above.
  lib->modelCache.Clear();
}

TEST_F(EfxResourceTest, InitialisingBindsTheLibraryAndReleasesWhatItHeld) {
  EfxInit(lib.get(), gs_.get(), 1);
  EXPECT_EQ(lib->graphics, gs_.get());
  EXPECT_EQ(lib->textures, tex_.get());
  ASSERT_NO_FATAL_FAILURE(LoadOrb());
  ASSERT_EQ(Ids(), std::vector<int32_t>{3});
  // This second call meets a loaded library. It must empty the table, free the header pages and
  // drop both textures, the model's "skin" included.
  EfxInit(lib.get(), gs_.get(), 0);
  EXPECT_EQ(InUse(), 0);
  EXPECT_EQ(Ids(), std::vector<int32_t>{});
  EXPECT_EQ(lib->heads.pages, nullptr);
  EXPECT_EQ(tex_->FindByName("spark"), -1);
  EXPECT_EQ(tex_->FindByName("skin"), -1);
}

TEST_F(EfxResourceTest, TheSampleDataLoadsAsItsListSays) {
  TempDir data;
  ASSERT_TRUE(WriteSampleData(data.Path()));
  const std::vector<uint8_t> list = data.Read("efx/efxlist.txt");
  std::istringstream lines(std::string(list.begin(), list.end()));
  std::string line;
  int files = 0;
  // A line holds three words: the effect file, its texture folder and its model folder. Lines
  // starting with # are skipped, and the first empty line ends the list.
  while (std::getline(lines, line) && !line.empty()) {
    if (line[0] == '#') continue;
    std::istringstream words(line);
    std::string file, texDir, objDir;
    ASSERT_TRUE(words >> file >> texDir >> objDir) << line;
    host_.paths.SetTexDir((data / texDir).c_str());
    host_.paths.SetObjDir((data / objDir).c_str());
    EXPECT_EQ(EfxLoadFile(lib.get(), (data / file).c_str()), 1);
    ++files;
  }
  // The sample file and the arena's, with its spark and its boss's aura.
  EXPECT_EQ(files, 2);
  EfxLoadDefResources(lib.get(), 0, 0);
  // The comparison is sensitive to order, so the arena's two ids have to follow the sample's ids.
  std::vector<int32_t> ids(kSampleEfxIds.begin(), kSampleEfxIds.end());
  ids.insert(ids.end(), {100101, 1095010});
  EXPECT_EQ(Ids(), ids);
  const EfxDef* spark = Def(kSampleEfxIds[0]);
  ASSERT_NE(spark, nullptr);
  EXPECT_GE(spark->textureSlot, 0);
  EXPECT_EQ(spark->tracks[kEfxTrackSize].keys.count, 2);
  EXPECT_EQ(Def(kSampleEfxIds[1])->tracks[kEfxTrackRotation].keys.count, 2);
  EXPECT_EQ(Def(kSampleEfxIds[2])->drawList, 4);
}

}  // namespace
