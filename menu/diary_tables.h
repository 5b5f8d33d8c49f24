// The diary's data tables (story, quests, monster and material libraries,
// manual, records, memory gallery), loaded once at start-up into one holder
// the game object keeps. Each table becomes an array of records whose texts
// point into the table, so the tables stay loaded until Release.
#pragma once

#include <cstdint>

#include "core/table/csv_table.h"

class LangPath;
struct ItemTable;
struct StatusRecord;
struct StatusTable;

// A line of a story: shown once its flag's value is above 0.
struct StoryLine {
  int32_t flag;
  const char* text;
};

struct StoryEntry {
  int32_t id;
  const char* title;
  const char* heading;
  int32_t lineCount;
  StoryLine* lines;  // null when the story has none
};

// A line of a quest's log: shown once its flag's value is above 0.
struct QuestLine {
  int32_t flag;
  const char* text;
};

struct QuestEntry {
  int32_t flag;  // the quest's state: 0 unknown, 3 failed, 99 done
  int32_t openFlag;
  int32_t extra1;
  int32_t extra2;
  int32_t failFlag;
  int32_t markerKind;
  int32_t markerValue;
  int32_t markerSubId;
  float markerX;
  float markerZ;
  float markerArg1;
  float markerArg2;
  int32_t markerArg3;
  int32_t requiredFlag;
  int32_t group;
  const char* client;
  const char* reward;
  const char* name;
  const char* title;
  const char** detailLines;  // null when there are none
  int32_t detailCount;
  int32_t logCount;
  QuestLine* logLines;  // null when there are none
};

// A row of the monster library: a monster, or a heading (id -1) whose texts
// are all its column 1.
struct MonsterEntry {
  int32_t id;  // the monster's type code
  char code[8];  // column 0 lower-cased, at most 7 characters
  const char* name;  // of its status record; "" when it has none
  const char* title;
  int32_t number;
  const char* description;
  const StatusRecord* status;  // null when the monster has none
};

// A row of the material library: a material, or a heading (item id -1)
// whose texts are all its column 1.
struct MaterialEntry {
  int32_t itemId;
  const char* label;
  const char* title;
  const char* description;
};

// A manual page: listed while its flag's value is above 0.
struct ManualEntry {
  int32_t flag;
  const char* title;
  const char* picture;
};

// A line of the records page.
struct RecordEntry {
  int32_t flag;  // 0: always shown
  int32_t kind;
  int32_t labelX;
  int32_t valueX;
  const char* label;
  const char* format;
};

// An entry of the memory gallery.
struct MemoryEntry {
  const char* name;
  int32_t unlockFlag;
  const char* event;
  const char* caption;
  int32_t fadeOut;
  int32_t fadeIn;
  int32_t kind;
};

struct DiaryTables {
  CsvTable storyTable;
  CsvTable questTable;
  CsvTable monsterTable;
  CsvTable materialTable;
  CsvTable manualTable;
  CsvTable recordTable;
  CsvTable memoryTable;
  int32_t storyCount;
  StoryEntry* stories;
  int32_t questCount;
  QuestEntry* quests;
  int32_t manualCount;
  ManualEntry* manualEntries;
  int32_t monsterCount;
  MonsterEntry* monsters;
  int32_t materialCount;
  MaterialEntry* materials;
  int32_t recordCount;
  RecordEntry* records;
  int32_t memoryCount;
  MemoryEntry* memoryEntries;

  // Clears every table, count and array.
  void Init();
  // The seven loaders in turn, each independent of the others; the result
  // of the last (1 loaded). Monster names come from the status records,
  // material names from the item records; either may be null (no names).
  int32_t Load(LangPath& lang, const StatusTable* status, const ItemTable* items);
  // Frees every record array, clears the counts, releases the tables.
  void Release();

  // Each: 1 when the table loaded and its records were built, else 0 with
  // nothing held. A table already held is released first.
  int32_t LoadStoryTable(LangPath& lang);
  int32_t LoadQuestTable(LangPath& lang);
  int32_t LoadMonsterLibTable(LangPath& lang, const StatusTable* status);
  int32_t LoadMaterialLibTable(LangPath& lang, const ItemTable* items);
  int32_t LoadManualTable(LangPath& lang);
  int32_t LoadRecordTable(LangPath& lang);
  int32_t LoadMemoryTable(LangPath& lang);

  // The release of one table and its records.
  void ReleaseStories();
  void ReleaseQuests();
  void ReleaseMonsters();
  void ReleaseMaterials();
  void ReleaseManual();
  void ReleaseRecords();
  void ReleaseMemories();
};
