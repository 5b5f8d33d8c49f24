#include "tests/support/sample_inputs.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/input_script_writer.h"
#include "tests/support/sample_files.h"

namespace {

// The polls at which a headless run reaches the title and smp01's load,
// and the one by which the walk north has reached smp02.
constexpr int kTitlePoll = 18, kFirstMapPoll = 93, kSecondMapPoll = 480;

// A key pressed at the poll and held for the polls given.
struct Press {
  int poll;
  const char* key;
  int hold = 1;
};

class Script {
public:
  explicit Script(const char* what) { script_.Line(std::string("# ") + what); }

  Script& Keys(std::initializer_list<Press> presses) {
    for (const Press& p : presses) {
      script_.Key(static_cast<uint32_t>(p.poll), p.key, true);
      script_.Key(static_cast<uint32_t>(p.poll + p.hold), p.key, false);
    }
    return *this;
  }
  // New Game on the title (up from continue), and the difficulty: smp01 is
  // there by poll 150. The presses wait for the title, and what follows for
  // smp01: a window reaches both after more or fewer polls than a headless
  // run, whose polls these are.
  Script& NewGame() {
    Wait(kTitlePoll, "scene title");
    Keys({{30, "UP"}, {45, "RETURN"}, {75, "RETURN"}});
    return Wait(kFirstMapPoll, "map smp01");
  }
  Script& Wait(int poll, const std::string& what) {
    script_.Line(std::to_string(poll) + " wait " + what);
    return *this;
  }
  // The clock stands at the poll until the menu block has opened: a window
  // reaches a menu after more or fewer polls than a headless run, whose
  // polls these are. The poll lies after the press that opens it, and the
  // block opens nowhere earlier in the script: an earlier opening would move
  // the clock on to the line at once.
  Script& Opens(int poll, const char* block) { return Wait(poll, std::string("menu ") + block); }
  // West into smp01's shrine by the wall, which gives the key items on the
  // way in.
  Script& Shrine() { return Keys({{150, "LEFT", 125}}); }
  // Back east from the shrine to near the start.
  Script& FromShrine() { return Keys({{285, "RIGHT", 118}}); }
  // North into smp02, the key let go as the map has loaded: the leader
  // stands just north of its arrival, short of the event box where the
  // second member joins.
  Script& ToSecondMap() { return Hold(150, "UP", kSecondMapPoll, "map smp02"); }
  // A key pressed at `poll` and let go as the program writes the line
  // `what`, where the script's clock then stands at `until`.
  Script& Hold(int poll, const char* key, int until, const std::string& what) {
    script_.Key(static_cast<uint32_t>(poll), key, true);
    Wait(until, what);
    script_.Key(static_cast<uint32_t>(until), key, false);
    return *this;
  }
  // The left button clicked every `step` polls from `from` to before `to`,
  // with the cursor over the window (centred on the 1920 x 1080 screen).
  Script& Attacks(int from, int to, int step) {
    script_.Cursor(static_cast<uint32_t>(from), 960, 530);
    for (int poll = from; poll < to; poll += step) {
      script_.Mouse(static_cast<uint32_t>(poll), 1, true);
      script_.Mouse(static_cast<uint32_t>(poll + 2), 1, false);
    }
    return *this;
  }
  // The camp, two steps left to its system button, the save button, a new
  // slot and the confirmation; back out of the system menu and the camp.
  Script& SaveFromCamp(int poll) {
    return Keys({{poll, "V"},
                 {poll + 30, "LEFT"},
                 {poll + 40, "LEFT"},
                 {poll + 55, "RETURN"},
                 {poll + 90, "RETURN"},
                 {poll + 125, "RETURN"},
                 {poll + 140, "RETURN"},
                 {poll + 210, "X"},
                 {poll + 240, "X"},
                 {poll + 270, "X"}});
  }
  // The camp's map button (one step down), the world map's warp page (E)
  // and the destination one step in the direction given, confirmed.
  Script& WarpFromCamp(int poll, const char* direction) {
    return Keys({{poll, "V"}, {poll + 30, "DOWN"}, {poll + 45, "RETURN"}}).ToWarp(poll + 90, direction);
  }
  // The same from play by the world-map key (O).
  Script& WarpByKey(int poll, const char* direction) { return Keys({{poll, "O"}}).ToWarp(poll + 45, direction); }
  // On the world map: its warp page (E) and the destination one step in
  // the direction given, confirmed.
  Script& ToWarp(int poll, const char* direction) {
    return Keys({{poll, "E"}, {poll + 20, direction}, {poll + 40, "RETURN"}, {poll + 70, "RETURN"}});
  }

  bool Write(const std::string& folder, const char* name) const {
    const std::string& text = script_.Text();
    return WriteSampleFile(folder, name, std::vector<uint8_t>(text.begin(), text.end()));
  }

private:
  InputScript script_;
};

}  // namespace

bool WriteSamplePlayInputs(const std::string& folder) {
  // The item menu opens on its use page with the potion under the cursor:
  // Enter, Enter on the leader uses it; E to the magic items and the whole
  // inventory, three rows down past its first screen, back. The camp's first button
  // is the equipment: down to the armour slot, its list, down to the
  // leather armour, Enter; back to the camp, right to the skills and back.
  Script items(
      "A new game: a potion used from the item menu, its magic and all pages, the leather armour put on, the skills, a "
      "save.");
  items.NewGame()
      .Keys({{150, "I"}, {190, "RETURN"}, {220, "RETURN"}, {245, "E"}, {270, "E"}})
      .Keys({{276, "DOWN"}, {280, "DOWN"}, {284, "DOWN"}, {295, "X"}})
      .Keys({{320, "V"}, {350, "RETURN"}, {390, "DOWN"}, {405, "RETURN"}, {440, "DOWN"}, {455, "RETURN"}, {500, "X"}})
      .Keys({{530, "RIGHT"}, {545, "RETURN"}, {590, "X"}, {620, "X"}})
      .SaveFromCamp(650);

  // The shop's services stand by their rows: buy first, then mixing,
  // tempering and selling. Buying: E to the arms tab, the sword, one on the
  // drum, yes; back past the equip question. Selling: the potion. Tempering:
  // the sword, the ore, OK, yes. Mixing: the elixir, one, yes.
  Script shop("A new game: smp02's shop buys a sword, sells a potion, tempers the sword, mixes an elixir; a save.");
  shop.NewGame()
      .ToSecondMap()
      .Keys({{540, "LEFT", 55}})
      .Opens(600, "SHOPTOPMENU")
      .Opens(645, "SHOPBUYMENU")
      .Opens(905, "SHOPSELLMENU")
      .Opens(1090, "SHOPTEMPERMENU")
      .Opens(1290, "SHOPAMIXMENU")
      .Keys({{640, "RETURN"}, {680, "E"}, {700, "RETURN"}, {730, "RETURN"}, {760, "RETURN"}, {800, "X"}, {830, "X"}})
      .Keys({{860, "DOWN"}, {870, "DOWN"}, {880, "DOWN"}, {900, "RETURN"}, {940, "RETURN"}, {970, "RETURN"},
             {1000, "RETURN"}, {1040, "X"}})
      .Keys({{1070, "UP"}, {1085, "RETURN"}, {1120, "RETURN"}, {1150, "RETURN"}, {1180, "RETURN"}, {1210, "RETURN"},
             {1250, "X"}})
      .Keys({{1270, "UP"}, {1285, "RETURN"}, {1320, "RETURN"}, {1350, "RETURN"}, {1380, "RETURN"}, {1420, "X"},
             {1450, "X"}})
      .SaveFromCamp(1490);

  // East to the board; a step west, clear of its keeper, and north past the
  // shopkeeper's reach; west to the wall and north along it into the
  // alchemist's box. Each walk that must end at a place is held until a
  // wall or the box stops it, at one tick a frame and at half a tick. The
  // alchemist's services stand in the order add, compound, refine, exchange.
  Script alchemist("A new game: smp02's quest board, then the alchemist's four mixing screens; a save.");
  alchemist.NewGame()
      .ToSecondMap()
      .Keys({{540, "RIGHT", 55}, {640, "X"}, {670, "LEFT", 15}, {690, "UP", 80}, {800, "LEFT", 170}})
      .Keys({{975, "UP", 115}})
      .Opens(600, "BOARDMENU")
      .Opens(1095, "SHOPTOPMENU")
      .Opens(1159, "SHOPMMIXMENU")
      .Opens(1244, "SHOPDMIXMENU")
      .Opens(1329, "SHOPRMIXMENU")
      .Opens(1414, "SHOPEMIXMENU")
      .Keys({{1154, "RETURN"}, {1194, "X"}, {1224, "DOWN"}, {1239, "RETURN"}, {1279, "X"}, {1309, "DOWN"},
             {1324, "RETURN"}, {1364, "X"}, {1394, "DOWN"}, {1409, "RETURN"}, {1449, "X"}, {1479, "X"}})
      .SaveFromCamp(1514);

  // The slime comes to the leader, who turns south and attacks until it
  // falls; then the diary (five steps through its tabs) and the gallery
  // (its boss tab).
  Script diary("A new game: the shrine, the slime felled, the diary's six tabs, the memory gallery; a save.");
  diary.NewGame()
      .Shrine()
      .FromShrine()
      .Keys({{410, "DOWN", 6}})
      .Attacks(440, 880, 20)
      .Keys({{920, "V"}, {950, "DOWN"}, {960, "RIGHT"}, {975, "RETURN"}, {1020, "E"}, {1040, "E"}, {1060, "E"},
             {1080, "E"}, {1100, "E"}, {1130, "X"}, {1160, "RIGHT"}, {1175, "RETURN"}, {1220, "E"}, {1250, "X"},
             {1290, "X"}})
      .SaveFromCamp(1320);

  // The key configuration opens on the keyboard column's first slot at its
  // first line: up wraps to the last line, six more up is "CampMenu".
  Script keys("A new game: the key configuration binds CampMenu to K and saves the settings; K opens the camp.");
  keys.NewGame().Keys({{160, "V"}, {190, "LEFT"}, {200, "LEFT"}, {215, "RETURN"}, {240, "DOWN"}, {250, "DOWN"},
                       {260, "DOWN"}, {270, "DOWN"}, {285, "RETURN"}});
  keys.Keys({{320, "UP"}, {330, "UP"}, {340, "UP"}, {350, "UP"}, {360, "UP"}, {370, "UP"}, {380, "UP"},
             {400, "RETURN"}, {430, "K"}, {460, "X"}, {500, "X"}, {530, "X"}, {580, "K"}, {620, "X"}});
  Script next("A new game on the settings key_config.input left: V opens nothing, K opens the camp.");
  next.NewGame().Keys({{160, "V"}, {200, "K"}, {240, "X"}});

  // smp02's destination is one step right of the start on the warp page;
  // the warp point's box is east of the arrival, and the page it opens
  // starts on smp01, with the arena one step left. The walk east lasts
  // until that page opens, which the slimes that pop round the party there
  // make sooner or later: a key held on into the page would move its
  // cursor. The wait for smp02 keeps the first map page's opening from
  // ending the walk.
  Script map("A new game: the world map from the camp to smp02, from its warp point to the arena; a save there.");
  map.NewGame().Shrine().WarpFromCamp(300, "RIGHT").Wait(462, "map smp02").Hold(690, "RIGHT", 762, "menu MAPMENU");
  map.Keys({{790, "LEFT"}, {820, "RETURN"}, {850, "RETURN"}}).SaveFromCamp(1090);

  // The world map opens by its key, at the poll the camp's map button
  // would open it; the save waits for the end of the golem's death event.
  Script boss("A new game: the world map by its key to the arena, north at the boss attacking until it falls; a save.");
  boss.NewGame().Shrine().WarpByKey(345, "LEFT").Keys({{740, "UP", 450}}).Attacks(760, 1190, 15).SaveFromCamp(1440);

  // West through the shrine's box to the wall, where the leader holds still
  // until the slime has come up and hit it (at half a tick a frame too: its
  // hit reactions would cut its attacks short), then attacks until it
  // falls. The box lies against the wall, so a hit knocks the leader into
  // the wall or along it, and no entry area can stand between the two. A
  // click near the walker once the slime is down talks instead; Back closes
  // any words so opened. Every walk that must end at a place is held until
  // walls stop it, at one tick a frame and at half a tick: to the wall again
  // and south along it into the corner between the chest and the walker;
  // the chest, the nearer; the walker's words and their close; a save.
  Script chest("A new game: smp01's slime felled, its coins picked up, the chest opened, the walker's words; a save.");
  chest.NewGame()
      .Keys({{150, "LEFT", 300}})
      .Attacks(460, 1500, 12)
      .Keys({{1510, "X"}, {1520, "LEFT", 300}, {1830, "DOWN", 280}})
      .Keys({{2120, "RETURN"}, {2420, "RETURN"}})
      .Attacks(2460, 2461, 1)
      .Keys({{2520, "RETURN"}})
      .SaveFromCamp(2560);

  return chest.Write(folder, kChestTalkInput) && items.Write(folder, kCampItemEquipInput) && shop.Write(folder, kShopInput) &&
         alchemist.Write(folder, kAlchemistBoardInput) && diary.Write(folder, kDiaryGalleryInput) &&
         keys.Write(folder, kKeyConfigInput) && next.Write(folder, kKeyConfigNextInput) &&
         map.Write(folder, kWorldMapInput) && boss.Write(folder, kBossFightInput);
}
