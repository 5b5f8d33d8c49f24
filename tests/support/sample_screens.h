// The menu screens of the sample data beyond the camp, the party menu, the
// system menu and the option menus: every screen that the game opens by its
// block name (the camp's equipment, skill, item, diary and memory screens,
// the shop and its services, the quest board, the key configuration with
// the button assignment, the world map) with the nested blocks, list rows
// and parts each one binds, the sheet their plates come from and the
// system texts they show.
#pragma once

#include <string>
#include <utility>
#include <vector>

class MenuLayoutWriter;

// The blocks the game opens by name from play, each closing back to play.
inline constexpr const char* kSampleScreenBlocks[] = {
    "EQUIPMENU",     "SKILLMENU",    "ITEMMENUTOP",    "DIARYTOPMENU",  "MEMORYMENU",
    "SHOPTOPMENU",   "SHOPBUYMENU",  "SHOPSELLMENU",   "SHOPTEMPERMENU", "SHOPAMIXMENU",
    "BOARDMENU",     "KEYCONFIGMENU", "MAPMENU"};

// Adds the screens' blocks to the sample's layout table; their plates name
// the texture "smp" ("system/smp_menu", WriteSampleScreenSheet).
void SampleScreenBlocks(MenuLayoutWriter* w);
// "system/smp_menu.itp": the plates, panels, cells and tabs of the screens.
// The world map's pictures "system/map_03.itp", "system/map_02.itp" and
// "system/map_icon.itp".
bool WriteSampleScreenSheets(const std::string& folder);
// The system texts of the screens (their help lines, labels, questions and
// formats), by id.
const std::vector<std::pair<int, const char*>>& SampleScreenTexts();
