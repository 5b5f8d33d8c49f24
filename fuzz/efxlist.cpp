// The effect list "efx/efxlist.txt" walked as the game object's resource
// load walks it: each whole line up to the first empty one names an effect
// file, its texture folder and its model folder inside the data folder; the
// files are read and their definitions' textures and models loaded from
// the folders their line named. Afterwards the folders are the base folder
// again and the file cache's lend slot is free; every definition is found
// by its id and holds a live texture or none. Once the library is shut
// down, no texture, palette or shared model entry is left.
//
// Input, as parts: the list; the data files "efx/a.ite" and "efx/b.ite",
// "tex/spark.itp" and "obj/orb.it3".
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file/file_cache.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "fuzz/harness.h"
#include "game/scene/game.h"
#include "graphics/device/graphics_host.h"
#include "model/model_file.h"
#include "platform/gpu/gpu.h"
#include "shell/paths.h"
#include "shell/shell_host.h"
#include "tests/support/efx_writer.h"
#include "tests/support/test_game.h"

namespace {

enum Part { kList, kFileA, kFileB, kTexture, kModel, kParts };

TestGame* g_game = nullptr;

int32_t UsedSharedEntries() {
  int32_t used = 0;
  for (const SharedNodeDataEntry& e : g_sharedModelTables.node->nodeData) used += e.key[0] != '\0' ? 1 : 0;
  for (const SharedAnimEntry& e : g_sharedModelTables.node->anim) used += e.key[0] != '\0' ? 1 : 0;
  for (const SharedMeshEntry& e : g_sharedModelTables.mesh->mesh) used += e.key[0] != '\0' ? 1 : 0;
  return used;
}

}  // namespace

void FuzzSetUp() {
  // The loader notes every file it skips on standard output: at hundreds of
  // inputs a second that is most of the run's time and log.
  FuzzCheck(std::freopen("/dev/null", "w", stdout) != nullptr, "standard output cannot be quieted");
  g_game = new TestGame();
  CGame& game = *g_game->game;
  CGLOBAL& global = *game.global;
  // Texture loads join their names with the global object's folders, which
  // the list walk sets.
  SetGraphicsHost(&ShellGraphicsHost());
  const platform::gpu::FeatureLevel level = platform::gpu::FeatureLevel::Level11_0;
  FuzzCheck(platform::gpu::CreateDevice(&level, 1, &global.kernel.device, nullptr, &global.kernel.context) ==
                platform::gpu::kOk,
            "no headless device");
  global.tex_mgr.Init(&global.kernel);
  game.kernel = &global.kernel;
  game.texMgr = &global.tex_mgr;
  global.paths.Init();
  FuzzCheck(GetPathRing().SetBaseFolder(std::string(kFuzzFolder, sizeof(kFuzzFolder) - 2).c_str()),
            "the base folder does not fit");
  FuzzCheck(game.scriptText.InitScriptBase() == 1, "the text store cannot be set up");
}

void FuzzSeeds(FuzzSeedList& seeds) {
  EfxDefWriter spark(1), orb(2), lost(3);
  spark.Name("TEX_", "spark");
  orb.Name("OBJ_", "orb.it3").Name("TEX_", "spark");
  lost.Name("OBJ_", "gone.it3").Name("TEX_", "../spark");
  const ByteVector a = EfxFileOf({spark.Bytes(), orb.Bytes()});
  const ByteVector b = EfxFileOf({lost.Bytes(), SampleEfxFile()});
  const ByteVector texture = OrbTexture();
  const ByteVector model = OrbModel();
  const auto with = [&](std::string_view list) {
    return FuzzJoin({list, AsText(a), AsText(b), AsText(texture), AsText(model)});
  };
  seeds.Add(with("# effect file, texture folder, model folder\nefx/a.ite,tex,obj\nefx/b.ite,tex,obj\n"));
  seeds.Add(with("efx/a.ite tex obj\r\n#efx/b.ite tex obj\r\nefx/b.ite tex\r\n\refx/b.ite tex obj\r\n"
                 "../efx/a.ite tex obj\r\nefx/b.ite ../../tex obj\r\nefx/b.ite\ttex  obj extra\r\n\r\n"
                 "efx/a.ite tex obj\r\n"));
  seeds.Add(with("\"efx/a.ite\",\"tex\",\"obj\"\nefx/a.ite,tex,obj"));
  seeds.Add(with(std::string(300, 'x') + ",tex,obj\nefx/a.ite," + std::string(200, 't') + ",obj\n"));
  // The model's texture named in the middle stages only: those references
  // must be given back with the model too. (A line counts once the next
  // one starts.)
  PackSpec pack;
  pack.compact = {{.pos = {0, 0, 0}}, {.pos = {1, 0, 0}}, {.pos = {0, 1, 0}}};
  pack.indices = {0, 1, 2};
  It3Writer middle;
  middle.Chunk("INFO", InfoBody({.name = "orb"})).Chunk("TEXI", TextureBody("skin", texture));
  middle.Chunk("MAT3", MaterialBody("MAT3", {{.name = "m", .textures = {"", "skin", "skin", ""}}}));
  middle.Chunk("VPA5", VertexPackBody("VPA5", {pack}));
  seeds.Add(FuzzJoin({"efx/a.ite tex obj\r\n#\r\n", AsText(a), AsText(b), AsText(texture), AsText(middle.Bytes())}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, kParts);
  const FuzzFile files[] = {
      {"efx/efxlist.txt", parts[kList]}, {"efx/a.ite", parts[kFileA]},     {"efx/b.ite", parts[kFileB]},
      {"tex/spark.itp", parts[kTexture]}, {"obj/orb.it3", parts[kModel]},
  };
  CGame& game = *g_game->game;
  CGLOBAL& global = *game.global;
  game.LoadEffectList();

  const std::string base = GetPathRing().BaseFolder();
  FuzzCheck(base == global.paths.tex_dir && base == global.paths.obj_dir, "the folders are not the base folder again");
  FuzzCheck(FileCache::Slot(kFileCacheLendSlot).name[0] == '\0', "the lend slot was left taken");
  EfxLibrary& efx = game.efx;
  for (const EfxDef* def : efx.sorted) {
    if (def == nullptr) break;
    FuzzCheck(EfxFindDef(&efx, def->Id()) != nullptr, "a listed id is not found");
    FuzzCheck(def->textureSlot == -1 || (def->textureSlot >= 0 && global.tex_mgr.refs_[def->textureSlot] > 0),
              "a definition holds a texture that is not loaded");
  }

  EfxShutdown(&efx);
  for (TexSlot slot = 0; slot < kTexSlots; ++slot)
    FuzzCheck(global.tex_mgr.names_[slot][0] == '\0', "a texture outlived the effects");
  for (int32_t i = 0; i < 128; ++i) FuzzCheck(global.tex_mgr.palettes_.GetCount(i) == 0, "a palette outlived the effects");
  FuzzCheck(UsedSharedEntries() == 0, "a shared model entry outlived the effects");
}
