#include "menu/diary_tables.h"

#include <cstring>

void DiaryTables::Init() { std::memset(this, 0, sizeof(*this)); }

int32_t DiaryTables::Load() { return 0; }

void DiaryTables::Release() { Init(); }
