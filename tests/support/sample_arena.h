// The sample's third map, the arena "smp03", reached by the world map: a
// round stone floor about the fixed centre that its boss fights around,
// the boss of the first family (the heavy walker B000, "Arena Golem") in
// its middle and two ordinary enemies besides the first kind, a beetle
// that calls its kind for help (E0103) and a wisp with a steady aura
// (E0950); their definition files, models, status rows, script-AI files
// and the effect file of the spark and the aura.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/table_writer.h"

// The boss's arena centre, where its code has it fight.
inline constexpr float kSampleArenaCentre[3] = {162.42f, 400.405f, -28.14f};
// Where the world map's warp drops the party: south of the centre.
inline constexpr float kSampleArenaArrival[3] = {162.42f, 391.0f, -28.14f};
// The boss stands at the centre, facing the arrival.
// The event the boss's death runs, and its statements: it holds the field
// (the golem stops being the boss); once the fall has played, a fade to
// black under which the body leaves play, the two flags that say the boss
// has fallen and the reward (the coin of 500 G) are set; the field let go,
// the victory over the leader's head.
inline constexpr char kSampleBossDeathEvent[] = "bossdown";
inline constexpr int kSampleBossFlags[2] = {610, 611};
inline constexpr int kSampleBossCoin = 665;
std::string SampleBossDeathStatements();
// The statements of the arena's arrival event, run on every load of the
// arena: it names the place and, once the boss has fallen, takes the boss
// out of play (parked far west, where nothing updates or draws it), since
// the arrangement places it on every load.
std::string SampleArenaArrivalStatements();

// A rule table of a kind that fights in reach: out of reach it approaches
// to 2; within 2.5 it attacks, rests restTime ticks (the attack waits
// cooldown ticks before it may fire again) and backs off a little by the
// chained rule the attack selects. With callsForHelp its third main rule
// asks its class's own condition (19), which for the beetle calls the idle
// ones of its kind in reach and never fires itself.
std::vector<uint8_t> SampleRuleTable(int16_t restTime, int16_t cooldown, bool callsForHelp);

// The header lines that define the three kinds' id texts as their type
// codes.
std::string SampleArenaDefines();
// Adds the three kinds' rows to the status table, whose row 0 names the
// columns and row 1 is the first monster's: their life, strength and
// guard go in columns of their own at the end.
void AddSampleArenaStatusRows(TableRows* rows);

// Writes the arena: "map/smp03/smp03.it3", its arrangement, entries and
// event file; the three kinds' definition files "chr/e0103.mtb",
// "chr/e0950.mtb", "chr/b000.mtb", their models and face pictures; their
// status rows are SampleArenaStatusRows and their header defines
// SampleArenaDefines; their script-AI files "text/e0103.sab",
// "text/e0950.sab" (the boss plans in code); the effect file
// "efx/arena.ite" with the spark 100101 and the aura 1095010.
bool WriteSampleArena(const std::string& folder);
