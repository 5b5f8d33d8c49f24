// The diary's text tables that the game object keeps: diary entries and
// story pages, each found by its id. So far their records; loading comes
// with the diary menus.
#pragma once

#include <cstdint>

struct DiaryTextRecord {
  int32_t id;
  const char* text;
};

struct DiaryTables {
  const DiaryTextRecord* diary;
  int32_t diaryCount;
  const DiaryTextRecord* story;
  int32_t storyCount;
};
