// The diary's data tables (story, quests, monster and material libraries,
// manual, records, memory gallery), loaded once into one holder the game
// object keeps. So far the holder's counts, the two record arrays the game
// scene finds texts in by id, and its start-up and release; loading the
// tables and their other records come with the diary screens.
#pragma once

#include <cstdint>

// A record found by its id, reduced to the id and its text.
struct DiaryTextRecord {
  int32_t id;
  const char* text;
};

struct DiaryTables {
  int32_t storyCount;
  const DiaryTextRecord* stories;
  int32_t questCount;
  int32_t manualCount;
  int32_t monsterCount;
  int32_t materialCount;
  int32_t recordCount;
  int32_t memoryCount;
  // The diary entries the game scene looks texts up in.
  int32_t diaryCount;
  const DiaryTextRecord* diary;

  // Clears every table and count.
  void Init();
  // Loads the seven tables; the result of the last (1 loaded).
  int32_t Load();
  // Frees the records, clears the counts, releases the tables.
  void Release();
};
