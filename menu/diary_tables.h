// The diary's data tables (story, quests, monster and material libraries,
// manual, records, memory gallery), loaded once into one holder the game
// object keeps. So far the holder's counts, the two record arrays the game
// scene finds texts in by id, and its start-up and release; loading the
// tables and their other records come with the diary screens.
#pragma once

#include <cstdint>

struct StatusRecord;

// A row of the monster library: a monster, or a heading (id -1).
struct MonsterEntry {
  int32_t id;  // the monster's type code
  char code[8];
  const char* name;
  const char* title;
  int32_t number;
  const char* description;
  const StatusRecord* status;  // null when the monster has none
};

// A row of the material library: a material, or a heading (item id -1).
struct MaterialEntry {
  int32_t itemId;
  const char* label;
  const char* title;
  const char* description;
};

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
  // The monster and material libraries, monsterCount and materialCount
  // rows; the achievement checks count them.
  const MonsterEntry* monsters;
  const MaterialEntry* materials;

  // Clears every table and count.
  void Init();
  // Loads the seven tables; the result of the last (1 loaded).
  int32_t Load();
  // Frees the records, clears the counts, releases the tables.
  void Release();
};
