// What the sample maps hold beyond their rooms: smp01's shrine, which gives
// the party its diary and the warp stone and opens the memory gallery, and
// its field objects; smp02's shopkeeper, alchemist, quest board, warp point
// and exit back to smp01; the events these run; and the warp destinations
// of the world map.
#pragma once

#include <string>
#include <vector>

#include "tests/support/arb_writer.h"
#include "tests/support/script_asm.h"
#include "tests/support/trigger_file_writer.h"
#include "tests/support/warp_data_writer.h"

// smp01's shrine: an event box by the west wall due west of the start, x -6
// to -4.8 and y -1 to 1, off every other walk of the sample inputs and out
// of the way of the slime, which fights the leader between the start and
// the walker and goes round what it cannot walk through.
inline constexpr float kSampleShrineAt[2] = {-5.4f, 0.0f};
// smp02's people: the shopkeeper (shop kSampleShop) and the alchemist
// (shop 2, the other four mixing services) by the west wall, the quest
// board (board 1) and the warp point (the world map on its warp page) by
// the east wall. Each serves whoever walks up to it: an event box a step
// wide in front of it runs its event as the leader walks in. The
// alchemist's box reaches round its south side to the wall too, north of
// where the second member's box ends (the leader walks into no box while
// it stands in another), so that a walk north along the wall, which the
// alchemist stops, ends inside it.
inline constexpr float kSampleShopkeeperAt[2] = {-4.5f, 2.0f};
inline constexpr float kSampleAlchemistAt[2] = {-4.2f, 11.0f};
inline constexpr float kSampleBoardAt[2] = {4.5f, 2.0f};
inline constexpr float kSampleWarpPointAt[2] = {4.2f, 12.0f};
// smp02's exit back to smp01: across the room's south end.
inline constexpr float kSampleBackExitY = -5.0f;

// The model names of the field objects' kinds, in the definition file
// "chr/smpobj.mtb": "smpobj:tbox", "smpobj:gate", "smpobj:lever",
// "smpobj:warppt".
std::string SampleObjectModel(const std::string& kind);
// Writes that definition file and the four models it names.
bool WriteSampleFieldObjects(const std::string& folder);

// Appends smp01's objects and the definition files they bind.
void AddSampleFirstMapExtras(std::vector<std::string>* motionScripts, std::vector<ArbObject>* list);
// Appends smp02's objects and the definition files they bind.
void AddSampleSecondMapExtras(std::vector<std::string>* motionScripts, std::vector<ArbObject>* list);
// smp02's entry 1, the exit back to smp01's start.
EntrySpec SampleBackExit();
// The events of the system script with those these objects and the arena
// run after them.
std::vector<AsmFunction> WithSampleEvents(std::vector<AsmFunction> events);
// The world map's destinations: smp01, smp02 and the arena, one network.
std::vector<WarpPointEntry> SampleWarpPoints();
