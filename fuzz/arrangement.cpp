// The arrangement reader: ReadArb over a map's binary arrangement read from
// memory, with the map model, the entry points, the event boxes and a
// motion script it names also from memory, the object list placing what it
// lists; then the releases a map change makes. After each input the map record is empty again and the arena,
// the shared model tables and the texture slots are as they were.
//
// Input: five parts: the arrangement ("map/m01/m01.arb"), the model
// ("map/m01.it3"), the entry points ("map/entry/m01.ent"), the event boxes
// ("map/m01/m01.evb") and a motion script ("chr/e01.mtb").
#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/map_objects.h"
#include "field/arrangement.h"
#include "field/event_box.h"
#include "field/group_obj.h"
#include "field/map_model.h"
#include "field/motion_scr.h"
#include "fuzz/harness.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"
#include "model/shared_tables.h"
#include "shell/paths.h"
#include "tests/support/arb_writer.h"
#include "tests/support/fake_graphics_host.h"
#include "tests/support/map_model_writer.h"
#include "tests/support/test_game.h"
#include "tests/support/trigger_file_writer.h"
#include "ui/arg_marker.h"
#include "ui/hour_zone.h"
#include "ui/minimap_icon.h"

namespace {

// Points at the static world built in FuzzSetUp. Every input shares it, so FuzzInput has to undo
// by hand whatever a read leaves in it.
TestGame* g_world = nullptr;


}  // namespace

// The host, texture manager, graphics system and world are function-local statics because pointers
// to them are kept after this function returns.
void FuzzSetUp() {
  static FakeGraphicsHost host;
  host.paths.Init();
  host.paths.SetObjDir("/kestrova-fuzz");
  SetGraphicsHost(&host);
  static CTexMgr textures;
  textures.Init(nullptr);
  static GraphicSystem graphics{};
  g_sharedModelTables.graphics = &graphics;
  GetPathRing().SetBaseFolder("/kestrova-fuzz");
  static TestGame world;
  g_world = &world;
  // The && chain stops at the first failure. The pools are made once for all inputs and are small,
  // 8 motion scripts and 4 group objects, so entries left behind by one input would take room from
  // the next.
  FuzzCheck(CreateActorPools(1) && MotionScrPool.Create(8, "CMotScrMgr", kPoolBelow) &&
                GroupObjPool.Create(4, "GroupObj", kPoolBack) && world.game->scriptText.InitScriptBase() == 1,
            "the pools cannot be made");
}

void FuzzSeeds(FuzzSeedList& seeds) {
  ArbMapInfo info;
  info.number = 3;
  ArbPopEntry pop;
  pop.names[0] = "E0101";
  pop.words[2] = 2;
  const uint32_t periods[12] = {4, 8, 1800, 4, 8, 1800, 4, 8, 1800, 4, 8, 1800};
  // Code 0x8 is not among the codes in everyKind below. The object carries one field of each form:
  // float, integer, string and bare.
  const ArbObject object{0x8, {ArbField::Float(1), ArbField::Int(2), ArbField::String("npc"), ArbField::Bare(3)}};
  // One entry of every kind the object list places.
  const std::vector<ArbObject> everyKind = {
      ArbEntry(0x11).S(0, "mp").F(2, 1).I(1, 2).S(9, "mp0.itp"),
      ArbEntry(0x80).S(0, "lamp").S(2, "----"),
      ArbEntry(0x40).F(2, 1).F(5, 90).I(1, 3),
      ArbEntry(0x10).F(6, 1).I(1, 134).I(2, 1).I(3, 600),
      ArbEntry(0x20).F(6, 2).I(1, 1).I(3, -1),
      ArbEntry(0x02).S(0, "walker").S(2, "----").F(4, 1).S(8, "FC").S(10, "ev:walk").I(3, 2),
      ArbEntry(0x04).S(2, "----"),
      ArbEntry(0x01).S(2, "----"),
      ArbEntry(0x100).F(2, -1).F(5, 1).I(8, 0).S(9, "ev:box"),
      ArbEntry(0x800).F(8, 1).I(9, 1).S(10, "ev:box2"),
      ArbEntry(0x1000).F(10, 2).S(11, "ev:pa"),
      ArbEntry(0x2000).I(2, 1).S(10, "walker").S(14, "ANI_WAIT"),
      ArbEntry(0x100000).S(0, "CA_a").S(1, "g.it3").F(4, 1).F(5, 1).F(7, 20).F(8, 20).I(6, 4).I(9, 2).F(15, 0.5f),
      ArbEntry(0x200000).S(0, "CA_b").F(4, 2).F(5, 2).F(7, 30).F(8, 30).F(13, 1),
      ArbEntry(0x300000).S(0, "grp").F(1, 1).I(4, 2),
      ArbEntry(0xA00000).S(0, "grp").F(1, 2).I(4, 2),
      ArbEntry(0x400000).S(0, "CA_a").I(1, 1).I(2, 5).I(3, 300),
      ArbEntry(0x500000).S(0, "lamp").I(1, 1),
      ArbEntry(0x600000).S(0, "light").S(1, "lamp").F(2, 5).I(5, 1).F(19, 2).S(18, "MDEN"),
      ArbEntry(0x700000).S(2, "lamp").S(3, "box"),
      ArbEntry(0x800000).I(0, 1).S(4, "icon").I(6, 0x123456),
      ArbEntry(0x900000).I(0, 1).I(1, 2).S(9, "lamp").S(10, "box"),
      ArbEntry(0xB00000).I(0, 1).I(1, 2).F(5, 3),
      ArbEntry(0xC00000).I(0, 1).F(5, 22).F(6, 2),
      ArbEntry(0xD00000),
  };
  // Names here are meant both to hit and to miss: "lamp" is a node of the model below while "none"
  // is not, and FuzzInput supplies a file for the e01 script but none for e02.
  ArbWriter arb;
  arb.Model("map/m01.it3", "-", 1, 2, 3)
      .MapInfo(info)
      .ReferencePoints(1, 2, 3, 4, 5, 6)
      .ClipFar(800)
      .Shadow(1, 2)
      .Fog(1, {{0.5f, 0.5f, 0.5f, 10, 100}, {}, {}, {}})
      .NodeSets({{"lamp", {1, 2, 3, 4}}, {"none", {}}})
      .Flags({5})
      .Music(7)
      .MotionScripts({"chr/e01.mtd", "chr/e02.mtd"})
      .PropGroups({"grp"})
      .PointLights(0x00808080)
      .GroundKind(2)
      .PopParams(periods)
      .PopEntries({pop})
      .Objects({object})
      .Arrival("ev:start")
      .End();
  // CA_a, CA_b and lamp are the node names that entries of everyKind refer to, so those lookups
  // have something to find; CA_b sits below CA_a to give a nested case.
  const std::vector<uint8_t> model = MapModelFile(
      MapNode("root", 0, {MapNode("MAP", 0x20, {MapNode("CA_a", 0x04, {MapNode("CA_b", 0x04)}), MapNode("lamp", 0)}),
                        MapNode("SHADE_x", 0x20), MapNode("WL_w", 0x04)}));
  EntrySpec gate;
  gate.name = "gate";
  // Named "box" because the 0x700000 and 0x900000 entries of everyKind refer to that name.
  EventBoxSpec box;
  box.name = "box";
  const std::vector<uint8_t> ent = EntFile({gate});
  const std::vector<uint8_t> evb = EvbFile({box});
  seeds.Add(FuzzJoin({AsText(arb.Bytes()), AsText(model), AsText(ent), AsText(evb), "\x01\x02"}));
  // A cut arrangement with a whole model starts the fuzzer near the reader's handling of input
  // that ends early.
  seeds.Add(FuzzJoin({AsText(arb.Cut(60)), AsText(model), "", "", ""}));
  ArbWriter all;
  // "grp" is listed as a prop group because the 0x300000 and 0xA00000 entries name it.
  all.Model("map/m01.it3", "-", 0, 0, 0).PropGroups({"grp"}).PointLights(0).Objects(everyKind).End();
  seeds.Add(FuzzJoin({AsText(all.Bytes()), AsText(model), AsText(ent), AsText(evb), ""}));
  // The full arrangement again, but the model it names has no bytes, which leads to the path where
  // no model binds.
  seeds.Add(FuzzJoin({AsText(arb.Bytes()), "", "", "", ""}));
}

// Reads the arrangement, checks the map record, then tears everything down. There is no early
// return: after a result of 0 the checks and releases still run, since a read that fails partway
// may already have placed something.
void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, 5);
  // The five files are locals that last until the function returns, so the second read sees the
  // same bytes as the first.
  const FuzzFile arb("map/m01/m01.arb", parts[0]);
  const FuzzFile model("map/m01.it3", parts[1]);
  const FuzzFile ent("map/entry/m01.ent", parts[2]);
  const FuzzFile evb("map/m01/m01.evb", parts[3]);
  const FuzzFile motion("chr/e01.mtb", parts[4]);
  CGame& game = *g_world->game;
  GameMain& main = *g_world->main;
  const int32_t read = ReadArb(main.argData, arb.Path(), &game);
  FuzzCheck(read == 0 || read == 1, "the reader answers 0 or 1");
  // A second read is a reload when the model bound.
  if (read == 1) ReadArb(main.argData, arb.Path(), &game);
  // A reference, not a copy: map.name below is valid until mapRecord is reset, so the model
  // release that uses it must come first.
  const MapRecord& map = main.mapRecord;
  // The list pointer is null exactly when the count is 0: a count of 3 with a null list fails, and
  // so does a count of 0 with a list.
  for (const CollisionGroup& g : map.groups)
    FuzzCheck(g.count >= 0 && g.count <= 127 && (g.count == 0) == (g.models == nullptr), "a list that does not match its count");
  // Checked one way: a count of 2 with a null array fails, but an array with a count of 0 passes.
  FuzzCheck((map.nodeSetCount == 0) || map.nodeSets != nullptr, "node sets without their array");

  // What the list placed goes as a map change takes it.
  DeleteAllMapObjects();
  game.envSe.StopEnvSE(15);
  MinimapIconClearAll();
  ArgMarkerClearAll();
  HourZoneClearAll();
  main.pointLights.Clear();
  // Cleared so that the shared game carries no character pointer from this input into the next.
  game.ControlledCharacter = nullptr;
  // Releases come before the plain resets further down; assigning an empty ArgData or MapRecord
  // first would lose the pointers these calls need.
  main.argData.Release();
  ReleaseMapModel(&main, map.name);
  FreeNodeSets(main.mapRecord);
  main.mapRecord = MapRecord{};
  main.argData = ArgData{};
  ReleaseCountedTable(main.entryPoints);
  ReleaseCountedTable(main.evBox);
  main.pops.FreeRandomPops();
  // Takes the first item until none is left. Both statements must reach the same object, so
  // Release must leave it in the pool for Remove to take out.
  while (GroupObjPool.count > 0) {
    static_cast<GroupObj*>(GroupObjPool.items[0])->Release();
    GroupObjPool.Remove(GroupObjPool.items[0]);
  }
  PurgeMapMotionScripts();
  FuzzCheck(MotionScrPool.count == 0, "motion scripts left in the pool");
  // Keeps an event raised by this input from still being pending when the next one starts.
  game.eventPending = 0;
}
