// The game object through a whole run: what its start-up and resource load
// leave behind, and what its shut-down takes away again.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "actor/actor_pools.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "effect/effect_pools.h"
#include "effect/efx_file.h"
#include "tests/support/efx_writer.h"
#include "field/group_obj.h"
#include "field/motion_scr.h"
#include "graphics/device/mesh_hooks.h"
#include "script/expr/definitions.h"
#include "script/script_file.h"
#include "game/effects/efx_hooks.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/mesh_hooks.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/gpu/gpu.h"
#include "tests/support/arena_check.h"
#include "tests/support/run_fixture.h"
#include "tests/support/shader_writer.h"
#include "ui/ui_pools.h"

namespace {

// The first step after the resource load, and the first after the game
// object's shut-down.
constexpr const char* kAfterLoad = "DeleteCCLm";
constexpr const char* kAfterShutdown = "ClearTouchRegions";

CGame& Game() { return *GetGlobalObject()->game; }

class GameObjectRunTest : public RunTest {};

TEST_F(GameObjectRunTest, EveryPoolIsMadeEmptyAndEmptiedAgain) {
  struct Pool {
    const ObjectPool* pool;
    uint32_t capacity;
    uint32_t mode;
  };
  const Pool pools[] = {
      {&ObjectArray, 512, 1},    {&MotionScrPool, 128, 2},   {&DefListPool, 128, 2},     {&DefTablePool, 64, 1},
      {&CharAtariPool, 256, 1},  {&StatusMgrPool, 128, 1},   {&GroupObjPool, 64, 1},     {&ScriptFileTable, 32, 1},
      {&TargetSightPool, 32, 1}, {&RipplePool, 64, 1},       {&OrbSpritePool, 128, 1},   {&ParticlePool, 512, 1},
      {&NoticePool, 128, 1},     {&HeadPopupPool, 64, 1},    {&MinimapIconPool, 32, 1},  {&AniWinPool, 32, 1},
      {&StrPopupPool, 8, 1},     {&EfxContPool, 8, 1},       {&PSEContPool, 16, 1},      {&ArgMarkerPool, 16, 1},
      {&HourZonePool, 8, 1},     {&WindowPool, 4096, 1},
  };
  bool loaded = false, emptied = false;
  At(kAfterLoad, [&] {
    for (const Pool& p : pools) {
      EXPECT_EQ(p.pool->capacity, p.capacity);
      EXPECT_EQ(p.pool->mode, p.mode) << "capacity " << p.capacity;
      EXPECT_EQ(p.pool->count, 0u) << "capacity " << p.capacity;
      EXPECT_NE(p.pool->items, nullptr) << "capacity " << p.capacity;
    }
    EXPECT_EQ(Game().objectArray, ObjectArray.items);
    EXPECT_EQ(Game().hitShapeArray, CharAtariPool.items);
    EXPECT_EQ(Game().charSetArray, MotionScrPool.items);
    // Without an effect list no effect file is read.
    EXPECT_EQ(Game().efx.sorted[0], nullptr);
    loaded = true;
  });
  At(kAfterShutdown, [&] {
    for (const Pool& p : pools) {
      EXPECT_EQ(p.pool->capacity, 0u);
      EXPECT_EQ(p.pool->count, 0u);
      EXPECT_EQ(p.pool->items, nullptr);
    }
    emptied = true;
  });
  EXPECT_EQ(Run(1), 0);
  EXPECT_TRUE(loaded && emptied);
}

// Hooks that were there before the game object are put back by its
// shut-down, so that nothing draws through the freed object.
void OtherVertexHook(const MeshDrawContext*) {}
void OtherPartHook(const MeshPartRecord*) {}
int32_t OtherCullHook(const Vec4*, const void*, void*) { return 1; }

TEST_F(GameObjectRunTest, TheDrawHooksAreTheGamesWhileItLivesAndPutBackAfter) {
  int32_t engine_user = 0;
  const MeshDrawHooks engine{OtherVertexHook, OtherPartHook, OtherPartHook, OtherPartHook, OtherPartHook,
                             nullptr,         OtherCullHook, &engine_user};
  GetMeshDrawHooks() = engine;
  bool checked = false;
  At(kAfterLoad, [&] {
    const MeshDrawHooks& hooks = GetMeshDrawHooks();
    EXPECT_EQ(hooks.vertex, &MeshHookShaderAlt);
    EXPECT_EQ(hooks.pixel, &MeshHookShader);
    EXPECT_EQ(hooks.hull, &MeshHookNothing);
    EXPECT_EQ(hooks.domain, &MeshHookNothing);
    EXPECT_EQ(hooks.geometry, &OtherPartHook) << "the geometry stage is not the game's";
    EXPECT_EQ(hooks.set_override, &MeshHookShaderChoice);
    EXPECT_EQ(hooks.cull, &MeshHookCullSlot);
    EXPECT_EQ(hooks.cull_user, &Game().meshHookContext);
    EXPECT_EQ(Game().meshHookContext.owner, &Game());
    checked = true;
  });
  EXPECT_EQ(Run(0), 0);
  EXPECT_TRUE(checked);
  const MeshDrawHooks& after = GetMeshDrawHooks();
  EXPECT_EQ(after.vertex, &OtherVertexHook);
  EXPECT_EQ(after.pixel, &OtherPartHook);
  EXPECT_EQ(after.hull, &OtherPartHook);
  EXPECT_EQ(after.set_override, nullptr);
  EXPECT_EQ(after.cull, &OtherCullHook);
  EXPECT_EQ(after.cull_user, &engine_user);
  GetMeshDrawHooks() = MeshDrawHooks{};
}

// The render targets, the six shader programs and the light volumes'
// sphere, program and white texture are there after the load and gone
// after the shut-down.
TEST_F(GameObjectRunTest, TargetsProgramsAndTheSphere) {
  const std::vector<uint8_t> shader = ShaderContainerWriter().Reflection({}).Build();
  for (const char* name : {"tone_vv", "tone_p", "basic_v", "downs_p", "lumi1_vv", "lumi1_p", "lumi2_vv", "lumi2_p",
                           "splmp_vv", "splmp_p", "def2d_vv", "def2d_p"})
    dir_.Write(std::string("data/pcshader/") + name + ".shd", shader);
  struct Program {
    int32_t set;
    const char* vertex;
    const char* pixel;
  };
  const Program programs[] = {
      {kShaderTone, "tone_vv.shd", "tone_p.shd"},    {kShaderDowns, "basic_v.shd", "downs_p.shd"},
      {kShaderLumi1, "lumi1_vv.shd", "lumi1_p.shd"}, {kShaderLumi2, "lumi2_vv.shd", "lumi2_p.shd"},
      {kShaderSplmp, "splmp_vv.shd", "splmp_p.shd"}, {kShaderDef2d, "def2d_vv.shd", "def2d_p.shd"},
  };
  // Uses of each entry at load, and how many of them the programs hold: the
  // graphics start-up's own sets may share a file (set 3's "basic_v.shd").
  std::map<int32_t, std::pair<int32_t, int32_t>> uses;
  bool loaded = false, released = false;
  At(kAfterLoad, [&] {
    CGame& game = Game();
    ShaderCache& cache = *GetGlobalObject()->kernel.shader_cache;
    for (const Program& p : programs) {
      const ShaderSet& set = game.shaderSets[p.set];
      const ShaderCacheEntry* vertex = cache.GetShaderEntry(set.vertex);
      const ShaderCacheEntry* pixel = cache.GetShaderEntry(set.pixel);
      ASSERT_NE(vertex, nullptr) << p.vertex;
      ASSERT_NE(pixel, nullptr) << p.pixel;
      EXPECT_STREQ(vertex->key, p.vertex);
      EXPECT_EQ(vertex->stage, 5);
      EXPECT_STREQ(pixel->key, p.pixel);
      EXPECT_EQ(pixel->stage, 6);
      EXPECT_EQ(set.hull, -1);
      for (int32_t id : {set.vertex, set.pixel}) {
        uses[id].first = cache.GetShaderEntry(id)->uses;
        ++uses[id].second;
      }
    }
    CTexMgr& tex = GetGlobalObject()->tex_mgr;
    const int32_t icon = tex.FindByName("rt_icon0");
    ASSERT_GE(icon, 0);
    EXPECT_EQ(tex.GetWidth(icon), 256);
    EXPECT_EQ(tex.GetHeight(icon), 256);
    EXPECT_GE(tex.FindByName("rt_mmp"), 0);
    EXPECT_EQ(GetGlobalObject()->pixel_coord, 0u);
    ASSERT_NE(game.sphere.vertices, nullptr);
    EXPECT_EQ(game.sphere.count, 312);
    EXPECT_EQ(game.lightVolumeShader, &game.shaderSets[kShaderSplmp]);
    ASSERT_GE(game.lightVolumeTexture, 0);
    EXPECT_EQ(tex.GetWidth(game.lightVolumeTexture), 4);
    EXPECT_EQ(platform::gpu::headless::Contents(tex.records_[game.lightVolumeTexture].texture),
              std::vector<uint8_t>(4 * 4 * 4, 255))
        << "white";
    EXPECT_NE(game.saveTemp, nullptr);
    EXPECT_EQ(game.achievementQueue[63], 0xFF);
    loaded = true;
  });
  At(kAfterShutdown, [&] {
    ShaderCache& cache = *GetGlobalObject()->kernel.shader_cache;
    for (const auto& [id, count] : uses) {
      const ShaderCacheEntry& e = *cache.GetShaderEntry(id);
      if (count.first == count.second)
        EXPECT_EQ(e.stage, 0) << "entry " << id << " still used";
      else
        EXPECT_EQ(e.uses, count.first - count.second) << "entry " << id;
    }
    EXPECT_LT(GetGlobalObject()->tex_mgr.FindByName("rt_icon0"), 0);
    EXPECT_LT(GetGlobalObject()->tex_mgr.FindByName("rt_mmp"), 0);
    EXPECT_LT(GetGlobalObject()->tex_mgr.FindByName("lightvol"), 0);
    released = true;
  });
  EXPECT_EQ(Run(0), 0);
  EXPECT_TRUE(loaded && released);
}

// Each line of the effect list names an effect file, its texture folder and
// its model folder, all inside the data folder; the first empty line ends it.
TEST_F(GameObjectRunTest, TheEffectListLoadsWholeLinesUpToTheFirstEmptyOne) {
  dir_.Write("data/efx/efxlist.txt",
             "a.ite tex/a obj/a\r\n"
             "#b.ite tex/b obj/b\r\n"
             "c.ite tex/c\r\n"
             "\rd.ite tex/d obj/d\r\n"
             "../e.ite tex/e obj/e\r\n"
             "f.ite ../../tex obj/f\r\n"
             "g.ite\ttex/g  obj/g extra\r\n"
             "\r\n"
             "h.ite tex/h obj/h\r\n");
  // Each file holds one definition whose id tells the line it came from;
  // the commented line's file is there under the name the line gives.
  const char* files[] = {"a", "#b", "c", "d", "f", "g", "h"};
  for (int32_t i = 0; i < 7; ++i) {
    const ByteVector body = EfxDefWriter(i + 1).Base({}).Bytes();
    const ByteVector file = EfxFileOf({body});
    dir_.Write(std::string("data/") + files[i] + ".ite", std::string(file.begin(), file.end()));
  }
  const std::string data = Data();
  bool checked = false;
  At(kAfterLoad, [&] {
    EfxLibrary& efx = Game().efx;
    EXPECT_NE(EfxFindDef(&efx, 1), nullptr) << "a.ite";
    EXPECT_NE(EfxFindDef(&efx, 6), nullptr) << "g.ite, with a tab and an extra field";
    for (int32_t id : {2, 3, 4, 5, 7}) EXPECT_EQ(EfxFindDef(&efx, id), nullptr) << "id " << id;
    // The folders are the base folder again.
    EXPECT_EQ(std::string(GetGlobalObject()->paths.tex_dir), data);
    EXPECT_EQ(std::string(GetGlobalObject()->paths.obj_dir), data);
    // The game's hooks by slot; slot 5 stays empty.
    const EfxHookTable& h = efx.hooks;
    EXPECT_TRUE(h.HitTestHookA == &EfxHookHitChars && h.HitTestHookB == &EfxHookHitMap);
    EXPECT_TRUE(h.FrameSoundHook == &EfxHookSound && h.EndSoundHook == &EfxHookSound);
    EXPECT_TRUE(h.TickEventHookA == &EfxHookEvent && h.TickEventHookB == nullptr);
    EXPECT_TRUE(h.OwnerTickHookA == &EfxHookHoming && h.OwnerTickHookB == &EfxHookHomingFlat);
    EXPECT_TRUE(h.GroundCheckHook == &EfxHookGroundCheck && h.FirstGroundCheckHook == &EfxHookGroundCheck);
    EXPECT_EQ(h.ForgetReferenceHook, &EfxHookForget);
    checked = true;
  });
  EXPECT_EQ(Run(0), 0);
  EXPECT_TRUE(checked);
}

// The autosave's buffers are there from the start; a game scene still in
// play and the blocks that save requests still hold go with the game
// object's shut-down.
TEST_F(GameObjectRunTest, AScenePlayingAndPendingSaveBlocksGoWithTheShutDown) {
  std::vector<uint32_t> before, after;
  At("LoadSystemData", [&] { before = UsedBlockSizes(GetMemHeap()); });
  At("CGame::LoadResources", [] {
    const CGame& game = Game();
    EXPECT_NE(game.autoIcon, nullptr);
    EXPECT_EQ(game.autoIconSize, 147456u);
    EXPECT_NE(game.autosaveBuffer, nullptr);
    EXPECT_EQ(game.thumbnailTexture, -1);
  });
  At("FlushCues", [] {
    CGame& game = Game();
    ASSERT_NE(CreateGameMain(&game, 1, 1), nullptr);
    game.loadBuffer = static_cast<uint8_t*>(MemAllocBack(819200, "LoadTemp"));
    ASSERT_NE(game.loadBuffer, nullptr);
  });
  At("DestroyInput", [&] { after = UsedBlockSizes(GetMemHeap()); });
  EXPECT_EQ(Run(1), 0);
  EXPECT_EQ(after, before);
}

}  // namespace
