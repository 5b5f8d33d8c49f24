// The diary's data tables (story, quests, monster and material libraries,
// manual, records, memory gallery), loaded once into one holder the game
// object keeps. So far the holder's counts and its start-up and release;
// the tables and their records come with the diary screens.
#pragma once

#include <cstdint>

struct DiaryTables {
  int32_t storyCount;
  int32_t questCount;
  int32_t manualCount;
  int32_t monsterCount;
  int32_t materialCount;
  int32_t recordCount;
  int32_t memoryCount;

  // Clears every table and count.
  void Init();
  // Loads the seven tables; the result of the last (1 loaded).
  int32_t Load();
  // Frees the records, clears the counts, releases the tables.
  void Release();
};
