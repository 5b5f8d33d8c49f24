#include "tests/support/sample_places.h"

#include <algorithm>

#include "tests/support/action_script_writer.h"
#include "tests/support/chardef_writer.h"
#include "tests/support/sample_arena.h"
#include "tests/support/sample_files.h"
#include "tests/support/sample_items.h"
#include "tests/support/sample_models.h"

namespace {

// A standing villager of the walker's kind, whose talk runs the system
// script's event of its name; its type name `shown` is the name its words
// and prompts show.
ArbObject Villager(const std::string& name, const std::string& shown, const float (&at)[2], float yaw) {
  return ArbEntry(0x02).S(0, name).S(1, shown).S(2, "----").F(4, at[0]).F(5, at[1]).F(6, 0).F(7, yaw)
      .S(9, "n0101:n0101").S(12, "system:" + name);
}

// A few words from the speaker, shown until confirmed.
std::string Talk(const std::string& speaker, const std::string& first, const std::string& second) {
  // The talk preset turns the one spoken to and the party to each other;
  // its release turns the one spoken to back.
  return "SetStopFlag(83) TalkMes(\"" + speaker + "\", \"" + first + "\", \"" + second +
         "\", \"\") WaitPrompt() ResetStopFlag(83)";
}

// An event box on the floor from (x0, y0) to (x1, y1) that runs the event
// when the leader walks in.
ArbObject EventBox(const std::string& name, float x0, float y0, float x1, float y1, const std::string& event) {
  return ArbEntry(0x100).S(0, name).S(1, "CEventBox").F(2, x0).F(3, y0).F(4, -1).F(5, x1).F(6, y1).F(7, 3).I(8, 0)
      .S(9, "system:" + event);
}

// The box in front of someone standing by the west (side -1) or east wall
// (side 1): a step wide, between them and the room.
ArbObject CounterBox(const std::string& name, const float (&at)[2], float side, const std::string& event) {
  const float inner = at[0] - side * 1.4f, outer = at[0] - side * 0.8f;
  return EventBox(name, std::min(inner, outer), at[1] - 1, std::max(inner, outer), at[1] + 1, event);
}

// A named mark on the minimap and the big map, shown from the map's start.
ArbObject MapIcon(int32_t id, const std::string& name, float x, float y, int32_t shape, int32_t colour) {
  return ArbEntry(0x800000).I(0, id).F(1, x).F(2, y).F(3, 0).S(4, name).I(5, shape).I(6, colour).I(7, 1);
}

// Icon shapes and colours.
constexpr int32_t kIconOctagon = 1, kIconDiamond = 2, kIconNorth = 3, kIconSouth = 4;
constexpr int32_t kIconGold = 0xFFD040, kIconCyan = 0x40D0FF, kIconGreen = 0x60E060;

constexpr char kObjectSet[] = "smpobj";

}  // namespace

std::string SampleObjectModel(const std::string& kind) { return std::string(kObjectSet) + ":" + kind; }

bool WriteSampleFieldObjects(const std::string& folder) {
  constexpr uint16_t kMotionWord = 0xC000, kWaitWord = 0xC001, kChangeWord = 0xC027;
  constexpr int16_t kFrames = 30;
  // The motions each kind's class plays, and what a moving one comes to
  // rest in: an opened chest or gate stands open, a closed one closed, a
  // lever rests where it was thrown, a warp point that has recorded its
  // check point turns slowly.
  const struct {
    const char* kind;
    SampleFigure figure;
    std::vector<std::pair<std::string, std::string>> motions;  // each with the one it changes to, or ""
  } kinds[] = {
      {"tbox", SampleFigure::kChest,
       {{"ANI_STOP1", ""}, {"ANI_STOP2", ""}, {"ANI_OPEN", "ANI_STOP2"}, {"ANI_CLOSE", "ANI_STOP1"}}},
      {"gate", SampleFigure::kGate,
       {{"ANI_STOP1", ""}, {"ANI_STOP2", ""}, {"ANI_OPEN", "ANI_STOP2"}, {"ANI_CLOSE", "ANI_STOP1"}}},
      {"lever", SampleFigure::kLever,
       {{"ANI_STOP1", ""}, {"ANI_STOP2", ""}, {"ANI_LEVER_ON", "ANI_STOP2"}, {"ANI_LEVER_OFF", "ANI_STOP1"}}},
      {"warppt", SampleFigure::kWarpPoint,
       {{"ANI_STOP1", ""}, {"ANI_FIRST", ""}, {"ANI_STOP", ""}, {"ANI_START", "ANI_STOP"}}},
  };
  std::vector<CharDefBinarySection> sections;
  for (const auto& k : kinds) {
    std::vector<CharDefMotion> motions;
    std::vector<CharDefAnime> anims;
    std::vector<std::string> names;
    int16_t first = 0;
    for (const auto& [motion, next] : k.motions) {
      motions.push_back({motion.c_str(), first, static_cast<int16_t>(first + kFrames - 1)});
      ActionScriptWriter script;
      script.Word(kMotionWord).Text(motion.c_str()).Text("-").Float(1.0f).Int(0);
      script.Word(kWaitWord).Int(kFrames);
      if (!next.empty()) script.Word(kChangeWord).Text(next.c_str());
      anims.push_back({motion.c_str(), 1, script.End()});
      names.push_back(motion);
      first = static_cast<int16_t>(first + kFrames);
    }
    const std::string model = std::string("chr/obj/") + k.kind + ".it3";
    CharDefBinarySection section(k.kind);
    section.Code(259).Set(motions).Animation(anims).Object(model);
    // The warp point's crystal glows a cold blue whatever the hour: its
    // light, a unit over the floor, pools softly round the plate out to
    // about four units, the wall beside it included, and slowly breathes
    // (a period of about four seconds).
    if (k.figure == SampleFigure::kWarpPoint)
      section.LightSet({{1, "crystal", {4.0f, 1.0f, 1.2f}, {90, 170, 255}, 1.0f, {0.1f, 0.0f, 0.2f}, {0.05f, 0.0f, 0.05f}}});
    sections.push_back(section);
    if (!WriteSampleFile(folder, model, SampleFigureModel(k.figure, k.kind, names, kFrames))) return false;
  }
  return WriteSampleFile(folder, std::string("chr/") + kObjectSet + ".mtb", CharDefBinary(sections));
}

void AddSampleFirstMapExtras(std::vector<std::string>* motionScripts, std::vector<ArbObject>* list) {
  motionScripts->push_back(std::string("chr/") + kObjectSet + ".mtd");
  list->push_back(EventBox("shrine", -6, -1, -4.8f, 1, "smp01shrine"));
  list->push_back(MapIcon(1, "Shrine", kSampleShrineAt[0], kSampleShrineAt[1], kIconDiamond, kIconGold));
  list->push_back(MapIcon(2, "Pillar Hall", 0, 14, kIconNorth, kIconCyan));
}

void AddSampleSecondMapExtras(std::vector<std::string>* motionScripts, std::vector<ArbObject>* list) {
  motionScripts->push_back("chr/n0101.mtd");
  motionScripts->push_back(std::string("chr/") + kObjectSet + ".mtd");
  list->push_back(Villager("keeper", "Shopkeeper", kSampleShopkeeperAt, 90));
  list->push_back(Villager("alchemist", "Alchemist", kSampleAlchemistAt, 90));
  list->push_back(Villager("board", "Clerk", kSampleBoardAt, -90));
  // Check point 1: smp02's bit of the warp destinations.
  list->push_back(ArbEntry(0x40).S(0, "warppt").F(2, kSampleWarpPointAt[0]).F(3, kSampleWarpPointAt[1]).F(4, 0)
                      .F(5, 0).S(7, SampleObjectModel("warppt")).S(8, "-").I(1, 1));
  list->push_back(CounterBox("shopcounter", kSampleShopkeeperAt, -1, "shopkeeper"));
  list->push_back(EventBox("alchemy", -6, kSampleAlchemistAt[1] - 1.5f, kSampleAlchemistAt[0] + 1.4f,
                           kSampleAlchemistAt[1] + 1, "alchemist"));
  list->push_back(CounterBox("boardfront", kSampleBoardAt, 1, "board"));
  list->push_back(CounterBox("warpfront", kSampleWarpPointAt, 1, "smp02warp"));
  list->push_back(MapIcon(1, "Shop", kSampleShopkeeperAt[0], kSampleShopkeeperAt[1], kIconOctagon, kIconGreen));
  list->push_back(MapIcon(2, "Warp point", kSampleWarpPointAt[0], kSampleWarpPointAt[1], kIconDiamond, kIconCyan));
  list->push_back(MapIcon(3, "Green Hall", 0, kSampleBackExitY, kIconSouth, kIconCyan));
}

EntrySpec SampleBackExit() {
  return EntrySpec{.name = "to_smp01", .centre = {0, kSampleBackExitY, 0}, .halfX = 5, .halfY = 0.6f, .height = 3,
                   .targetMap = "smp01", .targetEntry = 0};
}

std::vector<AsmFunction> WithSampleEvents(std::vector<AsmFunction> events) {
  const auto give = [](int item) { return "GetItem(int:" + std::to_string(item) + ", int:1) "; };
  // The shrine: the key items (the world map is the party's from the
  // start), the memory gallery, a story line and a quest
  // taken (flags 1 and 2001 of the diary's tables), the gallery's first
  // memory and its first thumbnail.
  const std::string shrine = give(kSampleWarpStone) + give(kSampleDiary) +
                             "SetFlag(int:526, int:1) SetFlag(int:1, int:1) SetFlag(int:2001, int:1) "
                             "SetFlag(int:1301, int:1)";
  events.insert(events.end(), {{"smp01shrine", shrine},
                               {"shopkeeper", "ShopOpen(" + std::to_string(kSampleShop) + ")"},
                               {"alchemist", "ShopOpen(2)"},
                               {"board", "QuestBoard(1)"},
                               {"smp02warp", "WarpMenu(1)"},
                               {"smp03", SampleArenaArrivalStatements()},
                               {"walker", Talk("walker", "Welcome to the Green Hall!", "The chest beside me is yours.")},
                               {"keeper", Talk("keeper", "Swords, potions and armour.", "Step up to my counter to trade.")},
                               {"alchemist", Talk("alchemist", "Herbs and ore make fine brews.", "Come to my table to mix.")},
                               {"board", Talk("board", "Quests for the brave are posted here.", "Read the board to take one.")},
                               {kSampleBossDeathEvent, SampleBossDeathStatements()}});
  return events;
}

std::vector<WarpPointEntry> SampleWarpPoints() {
  WarpPointEntry first{.mapX = 368, .mapY = 208, .group = 1, .name = "smp01", .path = "map/smp01/smp01.arg"};
  // The party arrives on smp02 beside its warp point.
  WarpPointEntry second{.mapX = 380, .mapY = 200, .group = 1, .name = "smp02", .path = "map/smp02/smp02.arg",
                        .x = 0, .y = kSampleWarpPointAt[1], .z = 0};
  WarpPointEntry arena{.mapX = 392, .mapY = 214, .group = 1, .name = "Arena", .path = "map/smp03/smp03.arg"};
  arena.x = kSampleArenaArrival[0];
  arena.y = kSampleArenaArrival[1];
  arena.z = kSampleArenaArrival[2];
  return {first, second, arena};
}
