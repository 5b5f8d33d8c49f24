// Files without which there is no game: the system event script, the pc and
// status tables, the menu layout table, the font and the arrangement of the
// map being entered. A refused one stops the start of a game or the map
// change with the "Error" box naming the file and what is wrong; a run in a
// window then goes back to the title, a headless run (nobody to read the box)
// ends with kBadDataExitCode.
#pragma once

#include <cstdint>

class GameMain;

constexpr int32_t kBadDataExitCode = 3;

// A run starts with no file refused, nothing said and no exit code of its own.
void StartBadDataRun();

// Notes the outcome of loading one of the files a game cannot start without.
// One that is missing, or is there but its reader refused or said a fault of
// (core/file/bad_data.h), counts as refused; a missing one is said as
// "missing", one refused without a word as "cannot be read".
void NoteStartFile(const char* path, bool loaded);
// The first file noted as refused, or null.
const char* RefusedStartFile();

// Shows the box for the file (saying it first when its reader did not) and,
// in a headless run, asks the frame loop to end with kBadDataExitCode. True
// when the run goes on (the caller goes back to the title).
bool StopForBadData(const char* path);

// The same for the arrangement of the map being entered (given by its text
// name, as the map loader has it): a run that goes on leaves the game scene
// for the title.
void StopMapChange(GameMain& scene, const char* arrangement);

// 0, or kBadDataExitCode once a run was stopped for bad data.
int32_t BadDataExitCode();
