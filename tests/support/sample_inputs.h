// The sample data's scripted inputs that play through its screens, shops,
// world map and arena. Each starts a new game from the title; the polls
// are those of the input files, whose wait lines hold them to the title,
// smp01's load and (those that walk there) smp02's. The camp's cursor
// steps are those of the sample camp's button rows: its first focus is the
// equipment button, one step right the skills, two steps left the system
// menu; with the shrine's key items one step down is the map and down,
// right the diary.
#pragma once

#include <string>

// Uses a potion from the item menu ("ItemMenu", I) on the leader, pages to
// the magic items and the whole inventory, puts the leather armour on the
// leader in the camp's equipment menu, looks at the skills and saves into
// the first slot from the system menu.
inline constexpr char kCampItemEquipInput[] = "camp_item_equip.input";
inline constexpr int kCampItemEquipFrames = 1000;
// Walks into smp02 and up to the shopkeeper's counter; buys the short
// sword, sells a potion, tempers the sword with the iron ore, mixes an
// elixir from the two herbs, leaves and saves.
inline constexpr char kShopInput[] = "shop.input";
inline constexpr int kShopFrames = 1850;
// Walks into smp02, up to the quest board (which gives the party quest
// 2001), then north past the event box where the second member joins, west
// to the wall and north along it to the alchemist's counter; opens each of the four mixing screens,
// leaves and saves.
inline constexpr char kAlchemistBoardInput[] = "alchemist_and_board.input";
inline constexpr int kAlchemistBoardFrames = 1810;
// Walks west into smp01's shrine for the key items and back, fells the
// slime, opens the diary from the camp and pages through its six tabs, then
// the memory gallery and its boss tab; the gallery hands back to the camp, which
// closes; saves.
inline constexpr char kDiaryGalleryInput[] = "diary_and_gallery.input";
inline constexpr int kDiaryGalleryFrames = 1610;
// From the camp's system menu opens the key configuration, moves to the
// line of "CampMenu", binds its first keyboard slot to K and leaves, which
// writes the settings file; back in play K opens the camp.
inline constexpr char kKeyConfigInput[] = "key_config.input";
inline constexpr int kKeyConfigFrames = 700;
// Run after the one above on the settings it wrote: a new game in which V
// opens nothing and K opens the camp.
inline constexpr char kKeyConfigNextInput[] = "key_config_next.input";
inline constexpr int kKeyConfigNextFrames = 300;
// The shrine's key items; the camp's map button opens the world map, whose
// warp page takes the party to smp02 beside its warp point; walking up to
// the warp point opens the world map again, on its warp page, which takes
// the party to the arena; saves there.
inline constexpr char kWorldMapInput[] = "world_map.input";
inline constexpr int kWorldMapFrames = 1440;
// The shrine's key items, the world map by its key (O) to the arena, then
// north at the boss with the attack button until it falls; saves in the
// arena.
inline constexpr char kBossFightInput[] = "boss_fight.input";
inline constexpr int kBossFightFrames = 1790;

// Lets smp01's slime hit the leader, fells it and picks up its coins; walks
// into the south-west corner, opens the chest there with Enter (an elixir,
// flag 600) and talks to the walker beside it with the attack button; Enter
// closes its words; saves into the first slot.
inline constexpr char kChestTalkInput[] = "chest_and_talk.input";
inline constexpr int kChestTalkFrames = 2920;

// Writes the inputs above into the folder; false when one cannot be written.
bool WriteSamplePlayInputs(const std::string& folder);
